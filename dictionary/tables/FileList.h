#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A template offered for download (side file "Templates.lst", prefix FL).
struct FileList {
    int32_t FILEID{};
    QString Group;
    QString Description;
    QString FILEORIGIN;
    QString Destination;
    int32_t SIZE{};
    uint8_t REPLACE{};
    QString VERSION;
    QString SHA256; // hex digest the downloaded file must have
    RecordMeta zRow;

    static constexpr KeyRef FileKey{"FileKey", 0};

    static const TableDef& table();
};

} // namespace zarn

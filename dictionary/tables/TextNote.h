#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A standard text offered while a work description is typed (table
// "TextNote", prefix TXN).
struct TextNote {
    int32_t NOTEID{};
    QString NOTETEXT;
    RecordMeta zRow;

    static constexpr KeyRef NoteIdKey{"NoteIdKey", 0};
    static constexpr KeyRef KeyNote{"KeyNote", 1};

    static const TableDef& table();
};

} // namespace zarn

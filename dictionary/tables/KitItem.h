#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// One template of a document pack, in its place (table "PackItem", prefix
// KTI). TEMPLATETYPE 0 a document template, 1 an e-mail template. A new item
// takes the next ORDER of its pack.
struct KitItem {
    int32_t KitCode{};
    uint8_t ORDER{};
    QString TEMPLATEFILE;
    uint8_t TEMPLATETYPE{};
    uint8_t PROMPTBEFOREPRINTING{};
    int32_t COPIES{};
    RecordMeta zRow;

    static constexpr KeyRef KitItemKey{"KitItemKey", 0};
    static constexpr KeyRef KitOrderKey{"KitOrderKey", 1};

    static const TableDef& table();
};

} // namespace zarn

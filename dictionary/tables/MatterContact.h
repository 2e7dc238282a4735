#pragma once

#include <cstdint>

#include "dictionary/TableDecl.h"

namespace zarn {

// A contact attached to a matter (table "MatterContact", prefix MTC). Types
// 0 correspondent (the lowest order is the primary contact), 1 plaintiff,
// 2 defendant, 3 cross-claimant, 4 cross-defendant.
struct MatterContact {
    int32_t JobCode{};
    int32_t PERSONCODE{};
    int32_t SOLICITORCODE{};
    int16_t Order{};
    uint8_t Type{};
    RecordMeta zRow;

    static constexpr KeyRef PersonMatterKey{"PersonMatterKey", 0};
    static constexpr KeyRef MatterOrderKey{"MatterOrderKey", 1};

    static const TableDef& table();
};

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A work type (table "WorkType", prefix WKT), with its GST type (0 exclusive,
// 1 inclusive, 2 free) and default rates. It cannot be deleted while rates
// use it.
struct WorkType {
    int32_t WORKTYPECODE{};
    QString WORKTYPEID;
    QString Description;
    uint8_t GSTType{};
    Decimal RatePerHour{0, 2};
    Decimal RatePerDay{0, 2};
    RecordMeta zRow;

    static constexpr KeyRef WorkTypeKey{"WorkTypeKey", 0};
    static constexpr KeyRef WorkTypeIdKey{"WorkTypeIdKey", 1};
    static constexpr KeyRef WorkTypeDescKey{"WorkTypeDescKey", 2};

    static const TableDef& table();
};

} // namespace zarn

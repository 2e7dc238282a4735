#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A rate for a matter, work type and fee earner (table "Rates", prefix RAT).
// Billing methods 'T' time costed, 'F' fixed, 'P' pro bono, 'S' speculative.
struct Rate {
    int32_t RATECODE{};
    int32_t WORKTYPECODE{};
    int32_t JobCode{};
    int32_t FEEEARNERCODE{};
    QString BillingMethod;
    Decimal RatePerHour{0, 2};
    Decimal RatePerDay{0, 2};
    RecordMeta zRow;

    static constexpr KeyRef RateKey{"RateKey", 0};
    static constexpr KeyRef MatterKey{"MatterKey", 1};
    static constexpr KeyRef WorkTypeKey{"WorkTypeKey", 2};
    static constexpr KeyRef FeeEarnerKey{"FeeEarnerKey", 3};

    static const TableDef& table();
};

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// An estimate header (table "Estimate", prefix EST). The estimate lines of a
// matter hang from the matter itself; JobCode, when set, names a matter that
// exists.
struct Estimate {
    int32_t EstimateCode{};
    int32_t JobCode{};
    QString Description;
    Decimal FROMTOTAL{0, 2};
    Decimal TOTOTAL{0, 2};
    RecordMeta zRow;

    static constexpr KeyRef EstimateKey{"EstimateKey", 0};
    static constexpr KeyRef EstimateJobKey{"EstimateJobKey", 1};

    static const TableDef& table();
};

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// One line of a matter's estimate (table "EstimateItem", prefix ESI), with a
// lower ("from") and an upper ("to") quantity and price. EstimateCode holds
// the matter's JobCode. Quantity types 'X' hh:mm, 'H' hours, 'M' minutes,
// 'D' days, 'F' fixed. A new line takes the next ESTIMATEITEMCODE and the next
// Order among the lines of its matter.
struct EstimateItem {
    int32_t EstimateCode{};
    int32_t ESTIMATEITEMCODE{};
    int32_t Order{};
    Decimal QUANTITYFROM{0, 2};
    QString QuantityTypeFrom;
    Decimal PriceFrom{0, 2};
    Decimal GSTFROM{0, 2};
    Decimal PRICEINCGSTFROM{0, 2};
    Decimal QUANTITYTO{0, 2};
    QString QuantityTypeTo;
    Decimal PriceTo{0, 2};
    Decimal GSTTO{0, 2};
    Decimal PRICEINCGSTTO{0, 2};
    QString Service; // memo: the description of the service
    RecordMeta zRow;

    static constexpr KeyRef EstimateItemKey{"EstimateItemKey", 0};
    static constexpr KeyRef EstimateOrderKey{"EstimateOrderKey", 1};

    static const TableDef& table();
};

} // namespace zarn

#pragma once

#include "platform/Decimal.h"

namespace zarn {

// An amount split at a tax rate (per cent) into the amount excluding the tax,
// the tax and the total, from whichever of the three is known. Each value is
// rounded to two places, half away from zero; a division by a zero rate gives 0.
struct GSTSplit {
    Decimal Amount{0, 2};
    Decimal GST{0, 2};
    Decimal Total{0, 2};

    static GSTSplit fromAmount(const Decimal& amount, const Decimal& rate);
    static GSTSplit fromGST(const Decimal& gst, const Decimal& rate);
    static GSTSplit fromTotal(const Decimal& total, const Decimal& rate);
};

} // namespace zarn

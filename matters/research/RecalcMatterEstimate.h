#pragma once

#include <cstdint>
#include <vector>

#include "costing/pricing/TimeEntryPrice.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct EstimateItem;

// A matter's two estimate totals.
struct EstimateTotals {
    Decimal from{0, 2};
    Decimal to{0, 2};
    friend bool operator==(const EstimateTotals&, const EstimateTotals&) = default;
};

// The totals of a matter's items: the minimums add up; an item counts with
// its maximum when that is at least its minimum, else with its minimum; the
// maximum total is 0 unless some item has a maximum of at least its minimum.
EstimateTotals estimateTotals(const std::vector<EstimateItem>& items);

// Recomputes the matter's estimate totals from its items and writes them to
// the matter. Runs inside the caller's write transaction when one is open (a
// savepoint), so the items and the totals are written together or not at all.
[[nodiscard]] Status RecalcMatterEstimate(ThreadContext& ctx, int32_t jobCode);

// Writes totals typed by hand to the matter.
[[nodiscard]] Status saveManualEstimate(ThreadContext& ctx, int32_t jobCode, const EstimateTotals& totals);

// One side of an item priced from a typed amount: from the price excluding
// GST (incGST false) or including it, then settled on the matter's GST basis
// the way a priced quantity is.
TimeEntryPrice priceEstimateSide(const Decimal& typed, bool incGST, uint8_t matterGSTType, const Decimal& taxRate);

} // namespace zarn

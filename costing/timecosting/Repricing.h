#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Re-pricing a matter's unbilled time at its current rates. The walk reads
// the matter's items oldest first (WKI:MatterDateKey), each one as the walk
// reaches it, so what others changed meanwhile is what is compared. Invoiced
// items and fixed amounts (every disbursement among them) keep their
// amounts; an item whose new amounts equal the stored ones is passed over.
// Every other item is offered; an accepted one is written at once in a
// transaction of its own, and only when it is still unbilled and still the
// version that was offered.
//
//     const RepriceRun r = repriceTimeEntries(ctx, settings, job,
//         [&](const RepriceOffer& o) { return askUser(o); },
//         [&](const Status& s) { showMessage(s.title, s.message); });

struct RepriceOffer {
    WorkItems item;     // as read, version included
    TimeEntryPrice now; // the amounts at the current rates
};

struct RepriceRun {
    int offered = 0;
    int stored = 0;
    int failed = 0;
    // Once a write is refused by the write check (the station signed off),
    // every later one would be too: the walk ends there, and these are the
    // items it had still to reach, as listed when it began, left as they are.
    std::vector<WorkItems> notReached;
};

// Whether the walk prices an item at all: unbilled and not a fixed amount.
bool isRepriceable(const WorkItems& item);

// `accept` answers true to store the offer's amounts; `failed` hears of each
// write that was refused (the walk goes on, but for the write check's
// refusal) and of a failed read (the walk stops).
RepriceRun repriceTimeEntries(ThreadContext& ctx, const PricingSettings& settings, int32_t jobCode,
                              const std::function<bool(const RepriceOffer&)>& accept,
                              const std::function<void(const Status&)>& failed = {});

// Stores the offer's amounts on its item in one WriteTransaction, refused
// when the item is gone, invoiced, or changed since it was read.
[[nodiscard]] Status storeRepricedItem(ThreadContext& ctx, const RepriceOffer& offer);

} // namespace zarn

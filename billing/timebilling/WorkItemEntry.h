#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "dictionary/tables/WorkItems.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The disbursements entered in place in a matter's time and billing window:
// their checks and their writes (time entries have theirs in
// costing/timecosting). The checks ask through the installed Prompt, in the
// order the user meets them, and say which control keeps the focus when one
// refuses; nothing is written by them.

enum class WorkItemField : uint8_t { None, Date, Text, Quantity, QuantityType, Price, GST };

struct WorkItemCheck {
    bool ok = false;
    WorkItemField focus = WorkItemField::None;
};

// A disbursement's accounts as labels ("1-1100"); a check resolves them.
struct DisbursementAccounts {
    QString source;
    QString expense;
};

// A quantity as typed, read through its type's picture ("@T1" for hh:mm).
Decimal readQuantity(const QString& text, const QString& picture);

// Date, text and price, the source account, the GST (with the GST
// calculator for its "GST Window" answer), and the two accounts apart. May
// change the GST and the price including GST.
WorkItemCheck checkInPlaceDisbursement(ThreadContext& ctx, WorkItems& item, const DisbursementAccounts& accounts,
                                       const Decimal& taxRate,
                                       const std::function<void(Decimal& price, Decimal& gst)>& gstWindow);

// Posts a new disbursement as a "Matter Expense" of spend money: the payment,
// its journal entry and the work item, in one transaction. `workItemCode`
// receives the new item's number. A matter another station deleted since
// is refused by `matterShownAs` (its short name as shown).
[[nodiscard]] Status postDisbursement(ThreadContext& ctx, const WorkItems& item, const DisbursementAccounts& accounts,
                                      int32_t* workItemCode, const QString& matterShownAs = {});

// Deletes a disbursement with the payment that posted it and its journal
// entry; one without a payment alone. An invoiced one is refused.
[[nodiscard]] Status deleteDisbursement(ThreadContext& ctx, const WorkItems& item);

} // namespace zarn

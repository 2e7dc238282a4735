#pragma once

#include <cstdint>
#include <functional>

#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct Matter;

// The four running totals of a matter, kept in its record.
//
// The work-item, invoice and allocation hooks mark the matters they touch in
// the open transaction, and the transaction has each marked matter recomputed
// once just before COMMIT through these routines (installPricingServices), so
// a batch of writes to one matter costs one recomputation. Invoice removal,
// the recalculation of every matter and the importer may call them directly.
//
// Each runs inside the caller's transaction when one is open (else in one of
// its own), reads the rows as that transaction sees them and saves the matter
// through its file manager, so stamps and the "Matter" notice follow and a
// rollback takes the totals back with the writes. A matter that does not
// exist is left alone, and so is one whose totals come out as stored (its
// version too, so a form open on it still saves). A failed save answers
// "Unable to update matter table " and the reason, under the reason's title;
// the caller shows it and its transaction fails with it.

// TotalValue: every work item, price + GST; on a GST-free matter price alone,
// except disbursements when the matter on-charges their GST.
// UNBILLEDVALUE: the items on no invoice yet, price + GST (price alone on a
// GST-free matter, even for disbursements whose GST it on-charges).
Status RecalcMatterWorkTotals(ThreadContext& ctx, int32_t matterCode);

// InvoicedValue: total + GST of every invoice of the matter, interest
// invoices included. ReceivedValue: what was paid on those invoices plus the
// credits held on the matter (credits held on a contact count for no matter).
Status RecalcMatterInvoiceTotals(ThreadContext& ctx, int32_t matterCode);

// Sums over the interest invoices of one invoice: total + GST, and paid.
struct ChildInvoiceTotals {
    Decimal childTotal{0, 2};
    Decimal childPaid{0, 2};
};
// A failed read answers its failure and leaves the sums at zero.
[[nodiscard]] Status GetChildInvoiceTotals(ThreadContext& ctx, int32_t invoiceCode, ChildInvoiceTotals& out);

// Recomputes the totals of every matter (invoice totals, then work totals),
// one short transaction per matter so other users are not held up. `reached`
// is called with each matter before its totals are recomputed (for a
// progress window). Stops at the first failure and answers it.
Status recalcAllMatterTotals(ThreadContext& ctx, const std::function<void(const Matter&)>& reached = {});

} // namespace zarn

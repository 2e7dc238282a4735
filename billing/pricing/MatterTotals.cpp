#include "billing/pricing/MatterTotals.h"

#include <optional>

#include "billing/pricing/TimeEntryPrice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/WorkItems.h"

namespace zarn {

namespace {

constexpr uint8_t kDisbursement = 2;

// Sums of a matter's work items, exact (two places each).
struct WorkSums {
    Decimal price{0, 2};
    Decimal gst{0, 2};
    Decimal disbursementGst{0, 2};
    Decimal unbilledPrice{0, 2};
    Decimal unbilledGst{0, 2};
};

// Sums over the matter's items by its key on the matter: SQL adds them up
// exactly (amounts are whole cents), so a matter with thousands of items
// costs three indexed statements.
Status sumWork(ThreadContext& ctx, int32_t matterCode, WorkSums& sums)
{
    auto& items = ctx.file<WorkItems>();
    const QStringList amounts{QStringLiteral("Price"), QStringLiteral("GST")};
    const auto all = items.sums(amounts, WorkItems::MatterDateKey, {matterCode});
    if (!all)
        return items.lastError();
    const auto unbilled = items.sums(amounts, WorkItems::MatterDateKey, {matterCode},
                                     Filter::eq(QStringLiteral("InvoiceCode"), int32_t(0)));
    if (!unbilled)
        return items.lastError();
    const auto disbursements = items.sums({QStringLiteral("GST")}, WorkItems::MatterDateKey, {matterCode},
                                          Filter::eq(QStringLiteral("ItemType"), int32_t(kDisbursement)));
    if (!disbursements)
        return items.lastError();
    sums.price += (*all)[0];
    sums.gst += (*all)[1];
    sums.unbilledPrice += (*unbilled)[0];
    sums.unbilledGst += (*unbilled)[1];
    sums.disbursementGst += (*disbursements)[0];
    return Status::ok();
}

struct InvoiceSums {
    Decimal invoiced{0, 2};
    Decimal received{0, 2};
};

Status sumInvoices(ThreadContext& ctx, int32_t matterCode, InvoiceSums& sums)
{
    auto& invoices = ctx.file<Invoice>();
    const auto inv = invoices.sums({QStringLiteral("InvoiceTotal"), QStringLiteral("GST"), QStringLiteral("AmountPaid")},
                                   Invoice::InvoiceMatterKey, {matterCode});
    if (!inv)
        return invoices.lastError();
    sums.invoiced += (*inv)[0] + (*inv)[1];
    sums.received += (*inv)[2];
    // Only credits carry the matter; a payment of an invoice is in its AmountPaid.
    auto& allocations = ctx.file<ReceiptAllocation>();
    const auto credits = allocations.sums({QStringLiteral("Amount")}, ReceiptAllocation::AllocationMatterKey, {matterCode});
    if (!credits)
        return allocations.lastError();
    sums.received += (*credits)[0];
    return Status::ok();
}

// A GST-free matter shows its work without GST, except the GST of
// disbursements it passes on to the client.
void applyWork(Matter& m, const WorkSums& s)
{
    if (m.GSTType != GST::Free) {
        m.TotalValue = s.price + s.gst;
        m.UNBILLEDVALUE = s.unbilledPrice + s.unbilledGst;
    } else {
        m.TotalValue = s.price + (m.ONCHARGEDISBURSEMENTGST ? s.disbursementGst : Decimal(0, 2));
        m.UNBILLEDVALUE = s.unbilledPrice;
    }
}

bool totalsDiffer(const Matter& a, const Matter& b)
{
    return a.TotalValue != b.TotalValue || a.UNBILLEDVALUE != b.UNBILLEDVALUE || a.InvoicedValue != b.InvoicedValue
        || a.ReceivedValue != b.ReceivedValue;
}

Status cannotUpdate(const Status& s)
{
    return Status::fail(s.code == Status::Code::Ok ? Status::Code::IoError : s.code,
                        s.title.isEmpty() ? QStringLiteral("Record was not updated") : s.title,
                        QStringLiteral("Unable to update matter table ") + s.message);
}

// Reads the matter, lets `recompute` change it and saves it, all inside one
// transaction (a savepoint when the caller has one open).
template <class Recompute>
Status recalc(ThreadContext& ctx, int32_t matterCode, Recompute recompute)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return cannotUpdate(tx.status());
    auto& matters = ctx.file<Matter>();
    const std::optional<Matter> stored = matters.fetch(Matter::CodeKey, {matterCode});
    if (!stored)
        return matters.lastError() ? Status::ok() : cannotUpdate(matters.lastError());
    Matter changed = *stored;
    if (Status s = recompute(changed); !s)
        return cannotUpdate(s);
    // Totals that came out the same leave the row, and its version, alone:
    // a form open on the matter can still save.
    if (!totalsDiffer(*stored, changed))
        return tx.commit();
    if (Status s = matters.update(*stored, changed); !s)
        return cannotUpdate(s);
    if (Status s = tx.commit(); !s)
        return cannotUpdate(s);
    return Status::ok();
}

} // namespace

Status RecalcMatterWorkTotals(ThreadContext& ctx, int32_t matterCode)
{
    return recalc(ctx, matterCode, [&](Matter& m) {
        WorkSums s;
        if (Status st = sumWork(ctx, matterCode, s); !st)
            return st;
        applyWork(m, s);
        return Status::ok();
    });
}

Status RecalcMatterInvoiceTotals(ThreadContext& ctx, int32_t matterCode)
{
    return recalc(ctx, matterCode, [&](Matter& m) {
        InvoiceSums s;
        if (Status st = sumInvoices(ctx, matterCode, s); !st)
            return st;
        m.InvoicedValue = s.invoiced;
        m.ReceivedValue = s.received;
        return Status::ok();
    });
}

ChildInvoiceTotals GetChildInvoiceTotals(ThreadContext& ctx, int32_t invoiceCode)
{
    ChildInvoiceTotals t;
    // 0 is the parent code of every invoice that is not an interest invoice.
    if (invoiceCode <= 0)
        return t;
    for (const Invoice1& i : ctx.file<Invoice1>().range(Invoice1::ParentInvoiceKey, {invoiceCode})) {
        t.childTotal += i.InvoiceTotal + i.GST;
        t.childPaid += i.AmountPaid;
    }
    return t;
}

Status recalcAllMatterTotals(ThreadContext& ctx, const std::function<void(const Matter&)>& reached)
{
    // A few hundred matters a transaction: short enough not to hold other
    // windows up for long, and few enough commits to stay near the speed of
    // one SQL statement over the whole file.
    constexpr int kMattersPerTransaction = 500;
    auto& matters = ctx.file<Matter>();
    std::optional<WriteTransaction> tx;
    int inBatch = 0;
    for (const Matter& stored : matters.range(Matter::CodeKey)) {
        if (reached)
            reached(stored);
        if (!tx) {
            tx.emplace(ctx);
            if (!*tx)
                return tx->status();
        }
        Matter m = stored;
        WorkSums work;
        InvoiceSums invoices;
        if (Status st = sumWork(ctx, m.JobCode, work); !st)
            return cannotUpdate(st);
        if (Status st = sumInvoices(ctx, m.JobCode, invoices); !st)
            return cannotUpdate(st);
        applyWork(m, work);
        m.InvoicedValue = invoices.invoiced;
        m.ReceivedValue = invoices.received;
        if (totalsDiffer(stored, m)) {
            if (Status st = matters.update(stored, m); !st)
                return cannotUpdate(st);
        }
        if (++inBatch == kMattersPerTransaction) {
            if (Status st = tx->commit(); !st)
                return st;
            tx.reset();
            inBatch = 0;
        }
    }
    if (!matters.lastError())
        return matters.lastError();
    return tx ? tx->commit() : Status::ok();
}

} // namespace zarn

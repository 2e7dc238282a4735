#include "costing/pricing/MatterTotals.h"

#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "costing/pricing/TimeEntryPrice.h"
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

using WorkByMatter = std::map<int64_t, WorkSums>;

// Sums of the items of the matters that `matters` selects (a condition on
// JobCode), one statement for them all: SQL adds them up exactly (amounts
// are whole cents).
Status sumWork(ThreadContext& ctx, const Filter& matters, WorkByMatter& out)
{
    auto& items = ctx.file<WorkItems>();
    const QString price = QStringLiteral("Price");
    const QString gst = QStringLiteral("GST");
    const Filter unbilled = Filter::eq(QStringLiteral("InvoiceCode"), int32_t(0));
    const auto sums = items.groupSums(QStringLiteral("JobCode"),
                                      {{price},
                                       {gst},
                                       {price, unbilled},
                                       {gst, unbilled},
                                       {gst, Filter::eq(QStringLiteral("ItemType"), int32_t(kDisbursement))}},
                                      matters);
    if (!sums)
        return items.lastError();
    for (const auto& [job, v] : *sums)
        out[job] = WorkSums{v[0], v[1], v[4], v[2], v[3]};
    return Status::ok();
}

struct InvoiceSums {
    Decimal invoiced{0, 2};
    Decimal received{0, 2};
};

Status sumInvoices(ThreadContext& ctx, int32_t matterCode, InvoiceSums& sums)
{
    auto& invoices = ctx.file<Invoice>();
    std::vector<Decimal> inv;
    if (Status s =
            invoices.sums(inv, {QStringLiteral("InvoiceTotal"), QStringLiteral("GST"), QStringLiteral("AmountPaid")},
                          Invoice::InvoiceMatterKey, {matterCode});
        !s)
        return s;
    sums.invoiced += inv[0] + inv[1];
    sums.received += inv[2];
    // Only credits carry the matter; a payment of an invoice is in its AmountPaid.
    auto& allocations = ctx.file<ReceiptAllocation>();
    std::vector<Decimal> credits;
    if (Status s =
            allocations.sums(credits, {QStringLiteral("Amount")}, ReceiptAllocation::AllocationMatterKey, {matterCode});
        !s)
        return s;
    sums.received += credits[0];
    return Status::ok();
}

using InvoicesByMatter = std::map<int64_t, InvoiceSums>;

// The same for the matters from `first` to `last`, three statements for them all.
Status sumInvoices(ThreadContext& ctx, int32_t first, int32_t last, InvoicesByMatter& out)
{
    const Filter matters =
        Filter::between(QStringLiteral("JobCode"), first, last) && Filter::ne(QStringLiteral("JobCode"), int32_t(0));
    auto& invoices = ctx.file<Invoice>();
    const auto inv =
        invoices.groupSums(QStringLiteral("JobCode"),
                           {{QStringLiteral("InvoiceTotal")}, {QStringLiteral("GST")}, {QStringLiteral("AmountPaid")}},
                           matters);
    if (!inv)
        return invoices.lastError();
    for (const auto& [job, v] : *inv) {
        out[job].invoiced += v[0] + v[1];
        out[job].received += v[2];
    }
    auto& allocations = ctx.file<ReceiptAllocation>();
    const auto credits = allocations.groupSums(QStringLiteral("JobCode"), {{QStringLiteral("Amount")}}, matters);
    if (!credits)
        return allocations.lastError();
    for (const auto& [job, v] : *credits)
        out[job].received += v[0];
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
    std::optional<Matter> stored;
    if (Status s = matters.fetch(stored, Matter::CodeKey, {matterCode}); !s)
        return cannotUpdate(s);
    if (!stored)
        return Status::ok();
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
        WorkByMatter s;
        if (Status st = sumWork(ctx, Filter::eq(QStringLiteral("JobCode"), matterCode), s); !st)
            return st;
        applyWork(m, s[matterCode]);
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

Status GetChildInvoiceTotals(ThreadContext& ctx, int32_t invoiceCode, ChildInvoiceTotals& out)
{
    out = ChildInvoiceTotals{};
    // 0 is the parent code of every invoice that is not an interest invoice.
    if (invoiceCode <= 0)
        return Status::ok();
    std::vector<Invoice1> children;
    if (Status s = ctx.file<Invoice1>().read(children, Invoice1::ParentInvoiceKey, {invoiceCode}); !s)
        return s;
    for (const Invoice1& i : children) {
        out.childTotal += i.InvoiceTotal + i.GST;
        out.childPaid += i.AmountPaid;
    }
    return Status::ok();
}

Status recalcAllMatterTotals(ThreadContext& ctx, const std::function<void(const Matter&)>& reached)
{
    // A few hundred matters a transaction: short enough not to hold other
    // windows up for long, and their sums read in a handful of statements.
    constexpr int kMattersPerTransaction = 500;
    auto& matters = ctx.file<Matter>();
    int32_t after = std::numeric_limits<int32_t>::min();
    for (;;) {
        WriteTransaction tx(ctx);
        if (!tx)
            return tx.status();
        std::vector<Matter> batch;
        if (Status s = matters.readSome(batch, kMattersPerTransaction, Matter::CodeKey, {},
                                        Filter::gt(QStringLiteral("JobCode"), after));
            !s)
            return s;
        if (batch.empty())
            return Status::ok();
        after = batch.back().JobCode;

        WorkByMatter work;
        InvoicesByMatter invoices;
        const Filter codes = Filter::between(QStringLiteral("JobCode"), batch.front().JobCode, batch.back().JobCode);
        if (Status st = sumWork(ctx, codes, work); !st)
            return cannotUpdate(st);
        if (Status st = sumInvoices(ctx, batch.front().JobCode, batch.back().JobCode, invoices); !st)
            return cannotUpdate(st);
        for (const Matter& stored : batch) {
            if (reached)
                reached(stored);
            Matter m = stored;
            applyWork(m, work[stored.JobCode]);
            const InvoiceSums& inv = invoices[stored.JobCode];
            m.InvoicedValue = inv.invoiced;
            m.ReceivedValue = inv.received;
            if (totalsDiffer(stored, m))
                if (Status st = matters.update(stored, m); !st)
                    return cannotUpdate(st);
        }
        if (Status st = tx.commit(); !st)
            return st;
    }
}

} // namespace zarn

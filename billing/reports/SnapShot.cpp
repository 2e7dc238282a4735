/*
 * Builds the practice snapshot. A date range is cut into week, month or quarter rows, and each
 * source table is summed per day inside one read snapshot. Each day's sum is added to the row
 * whose StartDate to EndDate holds it, and running totals are then taken down the rows.
 * loadSnapShot first moves the caller's start to its period's first day and then asks
 * snapShotPeriods for the empty rows; rowOf needs those rows ascending and back to back. A failed
 * snapshot or query gives no rows at all, never partial figures.
 */
#include "billing/reports/SnapShot.h"

#include <algorithm>

#include "billing/reports/PracticeSql.h"
#include "ledger/posting/JournalSums.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

int32_t snapShotDefaultStart(int32_t today)
{
    // The financial year starts on 1 July: 15 March 2024 gives 1 July 2023, and 10 August 2024
    // gives 1 July 2024.
    const DateTime::Ymd d = DateTime::toYmd(today);
    return DateTime::fromYmd(d.month >= 7 ? d.year : d.year - 1, 7, 1);
}

int32_t snapShotDefaultEnd(int32_t today)
{
    const DateTime::Ymd d = DateTime::toYmd(today);
    // The last day of the day's own month, so 15 February 2024 gives 29 February 2024.
    return DateTime::fromYmd(d.year, d.month, DateTime::daysInMonth(d.year, d.month));
}

int32_t periodStart(int32_t date, const QString& itemType)
{
    // (weekday + 6) % 7 is the number of days back to the week's first day: 0 for the day weekday
    // numbers 1, and 6 for the day it numbers 0.
    if (itemType == QLatin1String("Week"))
        return date - (DateTime::weekday(date) + 6) % 7;
    const DateTime::Ymd d = DateTime::toYmd(date);
    // August gives (8 - 1) / 3 * 3 + 1 = 7, so any day from July to September starts at 1 July.
    if (itemType == QLatin1String("Quarter"))
        return DateTime::fromYmd(d.year, (d.month - 1) / 3 * 3 + 1, 1);
    // Any item type other than Week or Quarter, an unknown one included, is taken as Month.
    return DateTime::fromYmd(d.year, d.month, 1);
}

std::vector<SnapShotRow> snapShotPeriods(const SnapShotOptions& o)
{
    std::vector<SnapShotRow> rows;
    // An invalid date gives no rows, and loadSnapShot then returns an empty list rather than a
    // failure.
    if (!DateTime::isValidDate(o.StartDate) || !DateTime::isValidDate(o.EndDate))
        return rows;
    const Picture d17(u"@d17"), d07(u"@d07"), d7(u"@d7");
    // Each period starts the day after the last one ended, so the rows are ascending with no gaps.
    // The last period may run past EndDate, and a start after the end gives no rows.
    for (int32_t start = periodStart(o.StartDate, o.ItemType); start <= o.EndDate;) {
        SnapShotRow r;
        // ID is the period's first day, so ordering by ID orders the periods by date.
        r.ID = r.StartDate = start;
        int32_t next;
        if (o.ItemType == QLatin1String("Week")) {
            next = start + 7;
            r.Period = d17.format(int64_t(start)).trimmed();
        } else if (o.ItemType == QLatin1String("Quarter")) {
            next = DateTime::addMonths(start, 3);
            r.Period = QStringLiteral("Qtr ") + d7.format(int64_t(start)).trimmed().mid(2);
        } else {
            next = DateTime::addMonths(start, 1);
            r.Period = d07.format(int64_t(start)).mid(3).trimmed();
        }
        r.EndDate = next - 1;
        rows.push_back(std::move(r));
        // Stops if stepping gave no later start, which would otherwise loop forever.
        if (next <= start)
            break;
        start = next;
    }
    return rows;
}

namespace {

// The row holding a date, or null.
SnapShotRow* rowOf(std::vector<SnapShotRow>& rows, int32_t date)
{
    // upper_bound finds the first row starting after the date, and only the row before it can hold
    // the date. Example: with rows for July and August, 15 July lands on August, steps back to
    // July, and is within its 31 July end.
    auto it = std::upper_bound(rows.begin(), rows.end(), date,
                               [](int32_t d, const SnapShotRow& r) { return d < r.StartDate; });
    if (it == rows.begin())
        return nullptr;
    --it;
    // A date past the last row's EndDate belongs to no row and is dropped.
    return date <= it->EndDate ? &*it : nullptr;
}

} // namespace

std::optional<std::vector<SnapShotRow>> loadSnapShot(ThreadContext& ctx, SnapShotOptions& o)
{
    // This changes the caller's options too, so its window can show the moved start.
    if (DateTime::isValidDate(o.StartDate))
        o.StartDate = periodStart(o.StartDate, o.ItemType);
    std::vector<SnapShotRow> rows = snapShotPeriods(o);
    if (rows.empty())
        return rows;
    // The flags are 0 or 1, so SQL can multiply by them (?3 * GST) or test them (NOT (?4 AND
    // ...)). Queries stop at EndDate, not at the last row's end, so the last period counts only
    // the days up to EndDate.
    const int64_t from = o.StartDate, to = o.EndDate, gst = o.ShowGSTInc ? 1 : 0, proBono = o.ExcludeProBono ? 1 : 0,
                  disb = o.ExcludeDisbursements ? 1 : 0;
    bool ok = true;
    const bool read = WithReadSnapshot(ctx, [&] {
        // Each source summed per day over its date index, then added to its period.
        {
            SqlRows q(ctx,
                      u"SELECT {m.Date}, COUNT(*) FROM {Matter m} WHERE {m.Date} BETWEEN ?1 AND ?2 GROUP BY {m.Date}",
                      {from, to});
            while (q.next())
                if (SnapShotRow* r = rowOf(rows, q.integer(0)))
                    r->Matters += q.integer(1);
            // Once ok is false it stays false; later queries still run but cannot clear it.
            ok = ok && q.ok();
        }
        {
            // Invoiced work at its charged price; the rest at its price, with
            // GST unless its matter is GST free.
            SqlRows q(ctx,
                      u"SELECT {w.ItemDate}, SUM(CASE WHEN {w.InvoiceCode} > 0 "
                      u"THEN {w.PRICECHARGED} + ?3 * {w.GSTCHARGED} ELSE {w.Price} + CASE WHEN ?3 "
                      u"AND ({m.GSTType} IS NULL OR {m.GSTType} <> 2) THEN {w.GST} ELSE 0 END END) "
                      u"FROM {WorkItems w} LEFT JOIN {Matter m} ON {m.JobCode} = {w.JobCode} "
                      u"WHERE {w.ItemDate} BETWEEN ?1 AND ?2 AND {w.ItemType} = 1 "
                      u"AND NOT (?4 AND COALESCE({m.BillingMethod}, '') IN ('P', 'S', 'p', 's')) "
                      u"GROUP BY {w.ItemDate}",
                      {from, to, gst, proBono});
            // Only ItemType 1 counts as work. Pro bono means BillingMethod P or S in either case,
            // and an item with no matter is kept because COALESCE gives ''.
            while (q.next())
                if (SnapShotRow* r = rowOf(rows, q.integer(0)))
                    r->WIPPeriod += q.amount(1, u"WorkItems.Price");
            ok = ok && q.ok();
        }
        {
            // Each invoice counts its total, plus GST when ShowGSTInc is set. With
            // ExcludeDisbursements, its ItemType 2 items at their charged price are taken off.
            SqlRows q(ctx,
                      u"SELECT {v.InvoiceDate}, SUM({v.InvoiceTotal} + ?3 * {v.GST} - CASE WHEN ?4 THEN "
                      u"(SELECT COALESCE(SUM({w.PRICECHARGED} + ?3 * {w.GSTCHARGED}), 0) FROM {WorkItems w} "
                      u"WHERE {w.InvoiceCode} = {v.InvoiceCode} AND {w.ItemType} = 2) ELSE 0 END) "
                      u"FROM {Invoice v} WHERE {v.InvoiceDate} BETWEEN ?1 AND ?2 GROUP BY {v.InvoiceDate}",
                      {from, to, gst, disb});
            while (q.next())
                if (SnapShotRow* r = rowOf(rows, q.integer(0)))
                    r->InvoicesPeriod += q.amount(1, u"Invoice.InvoiceTotal");
            ok = ok && q.ok();
        }
        {
            // ExcludeDisbursements drops Matter Expense and keeps Expense and Capital.
            SqlRows q(ctx,
                      u"SELECT {e.Date}, SUM({e.Amount} + ?3 * {e.GST}) FROM {Expenditure e} "
                      u"WHERE {e.Date} BETWEEN ?1 AND ?2 "
                      u"AND {e.ExpenditureClass} IN ('Expense', 'Matter Expense', 'Capital') "
                      u"AND NOT (?4 AND {e.ExpenditureClass} = 'Matter Expense') GROUP BY {e.Date}",
                      {from, to, gst, disb});
            while (q.next())
                if (SnapShotRow* r = rowOf(rows, q.integer(0)))
                    r->ExpensesPeriod += q.amount(1, u"Expenditure.Amount");
            ok = ok && q.ok();
        }
        // Kind 0 is a receipt, 1 a write-off, and any other value is other income, as the CASE in
        // kind numbers them.
        const auto target = [](SnapShotRow& r, int kind) -> Decimal& {
            return kind == 0 ? r.ReceiptsPeriod : kind == 1 ? r.WriteOffsPeriod : r.IncomePeriod;
        };
        const QString kind = QStringLiteral(
            "CASE WHEN {i.IncomeClass} = 'Receipt' THEN 0 WHEN {i.IncomeClass} = 'Write Off' THEN 1 ELSE 2 END");
        {
            SqlRows q(ctx,
                      QString(u"SELECT {i.IncomeDate}, " + kind
                              + u", SUM({i.Amount} + ?3 * {i.GST}) FROM {Income i} "
                                u"WHERE {i.IncomeDate} BETWEEN ?1 AND ?2 AND {i.IncomeClass} <> 'Personal' "
                                u"GROUP BY 1, 2"),
                      {from, to, gst});
            while (q.next())
                if (SnapShotRow* r = rowOf(rows, q.integer(0)))
                    target(*r, q.integer(1)) += q.amount(2, u"Income.Amount");
            ok = ok && q.ok();
        }
        if (o.ExcludeDisbursements) {
            // Each allocation of a receipt or write-off gives up the invoice's
            // disbursements in the share it paid of the invoice.
            SqlRows q(ctx,
                      QString(
                          u"SELECT {i.IncomeDate}, " + kind
                          + u", {a.Amount}, {v.InvoiceTotal} + {v.GST}, "
                            u"(SELECT COALESCE(SUM({w.PRICECHARGED} + ?3 * {w.GSTCHARGED}), 0) FROM {WorkItems w} "
                            u"WHERE {w.InvoiceCode} = {v.InvoiceCode} AND {w.ItemType} = 2) "
                            u"FROM {Income i} JOIN {ReceiptAllocation a} ON {a.ReceiptCode} = {i.IncomeCode} "
                            u"JOIN {Invoice v} ON {v.InvoiceCode} = {a.InvoiceCode} "
                            u"WHERE {i.IncomeDate} BETWEEN ?1 AND ?2 AND {i.IncomeClass} IN ('Receipt', 'Write Off')"),
                      {from, to, gst});
            while (q.next()) {
                SnapShotRow* r = rowOf(rows, q.integer(0));
                const Decimal invoice = q.amount(3, u"Invoice.InvoiceTotal"),
                              disbursements = q.amount(4, u"WorkItems.PRICECHARGED");
                // A zero invoice would divide by zero, and zero disbursements leave nothing to
                // take off.
                if (!r || invoice.isZero() || disbursements.isZero())
                    continue;
                // Example: an allocation of 550 against an invoice of 1100 with disbursements of
                // 220 takes off 220 * 550 / 1100 = 110.
                target(*r, q.integer(1)) -= (disbursements * q.amount(2) / invoice).rounded(2);
            }
            ok = ok && q.ok();
        }
    });
    if (!read || !ok)
        return std::nullopt;
    // sum only accumulates: each Cum field is the running total of its Period field from the first
    // row down.
    SnapShotRow sum;
    for (SnapShotRow& r : rows) {
        // Write-offs and invoices do not enter the cash flow.
        r.CashFlowPeriod = r.ReceiptsPeriod + r.IncomePeriod - r.ExpensesPeriod;
        r.WIPCum = sum.WIPCum += r.WIPPeriod;
        r.InvoicesCum = sum.InvoicesCum += r.InvoicesPeriod;
        r.ReceiptsCum = sum.ReceiptsCum += r.ReceiptsPeriod;
        r.ExpensesCum = sum.ExpensesCum += r.ExpensesPeriod;
        r.WriteOffsCum = sum.WriteOffsCum += r.WriteOffsPeriod;
        r.IncomeCum = sum.IncomeCum += r.IncomePeriod;
        r.CashFlowCum = sum.CashFlowCum += r.CashFlowPeriod;
    }
    return rows;
}

} // namespace zarn

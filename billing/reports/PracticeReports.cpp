/*
 * Builds four practice reports from the data file: a GST statement with its BAS figures, aged
 * debtors, solicitor payment history and unbilled work. Each collector reads all its rows inside
 * one read snapshot, gathers per-key entries in a std::map keyed by text, then totals and sorts
 * them once the read is over. All four share readOut: a cancelled run returns at once with
 * `cancelled` set and skips the totalling and sorting, while a failed read adds kReadFailed to the
 * messages and goes on with the rows it has. Entries come out of the maps in key order, and stable
 * sorts keep that order among ties.
 */
#include "billing/reports/PracticeReports.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <QSet>

#include "billing/reports/PracticeSql.h"
#include "costing/pricing/ReceiptAllocations.h"
#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "framework/macros/ExpandMacros.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/JournalSums.h"

namespace zarn {

namespace {

// Added to a report's messages when its snapshot or one of its queries fails.
const QString kReadFailed = QStringLiteral("The data file could not be read.");

bool cancelled(const std::atomic<bool>* cancel)
{
    // A null cancel pointer means the run can never be cancelled.
    return cancel && cancel->load();
}

// Ends a collection: a cancelled run keeps nothing (false), a failed read
// says so and keeps what was read.
template <class Data>
bool readOut(Data& d, bool read, const std::atomic<bool>* cancel)
{
    // Cancellation is checked first, so a run that was both cancelled and failed reports only the
    // cancellation.
    if (cancelled(cancel)) {
        d.cancelled = true;
        return false;
    }
    if (!read)
        d.messages << kReadFailed;
    return true;
}

// Moves the mapped values out in key order and leaves the map's entries moved-from.
template <class Map, class Vector>
void valuesInto(Map& map, Vector& out)
{
    for (auto& entry : map)
        out.push_back(std::move(entry.second));
}

// Whole units of an exact value, cut toward zero.
int64_t wholePart(const Decimal::Exact& x)
{
    // For example, 1234.99 gives 1234 and -12.7 gives -12.
    return x.truncated(0).units();
}

} // namespace

// ---- GST statement ----

void GstTotals::add(const Decimal& a, const Decimal& g)
{
    amount += a;
    gst += g;
    // Each add keeps total equal to amount plus GST for the sums taken so far.
    total += a + g;
}

// Treats `amount + gst` as a GST-inclusive price and checks whether gst is exactly the GST that
// price holds at `rate`. At rate 10, amount 100 with GST 10 gives total 110, and 110 / 1.1 = 100
// gives an expected 10.00, so the line is Full. Amount 100 with GST 5 gives 105 - 95.45 = 9.55,
// which differs, so the line is Mixed. Zero GST is always Free.
GstKind classifyGst(const Decimal& amount, const Decimal& gst, const Decimal& rate)
{
    if (gst.isZero())
        return GstKind::Free;
    const Decimal total = amount + gst;
    const Decimal divisor = (Decimal(1) + (rate / Decimal(100)).rounded(6));
    // The divisor is zero only at a rate of -100, where no expected GST can be computed.
    if (divisor.isZero())
        return GstKind::Mixed;
    const Decimal expected = (Decimal::Exact(total) - total / divisor).rounded(2);
    // At a rate of 0, any non-zero GST is Mixed.
    return rate.isZero() || gst != expected ? GstKind::Mixed : GstKind::Full;
}

// Fills the whole-unit BAS fields from totals already summed by collectGstStatement, so it must
// run after incomeAll, the income and expense buckets, capital and other are set.
void fillBas(GstStatement& s, const Decimal& rate)
{
    using E = Decimal::Exact;
    const auto notGst = [&rate](const GstTotals& free, const GstTotals& mixed) {
        // The GST-free part of the mixed lines (their total less the taxable
        // part their GST implies) and all the GST-free lines.
        // At a rate of 0 only the division has no meaning: the GST itself still counts.
        const E taxable = (rate.isZero() ? E(0) : E(mixed.gst) / E(rate) * E(100)) + E(mixed.gst);
        return wholePart(E(free.total) + E(mixed.total) - taxable);
    };
    const auto share = [&rate](int64_t whole) {
        // The GST held in a GST-inclusive whole amount. At rate 10, 1100 * 10 / 110 gives 100.
        return wholePart(E(Decimal::fromWhole(whole)) * E(rate) / (E(100) + E(rate)));
    };
    // G1 is every listed income line, capital included, with GST.
    s.G1 = wholePart(E(s.incomeAll.total));
    s.G3 = notGst(s.income[int(GstKind::Free)], s.income[int(GstKind::Mixed)]);
    s.G5 = s.G3;
    s.G6 = s.G1 - s.G5;
    s.G8 = s.G6;
    s.G9 = share(s.G8);
    // G10 and G11 are the GST-inclusive capital and other expense totals that gstLines gathered.
    s.G10 = wholePart(E(s.capital));
    s.G11 = wholePart(E(s.other));
    s.G12 = s.G10 + s.G11;
    s.G14 = notGst(s.expense[int(GstKind::Free)], s.expense[int(GstKind::Mixed)]);
    s.G16 = s.G14;
    // G17 is the expenses less their GST-free part, as G6 is for income.
    s.G17 = s.G12 - s.G16;
    s.G19 = s.G17;
    s.G20 = share(s.G19);
}

namespace {

// Only the description output of the account lookup is asked for.
QString accountText(ThreadContext& ctx, int32_t code)
{
    QString description;
    GetAccountDescription(ctx, code, nullptr, nullptr, &description);
    return QStringLiteral("Acc: ") + description.trimmed();
}

// The listed entries of one side, each row: code, class, date, payee, amount,
// GST, account, note and cheque number; in class and date order. Income's
// class and date key is optional: the "<> ''" lets SQLite search it.
void gstLines(ThreadContext& ctx, bool income, int32_t from, int32_t to, const Decimal& rate, GstStatement& s, bool& ok,
              const std::atomic<bool>* cancel)
{
    // Both dates are bound as ?1 and ?2, and BETWEEN includes both ends. The income query returns
    // 0 as its ninth column, so income lines never get a cheque number.
    SqlRows q(ctx,
              income ? u"SELECT {i.IncomeCode}, {i.IncomeClass}, {i.IncomeDate}, {i.Payee}, {i.Amount}, {i.GST}, "
                       u"{i.IncomeAccountCode}, {i.Note}, 0 FROM {Income i} "
                       u"WHERE {i.IncomeClass} IN ('Receipt', 'Income', 'Capital') AND {i.IncomeClass} <> '' "
                       u"AND {i.IncomeDate} BETWEEN ?1 AND ?2 "
                       u"ORDER BY {i.IncomeClass}, {i.IncomeDate}, {i.IncomeCode}"
                     : u"SELECT {e.EXPENDITURECODE}, {e.ExpenditureClass}, {e.Date}, {e.Payee}, {e.Amount}, {e.GST}, "
                       u"{e.ExpenseAccountCode}, {e.Note}, {e.ChequeNo} FROM {Expenditure e} "
                       u"WHERE {e.ExpenditureClass} IN ('Expense', 'Matter Expense', 'Capital') "
                       u"AND {e.Date} BETWEEN ?1 AND ?2 ORDER BY {e.ExpenditureClass}, {e.Date}, {e.EXPENDITURECODE}",
              {from, to});
    // A cancel stops the loop between rows.
    while (q.next() && !cancelled(cancel)) {
        GstLine l;
        l.income = income;
        l.cls = q.text(1).trimmed();
        l.date = q.integer(2);
        l.amount = q.amount(4);
        l.gst = q.amount(5);
        // The kind is judged per line, so a single entry decides which bucket its amount and GST
        // go to.
        l.kind = classifyGst(l.amount, l.gst, rate);
        // The two sides have their own separators, as the statement has always printed them.
        QString d = accountText(ctx, q.integer(6));
        const QString note = q.text(7).trimmed(), payee = q.text(3).trimmed();
        if (!note.isEmpty())
            d += (income ? QStringLiteral("; Desc: ") : QStringLiteral("; Desc:")) + note;
        if (const int32_t cheque = q.integer(8); cheque > 0)
            d += QStringLiteral(";Chq#:") + QString::number(cheque) + QLatin1Char(';');
        if (!payee.isEmpty())
            d += (income ? QStringLiteral("; Payee: ") : QStringLiteral(";Payee:")) + payee + QLatin1Char(';');
        if (income && l.cls.compare(QLatin1String("Receipt"), Qt::CaseInsensitive) == 0)
            d += QStringLiteral("; Allocations: ") + ReceiptAllocations(ctx, QString::number(q.integer(0)));
        // DESC is cut to 255 characters after all parts are joined, so a long allocation list can
        // cut off what follows it.
        l.DESC = d.left(255);
        if (income) {
            // Income is totalled by kind only. Expenses also go, GST included, to capital or other
            // by their class, and G10 and G11 are taken from those two sums.
            s.income[int(l.kind)].add(l.amount, l.gst);
        } else {
            (l.cls.compare(QLatin1String("Capital"), Qt::CaseInsensitive) == 0 ? s.capital : s.other) +=
                l.amount + l.gst;
            s.expense[int(l.kind)].add(l.amount, l.gst);
        }
        s.lines.push_back(std::move(l));
    }
    // `ok` is shared by both calls, so a failure on either side keeps it false.
    ok = ok && q.ok();
}

// Adds the three kind buckets column by column into one set of totals.
GstTotals sumOf(const GstTotals (&t)[3])
{
    GstTotals all;
    for (const GstTotals& x : t) {
        all.amount += x.amount;
        all.gst += x.gst;
        all.total += x.total;
    }
    return all;
}

} // namespace

// Reads both sides in one snapshot so income and expense come from the same state of the data,
// then derives the totals, the net cash and the BAS fields from the lines read.
GstStatement collectGstStatement(ThreadContext& ctx, int32_t from, int32_t to, const Decimal& rate,
                                 const std::atomic<bool>* cancel)
{
    GstStatement s;
    bool ok = true;
    const bool read = WithReadSnapshot(ctx, [&] {
        gstLines(ctx, true, from, to, rate, s, ok, cancel);
        gstLines(ctx, false, from, to, rate, s, ok, cancel);
    });
    if (!readOut(s, read && ok, cancel))
        return s;
    s.incomeAll = sumOf(s.income);
    s.expenseAll = sumOf(s.expense);
    // Each cash column is income less expense, and it is negative when expenses are larger.
    s.cash.amount = s.incomeAll.amount - s.expenseAll.amount;
    s.cash.gst = s.incomeAll.gst - s.expenseAll.gst;
    s.cash.total = s.incomeAll.total - s.expenseAll.total;
    fillBas(s, rate);
    return s;
}

// ---- Aged debtors ----

int ageBand(int days)
{
    // Bands are numbered 2 to 5 because the same numbers serve as AgedSectionId and as a sort key.
    // For example, 45 days gives 3, and a negative age from a future-dated invoice gives 2.
    if (days <= 30)
        return 2;
    if (days <= 60)
        return 3;
    if (days <= 90)
        return 4;
    return 5;
}

QString ageBandText(int band)
{
    switch (band) {
    case 2: return QStringLiteral("Current");
    case 3: return QStringLiteral("31 to 60 days");
    case 4: return QStringLiteral("61 to 90 days");
    // Any number other than 2, 3 or 4 falls to the last band.
    default: return QStringLiteral("90 days plus");
    }
}

const QStringList& agedDebtorsSortOrders()
{
    // These texts are the values collectAgedDebtors compares sortOrder against. "Total" matches
    // none of its column tests and so sorts by the default Total.
    static const QStringList list{QStringLiteral("Solicitor Name"), QStringLiteral("Total"),
                                  QStringLiteral("Current"),        QStringLiteral("31 to 60"),
                                  QStringLiteral("61 to 90"),       QStringLiteral("90 Plus")};
    return list;
}

namespace {

// Invoices with their matter, solicitor and the matter's first correspondent,
// in one pass. Column 0 invoice code, 1 date, 2 outstanding (or the total
// with GST when `outstanding` is false), 3 matter found, 4 short name,
// 5 solicitor found, 6 solicitor code, 7 name, 8 phone, 9 fax, 10 amount
// paid, 11..14 correspondent name, phone, fax, e-mail.
constexpr QStringView kInvoiceSql =
    u"SELECT {v.InvoiceCode}, {v.InvoiceDate}, {v.InvoiceTotal} + {v.GST} - CASE WHEN ?1 THEN {v.AmountPaid} ELSE 0 "
    u"END, "
    u"{m.JobCode} IS NOT NULL, {m.ShortName}, {f.ContactCode} IS NOT NULL, {f.ContactCode}, {f.ContactName}, "
    u"{f.Phone}, {f.Fax}, {v.AmountPaid}, {p.ContactName}, {p.Phone}, {p.Fax}, {p.Email} "
    u"FROM {Invoice v} LEFT JOIN {Matter m} ON {m.JobCode} = {v.JobCode} "
    u"LEFT JOIN {Contact f} ON {f.ContactCode} = {m.FirmCode} "
    u"LEFT JOIN {Contact p} ON ?2 AND {p.ContactCode} = (SELECT {mc.PERSONCODE} FROM {MatterContact mc} "
    u"WHERE {mc.JobCode} = {v.JobCode} AND {mc.Type} = 0 ORDER BY {mc.Order} LIMIT 1) "
    u"WHERE ?3 OR {v.InvoiceTotal} + {v.GST} - {v.AmountPaid} > 0 ORDER BY v.\"zRowId\"";

} // namespace

// Groups outstanding invoices by solicitor code, with one fixed key for an invoice whose matter is
// missing and another for a matter whose solicitor is missing. Each invoice's balance goes to one
// age band from its date. With showDetail, one AgedInvoice is also kept per invoice.
AgedDebtorsData collectAgedDebtors(ThreadContext& ctx, int32_t today, const QString& sortOrder, bool showDetail,
                                   const std::atomic<bool>* cancel)
{
    AgedDebtorsData d;
    d.SORTORDER = sortOrder;
    d.SHOWDETAIL = showDetail;
    std::map<QString, AgedDebtor> byKey;
    bool ok = true;
    const bool read = WithReadSnapshot(ctx, [&] {
        // Binding 1 makes column 2 the balance after payments. showDetail turns the correspondent
        // join on, and without it columns 11 to 14 are null. Binding 0 keeps only invoices with a
        // positive balance.
        SqlRows q(ctx, kInvoiceSql, {1, showDetail ? 1 : 0, 0});
        while (q.next() && !cancelled(cancel)) {
            const Decimal outstanding = q.amount(2, u"Invoice.InvoiceTotal");
            // A balance that is zero or negative after conversion adds nothing to any band.
            if (outstanding.sign() <= 0)
                continue;
            QString key, name;
            if (!q.integer(3)) {
                key = QStringLiteral("Unknown Ma");
                name = QStringLiteral("Unknown Matter");
            } else if (!q.integer(5)) {
                key = QStringLiteral("Unknown So");
                name = QStringLiteral("Unknown Solicitor");
            } else {
                key = QString::number(q.integer(6));
                name = q.text(7).trimmed();
                if (showDetail) {
                    if (const QString ph = q.text(8).trimmed(); !ph.isEmpty())
                        name += QStringLiteral("\nPh: ") + ph;
                    if (const QString fax = q.text(9).trimmed(); !fax.isEmpty())
                        name += QStringLiteral("\nFax: ") + fax;
                }
                name = name.left(100);
            }
            AgedDebtor& e = byKey[key];
            // An empty code marks an entry byKey has just created, so the name from the
            // solicitor's first invoice read is the one kept.
            if (e.ClientCode.isEmpty()) {
                e.ClientCode = key;
                e.Client = name;
            }
            const int32_t date = q.integer(1);
            // Age is today less the invoice date in whole days. For example, 75 falls in band 4,
            // "61 to 90 days".
            const int band = ageBand(today - date);
            switch (band) {
            case 2:
                e.AmountCurrent += outstanding;
                d.CURRENTSUM += outstanding;
                break;
            case 3:
                e.Amount31To60 += outstanding;
                d.AMOUNT31TO60SUM += outstanding;
                break;
            case 4:
                e.Amount61To90 += outstanding;
                d.AMOUNT61TO90SUM += outstanding;
                break;
            default:
                e.Amount90Plus += outstanding;
                d.AMOUNT90PLUSSUM += outstanding;
                break;
            }
            e.Total += outstanding;
            d.TOTALSUM += outstanding;
            if (showDetail) {
                AgedInvoice a;
                a.ClientCode = key;
                // The invoice code is zero-padded to 8 digits, so 42 becomes "00000042". Text
                // order then matches number order for codes of up to 8 digits when the invoices
                // are sorted.
                a.Account = QStringLiteral("%1").arg(q.integer(0), 8, 10, QLatin1Char('0'));
                a.AgedSectionId = band;
                a.AgedSection = ageBandText(band);
                a.Amount = outstanding;
                a.Date = date;
                QString matter = q.text(4).trimmed();
                // The correspondent's details are added only when the join found a contact, and
                // blank fields are left out.
                if (!q.isNull(11)) {
                    const auto part = [&matter](const char* label, const QString& v) {
                        if (!v.trimmed().isEmpty())
                            matter += QLatin1String(label) + v.trimmed();
                    };
                    part(" : ", q.text(11));
                    part(" Ph: ", q.text(12));
                    part(" Fax: ", q.text(13));
                    part(" Em: ", q.text(14));
                }
                a.Matter = matter;
                d.invoices.push_back(std::move(a));
            }
        }
        ok = q.ok();
    });
    if (!readOut(d, read && ok, cancel))
        return d;
    // Debtors start in the text order of their keys, so "10" comes before "9", and the stable
    // sorts keep that order among ties.
    valuesInto(byKey, d.debtors);
    // A sort order that is not a band name falls to Total.
    const auto column = [&sortOrder](const AgedDebtor& e) -> const Decimal& {
        if (sortOrder == QLatin1String("Current"))
            return e.AmountCurrent;
        if (sortOrder == QLatin1String("31 to 60"))
            return e.Amount31To60;
        if (sortOrder == QLatin1String("61 to 90"))
            return e.Amount61To90;
        if (sortOrder == QLatin1String("90 Plus"))
            return e.Amount90Plus;
        return e.Total;
    };
    // An empty sort order sorts by name. Every column sort is descending.
    if (sortOrder == QLatin1String("Solicitor Name") || sortOrder.isEmpty())
        std::stable_sort(d.debtors.begin(), d.debtors.end(), [](const AgedDebtor& a, const AgedDebtor& b) {
            return a.Client.compare(b.Client, Qt::CaseInsensitive) < 0;
        });
    else
        std::stable_sort(d.debtors.begin(), d.debtors.end(),
                         [&column](const AgedDebtor& a, const AgedDebtor& b) { return column(a) > column(b); });
    // Invoices are grouped by solicitor, then by band, then by padded code, whatever order the
    // debtors are sorted in.
    std::stable_sort(d.invoices.begin(), d.invoices.end(), [](const AgedInvoice& a, const AgedInvoice& b) {
        return std::tie(a.ClientCode, a.AgedSectionId, a.Account) < std::tie(b.ClientCode, b.AgedSectionId, b.Account);
    });
    return d;
}

// ---- Solicitor payment history ----

PaymentHistoryData collectPaymentHistory(ThreadContext& ctx, const std::atomic<bool>* cancel)
{
    PaymentHistoryData d;
    std::map<QString, PaymentHistoryRow> byKey;
    bool ok = true;
    const bool read = WithReadSnapshot(ctx, [&] {
        // Each invoice with its allocations' entries: the latest date, and the
        // write-offs (by class, or by the type converted data may carry).
        SqlRows q(ctx,
                  u"SELECT {v.InvoiceDate}, {v.InvoiceTotal} + {v.GST}, {v.AmountPaid}, {f.ContactCode}, "
                  u"{f.ContactName}, "
                  u"(SELECT MAX({i.IncomeDate}) FROM {ReceiptAllocation a} JOIN {Income i} "
                  u"ON {i.IncomeCode} = {a.ReceiptCode} WHERE {a.InvoiceCode} = {v.InvoiceCode}), "
                  u"(SELECT COUNT(*) FROM {ReceiptAllocation a} JOIN {Income i} ON {i.IncomeCode} = {a.ReceiptCode} "
                  u"WHERE {a.InvoiceCode} = {v.InvoiceCode} "
                  u"AND ({i.IncomeClass} = 'Write Off' OR {i.IncomeType} = 'Write Off')), "
                  u"(SELECT COALESCE(SUM({i.Amount}), 0) FROM {ReceiptAllocation a} JOIN {Income i} "
                  u"ON {i.IncomeCode} = {a.ReceiptCode} WHERE {a.InvoiceCode} = {v.InvoiceCode} "
                  u"AND ({i.IncomeClass} = 'Write Off' OR {i.IncomeType} = 'Write Off')) "
                  u"FROM {Invoice v} JOIN {Matter m} ON {m.JobCode} = {v.JobCode} "
                  u"JOIN {Contact f} ON {f.ContactCode} = {m.FirmCode} "
                  u"WHERE {v.InvoiceTotal} + {v.GST} > 0 ORDER BY v.\"zRowId\"",
                  {});
        while (q.next() && !cancelled(cancel)) {
            const QString key = QString::number(q.integer(3));
            PaymentHistoryRow& r = byKey[key];
            if (r.ClientCode.isEmpty()) {
                r.ClientCode = key;
                r.Client = q.text(4).trimmed().left(100);
            }
            const Decimal total = q.amount(1, u"Invoice.InvoiceTotal");
            const Decimal paid = q.amount(2);
            r.Total += total;
            r.Paid += paid;
            r.Unpaid += total - paid;
            // WrittenOff counts write-off entries allocated to the invoice, not invoices, so one
            // invoice can add more than one.
            r.WrittenOff += q.integer(6);
            r.WrittenOffValue += q.amount(7, u"Income.Amount");
            // Only an exact match of paid and total counts as paid, so part-paid and overpaid
            // invoices are skipped here.
            if (total != paid)
                continue;
            ++r.PaidCount;
            if (q.isNull(5))
                continue; // paid without an entry found: no date to count from
            // Days from the invoice date to the latest receipt allocated to it. An invoice on day
            // 100 paid on day 140 takes 40 days and counts in P31_60.
            const int days = q.integer(5) - q.integer(0);
            r.PaidDays += days;
            ++r.DatedCount;
            switch (ageBand(days)) {
            case 2: ++r.Current; break;
            case 3: ++r.P31_60; break;
            case 4: ++r.P61_90; break;
            default: ++r.P91; break;
            }
        }
        ok = q.ok();
    });
    if (!readOut(d, read && ok, cancel))
        return d;
    for (auto& [k, r] : byKey) {
        if (r.DatedCount > 0)
            r.AverageDays = (Decimal(r.PaidDays) / Decimal(r.DatedCount)).rounded(2);
        d.rows.push_back(std::move(r));
    }
    // Rows start in key order, so solicitors with the same name stay in the order of their codes.
    std::stable_sort(d.rows.begin(), d.rows.end(), [](const PaymentHistoryRow& a, const PaymentHistoryRow& b) {
        return a.Client.compare(b.Client, Qt::CaseInsensitive) < 0;
    });
    return d;
}

// ---- Unbilled work ----

const QStringList& unbilledSortOrders()
{
    // The values collectUnbilledWork tests SORTORDER against. Any other value sorts by matter
    // name.
    static const QStringList list{QStringLiteral("Matter Name"), QStringLiteral("Solicitor Name"),
                                  QStringLiteral("Amount")};
    return list;
}

QString quantitySuffix(const Decimal& quantity, const QString& quantityType)
{
    // Read in place: the report asks once for each of its items.
    const QStringView type = QStringView(quantityType).trimmed();
    // Only a one-letter type of H or D, in either case, gets a suffix. Any other type gets an
    // empty, null string.
    const QChar unit = type.size() == 1 ? type.front().toUpper() : QChar();
    if (unit != u'H' && unit != u'D')
        return {};
    const bool hours = unit == u'H';
    // Only an exact 1 takes the singular word.
    if (quantity == Decimal(1))
        return hours ? QStringLiteral(" (1 hour)") : QStringLiteral(" (1 day)");
    QString n = quantity.toText();
    // Trailing zeros are dropped only after a decimal point, so 2.50 prints as "2.5", 3.00 as "3"
    // and 10 stays "10".
    if (n.contains(QLatin1Char('.'))) {
        while (n.endsWith(QLatin1Char('0')))
            n.chop(1);
        if (n.endsWith(QLatin1Char('.')))
            n.chop(1);
    }
    return QStringLiteral(" (") + n + (hours ? QStringLiteral(" hours)") : QStringLiteral(" days)"));
}

namespace {

// Where an unbilled item goes in the report: its matter (by rank of key once
// all are read), its date, and its place in the order read.
struct ItemPlace {
    // Holds the matter's slot while the rows are read, and its rank in key order once they are all
    // in.
    uint32_t matter;
    int32_t date;
    uint32_t read;
};

} // namespace

// Takes every work item with an invoice code of 0 and sums it into its matter. Whether a matter is
// left out is decided at its first row. With SHOWDETAIL, one item is kept per row, then ordered by
// matter key, date and read order.
UnbilledWorkData collectUnbilledWork(ThreadContext& ctx, const UnbilledOptions& o, const std::atomic<bool>* cancel)
{
    UnbilledWorkData d;
    d.options = o;
    std::map<QString, UnbilledMatter> byKey;
    // The items as read, each with its matter's slot (matters in the order
    // first met), its date and its place.
    std::vector<ItemPlace> places;
    // Pointers into byKey stay valid as it grows, since std::map never moves its nodes on insert.
    std::vector<const UnbilledMatter*> slots;
    bool ok = true;
    const bool read = WithReadSnapshot(ctx, [&] {
        MacroExpander macros(ctx);
        // Most work is unbilled, yet the statistics of InvoiceDateKey average
        // over every invoice and call "= 0" a handful of rows: the unary "+"
        // keeps that index out, so the rows come in code order off CodeKey
        // instead of a seek over most of the table, a row lookup each and a sort.
        SqlRows q(ctx,
                  u"SELECT {w.JobCode}, {w.ItemDate}, {w.Quantity}, {w.QuantityType}, {w.Price}, {w.PriceIncGST}, "
                  u"CASE WHEN ?1 THEN {w.AdditionalText} ELSE '' END, {m.JobCode} IS NOT NULL, {m.Matter}, "
                  u"{m.Active}, {m.BillingMethod}, {f.ContactName} "
                  u"FROM {WorkItems w} LEFT JOIN {Matter m} ON {m.JobCode} = {w.JobCode} "
                  u"LEFT JOIN {Contact f} ON {f.ContactCode} = {m.FirmCode} "
                  u"WHERE +{w.InvoiceCode} = 0 ORDER BY {w.WORKITEMCODE}",
                  {o.SHOWDETAIL ? 1 : 0});
        // The rows come in code order, matters mixed: what a matter's rows
        // share (whether it is left out, its entry) is settled at its first row.
        struct Job {
            bool seen = false;
            UnbilledMatter* matter = nullptr; // none: left out
            uint32_t slot = 0;
        };
        // One entry per job code, so the filter tests run once per job, not once per row.
        std::unordered_map<int32_t, Job> jobs;
        std::unordered_map<const UnbilledMatter*, uint32_t> slotOf;
        // Work is described in the same words many times over, and its
        // quantities repeat: each description and suffix is kept once and
        // shared by the items that print it.
        QSet<QString> descriptions;
        // Keyed by units, scale and the raw type text, so 2.5 and 2.50 are separate entries and
        // print differently.
        std::map<std::tuple<int64_t, int, QString>, QString> suffixes;
        while (q.next() && !cancelled(cancel)) {
            const int32_t job = q.integer(0);
            Job& j = jobs[job];
            if (!j.seen) {
                j.seen = true;
                const bool found = q.integer(7) != 0;
                // `seen` is already set, so a left-out job keeps a null matter and all its later
                // rows are skipped as well.
                if (o.ACTIVEMATTERSONLY && (!found || !q.integer(9)))
                    continue;
                const QString method = q.text(10).trimmed().toUpper();
                // Billing methods P and S are left out unless INCLUDEPROBONO is set.
                if (!o.INCLUDEPROBONO && (method == QLatin1String("P") || method == QLatin1String("S")))
                    continue;
                // All jobs with no matter share the one "Unknown Ma" entry.
                const QString key = found ? QString::number(job) : QStringLiteral("Unknown Ma");
                UnbilledMatter& m = byKey[key];
                if (m.MatterCode.isEmpty()) {
                    m.MatterCode = key;
                    m.Matter = found ? q.text(8).trimmed().left(100) : QStringLiteral("Unknown Matter");
                    m.Client = q.text(11).trimmed();
                }
                j.matter = &m;
                // A matter reached again through another job, such as a second unknown job, keeps
                // its first slot. A new matter takes the next slot and is pushed only then.
                j.slot = slotOf.emplace(&m, uint32_t(slots.size())).first->second;
                if (j.slot == slots.size())
                    slots.push_back(&m);
            }
            if (!j.matter)
                continue;
            UnbilledMatter& m = *j.matter;
            const Decimal ex = q.amount(4);
            const Decimal inc = q.amount(5);
            // Amount is the GST-inclusive price and AmountEx the price without GST.
            m.Amount += inc;
            m.AmountEx += ex;
            d.TOTALWIP += inc;
            d.TOTALWIPEX += ex;
            if (o.SHOWDETAIL) {
                UnbilledItem item;
                item.MatterCode = m.MatterCode;
                item.Date = q.integer(1);
                // The additional text is empty unless SHOWDETAIL is set, and macros are expanded
                // against the row's own job.
                QString text = macros.expand(job, q.text(6));
                if (const Decimal quantity = q.amount(2); quantity.isValid()) {
                    auto suffix = suffixes.try_emplace({quantity.units(), quantity.scale(), q.text(3)}).first;
                    // A null suffix marks an entry not yet computed. Empty results are also null,
                    // so types without a suffix are computed again each time.
                    if (suffix->second.isNull())
                        suffix->second = quantitySuffix(quantity, std::get<2>(suffix->first));
                    text += suffix->second;
                } else {
                    // An invalid quantity is not cached.
                    text += quantitySuffix(quantity, q.text(3));
                }
                // Identical texts share one copy through Qt's implicit sharing.
                auto shared = descriptions.constFind(text);
                if (shared == descriptions.cend())
                    shared = descriptions.insert(std::move(text));
                item.Description = *shared;
                item.Amount = inc;
                item.AmountEx = ex;
                // `read` is the index the item is about to take in d.items, and the moves below
                // use it.
                places.push_back({j.slot, item.Date, uint32_t(d.items.size())});
                d.items.push_back(std::move(item));
            }
        }
        ok = q.ok();
    });
    if (!readOut(d, read && ok, cancel))
        return d;
    // By matter and date, the items of a day in the order read: matters by
    // their key, as the layout finds them.
    std::vector<uint32_t> rankOfSlot(slots.size());
    {
        std::unordered_map<const UnbilledMatter*, uint32_t> rankOf;
        uint32_t rank = 0;
        for (const auto& entry : byKey)
            rankOf[&entry.second] = rank++;
        for (std::size_t s = 0; s < slots.size(); ++s)
            rankOfSlot[s] = rankOf[slots[s]];
    }
    for (ItemPlace& p : places)
        p.matter = rankOfSlot[p.matter];
    // The read index makes every key unique, so an unstable sort gives a fixed result.
    std::sort(places.begin(), places.end(), [](const ItemPlace& a, const ItemPlace& b) {
        return std::tie(a.matter, a.date, a.read) < std::tie(b.matter, b.date, b.read);
    });
    // Moved once into a list of their exact number: the one read into grew
    // by doubling and may be half empty.
    std::vector<UnbilledItem> items;
    items.reserve(places.size());
    // Each item is moved exactly once, by its read index.
    for (const ItemPlace& p : places)
        items.push_back(std::move(d.items[p.read]));
    d.items = std::move(items);

    // Matters start in key order. Solicitor Name sorts by client and then by matter name, Amount
    // sorts by GST-inclusive total from largest down, and anything else sorts by matter name.
    valuesInto(byKey, d.matters);
    const auto byName = [](const UnbilledMatter& a, const UnbilledMatter& b) {
        return a.Matter.compare(b.Matter, Qt::CaseInsensitive) < 0;
    };
    if (o.SORTORDER == QLatin1String("Solicitor Name"))
        std::stable_sort(d.matters.begin(), d.matters.end(),
                         [&byName](const UnbilledMatter& a, const UnbilledMatter& b) {
                             const int c = a.Client.compare(b.Client, Qt::CaseInsensitive);
                             return c != 0 ? c < 0 : byName(a, b);
                         });
    else if (o.SORTORDER == QLatin1String("Amount"))
        std::stable_sort(d.matters.begin(), d.matters.end(),
                         [](const UnbilledMatter& a, const UnbilledMatter& b) { return a.Amount > b.Amount; });
    else
        std::stable_sort(d.matters.begin(), d.matters.end(), byName);
    return d;
}

} // namespace zarn

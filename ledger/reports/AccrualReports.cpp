/*
 * Gathers the figures and printed texts of the six accrual reports into one AccrualReportData: a
 * line list, debit and credit totals, a net figure and messages. collectAccrualReport runs every
 * read inside one read snapshot and sends the work to one function per report. The statements and
 * the trial balance read account trees built by LoadAccountTree. The two ledgers add the period's
 * journal items, and the general journal reads journal lines. The ledgers and the journal check
 * the cancel flag as they go. Each line carries its texts already formatted with the practice's
 * currency symbol, ready for layoutAccrualReport.
 */
#include "ledger/reports/AccrualReports.h"

#include <functional>
#include <map>
#include <unordered_map>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/System.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/AccountTree.h"
#include "ledger/posting/JournalSums.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

using Tree = std::vector<AccountTreeRow>;
using Kind = ReportLine::Kind;

// A total holds what any number of lines can add up to: room for a figure
// far past what one line's picture shows.
constexpr const char16_t* kTotalPicture = u"@N$(25.2)";

// The practice's currency symbol; a read that failed is told in the report's
// messages.
PictureContext pictures(ThreadContext& ctx, AccrualReportData& d)
{
    // Starts from the default picture context, which is kept when the System record is missing or
    // unreadable.
    PictureContext pc;
    std::optional<System> sys;
    if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s)
        d.messages << s.message;
    // A blank or all-space symbol keeps the default rather than printing nothing.
    if (sys && !sys->CURRENCYSYMBOL.trimmed().isEmpty())
        pc.currencySymbol = sys->CURRENCYSYMBOL.trimmed();
    return pc;
}

// Parses the picture on every call; fine for the few lines of a statement or total, unlike
// amountText below.
QString fmt(const char16_t* picture, const Decimal& v, const PictureContext& pc)
{
    return Picture(picture).format(v, pc).trimmed();
}

// The amounts of a ledger's many lines, their picture parsed once.
QString amountText(const Decimal& v, const PictureContext& pc)
{
    static const Picture p(u"@N$-17.2b");
    return v.isZero() ? QString() : p.format(v, pc).trimmed(); // the picture blanks a zero
}

QString dateText(int32_t date)
{
    // Parsed once like amountText's picture; the day number is widened to int64_t for the format
    // call.
    static const Picture p(u"@d17");
    return p.format(int64_t(date)).trimmed();
}

// Every item in the range counts, closed ones too: a year's closing entry is
// dated its last day, so an earlier date needs the items it closed to balance.
void loadClasses(ThreadContext& ctx, Tree& tree, std::initializer_list<int> classes, int32_t from, int32_t to)
{
    // One AccountTreeSums is held across every class's load and released when this function
    // returns.
    const AccountTreeSums shared(ctx);
    // The last argument is true only for the first class and false for every class after it.
    bool first = true;
    for (int c : classes) {
        LoadAccountTree(ctx, c, tree, from, to, false, false, nullptr, first);
        first = false;
    }
}

// The class total: the sum of the top-level rows (orphans included).
Decimal classTotal(const Tree& tree)
{
    // Zero with two decimal places, so a tree with no top-level rows totals 0.00.
    Decimal t(0, 2);
    for (const AccountTreeRow& r : tree)
        if (r.LEVEL == 0)
            t += r.BALANCE;
    return t;
}

bool isHeader(const AccountTreeRow& r)
{
    return r.ACCOUNTTYPE == QLatin1String("Header");
}

// The statements' walk over every top-level account of a list: a header with
// a balance prints its heading, its children and its total; any other row
// with a balance prints one line.
void walkStatement(const Tree& tree, bool negate, bool boldTopLevel, const PictureContext& pc,
                   std::vector<ReportLine>& out)
{
    // Returns the index just past row i and all its descendants. For levels [0 header, 1, 2, 0],
    // walk(0) walks rows 1 and 2 and returns 3, which the outer loop then starts from.
    std::function<std::size_t(std::size_t)> walk = [&](std::size_t i) -> std::size_t {
        const AccountTreeRow& r = tree[i];
        // Debit balances are positive and credit balances negative, as in the trial balance.
        // Negating makes a credit-side class such as income or liabilities print positive.
        const Decimal balance = negate ? -r.BALANCE : r.BALANCE;
        const QString desc = r.ACCOUNTDESC.trimmed();
        const int level = r.LEVEL;
        const bool bold = boldTopLevel && level == 0;
        std::size_t next = i + 1;
        if (isHeader(r)) {
            // A header whose balance is zero prints neither heading nor total, but its children
            // are still walked, so a non-zero child still prints, without the enclosing heading.
            if (!balance.isZero())
                out.push_back({Kind::GroupHeader, level, bold, {desc}});
            while (next < tree.size() && tree[next].LEVEL > level)
                next = walk(next);
            if (!balance.isZero())
                out.push_back({Kind::GroupFooter,
                               level,
                               false,
                               {QStringLiteral("Total"), desc, fmt(u"@N$-20.2", balance, pc)},
                               balance});
        } else {
            // Rows below a detail account still print as its children would.
            if (!balance.isZero())
                out.push_back({Kind::Detail, level, bold, {desc, fmt(u"@N$-20.2", balance, pc)}, balance});
            while (next < tree.size() && tree[next].LEVEL > level)
                next = walk(next);
        }
        return next;
    };
    std::size_t i = 0;
    while (i < tree.size())
        i = walk(i);
}

void trialBalance(ThreadContext& ctx, const ReportOptions& o, AccrualReportData& d, const PictureContext& pc)
{
    // Covers every dated item up to the To Date across all five classes; the From Date is not
    // used.
    d.DATESTRING = QStringLiteral("as at ") + dateText(o.DATETO);
    Tree tree;
    loadClasses(ctx, tree, {1, 2, 3, 4, 5}, 0, o.DATETO);
    for (const AccountTreeRow& r : tree) {
        if (isHeader(r) || r.BALANCE.isZero())
            continue;
        ReportLine line{Kind::Detail, 0, false, {r.ACCOUNTDESC.trimmed()}};
        // A positive balance goes in the debit column and a negative one, negated, in the credit
        // column. For example, -250.00 becomes a credit of 250.00, and its debit text is blank.
        if (r.BALANCE.sign() > 0)
            line.debit = r.BALANCE;
        else
            line.credit = -r.BALANCE;
        line.texts << fmt(u"@N$-17.2b", line.debit, pc) << fmt(u"@N$-17.2b", line.credit, pc);
        d.totalDebit += line.debit;
        d.totalCredit += line.credit;
        d.lines.push_back(std::move(line));
    }
    d.lines.push_back({Kind::Total,
                       0,
                       true,
                       {QString(), fmt(kTotalPicture, d.totalDebit, pc), fmt(kTotalPicture, d.totalCredit, pc)},
                       d.totalDebit,
                       d.totalCredit});
}

void profitAndLoss(ThreadContext& ctx, const ReportOptions& o, AccrualReportData& d, const PictureContext& pc)
{
    // The header shows the period; the From Date also bounds the trees below.
    d.DATESTRING = dateText(o.DATEFROM) + QStringLiteral(" through ") + dateText(o.DATETO);
    Tree income, expenses;
    // A From Date of 0 would mean no start; the statement covers the period
    // asked for. A closed year's closing entry moved its result to retained
    // profits: counted, it would show the year as earning nothing.
    LoadAccountTree(ctx, 4, income, o.DATEFROM, o.DATETO, false, false, nullptr, true, true);
    LoadAccountTree(ctx, 5, expenses, o.DATEFROM, o.DATETO, false, false, nullptr, true, true);
    // Income is negated so its credit balances print as positive earnings; expenses keep their
    // sign.
    walkStatement(income, true, false, pc, d.lines);
    walkStatement(expenses, false, false, pc, d.lines);
    // Income totals are credits (negative), so a tree of -10,000.00 income and 6,000.00 expenses
    // gives 10,000 - 6,000 = 4,000.00 profit; a loss is negative.
    d.net = -classTotal(income) - classTotal(expenses);
    d.lines.push_back(
        {Kind::Total, 0, true, {QStringLiteral("Net Profit / Loss"), fmt(kTotalPicture, d.net, pc)}, d.net});
}

void balanceSheet(ThreadContext& ctx, const ReportOptions& o, AccrualReportData& d, const PictureContext& pc)
{
    d.DATESTRING = QStringLiteral("as at ") + dateText(o.DATETO);
    Tree assets, liabilities, equity, income, expenses;
    const AccountTreeSums shared(ctx);
    // Unlike the profit and loss, these trees run from the start (0) to the To Date and pass no
    // final argument after the true.
    LoadAccountTree(ctx, 1, assets, 0, o.DATETO, false, false, nullptr, true);
    LoadAccountTree(ctx, 2, liabilities, 0, o.DATETO, false, false, nullptr, true);
    LoadAccountTree(ctx, 3, equity, 0, o.DATETO, false, false, nullptr, true);
    LoadAccountTree(ctx, 4, income, 0, o.DATETO, false, false, nullptr, true);
    LoadAccountTree(ctx, 5, expenses, 0, o.DATETO, false, false, nullptr, true);
    // The same sign rule as the profit and loss, but over the whole span up to the To Date.
    d.net = -classTotal(income) - classTotal(expenses);
    if (equity.empty()) {
        d.messages << QStringLiteral("There is no equity account, so current earnings are not shown.");
    } else {
        AccountTreeRow& first = equity.front();
        // The net is folded into the first equity account's balance so that its printed total
        // includes it. With a net of 4,000.00 the balance moves 4,000 further into credit.
        first.BALANCE -= d.net;
        if (!d.net.isZero()) {
            // A copy of the first equity row keeps its other fields; the Current Earnings row is
            // then placed one level below it, with code 0. A zero net adds no row but still leaves
            // the balance unchanged.
            AccountTreeRow ce = first;
            ce.ACCOUNTDESC = ce.ACCOUNTNAME = QStringLiteral("Current Earnings");
            ce.PARENTCODE = first.ACCOUNTCODE;
            ce.ACCOUNTCODE = 0;
            ce.LEVEL = 1;
            ce.ACCOUNTTYPE = QStringLiteral("Detail");
            ce.BALANCE = -d.net;
            // The last line inside the first equity account, before its total.
            std::size_t at = 1;
            while (at < equity.size() && equity[at].LEVEL > 0)
                ++at;
            equity.insert(equity.begin() + std::ptrdiff_t(at), ce);
        }
    }
    // The balance sheet bolds its top-level rows; liabilities and equity are negated so that their
    // credits print positive.
    walkStatement(assets, false, true, pc, d.lines);
    walkStatement(liabilities, true, true, pc, d.lines);
    walkStatement(equity, true, true, pc, d.lines);
}

void ledger(ThreadContext& ctx, const ReportOptions& o, AccrualReportData& d, const PictureContext& pc, bool detail,
            const std::atomic<bool>* cancel)
{
    d.DATESTRING = QStringLiteral("as at ") + dateText(o.DATETO);
    // Opening balances are as at the day before the period, so that opening
    // plus the period's debits less its credits is the ending balance.
    Tree opening, ending;
    // Opening balances run to the day before the From Date; a From Date of 0 asks up to -1
    // instead.
    loadClasses(ctx, opening, {1, 2, 3, 4, 5}, 0, o.DATEFROM > 0 ? o.DATEFROM - 1 : -1);
    loadClasses(ctx, ending, {1, 2, 3, 4, 5}, 0, o.DATETO);
    // Keyed by account code; if a code appears twice, emplace keeps the first balance.
    std::unordered_map<int32_t, Decimal> endingOf;
    for (const AccountTreeRow& r : ending)
        endingOf.emplace(r.ACCOUNTCODE, r.BALANCE);
    // Reads every item dated From Date to To Date; a failed read leaves no lines and one message.
    const auto items = ReadPeriodItems(ctx, {o.DATEFROM, o.DATETO, false, {}});
    if (!items) {
        d.messages << QStringLiteral("The journal items could not be read.");
        return;
    }
    // Records only each account's first and past-last index. The code therefore relies on
    // ReadPeriodItems returning each account's items next to each other, or one account's range
    // would take in others.
    std::unordered_map<int32_t, std::pair<std::size_t, std::size_t>> itemsOf; // first, past-last
    for (std::size_t i = 0; i < items->size(); ++i) {
        auto [it, added] = itemsOf.try_emplace((*items)[i].AccountCode, i, i + 1);
        if (!added)
            it->second.second = i + 1;
    }
    // Each journal's memo is its description plus the link note from AppendJournalLinkNote. It is
    // built once per journal, cut to 255 characters and reused by each of that journal's items.
    std::unordered_map<int32_t, QString> memoOf;
    std::unordered_map<int32_t, QString> dateOf; // many items share a day
    // A line per item, a heading and a footing per account: built in place.
    d.lines.reserve(d.lines.size() + (detail ? items->size() + 2 * opening.size() : opening.size()) + 1);
    for (const AccountTreeRow& r : opening) {
        // Checked once per account; a cancel returns with the lines so far and no grand total.
        if (cancel && cancel->load()) {
            d.cancelled = true;
            return;
        }
        // Only detail accounts are listed; header rows have no items of their own to show.
        if (isHeader(r))
            continue;
        const QString desc = r.ACCOUNTDESC.trimmed();
        const auto closing = endingOf.find(r.ACCOUNTCODE);
        const Decimal close = closing != endingOf.end() ? closing->second : Decimal(0, 2);
        const QString openText = balanceText(r.BALANCE, true, pc);
        Decimal debits(0, 2), credits(0, 2);
        const auto range = itemsOf.find(r.ACCOUNTCODE);
        // The index to cut back to when this account prints nothing or its memo fails.
        const std::size_t start = d.lines.size();
        if (detail)
            d.lines.push_back({Kind::GroupHeader, 0, true, {desc, QStringLiteral("Beginning Balance"), openText}});
        if (range != itemsOf.end())
            for (std::size_t i = range->second.first; i < range->second.second; ++i) {
                const PeriodItem& item = (*items)[i];
                const bool credit = item.DebitCredit == QLatin1String("CR");
                (credit ? credits : debits) += item.Amount;
                if (!detail)
                    continue;
                auto memo = memoOf.find(item.JournalId);
                if (memo == memoOf.end()) {
                    QString text = item.Description.trimmed();
                    if (Status s = AppendJournalLinkNote(ctx, text, item.LinkType, item.LinkCode); !s) {
                        // Drops this account's partial lines, then stops the whole report with the
                        // failure's message.
                        d.lines.resize(start);
                        d.messages << s.message;
                        return;
                    }
                    memo = memoOf.emplace(item.JournalId, text.left(255)).first;
                }
                ReportLine& line = d.lines.emplace_back();
                (credit ? line.credit : line.debit) = item.Amount;
                line.texts.reserve(4);
                auto date = dateOf.find(item.Date);
                if (date == dateOf.end())
                    date = dateOf.emplace(item.Date, dateText(item.Date)).first;
                line.texts << date->second << memo->second << amountText(line.debit, pc) << amountText(line.credit, pc);
            }
        // An account with no debits or credits in the period prints nothing, even with an opening
        // balance, and its heading is removed.
        if (debits.isZero() && credits.isZero()) {
            d.lines.resize(start);
            continue;
        }
        d.totalDebit += debits;
        d.totalCredit += credits;
        const QString closeText = balanceText(close, true, pc);
        // Net activity is ending less opening: an opening of 1,000.00 and an ending of 1,450.00
        // give 450.00.
        const QString netText = balanceText(close - r.BALANCE, false, pc);
        if (!detail) {
            // Six texts, one per summary column: account, opening, debits, credits, net and
            // ending.
            d.lines.push_back({Kind::Detail,
                               0,
                               false,
                               {desc, openText, amountText(debits, pc), amountText(credits, pc), netText, closeText},
                               debits,
                               credits});
            continue;
        }
        // Four texts for the detail footer, laid into columns 2 to 5 by the layout.
        d.lines.push_back({Kind::GroupFooter,
                           0,
                           false,
                           {amountText(debits, pc), amountText(credits, pc), netText, closeText},
                           debits,
                           credits});
    }
    d.lines.push_back(
        {Kind::Total,
         0,
         true,
         {QStringLiteral("Grand Total"), fmt(kTotalPicture, d.totalDebit, pc), fmt(kTotalPicture, d.totalCredit, pc)},
         d.totalDebit,
         d.totalCredit});
}

void generalJournal(ThreadContext& ctx, const ReportOptions& o, AccrualReportData& d, const PictureContext& pc,
                    const std::atomic<bool>* cancel)
{
    // The header shows only the To Date, though the From Date also bounds the journal lines read.
    d.DATESTRING = QStringLiteral("as at ") + dateText(o.DATETO);
    const auto lines = ReadJournalLines(ctx, o.DATEFROM, o.DATETO);
    if (!lines) {
        d.messages << QStringLiteral("The journal could not be read.");
        return;
    }
    std::unordered_map<int32_t, std::pair<QString, QString>> accounts;
    int32_t journal = -1;
    for (const PeriodItem& item : *lines) {
        // A new heading begins whenever the journal id changes, so each journal's lines must
        // arrive together. The cancel flag is checked once per journal.
        if (item.JournalId != journal) {
            if (cancel && cancel->load()) {
                d.cancelled = true;
                return;
            }
            journal = item.JournalId;
            QString text = item.Description.trimmed();
            // A failed note stops the report with the lines so far and no total.
            if (Status s = AppendJournalLinkNote(ctx, text, item.LinkType, item.LinkCode); !s) {
                d.messages << s.message;
                return;
            }
            d.lines.push_back({Kind::GroupHeader, 0, true, {dateText(item.Date), text.left(255)}});
        }
        // The heading has already been added, so an entry with no items shows only its date and
        // description.
        if (item.AccountCode == 0 && item.DebitCredit.isNull())
            continue; // an entry without items
        auto acc = accounts.find(item.AccountCode);
        if (acc == accounts.end()) {
            QString label, name;
            // Each account's label and name are looked up once, then cut to 8 and 40 characters.
            GetAccountDescription(ctx, item.AccountCode, &label, &name);
            acc = accounts.emplace(item.AccountCode, std::pair(label.left(8), name.left(40))).first;
        }
        ReportLine line;
        // A line marked neither CR nor DR keeps both amounts zero and adds nothing to either
        // total.
        if (item.DebitCredit == QLatin1String("CR"))
            line.credit = item.Amount;
        else if (item.DebitCredit == QLatin1String("DR"))
            line.debit = item.Amount;
        line.texts << acc->second.first << acc->second.second << fmt(u"@N$-17.2b", line.debit, pc)
                   << fmt(u"@N$-17.2b", line.credit, pc);
        d.totalDebit += line.debit;
        d.totalCredit += line.credit;
        d.lines.push_back(std::move(line));
    }
    d.lines.push_back(
        {Kind::Total,
         0,
         true,
         {QStringLiteral("Total"), fmt(kTotalPicture, d.totalDebit, pc), fmt(kTotalPicture, d.totalCredit, pc)},
         d.totalDebit,
         d.totalCredit});
}

} // namespace

const std::vector<AccrualReportInfo>& accrualReports()
{
    // reportInfo indexes this list by the enum's value, so the entries must stay in the enum's
    // order.
    static const std::vector<AccrualReportInfo> list{
        {AccrualReport::TrialBalance, QStringLiteral("PrintTrialBalance"), QStringLiteral("Trial Balance"),
         QStringLiteral("Trial Balance"), QStringLiteral("Trial Balance"), QStringLiteral("TRIAL BALANCE"), 32},
        {AccrualReport::ProfitAndLoss, QStringLiteral("PrintProfitAndLoss"), QStringLiteral("Profit & Loss"),
         QStringLiteral("Profit & Loss"), QStringLiteral("Profit and Loss Statement"),
         QStringLiteral("PROFIT AND LOSS STATEMENT"), 1},
        {AccrualReport::BalanceSheet, QStringLiteral("PrintBalanceSheet"), QStringLiteral("Balance Sheet"),
         QStringLiteral("Balance Sheet"), QStringLiteral("Balance Sheet"), QStringLiteral("BALANCE SHEET"), 2},
        {AccrualReport::LedgerSummary, QStringLiteral("PrintGeneralLedgerSummary"),
         QStringLiteral("General Ledger Summary"), QStringLiteral("Ledger Summary"),
         QStringLiteral("General Ledger Summary"), QStringLiteral("GENERAL LEDGER SUMMARY"), 8},
        {AccrualReport::LedgerDetail, QStringLiteral("PrintGeneralLedgerDetail"),
         QStringLiteral("General Ledger Detail"), QStringLiteral("Ledger Detail"),
         QStringLiteral("General Ledger Detail"), QStringLiteral("GENERAL LEDGER DETAIL"), 16},
        {AccrualReport::GeneralJournal, QStringLiteral("PrintGeneralJournal"), QStringLiteral("General Journal"),
         QStringLiteral("General Journal"), QStringLiteral("General Journal"), QStringLiteral("GENERAL JOURNAL"), 4},
    };
    return list;
}

const AccrualReportInfo& reportInfo(AccrualReport report)
{
    // at() throws for a value past the list's end rather than reading past it.
    return accrualReports().at(std::size_t(report));
}

AccrualReportData collectAccrualReport(ThreadContext& ctx, AccrualReport report, const ReportOptions& options,
                                       const std::atomic<bool>* cancel)
{
    AccrualReportData d;
    d.report = report;
    // Every read, the currency symbol included, sees one snapshot, so the trees and items agree
    // with each other.
    const bool read = WithReadSnapshot(ctx, [&] {
        const PictureContext pc = pictures(ctx, d);
        switch (report) {
        case AccrualReport::TrialBalance: trialBalance(ctx, options, d, pc); break;
        case AccrualReport::ProfitAndLoss: profitAndLoss(ctx, options, d, pc); break;
        case AccrualReport::BalanceSheet: balanceSheet(ctx, options, d, pc); break;
        case AccrualReport::LedgerSummary: ledger(ctx, options, d, pc, false, cancel); break;
        case AccrualReport::LedgerDetail: ledger(ctx, options, d, pc, true, cancel); break;
        case AccrualReport::GeneralJournal: generalJournal(ctx, options, d, pc, cancel); break;
        }
    });
    // Lines collected before the failure stay in d; the message is added after them.
    if (!read)
        d.messages << QStringLiteral("The data file could not be read.");
    return d;
}

} // namespace zarn

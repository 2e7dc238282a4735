/*
 * Checks, on a generated practice file with its year open or closed, that the accrual reports
 * agree with sums built straight from the table rows. One pass over Journal, Account and
 * JournalItem rows builds signed per-account opening and ending balances, the period's debit and
 * credit totals, and the profit of class 4 and 5 accounts without year-end journals. Each report
 * from collectAccrualReport is then compared with those sums. The parameter picks a Small file
 * made with its second argument set, or a Tiny one.
 */
#include <map>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/PostingQueue.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {
namespace {

// The reports of a made practice against sums taken item by item through
// the table layer: every report balances and agrees with the journal. With
// its past years closed, the year's profit is still what it earned: the
// closing entry moved it to retained profits, and only the balance sheet and
// trial balance count that move.
class AccrualInvariantsTest : public testing::TestWithParam<bool> {};

TEST_P(AccrualInvariantsTest, ReportsAgreeWithTheJournalOfAMadePractice)
{
    // True is the closed-year case, named "Closed" by the instantiation at the end.
    const bool closed = GetParam();
    const TempDataFile f = closed ? TempDataFile::practice(TempDataFile::Size::Small, true)
                                  : TempDataFile::practice(TempDataFile::Size::Tiny);
    ThreadContext ctx(f.path());
    const int32_t from = DateTime::fromYmd(2020, 7, 1), to = DateTime::fromYmd(2021, 6, 30);
    if (closed) {
        // A missing System row fails here as well as a close date before the end of the period.
        const std::optional<System> sys = test::fetched(ctx.file<System>(), System::BarristerKey, {});
        ASSERT_TRUE(sys && sys->CLOSEACCOUNTSDATE >= to) << "the year is not closed";
    }
    // Journal link types by journal id, so each item can be tested for belonging to a YearEnd
    // journal.
    std::map<int32_t, uint8_t> linkOf;
    for (const Journal& j : test::rowsOf(ctx.file<Journal>(), Journal::JournalKey))
        linkOf[j.JournalId] = j.LinkType;
    // Debits add and credits subtract, so a credit balance is negative; opening takes items
    // strictly before from, ending every item up to and including to.
    std::map<int32_t, Decimal> opening, ending;
    Decimal periodDebits(0, 2), periodCredits(0, 2), profit(0, 2);
    std::map<int32_t, QString> classOf;
    for (const Account& a : test::rowsOf(ctx.file<Account>(), Account::AccountKey))
        classOf[a.AccountCode] = a.AccountClass.trimmed();
    for (const JournalItem& i : test::rowsOf(ctx.file<JournalItem>(), JournalItem::JournalItemKey)) {
        // Any DebitCredit other than "CR" counts as a debit.
        const bool credit = i.DebitCredit == QLatin1String("CR");
        const Decimal v = credit ? -i.Amount : i.Amount;
        if (i.Date < from)
            opening[i.AccountCode] += v;
        if (i.Date <= to)
            ending[i.AccountCode] += v;
        // Profit subtracts the signed value, so a 100.00 CR to income gives v = -100.00 and raises
        // profit by 100.00, while a 40.00 DR expense lowers it by 40.00.
        if (i.Date >= from && i.Date <= to) {
            (credit ? periodCredits : periodDebits) += i.Amount;
            // operator[] gives an unknown account code an empty class, which counts as not
            // earnings.
            const bool earnings =
                classOf[i.AccountCode] == QLatin1String("4") || classOf[i.AccountCode] == QLatin1String("5");
            // Leaving out year-end journals keeps the closed case's profit at what the year earned
            // instead of what the closing entry left behind.
            if (earnings && linkOf[i.JournalId] != JournalLink::YearEnd)
                profit -= v;
        }
    }
    // A non-zero profit keeps the equalities below from passing on an empty period.
    EXPECT_FALSE(profit.isZero());
    ReportOptions o;
    o.DATEFROM = from;
    o.DATETO = to;

    const AccrualReportData tb = collectAccrualReport(ctx, AccrualReport::TrialBalance, o);
    EXPECT_FALSE(tb.totalDebit.isZero());
    EXPECT_EQ(tb.totalDebit, tb.totalCredit);

    EXPECT_EQ(collectAccrualReport(ctx, AccrualReport::ProfitAndLoss, o).net, profit);

    // Assets equal liabilities and equity with current earnings: what the
    // top-level totals print adds up.
    const AccrualReportData bs = collectAccrualReport(ctx, AccrualReport::BalanceSheet, o);
    Decimal assets(0, 2), others(0, 2);
    bool inAssets = true;
    // The first top-level footer is taken as assets and every later one is added to the other
    // side, so this relies on assets printing first.
    for (const ReportLine& l : bs.lines) {
        if (l.kind != ReportLine::Kind::GroupFooter || l.level != 0)
            continue;
        (inAssets ? assets : others) += l.debit;
        inAssets = false;
    }
    EXPECT_FALSE(assets.isZero());
    EXPECT_EQ(assets, others);

    // Every account of the summary: opening + debits - credits = ending.
    const AccrualReportData gl = collectAccrualReport(ctx, AccrualReport::LedgerSummary, o);
    EXPECT_EQ(gl.totalDebit, periodDebits);
    EXPECT_EQ(gl.totalCredit, periodCredits);
    int accounts = 0;
    for (const ReportLine& l : gl.lines) {
        if (l.kind != ReportLine::Kind::Detail)
            continue;
        ++accounts;
        // The first six characters of the first text are matched against each account's
        // description, and the last account that matches wins.
        const QString label = l.texts.value(0).left(6);
        int32_t code = 0;
        for (const auto& [c, cls] : classOf) {
            QString lab;
            GetAccountDescription(ctx, c, &lab);
            if (lab == label)
                code = c;
        }
        ASSERT_NE(code, 0) << label.toStdString();
        EXPECT_EQ(opening[code] + l.debit - l.credit, ending[code]) << label.toStdString();
        // Texts 1 and 5 are the opening and ending balance columns, printed by balanceText.
        EXPECT_EQ(l.texts.value(1), balanceText(opening[code]));
        EXPECT_EQ(l.texts.value(5), balanceText(ending[code]));
    }
    EXPECT_GT(accounts, 3);

    const AccrualReportData gj = collectAccrualReport(ctx, AccrualReport::GeneralJournal, o);
    EXPECT_EQ(gj.totalDebit, periodDebits);
    EXPECT_EQ(gj.totalCredit, periodCredits);
}

INSTANTIATE_TEST_SUITE_P(OpenAndClosedYears, AccrualInvariantsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Closed" : "Open"; });

} // namespace
} // namespace zarn::test

/*
 * Tests the accrual reports on the ledger fixture by posting balanced entries around its day and
 * checking each report's lines, texts, totals and net. It also covers page layout with wrapping,
 * the firm header lines, the filter window's hand-back and PDF and HTML output. run() turns a date
 * range into ReportOptions for collectAccrualReport. linesWith() picks lines by text, and
 * incomeAndExpenses() posts income and an expense through the bank.
 */
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "framework/preview/ReportFilter.h"
#include "framework/report/HtmlReportWriter.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/windows/FormFields.h"
#include "ledger/posting/AccountTree.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

using Kind = ReportLine::Kind;

class AccrualReportsTest : public LedgerFixture {
protected:
    AccrualReportData run(AccrualReport r, int32_t from, int32_t to)
    {
        ReportOptions o;
        o.DATEFROM = from;
        o.DATETO = to;
        // A to of 0 means no To Date, which the general journal test relies on.
        return collectAccrualReport(*ctx, r, o);
    }

    // Lines whose first text contains `what`.
    static std::vector<ReportLine> linesWith(const AccrualReportData& d, const QString& what)
    {
        std::vector<ReportLine> out;
        // Every text of a line is searched, and the break adds a line only once even if several
        // texts match.
        for (const ReportLine& l : d.lines)
            for (const QString& t : l.texts)
                if (t.contains(what)) {
                    out.push_back(l);
                    break;
                }
        return out;
    }

    void incomeAndExpenses(int64_t incomeCents, int64_t expenseCents)
    {
        // ASSERT in a void helper ends only the helper, not the calling test. Each post must
        // return non-zero; the bank takes the debit and consultancy the credit.
        ASSERT_NE(post({{kBank, money(incomeCents)}}, {{kConsultancy, money(incomeCents)}}, day), 0);
        ASSERT_NE(post({{kTelephone, money(expenseCents)}}, {{kBank, money(expenseCents)}}, day), 0);
    }
};

TEST_F(AccrualReportsTest, ProfitAndLossShowsIncomePositiveAndTheNetInParenthesesForALoss)
{
    incomeAndExpenses(100000, 40000);
    // Amounts are in cents, so the net is 1,000.00 - 400.00 = 600.00.
    auto d = run(AccrualReport::ProfitAndLoss, day - 10, day + 10);
    EXPECT_EQ(d.net, money(60000));
    ASSERT_FALSE(linesWith(d, QStringLiteral("Consultancy")).empty());
    EXPECT_EQ(linesWith(d, QStringLiteral("Consultancy")).front().texts.value(1), QStringLiteral("$1,000.00"));
    EXPECT_EQ(d.lines.back().texts, QStringList({QStringLiteral("Net Profit / Loss"), QStringLiteral("$600.00")}));

    // A further 1,100.00 expense takes the net to 600.00 - 1,100.00 = -500.00, which prints as
    // $(500.00).
    ASSERT_NE(post({{kTelephone, money(110000)}}, {{kBank, money(110000)}}, day), 0);
    d = run(AccrualReport::ProfitAndLoss, day - 10, day + 10);
    EXPECT_EQ(d.lines.back().texts.value(1), QStringLiteral("$(500.00)"));
    // Outside the range nothing counts.
    EXPECT_TRUE(run(AccrualReport::ProfitAndLoss, day + 1, day + 10).net.isZero());
}

TEST_F(AccrualReportsTest, TrialBalanceSplitsDebitsAndCreditsAndBalances)
{
    ASSERT_NE(post({{kBank, money(25000)}}, {{kConsultancy, money(25000)}}, day), 0);
    const auto d = run(AccrualReport::TrialBalance, 0, day);
    const auto consultancy = linesWith(d, QStringLiteral("Consultancy"));
    ASSERT_EQ(consultancy.size(), 1u);
    // Consultancy holds a credit, so the debit column (text 1) is empty and 250.00 sits in the
    // credit column (text 2).
    EXPECT_EQ(consultancy[0].texts.value(1), QString());
    EXPECT_EQ(consultancy[0].texts.value(2), QStringLiteral("$250.00"));
    EXPECT_EQ(d.totalDebit, d.totalCredit);
    for (const ReportLine& l : d.lines)
        EXPECT_NE(l.kind, Kind::GroupHeader);
    // A posting after the To Date is not in it.
    EXPECT_TRUE(run(AccrualReport::TrialBalance, 0, day - 1).totalDebit.isZero());
}

TEST_F(AccrualReportsTest, BalanceSheetAddsCurrentEarningsAndBalances)
{
    incomeAndExpenses(100000, 40000);
    auto d = run(AccrualReport::BalanceSheet, 0, day);
    EXPECT_EQ(d.net, money(60000));
    const auto ce = linesWith(d, QStringLiteral("Current Earnings"));
    ASSERT_EQ(ce.size(), 1u);
    EXPECT_EQ(ce[0].texts.value(1), QStringLiteral("$600.00"));
    // Assets equal liabilities and equity: the top-level totals, signed as printed.
    Decimal assets(0, 2), rest(0, 2);
    std::vector<AccountTreeRow> tree;
    // Classes 1 to 3 are loaded to day and their level-0 balances summed: class 1 into assets, 2
    // and 3 into rest. Balances are signed, so the credit side sums negative. Current earnings,
    // held in no class 1 to 3 account, is taken off rest before the sign flip: assets = -rest +
    // net.
    for (int c = 1; c <= 3; ++c) {
        LoadAccountTree(*ctx, c, tree, 0, day, false, false, nullptr, true);
        for (const AccountTreeRow& r : tree)
            if (r.LEVEL == 0)
                (c == 1 ? assets : rest) += r.BALANCE;
    }
    EXPECT_EQ(assets, -(rest - d.net));

    // Break-even: no current earnings line.
    ASSERT_NE(post({{kTelephone, money(60000)}}, {{kBank, money(60000)}}, day), 0);
    d = run(AccrualReport::BalanceSheet, 0, day);
    EXPECT_TRUE(linesWith(d, QStringLiteral("Current Earnings")).empty());
}

TEST_F(AccrualReportsTest, SecondTopLevelAccountIsPrintedToo)
{
    {
        // The new top-level account (PARENTCODE 0, class 4) is committed in its own transaction
        // before anything is posted to it.
        WriteTransaction tx(*ctx);
        Account a = ctx->file<Account>().prime();
        a.AccountCode = 900;
        a.PARENTCODE = 0;
        a.AccountClass = QStringLiteral("4");
        a.AccountNumber = QStringLiteral("9000");
        a.AccountType = 2;
        a.AccountName = QStringLiteral("Sundry Top");
        a.Active = 1;
        ASSERT_TRUE(ctx->file<Account>().insert(a).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    ASSERT_NE(post({{kBank, money(7000)}}, {{900, money(7000)}}, day), 0);
    const auto d = run(AccrualReport::ProfitAndLoss, day, day);
    ASSERT_EQ(linesWith(d, QStringLiteral("Sundry Top")).size(), 1u);
    EXPECT_EQ(d.net, money(7000));
}

// A deep account's long name wraps in the room its indent leaves; the
// profit and loss never cuts it.
TEST_F(AccrualReportsTest, ADeepAccountsLongNameWrapsInTheProfitAndLoss)
{
    AccrualReportData d;
    d.report = AccrualReport::ProfitAndLoss;
    const QString name = QStringLiteral("4-1234    Consultancy Fees Received From Government Departments And Agencies");
    // A detail line at level 3 with one amount of 1,000.00, laid out alone with a default System's
    // firm lines.
    d.lines.push_back({ReportLine::Kind::Detail, 3, false, {name, QStringLiteral("$1,000.00")}, money(100000)});
    const auto pages = layoutAccrualReport(d, firmLines(System{}, day, 100));
    QStringList texts;
    for (const ReportItem& i : pages->itemsOf(0))
        texts << i.text;
    const QString all = texts.join(QLatin1Char(' '));
    // U+2026 is the ellipsis character; its absence and every word appearing on the page mean the
    // name was wrapped, not cut.
    EXPECT_FALSE(all.contains(QChar(0x2026))) << all.toStdString();
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_TRUE(all.contains(word)) << word.toStdString();
}

TEST_F(AccrualReportsTest, LedgerCountsAnItemOnTheFromDateOnceAndReconciles)
{
    // Bank gets 100.00 before the From Date, 30.00 in on day and 10.00 out on day + 2.
    ASSERT_NE(post({{kBank, money(10000)}}, {{kConsultancy, money(10000)}}, day - 5), 0);
    ASSERT_NE(post({{kBank, money(3000)}}, {{kConsultancy, money(3000)}}, day), 0);
    ASSERT_NE(post({{kTelephone, money(1000)}}, {{kBank, money(1000)}}, day + 2), 0);
    for (AccrualReport r : {AccrualReport::LedgerSummary, AccrualReport::LedgerDetail}) {
        const auto d = run(r, day, day + 10);
        const QString bank = r == AccrualReport::LedgerSummary ? QStringLiteral("1-1100") : QStringLiteral("1-1100");
        const auto lines = linesWith(d, bank);
        ASSERT_FALSE(lines.empty());
        if (r == AccrualReport::LedgerSummary) {
            // Opening 100.00 (before the From Date), in 30.00, out 10.00, ending 120.00.
            EXPECT_EQ(lines[0].texts.mid(1),
                      QStringList({QStringLiteral("$100.00 DR"), QStringLiteral("$30.00"), QStringLiteral("$10.00"),
                                   QStringLiteral("$20.00 DR"), QStringLiteral("$120.00 DR")}));
        } else {
            EXPECT_EQ(lines[0].kind, Kind::GroupHeader);
            EXPECT_EQ(lines[0].texts.value(2), QStringLiteral("$100.00 DR"));
        }
        EXPECT_EQ(d.totalDebit, d.totalCredit);
    }
    // A zero prints CR when the second argument is false and DR by default; a negative prints its
    // magnitude with CR.
    EXPECT_EQ(balanceText(money(0), false), QStringLiteral("$0.00 CR"));
    EXPECT_EQ(balanceText(money(0)), QStringLiteral("$0.00 DR"));
    EXPECT_EQ(balanceText(money(-25000)), QStringLiteral("$250.00 CR"));
}

// The detail's lines as printed: per account with items in the period a
// heading, an item line each in date order, a footing; an account that only
// had items before the period prints nothing.
TEST_F(AccrualReportsTest, LedgerDetailPrintsEachAccountsItemsBetweenItsHeadingAndFooting)
{
    // Insurance is posted only before the period, so it gets no lines, while bank starts the
    // period at -7.00, which prints as 7.00 CR.
    ASSERT_NE(post({{kInsurance, money(700)}}, {{kBank, money(700)}}, day - 3), 0);
    ASSERT_NE(post({{kTelephone, money(1000)}}, {{kBank, money(1000)}}, day + 2), 0);
    ASSERT_NE(post({{kBank, money(3000)}}, {{kConsultancy, money(3000)}}, day), 0);
    const auto d = run(AccrualReport::LedgerDetail, day, day + 10);
    EXPECT_TRUE(linesWith(d, QStringLiteral("Insurance")).empty());
    std::size_t at = 0;
    // Scans to the bank's heading; the items and footing must follow it directly.
    while (at < d.lines.size()
           && !(d.lines[at].kind == Kind::GroupHeader && d.lines[at].texts.value(0).contains(QStringLiteral("1-1100"))))
        ++at;
    ASSERT_LT(at + 3, d.lines.size());
    EXPECT_EQ(d.lines[at].texts.mid(1), QStringList({QStringLiteral("Beginning Balance"), QStringLiteral("$7.00 CR")}));
    const ReportLine& in = d.lines[at + 1];
    const ReportLine& out = d.lines[at + 2];
    EXPECT_EQ(in.kind, Kind::Detail);
    EXPECT_EQ(in.texts.value(2), QStringLiteral("$30.00"));
    EXPECT_EQ(in.texts.value(3), QString());
    EXPECT_EQ(out.texts.value(2), QString());
    EXPECT_EQ(out.texts.value(3), QStringLiteral("$10.00"));
    EXPECT_EQ(in.debit, money(3000));
    EXPECT_EQ(out.credit, money(1000));
    EXPECT_EQ(d.lines[at + 3].kind, Kind::GroupFooter);
    // Footing: debits 30.00, credits 10.00, movement 20.00 DR and ending -7.00 + 30.00 - 10.00 =
    // 13.00 DR.
    EXPECT_EQ(d.lines[at + 3].texts, QStringList({QStringLiteral("$30.00"), QStringLiteral("$10.00"),
                                                  QStringLiteral("$20.00 DR"), QStringLiteral("$13.00 DR")}));
    int headings = 0, footings = 0;
    for (const ReportLine& l : d.lines) {
        headings += l.kind == Kind::GroupHeader;
        footings += l.kind == Kind::GroupFooter;
    }
    EXPECT_EQ(headings, 3); // bank, consultancy, telephone
    EXPECT_EQ(footings, 3);
    EXPECT_EQ(d.lines.back().kind, Kind::Total);
}

TEST_F(AccrualReportsTest, GeneralJournalWithNoToDateRunsToTheEnd)
{
    ASSERT_NE(post({{kBank, money(10000)}}, {{kConsultancy, money(10000)}}, day - 5), 0);
    // With a To Date of 0 the posting 400 days later is included, while the From Date of day - 1
    // drops the one at day - 5. That leaves one journal, so one heading and 30.00 each side.
    ASSERT_NE(post({{kBank, money(3000)}}, {{kConsultancy, money(3000)}}, day + 400), 0);
    const auto d = run(AccrualReport::GeneralJournal, day - 1, 0);
    EXPECT_EQ(d.totalDebit, money(3000));
    EXPECT_EQ(d.totalCredit, money(3000));
    int headers = 0;
    for (const ReportLine& l : d.lines)
        headers += l.kind == Kind::GroupHeader;
    EXPECT_EQ(headers, 1);
    const auto bank = linesWith(d, QStringLiteral("1-1100"));
    ASSERT_EQ(bank.size(), 1u);
    // In the journal, bank's debit shows in text 2 and its credit column, text 3, is empty.
    EXPECT_EQ(bank[0].texts.value(2), QStringLiteral("$30.00"));
    EXPECT_EQ(bank[0].texts.value(3), QString());
}

TEST_F(AccrualReportsTest, TotalsOfAThousandMillionOrMorePrintWhole)
{
    // Each line fits its own picture; their totals run past a billion.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(post({{kBank, money(60000000000)}}, {{kConsultancy, money(60000000000)}}, day), 0);
    const QString whole = QStringLiteral("$1,800,000,000.00");
    struct Case {
        AccrualReport report;
        int32_t from;
        int texts;
    };
    for (const Case& c : {Case{AccrualReport::TrialBalance, 0, 2}, Case{AccrualReport::ProfitAndLoss, day, 1},
                          Case{AccrualReport::LedgerSummary, day, 2}, Case{AccrualReport::GeneralJournal, day, 2}}) {
        SCOPED_TRACE(int(c.report));
        const auto d = run(c.report, c.from, day);
        ASSERT_FALSE(d.lines.empty());
        const ReportLine& total = d.lines.back();
        ASSERT_EQ(total.kind, Kind::Total);
        // The last `texts` entries of the total line are its figures. A '#' in any of them is
        // taken as a figure that did not fit its picture.
        const QStringList figures = total.texts.mid(total.texts.size() - c.texts);
        for (const QString& t : figures) {
            EXPECT_FALSE(t.contains(u'#')) << t.toStdString();
            // The ledger summary's figures are only checked for '#', not compared with the whole
            // sum.
            if (c.report != AccrualReport::LedgerSummary) {
                EXPECT_EQ(t, whole);
            }
        }
    }
}

TEST(AccrualReportHeader, FirmLinesKeepTheirSeparatorsAndPrintedStamp)
{
    System s;
    s.CHAMBERS = QStringLiteral("Owen Chambers  ");
    s.ABN = QStringLiteral("12 345");
    s.BARRISTERSNAME = QStringLiteral("Jo Bloggs");
    // The time is in hundredths of a second, 360000 to the hour and 6000 to the minute, which the
    // assertion below reads as 10:05:07.
    const FirmLines f = firmLines(s, DateTime::fromYmd(2026, 12, 3), 10 * 360000 + 5 * 6000 + 7 * 100 + 1);
    // Text is upper-cased and trailing spaces are kept, and empty fields still leave their
    // separators.
    EXPECT_EQ(f.ADDRESS, QStringLiteral("OWEN CHAMBERS -  ,  "));
    EXPECT_EQ(f.PHONENUMBERS, QStringLiteral("TEL:   FAX:   DX  "));
    EXPECT_EQ(f.BARRISTER, QStringLiteral("JO BLOGGS"));
    EXPECT_EQ(f.ABN, QStringLiteral("ABN 12 345"));
    // The day of the month is padded with a space, giving " 3".
    EXPECT_TRUE(f.PRINTED.startsWith(QStringLiteral("Printed:  3 ")));
    EXPECT_TRUE(f.PRINTED.contains(QStringLiteral("2026  10:05:07")));
}

TEST(ReportFilterWindow, OpensOnTheCurrentMonthAndHandsBackAsTheUserLeavesIt)
{
    const QDate today = DateTime::toQDate(DateTime::today());
    const QDate first(today.year(), today.month(), 1);
    ReportOptions held;
    // Non-default values, so the cases below can tell whether the window kept, cleared or replaced
    // the record.
    held.DATEFROM = 5;
    held.REPORTLEVEL = 2;
    held.ROUND = 1;
    const ReportOptions before = held;
    {
        // Closing by the close box leaves the record alone.
        ReportFilterWindow w(QStringLiteral("Trial Balance"), held);
        // The window opens on the current month's first and last days whatever DATEFROM held.
        EXPECT_EQ(w.fromDate()->date(), DateTime::fromQDate(first));
        EXPECT_EQ(w.toDate()->date(), DateTime::fromQDate(first.addMonths(1).addDays(-1)));
        w.show();
        w.close();
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(held, before);
    }
    {
        ReportFilterWindow w(QStringLiteral("Trial Balance"), held);
        w.cancelButton()->click();
        EXPECT_EQ(w.result(), 0);
        // Cancel replaces the record with a default ReportOptions.
        EXPECT_EQ(held, ReportOptions{});
    }
    {
        ReportFilterWindow w(QStringLiteral("Trial Balance"), held);
        w.fromDate()->setDate(DateTime::fromYmd(2024, 7, 1));
        w.okButton()->click();
        // OK writes back the window's dates, with REPORTLEVEL 4 and ROUND 0 replacing held's 2 and
        // 1.
        EXPECT_EQ(w.result(), 1);
        EXPECT_EQ(held.DATEFROM, DateTime::fromYmd(2024, 7, 1));
        EXPECT_EQ(held.DATETO, DateTime::fromQDate(first.addMonths(1).addDays(-1)));
        EXPECT_EQ(held.REPORTLEVEL, 4);
        EXPECT_EQ(held.ROUND, 0);
    }
    {
        // Nothing is checked: an emptied To Date is handed back as no date.
        ReportFilterWindow w(QStringLiteral("Trial Balance"), held);
        w.toDate()->edit()->clear();
        w.okButton()->click();
        EXPECT_EQ(w.result(), 1);
        EXPECT_EQ(held.DATETO, 0);
        EXPECT_EQ(held.DATEFROM, DateTime::fromQDate(first));
    }
}

TEST_F(AccrualReportsTest, SavedAsPdfAndHtmlWithHeadingsAndPageFooters)
{
    // Eighty one-line journals, so the layout needs at least two pages.
    for (int i = 0; i < 80; ++i)
        ASSERT_NE(post({{kBank, money(1000 + i)}}, {{kConsultancy, money(1000 + i)}}, day), 0);
    const auto d = run(AccrualReport::GeneralJournal, day, day);
    System s;
    s.BARRISTERSNAME = QStringLiteral("Jo Bloggs");
    const auto pages = layoutAccrualReport(d, firmLines(s, day, 100));
    ASSERT_GE(pages->pageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gj.pdf"));
    const QString html = dir.filePath(QStringLiteral("gj.html"));
    ASSERT_TRUE(PdfReportWriter().write(*pages, pdf).isOk());
    ASSERT_TRUE(HtmlReportWriter().write(*pages, html).isOk());
    QProcess p;
    // pdftotext must be on the PATH; its text output is read after it finishes, waiting up to 30
    // seconds.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& want :
         {QStringLiteral("GENERAL JOURNAL"), QStringLiteral("JO BLOGGS"), QStringLiteral("Account Name"),
          QStringLiteral("Page : 1"), QStringLiteral("Page : 2"), QStringLiteral("Printed:")})
        EXPECT_TRUE(text.contains(want)) << want.toStdString();
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString h = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(h.contains(QStringLiteral("GENERAL JOURNAL")));
    EXPECT_TRUE(h.contains(QStringLiteral("Page : 2")));
}

} // namespace
} // namespace zarn::test

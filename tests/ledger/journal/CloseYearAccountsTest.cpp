/*
 * Tests the year-end close of income and expense accounts into retained profits. Each test posts
 * trades through the fixture, calls loadYearEnd for a close date, and then passes that same
 * YearEndState to closeYearAccounts. The close writes one closing journal linked as YearEnd,
 * stores the date in the System record and marks the closed items, so later changes on or before
 * that date are refused. The state must be loaded from the books as they stand: a state that is
 * out of date or incomplete is refused, and nothing is written.
 */
#include <functional>

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "framework/windows/FormFields.h"
#include "ledger/journal/CloseYearAccounts.h"
#include "ledger/journal/JournalWindows.h"
#include "ledger/posting/GeneralJournalEntry.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/posting/JournalSums.h"
#include "ledger/posting/YearEndClose.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/journal/JournalFixture.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {
namespace {

// The expected closing lines put the net result on this account, and the balance checks read it
// back. The missing-account test clears the System setting to show the close depends on it.
constexpr int32_t kRetained = 32; // 3-2000 Retained Earnings

// Adds helpers to the journal fixture. They post paired trades, read the close date and open-item
// counts, open the close window, and turn a YearEndState into plain cent values that can be
// compared.
class CloseYearAccountsTest : public JournalFixture {
protected:
    // Income of `income` cents (credit) and expenses of `expense` (debit), each against the bank.
    void trade(int64_t income, int64_t expense, int32_t date)
    {
        // A zero amount posts nothing. trade(100000, 0, d) writes a single income entry, with one
        // bank item and one consultancy item.
        if (income)
            post({{kBank, money(income)}}, {{kConsultancy, money(income)}}, date);
        if (expense)
            post({{kTelephone, money(expense)}}, {{kBank, money(expense)}}, date);
    }
    // Reads the one System record through BarristerKey with an empty key. The tests expect 0 here
    // until a close succeeds.
    int32_t closeDate() { return test::fetched(ctx->file<System>(), System::BarristerKey, {})->CLOSEACCOUNTSDATE; }
    // Counts the account's journal items whose Closed flag is clear. The close sets the flag on
    // income and expense items, so those counts drop to 0, while balance sheet items stay open.
    int64_t openItems(int32_t account)
    {
        int64_t n = 0;
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::AccountKey, {account}))
            n += i.Closed ? 0 : 1;
        return n;
    }
    // Holds one closing line in cents. The defaulted == lets EXPECT_EQ compare whole vectors,
    // including their order.
    struct Line {
        int32_t account;
        int64_t debit, credit;
        bool operator==(const Line&) const = default;
    };
    // The window as the menu starts it.
    CloseYearAccounts* openWindow()
    {
        // Starts the window by name, as the menu does. settle() lets it appear, and the loop then
        // finds it among the top-level widgets. It returns nullptr if no such window is shown.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("CloseYearAccounts")), StartResult::Opened);
        settle();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<CloseYearAccounts*>(top))
                return w;
        return nullptr;
    }
    // units() gives whole cents, matching money(cents) in the tests. For example, a 1000.00 debit
    // becomes 100000.
    static std::vector<Line> linesOf(const YearEndState& st)
    {
        std::vector<Line> out;
        for (const ClosingLine& l : st.closing)
            out.push_back({l.ACCOUNTCODE, l.DEBITAMOUNT.units(), l.CREDITAMOUNT.units()});
        return out;
    }
};

// Expected lines reverse each account's side. With a profit of 100000 income less 30000 expenses,
// consultancy is debited 100000, telephone is credited 30000, and the 70000 difference is credited
// to retained. A 20000 − 50000 loss debits retained 30000, and break-even writes no retained line.
TEST_F(CloseYearAccountsTest, TheResultMovesIntoRetainedProfitsAndThePeriodCloses)
{
    struct Case {
        const char* what;
        int64_t income, expense;
        std::vector<Line> closing;
    } cases[] = {
        {"profit", 100000, 30000, {{kConsultancy, 100000, 0}, {kTelephone, 0, 30000}, {kRetained, 0, 70000}}},
        {"loss", 20000, 50000, {{kConsultancy, 20000, 0}, {kTelephone, 0, 50000}, {kRetained, 30000, 0}}},
        {"break-even", 40000, 40000, {{kConsultancy, 40000, 0}, {kTelephone, 0, 40000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for each case. Otherwise the previous case's close date would refuse this
        // case's close on the same date.
        TearDown();
        SetUp();
        trade(c.income, c.expense, day);
        const int32_t end = day + 10;
        const YearEndState st = loadYearEnd(*ctx, end);
        ASSERT_TRUE(st.canFinish());
        EXPECT_EQ(linesOf(st), c.closing);
        // The state passed is the one just loaded and nothing was posted since, so the close is
        // not reported as Changed.
        ASSERT_EQ(closeYearAccounts(*ctx, end, st), YearEndResult::Closed);
        EXPECT_EQ(closeDate(), end);
        EXPECT_EQ(balance(kConsultancy), money(0));
        EXPECT_EQ(balance(kTelephone), money(0));
        EXPECT_EQ(openItems(kConsultancy), 0);
        EXPECT_EQ(openItems(kTelephone), 0);
        // The closing journal is found by its YearEnd link and the close date used as its code.
        const auto closing = test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::YearEnd, end});
        ASSERT_TRUE(closing);
        EXPECT_TRUE(closing->Description.startsWith(QStringLiteral("Closing Period as at ")));
        // The retained account gets one open item only when the result is not zero. Break-even
        // writes none.
        EXPECT_EQ(openItems(kRetained), c.income == c.expense ? 0 : 1);
    }
}

// Each close must move only the income and expenses dated after the previous close. Already closed
// items are not counted again.
TEST_F(CloseYearAccountsTest, ASecondYearMovesOnlyItsOwnResults)
{
    trade(100000, 30000, day);
    const int32_t firstEnd = day + 10;
    ASSERT_EQ(closeYearAccounts(*ctx, firstEnd, loadYearEnd(*ctx, firstEnd)), YearEndResult::Closed);
    trade(50000, 10000, day + 20);
    const int32_t secondEnd = day + 30;
    const YearEndState st = loadYearEnd(*ctx, secondEnd);
    // Only the second year's trades appear: 50000 income less 10000 expenses gives a 40000 credit
    // to retained.
    EXPECT_EQ(linesOf(st),
              (std::vector<Line>{{kConsultancy, 50000, 0}, {kTelephone, 0, 10000}, {kRetained, 0, 40000}}));
    ASSERT_EQ(closeYearAccounts(*ctx, secondEnd, st), YearEndResult::Closed);
    // Balances are signed with debit positive. The first year's 70000 credit plus the second
    // year's 40000 credit gives −110000.
    EXPECT_EQ(balance(kRetained), money(-110000));

    // A date not after the last close is refused by the posting routine; nothing is written.
    trade(1000, 0, day + 40);
    const int64_t before = journals();
    prompts().clear();
    // Reusing secondEnd as the date makes the posting routine refuse the closing entry.
    // closeYearAccounts then reports Failed, after a refusal from Make Journal Entry and its own
    // message.
    EXPECT_EQ(closeYearAccounts(*ctx, secondEnd, loadYearEnd(*ctx, secondEnd)), YearEndResult::Failed);
    EXPECT_EQ(journals(), before);
    ASSERT_EQ(prompts().shown().size(), 2);
    EXPECT_TRUE(
        prompts().shown()[0].startsWith(QStringLiteral("Make Journal Entry|The accounts were closed as at the ")));
    EXPECT_EQ(prompts().shown()[1], QStringLiteral("|Couldnt create closing entry"));
}

// Close Year closes only income and expense items: an entry of balance sheet
// accounts alone keeps open items, and its date is what holds it.
TEST_F(CloseYearAccountsTest, AClosedYearsBalanceSheetEntryIsNeitherRemovedNorChanged)
{
    trade(100000, 30000, day);
    const int32_t end = day + 10;
    // This entry uses only balance sheet accounts and is dated on the close date itself. The close
    // leaves its items open, and only its date protects it.
    const int32_t owed = post({{kRetained, money(1454000)}}, {{kGSTPayable, money(1454000)}}, end);
    ASSERT_NE(owed, 0);
    const int32_t receipt = 77;
    // A receipt's entry dated the day before the close, under link code 77. It is protected by its
    // date the same way.
    ASSERT_NE(post({{kBank, money(5000)}}, {{kReceivables, money(5000)}}, end - 1, JournalLink::Receipt, receipt), 0);
    ASSERT_EQ(closeYearAccounts(*ctx, end, loadYearEnd(*ctx, end)), YearEndResult::Closed);
    ASSERT_EQ(openItems(kGSTPayable), 1);

    // A snapshot of counts and balances taken before the attempts. Each refused attempt must leave
    // all of them unchanged.
    const int64_t journalsBefore = journals(), itemsBefore = items();
    const std::vector<int32_t> accounts{kRetained, kGSTPayable, kBank, kReceivables};
    std::vector<Decimal> balances;
    for (int32_t a : accounts)
        balances.push_back(balance(a));
    // The expected refusal text holds the close date, formatted with the @D4 picture and trimmed.
    const QString refusal = QStringLiteral("The accounts were closed as at the ")
                            + Picture(u"@D4").format(int64_t(end)).trimmed()
                            + QStringLiteral(". You cannot remove or change items on or before this date");
    std::optional<Journal> entry = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {owed});
    ASSERT_TRUE(entry);
    const std::optional<std::vector<GeneralJournalLine>> lines = readGeneralJournalLines(*ctx, owed);
    ASSERT_TRUE(lines);

    // Each attempt returns true only if it went through. Every case must fail, show the refusal
    // and change nothing.
    struct Case {
        const char* what;
        std::function<bool()> attempt; // true when it went through
    } cases[] = {
        {"Delete GJ Entry", [&] { return deleteGeneralJournalEntry(*ctx, owed).isOk(); }},
        {"moved to a later date",
         [&] {
             // Moving the entry to a date after the close is still refused, because its stored
             // date is on the close date.
             Journal later = *entry;
             later.Date = end + 5;
             return saveGeneralJournalEntry(*ctx, later, *lines, false).isOk();
         }},
        {"changed on its own date",
         [&] {
             Journal same = *entry;
             same.Description = QStringLiteral("GJ; changed");
             return saveGeneralJournalEntry(*ctx, same, *lines, false).isOk();
         }},
        {"a receipt's entry asked", [&] { return CanChangeJournalEntry(*ctx, JournalLink::Receipt, receipt) != 0; }},
        {"a receipt's entry removed", [&] { return remove(JournalLink::Receipt, receipt) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        EXPECT_FALSE(c.attempt());
        EXPECT_TRUE(prompts().shown().join(u'\n').contains(refusal)) << prompts().shown().join(u'\n').toStdString();
        EXPECT_EQ(journals(), journalsBefore);
        EXPECT_EQ(items(), itemsBefore);
        for (std::size_t i = 0; i < accounts.size(); ++i)
            EXPECT_EQ(balance(accounts[i]), balances[i]) << accounts[i];
    }
    // An entry after the close is the user's to remove.
    const int32_t after = post({{kRetained, money(100)}}, {{kGSTPayable, money(100)}}, end + 1);
    ASSERT_NE(after, 0);
    EXPECT_TRUE(deleteGeneralJournalEntry(*ctx, after).isOk());
}

// A trial balance as at a day inside a closed year counts the items the close
// marked, as the books stood that day; the closing entry comes later.
TEST_F(CloseYearAccountsTest, TheTrialBalanceInsideAClosedYearBalances)
{
    // The second trade makes the day+2 and day+5 rows differ. By day+5 income is 120000, the bank
    // holds 90000, and the close moves 90000 to retained.
    trade(100000, 30000, day);
    trade(20000, 0, day + 5);
    const int32_t end = day + 10;
    ASSERT_EQ(closeYearAccounts(*ctx, end, loadYearEnd(*ctx, end)), YearEndResult::Closed);
    struct Case {
        int32_t asAt;
        int64_t bank, consultancy, telephone, retained; // signed: debit positive
    } cases[] = {
        {day + 2, 70000, -100000, 30000, 0},
        {day + 5, 90000, -120000, 30000, 0},
        {end, 90000, 0, 0, -90000},
        {end + 3, 90000, 0, 0, -90000},
    };
    // The close runs before the report, yet dates inside the closed year must still count the
    // items the close marked. Those dates must not show the closing entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asAt - day);
        ReportOptions o;
        o.DATETO = c.asAt;
        const AccrualReportData d = collectAccrualReport(*ctx, AccrualReport::TrialBalance, o);
        EXPECT_EQ(d.totalDebit, d.totalCredit);
        // Total debit is the sum of the positive signed values. At day+2 that is bank 70000 plus
        // telephone 30000, giving 100000.
        int64_t debits = 0;
        for (int64_t v : {c.bank, c.consultancy, c.telephone, c.retained})
            debits += v > 0 ? v : 0;
        EXPECT_EQ(d.totalDebit, money(debits));
        // Finds the detail line whose first text contains the account name and returns debit minus
        // credit. It returns 0 when the report has no line for the account.
        const auto lineOf = [&](const QString& name) -> Decimal {
            for (const ReportLine& l : d.lines)
                if (l.kind == ReportLine::Kind::Detail && l.texts.value(0).contains(name))
                    return l.debit - l.credit;
            return money(0);
        };
        EXPECT_EQ(lineOf(account(kBank).AccountName.trimmed()), money(c.bank));
        EXPECT_EQ(lineOf(account(kConsultancy).AccountName.trimmed()), money(c.consultancy));
        EXPECT_EQ(lineOf(account(kTelephone).AccountName.trimmed()), money(c.telephone));
        EXPECT_EQ(lineOf(account(kRetained).AccountName.trimmed()), money(c.retained));
    }
}

// Balances are shown first, then income dated inside the period is posted. Because the shown state
// no longer matches the books, the close returns Changed and writes no journal.
TEST_F(CloseYearAccountsTest, PostingsSinceTheBalancesWereShownStopTheClose)
{
    trade(100000, 30000, day);
    const YearEndState shown = loadYearEnd(*ctx, day + 10);
    trade(5000, 0, day + 2);
    const int64_t before = journals();
    EXPECT_EQ(closeYearAccounts(*ctx, day + 10, shown), YearEndResult::Changed);
    EXPECT_EQ(journals(), before);
    EXPECT_EQ(closeDate(), 0);
    // Both income entries are still open, proving no closing marks were written.
    EXPECT_EQ(openItems(kConsultancy), 2);
}

TEST_F(CloseYearAccountsTest, AMissingRetainedProfitsAccountPreventsTheClose)
{
    // Clears the retained profits setting in the System record and commits it before any trade is
    // posted.
    auto s = test::fetched(ctx->file<System>(), System::BarristerKey, {});
    s->RETAINEDEARNINGSACCOUNT = 0;
    {
        WriteTransaction tx(*ctx);
        ASSERT_TRUE(ctx->file<System>().update(*s));
        ASSERT_TRUE(tx.commit());
    }
    trade(100000, 0, day);
    prompts().clear();
    // Loading with no retained account prompts once and yields no closing lines. canFinish() is
    // false, so closing with this state fails.
    const YearEndState st = loadYearEnd(*ctx, day);
    EXPECT_FALSE(st.canFinish());
    EXPECT_TRUE(st.closing.empty());
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("|Could not locate the Retained Profits account. Please "
                                                            "goto System Setup and specify which account is the "
                                                            "retained profits")});
    EXPECT_EQ(closeYearAccounts(*ctx, day, st), YearEndResult::Failed);
    EXPECT_EQ(closeDate(), 0);
}

TEST_F(CloseYearAccountsTest, TheWindowRefusesTheFutureAndClosesAfterTheQuestion)
{
    // The close window is registered under its procedure name so that the menu path used by
    // openWindow works.
    registerJournalWindows(*tm);
    trade(100000, 30000, day);
    CloseYearAccounts* w = openWindow();
    ASSERT_TRUE(w);

    // A date after today is refused by finish() with a prompt, before any question is asked.
    w->dateField()->setDate(DateTime::today() + 1);
    prompts().clear();
    w->finish();
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Close Accounts|You cannot close accounts into the future")});

    w->dateField()->setDate(day + 10);
    // The next button moves the sheet to its second page. That page lists three closing lines:
    // consultancy, telephone and retained.
    w->nextButton()->click();
    EXPECT_EQ(w->sheet()->currentIndex(), 1);
    EXPECT_EQ(w->closingList()->rowCount(), 3);
    // Answering No to the question leaves the books unclosed. Yes closes them and reports success,
    // and the closing list empties afterwards.
    prompts().answer(Button::No);
    w->finish();
    EXPECT_EQ(closeDate(), 0);
    prompts().clear();
    prompts().answer(Button::Yes);
    w->finish();
    EXPECT_EQ(closeDate(), day + 10);
    EXPECT_EQ(prompts().shown().back(),
              QStringLiteral("Close Accounts|The system has successfully closed the accounts"));
    EXPECT_EQ(w->closingList()->rowCount(), 0);
}

// The balances shown follow an entry posted from another window once the
// user comes back to the close, as the closing entry always did.
TEST_F(CloseYearAccountsTest, TheBalancesFollowEntriesPostedElsewhere)
{
    registerJournalWindows(*tm);
    // The bank shows 1,000.00, and receivables show 400.00 from the entry posted on the next line.
    trade(100000, 0, day);
    post({{kReceivables, money(40000)}}, {{kConsultancy, money(40000)}}, day);
    CloseYearAccounts* w = openWindow();
    ASSERT_TRUE(w);
    w->dateField()->setDate(day + 10);
    w->loadBalances();
    // Looks up a balance by account number. Column 0 holds the account and column 2 the shown
    // balance, and an empty string means the account was not listed.
    const auto shown = [w](const char* account) {
        for (int r = 0; r < w->balanceList()->rowCount(); ++r)
            if (w->balanceList()->item(r, 0)->text().contains(QLatin1String(account)))
                return w->balanceList()->item(r, 2)->text();
        return QString();
    };
    EXPECT_EQ(shown("1-1100"), QLatin1String("$1,000.00 DR"));
    EXPECT_EQ(shown("1-1200"), QLatin1String("$400.00 DR"));

    // A receipt posted by another window: into the bank, off the debtors.
    {
        // A separate ThreadContext with its own committed transaction stands in for another
        // window's connection.
        ThreadContext other;
        WriteTransaction tx(other);
        ASSERT_NE(MakeJournalEntry(other, QStringLiteral("Receipt"), JournalLink::Receipt, 1, day,
                                   {{kBank, money(25000)}}, {{kReceivables, money(25000)}}),
                  0);
        ASSERT_TRUE(tx.commit().isOk());
    }
    // Activating the window again must refresh the list. The bank then shows 1,250.00 (100000 +
    // 25000) and the debtors show 150.00 (40000 − 25000).
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w->window(), &activate);
    EXPECT_EQ(shown("1-1100"), QLatin1String("$1,250.00 DR"));
    EXPECT_EQ(shown("1-1200"), QLatin1String("$150.00 DR"));
}

// A made practice closed year by year: every result up to the last close has
// moved into retained profits, and nothing can be posted inside a closed year.
TEST_F(CloseYearAccountsTest, AMadePracticeClosesItsPastYears)
{
    // Releases the fixture's file and its table names before building a new practice file. It then
    // points the names at that file and opens a fresh context on it.
    ctx.reset();
    SetTableNames(false, QString());
    QString path = file->folder() + QStringLiteral("closed.ZRN");
    PracticeMaker maker(PracticeSize::tiny());
    maker.setCloseYears(true);
    ASSERT_TRUE(maker.build(path).isOk());
    EXPECT_GT(maker.counts().closes, 0);
    SetTableNames(true, path);
    ctx = std::make_unique<ThreadContext>(path);

    // The made practice's last close falls on 30 June.
    const int32_t closed = closeDate();
    EXPECT_EQ(DateTime::toYmd(closed).month, 6);
    EXPECT_EQ(DateTime::toYmd(closed).day, 30);
    // Sums only unclosed items up to the close date. Each class 4 or 5 account must net to zero,
    // because its result has moved into retained profits.
    const auto open = SumJournalItemsByAccount(*ctx, {.to = closed, .excludeClosed = true});
    ASSERT_TRUE(open);
    for (const auto& [code, sum] : *open) {
        const Account a = account(code);
        if (a.AccountClass == QLatin1String("4") || a.AccountClass == QLatin1String("5")) {
            EXPECT_EQ(sum, money(0)) << "account " << code;
        }
    }
    prompts().clear();
    // A posting dated on the close date returns 0 and is refused with the Make Journal Entry
    // prompt.
    EXPECT_EQ(post({{kTelephone, money(100)}}, {{kBank, money(100)}}, closed), 0);
    ASSERT_FALSE(prompts().shown().isEmpty());
    EXPECT_TRUE(
        prompts().shown()[0].startsWith(QStringLiteral("Make Journal Entry|The accounts were closed as at the ")));
}

} // namespace
} // namespace zarn::test

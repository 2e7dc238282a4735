/*
 * Tests the receive-money rules apart from any window: the checks on a typed income and the
 * messages they show, the GST split and the GST question, the journal lines each class posts, how
 * change and delete move the balances, refusals for reconciled or closed-period entries, and the
 * list filter. income() builds an entry that passes every check. check() runs checkIncomeEntry at
 * kRate, and saved() requires that check to pass before saving the entry as new. Prompts are
 * captured by a ScopedPromptRecorder, and each answer is queued before the call that asks.
 */
#include <tuple>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Income.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/receive/ReceiveMoney.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/receive/ReceiveFixture.h"

namespace zarn::test {
namespace {

// Builds on MoneyInFixture, so lines() and expectBalancesMatchSQL() read back the same data file
// that ctx writes to.
class ReceiveMoneyTest : public MoneyInFixture {
protected:
    // These are the expected credited account codes. The label in each trailing comment is the
    // label a case types, so a code and its label must stay paired, as kLibrary is with "1-2100"
    // in the Capital case.
    static constexpr int32_t kOtherIncome = 16; // 4-4000
    static constexpr int32_t kCapital = 31;     // 3-1000
    static constexpr int32_t kLibrary = 49;     // 1-2100
    static constexpr int32_t kCreditors = 37;   // 2-1100
    static constexpr int32_t kVisa = 44;        // 2-1310

    // A valid income of 100.00 + 10.00 GST into the bank, credited to consultancy.
    IncomeEntry income(const QString& cls = QStringLiteral("Income"))
    {
        // The accounts are carried as typed labels, bankLabel and incomeLabel. The checks read
        // these labels, as the cases that change only a label show.
        IncomeEntry r;
        r.income.IncomeClass = cls;
        r.income.IncomeType = QStringLiteral("Direct Deposit");
        r.income.Payee = QStringLiteral("College of Law");
        r.income.Note = QStringLiteral("Lecture fee");
        // day is the fixture's date. The period and close-date tests count back from it.
        r.income.IncomeDate = day;
        // Amounts are in hundredths, so 100.00 + 10.00 GST is a bank debit of money(11000), or
        // 110.00.
        r.income.Amount = money(10000);
        r.income.GST = money(1000);
        r.bankLabel = QStringLiteral("1-1100");
        r.incomeLabel = QStringLiteral("4-1000");
        return r;
    }

    // The entry is passed by reference because the check can change it. Answering "Calculate the
    // GST" sets GST to money(1000), as the GST question test confirms.
    SpendCheck check(IncomeEntry& r) { return checkIncomeEntry(*ctx, r, kRate, {}); }

    // The entry is copied in and returned, so the caller sees the IncomeCode that the save
    // assigns. Any prompts the check showed are joined with '/' into the failure message. Passing
    // true saves a new record; later tests pass false to change an existing one.
    IncomeEntry saved(IncomeEntry r)
    {
        ScopedPromptRecorder rec;
        EXPECT_TRUE(check(r).ok) << rec->shown().join(QLatin1Char('/')).toStdString();
        EXPECT_TRUE(saveIncomeEntry(*ctx, r, true).isOk());
        return r;
    }
};

// Each class posts the bank debit and its credits, GST to GST payable.
TEST_F(ReceiveMoneyTest, EachClassPostsItsLines)
{
    // Each case gives the label to type as the credited account and the account code it must
    // resolve to.
    struct Case {
        const char* cls;
        const char* credited;
        int32_t creditedCode;
        int64_t amount, gst;
    };
    const Case cases[] = {
        {"Income", "4-1000", kConsultancy, 10000, 1000}, {"Capital", "1-2100", kLibrary, 50000, 5000},
        {"GST Refund", "2-1400", kGSTPayable, 30000, 0}, {"Tax Refund", "2-1100", kCreditors, 20000, 0},
        {"Personal", "3-1000", kCapital, 40000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        IncomeEntry r = income(QString::fromLatin1(c.cls));
        r.incomeLabel = QString::fromLatin1(c.credited);
        r.income.Amount = money(c.amount);
        r.income.GST = money(c.gst);
        r = saved(r);
        ASSERT_NE(r.income.IncomeCode, 0);
        // Debits are positive, as lines() returns them. For "Income", the bank gets 10000 + 1000 =
        // 11000, consultancy gets -10000, and GST payable gets -1000. A GST line is expected only
        // when GST is non-zero.
        std::vector<std::pair<int32_t, Decimal>> want{{kBank, money(c.amount + c.gst)},
                                                      {c.creditedCode, -money(c.amount)}};
        if (c.gst != 0)
            want.emplace_back(kGSTPayable, -money(c.gst));
        auto got = lines(JournalLink::Income, r.income.IncomeCode);
        // The order of the items read by JournalItemKey is not part of the rule, so both lists are
        // sorted by account code, then by amount, before comparing.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        const auto j =
            test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::Income, r.income.IncomeCode});
        ASSERT_TRUE(j);
        // Trimmed before comparing, so any padding stored in the description does not count.
        EXPECT_EQ(j->Description.trimmed(), QStringLiteral("Receive Money; ") + QString::fromLatin1(c.cls));
        // Checked after every class, so the totals must still agree as entries build up in the
        // same file.
        expectBalancesMatchSQL();
    }
}

TEST_F(ReceiveMoneyTest, IncludingGSTSplitsAtTheRate)
{
    // At kRate, 110.00 splits into 100.00 + 10.00. The "GST Refund" rule disables GST, so the
    // whole 110.00 stays as the amount.
    const SpendAmounts a =
        splitIncludingGST(money(11000), kRate, incomeClassRule(QStringLiteral("Income"))->gstEnabled);
    EXPECT_EQ(a.amount, money(10000));
    EXPECT_EQ(a.gst, money(1000));
    const SpendAmounts refund =
        splitIncludingGST(money(11000), kRate, incomeClassRule(QStringLiteral("GST Refund"))->gstEnabled);
    EXPECT_EQ(refund.amount, money(11000));
    EXPECT_EQ(refund.gst, money(0));
}

TEST_F(ReceiveMoneyTest, ChecksRefuseInOrderWithTheirMessages)
{
    const auto label = [](const char* l) { return QString::fromLatin1(l); };
    // Each case breaks one rule of a valid entry. It expects exactly one message and the field
    // that should get the focus, so a check that fails must stop before the later checks prompt.
    struct Case {
        const char* what;
        std::function<void(IncomeEntry&)> change;
        const char* title;
        const char* text;
        SpendField focus;
    };
    const Case cases[] = {
        {"no date", [](IncomeEntry& r) { r.income.IncomeDate = 0; }, "Time Costing", "You must enter a date!",
         SpendField::Date},
        {"zero amount", [](IncomeEntry& r) { r.income.Amount = money(0); }, "Time Costing",
         "You have entered a value of $0.00. You must enter an amount for the price", SpendField::Amount},
        {"no account paid into", [&](IncomeEntry& r) { r.bankLabel = label("1-1000"); }, "Select Account",
         "You have not selected a valid account for the money to be paid into.", SpendField::BankAccount},
        {"income paid into income", [&](IncomeEntry& r) { r.bankLabel = label("4-4000"); }, "Select Account",
         "The account that the Income is paid into needs to be either an asset or a liability account.",
         SpendField::BankAccount},
        {"GST refund paid into income",
         [&](IncomeEntry& r) {
             r.income.IncomeClass = label("GST Refund");
             r.bankLabel = label("4-4000");
         },
         "Select Account",
         "The account that the GST Refudn is paid into needs to be either an asset or a liability account.",
         SpendField::BankAccount},
        {"personal paid into a card",
         [&](IncomeEntry& r) {
             r.income.IncomeClass = label("Personal");
             r.bankLabel = label("2-1310");
         },
         "Select Account", "The account that the Personal Income is paid into needs to be an asset account.",
         SpendField::BankAccount},
        {"no credited account", [&](IncomeEntry& r) { r.incomeLabel = label("0-0000"); }, "Select Account",
         "You have not selected a valid account for the Income to be allocated to.", SpendField::ExpenseAccount},
        {"income credited to an asset", [&](IncomeEntry& r) { r.incomeLabel = label("1-2100"); }, "Select Account",
         "You are entering an Income, but you have not selected an Income account to allocate it to. It must be an "
         "Income.",
         SpendField::ExpenseAccount},
        {"capital credited to income", [&](IncomeEntry& r) { r.income.IncomeClass = label("Capital"); },
         "Select Account",
         "You are entering a capital Income, but you have not selected an asset account to allocate it to. It must "
         "be an asset.",
         SpendField::ExpenseAccount},
        {"personal credited to income", [&](IncomeEntry& r) { r.income.IncomeClass = label("Personal"); },
         "Select Account",
         "You are entering a personal Income, but you have not selected an Equity account to allocate it to. It "
         "must be an equity.",
         SpendField::ExpenseAccount},
        {"same account",
         [&](IncomeEntry& r) {
             r.income.IncomeClass = label("Other");
             r.incomeLabel = label("1-1100");
         },
         "Select Account", "You cannot use the same account as both the source account and the income account.",
         SpendField::ExpenseAccount},
        {"tax refund with GST",
         [&](IncomeEntry& r) {
             r.income.IncomeClass = label("Tax Refund");
             r.incomeLabel = label("2-1100");
         },
         "Zero GST", "This item must have a zero GST", SpendField::Amount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each case, so messages from one case never count in the next.
        ScopedPromptRecorder rec;
        IncomeEntry r = income();
        c.change(r);
        const SpendCheck result = check(r);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.focus, c.focus);
        ASSERT_EQ(rec->messages().size(), 1u);
        EXPECT_EQ(rec->messages()[0].title, QLatin1String(c.title));
        EXPECT_EQ(rec->messages()[0].text, QLatin1String(c.text));
    }
    // A blank note asks under this window's title; No keeps the edit on the note.
    ScopedPromptRecorder rec;
    // With a blank note, the check asks before saving. The No queued beforehand leaves the focus
    // on the note.
    IncomeEntry r = income();
    r.income.Note.clear();
    rec->answer(Button::No);
    EXPECT_EQ(check(r).focus, SpendField::Note);
    EXPECT_EQ(rec->messages().at(0).title, QLatin1String("Receive Money"));
}

TEST_F(ReceiveMoneyTest, GSTQuestionAndItsFourAnswers)
{
    // The recorder stores the prompt's options joined to the question with '|', so the whole text
    // is compared as one string.
    const QString question =
        QStringLiteral("The amount you have entered for the GST is not 10% of the price. Should "
                       "the system|A) Calculate the GST|B) Make it zero|C) Show GST Calculator window");
    struct Case {
        const char* what;
        std::vector<int> answers;
        bool ok;
        int64_t gstAfter;
        size_t prompts;
    };
    // Answers are option numbers from 1. Option 1 fills in 10% of 10000, which is 1000, but still
    // stops on GST. Option 2 accepts a GST of zero. Option 3 stops with GST unchanged. Option 4
    // asks a second question titled "GST on Income", and only a Yes to it accepts.
    const Case cases[] = {
        {"calculate", {1}, false, 1000, 1},
        {"make zero", {2}, true, 0, 1},
        {"GST window", {3}, false, 0, 1},
        {"ignore, no", {4, Button::No}, false, 0, 2},
        {"ignore, yes", {4, Button::Yes}, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedPromptRecorder rec;
        IncomeEntry r = income();
        // A GST of zero on 100.00 is not 10% of the price, which raises the question.
        r.income.GST = money(0);
        for (int a : c.answers)
            rec->answer(a);
        const SpendCheck result = check(r);
        EXPECT_EQ(result.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(result.focus, SpendField::GST);
        }
        EXPECT_EQ(r.income.GST, money(c.gstAfter));
        ASSERT_EQ(rec->messages().size(), c.prompts);
        EXPECT_EQ(rec->messages()[0].title, QLatin1String("GST Value"));
        EXPECT_EQ(rec->messages()[0].text, question);
        if (c.prompts == 2) {
            EXPECT_EQ(rec->messages()[1].title, QLatin1String("GST on Income"));
        }
    }
    // "Other", whose GST the window greys out, and the zero-GST classes are
    // never asked about it.
    ScopedPromptRecorder rec;
    // "Other" with zero GST passes without any prompt.
    IncomeEntry other = income(QStringLiteral("Other"));
    other.income.GST = money(0);
    EXPECT_TRUE(check(other).ok);
    EXPECT_EQ(rec->messages().size(), 0u);
    IncomeEntry refund = income(QStringLiteral("GST Refund"));
    refund.incomeLabel = QStringLiteral("2-1400");
    refund.income.GST = money(0);
    EXPECT_TRUE(check(refund).ok);
    EXPECT_EQ(rec->messages().size(), 0u);
    // Ignore and Yes with GST above the rate is refused.
    IncomeEntry above = income();
    // money(2000) is 20% of 100.00, above the rate. Even Ignore followed by Yes ends in refusal.
    above.income.GST = money(2000);
    rec->answer(4);
    rec->answer(Button::Yes);
    EXPECT_FALSE(check(above).ok);
    EXPECT_EQ(rec->messages().back().text,
              QLatin1String("The total GST can never be more than 10% of the overall amount. Please correct this."));
}

TEST_F(ReceiveMoneyTest, ChangeMovesTheBalancesAndDeleteTakesThemBack)
{
    IncomeEntry r = saved(income());
    EXPECT_EQ(balance(kBank), money(11000));
    // Changing the saved entry re-posts it. The bank ends at 220.00 rather than 330.00,
    // consultancy returns to zero, and journals() stays at 1, so the old entry is replaced, not
    // added to.
    r.income.Amount = money(20000);
    r.income.GST = money(2000);
    r.income.IncomeClass = QStringLiteral("Other");
    // The credited account is set by code here, because this save is not preceded by the check.
    r.income.IncomeAccountCode = kOtherIncome;
    ASSERT_TRUE(saveIncomeEntry(*ctx, r, false).isOk());
    EXPECT_EQ(balance(kBank), money(22000));
    EXPECT_EQ(balance(kConsultancy), money(0));
    EXPECT_EQ(signedBalance(account(kOtherIncome)), -money(20000));
    EXPECT_EQ(journals(), 1);
    expectBalancesMatchSQL();
    // Delete removes both the journal entry and the income row, and every account again agrees
    // with the SQL sum.
    ASSERT_TRUE(deleteIncomeEntry(*ctx, r.income).isOk());
    EXPECT_EQ(journals(), 0);
    EXPECT_FALSE(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.income.IncomeCode}));
    expectBalancesMatchSQL();
}

TEST_F(ReceiveMoneyTest, AReconciledEntryStaysAndAFailedRepostLeavesBothAsTheyWere)
{
    IncomeEntry r = saved(income());
    // Reconciled: neither change nor delete.
    {
        // Marks one bank item as reconciled and commits it in its own transaction before any
        // change or delete is tried.
        WriteTransaction tx(*ctx);
        const std::vector<JournalItem> banked =
            test::rowsOf(ctx->file<JournalItem>(), JournalItem::AccountKey, {kBank});
        ASSERT_FALSE(banked.empty());
        JournalItem i = banked.front();
        i.ReconciledDate = day;
        ASSERT_TRUE(ctx->file<JournalItem>().update(i).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    {
        ScopedPromptRecorder rec;
        IncomeEntry changed = r;
        changed.income.Amount = money(5000);
        // Both the change and the delete are refused with a message. The stored amount and the
        // bank balance below show that nothing moved.
        EXPECT_FALSE(saveIncomeEntry(*ctx, changed, false).isOk());
        EXPECT_FALSE(deleteIncomeEntry(*ctx, r.income).isOk());
        EXPECT_FALSE(rec->messages().empty());
    }
    EXPECT_EQ(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.income.IncomeCode})->Amount, money(10000));
    EXPECT_EQ(balance(kBank), money(11000));

    // A new entry moved into a closed period: the re-post is refused, the
    // record and its entry stay as they were.
    IncomeEntry other = saved(income());
    // With the books closed at day - 10, moving the entry to day - 20 puts it in the closed
    // period.
    setCloseDate(day - 10);
    ScopedPromptRecorder rec;
    IncomeEntry moved = other;
    moved.income.IncomeDate = day - 20;
    moved.income.Amount = money(7000);
    const Status s = saveIncomeEntry(*ctx, moved, false);
    EXPECT_FALSE(s.isOk());
    // This is the title the refusal carries in the code under test.
    EXPECT_EQ(s.title, QLatin1String("Cancelled Invoice"));
    const auto stored = test::fetched(ctx->file<Income>(), Income::IncomeKey, {other.income.IncomeCode});
    EXPECT_EQ(stored->IncomeDate, day);
    EXPECT_EQ(stored->Amount, money(10000));
    // The original three lines (bank, consultancy and GST) are still there, untouched by the
    // refused re-post.
    EXPECT_EQ(lines(JournalLink::Income, other.income.IncomeCode).size(), 3u);
    expectBalancesMatchSQL();
}

TEST_F(ReceiveMoneyTest, ListFilterByClassAndPeriod)
{
    // The rows are inserted directly, without journal entries, because only class and date matter
    // to the filter.
    WriteTransaction tx(*ctx);
    for (const auto& [cls, offset] : {std::pair{"Receipt", 0}, std::pair{"Write Off", 1}, std::pair{"Income", 2},
                                      std::pair{"Personal", 3}, std::pair{"Income", 40}}) {
        Income i = ctx->file<Income>().prime();
        i.IncomeClass = QString::fromLatin1(cls);
        i.IncomeDate = day - offset;
        ASSERT_TRUE(ctx->file<Income>().insert(i).isOk());
    }
    ASSERT_TRUE(tx.commit().isOk());
    const auto count = [&](const char* cls, int32_t start) {
        return int(test::allRows(ctx->file<Income>(), incomeListFilter(QString::fromLatin1(cls), start, day)).size());
    };
    // Offsets 0, 1, 2 and 3 fall within 29 days and offset 40 does not, so the count is 4. "Non
    // Receipt" drops Receipt and Write Off, which leaves Income at offset 2 and Personal at offset
    // 3. "Income" over 90 days counts offsets 2 and 40. "Write Off" from day itself misses its row
    // at offset 1, while "Receipt" finds its row at offset 0.
    EXPECT_EQ(count("All", day - 29), 4);
    EXPECT_EQ(count("", day - 90), 5);
    EXPECT_EQ(count("Non Receipt", day - 29), 2);
    EXPECT_EQ(count("Income", day - 90), 2);
    EXPECT_EQ(count("Write Off", day), 0);
    EXPECT_EQ(count("Receipt", day), 1);
}

} // namespace
} // namespace zarn::test

/*
 * Tests the spend-money logic below the window: the table of class rules, the GST split of a
 * total, checkSpendPayment's ordered refusals and GST questions, and how saveSpendPayment and
 * deleteSpendPayment keep the expenditure, its journal entry, a matter's disbursement and the
 * matter's unbilled value in step. Each test starts from expense(), a valid 100.00 plus 10.00 GST
 * cheque from the bank to the telephone account, and changes only what its case needs. It then
 * reads the tables back through fetched, allRows, counted, balance and journals. Prompts are
 * answered ahead through a recorder, and the captured titles and texts are compared word for word.
 */
#include <tuple>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "ledger/spend/SpendMoney.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/UnreadableTable.h"
#include "tests/ledger/spend/SpendFixture.h"

namespace zarn::test {
namespace {

class SpendMoneyTest : public SpendFixture {
protected:
    static constexpr int32_t kVisa = 44;    // 2-1310, a liability bank account
    static constexpr int32_t kCapital = 31; // 3-1000
    static constexpr int32_t kLibrary = 49; // 1-2100

    // A valid expense of 100.00 + 10.00 GST from the bank to the telephone.
    SpendPayment expense(const QString& cls = QStringLiteral("Expense"))
    {
        // The payment carries both the account codes and the account labels as they would be
        // typed. The labels are what the checks judge; the test of a typed label shows that the
        // check replaces the code from the label.
        SpendPayment p;
        p.expense.ExpenditureClass = cls;
        p.expense.ExpenditureType = QStringLiteral("Cheque");
        p.expense.Payee = QStringLiteral("Telco");
        p.expense.Note = QStringLiteral("Phone bill");
        p.expense.Date = day;
        p.expense.Amount = money(10000);
        p.expense.GST = money(1000);
        p.expense.BankAccountCode = kBank;
        p.expense.ExpenseAccountCode = kTelephone;
        p.bankLabel = QStringLiteral("1-1100");
        p.expenseLabel = QStringLiteral("5-8100");
        return p;
    }

    // A matter that cannot be fetched yields a default-built Matter rather than failing the test
    // at the read.
    Matter matter(int32_t code)
    {
        return test::fetched(ctx->file<Matter>(), Matter::CodeKey, {code}).value_or(Matter{});
    }

    std::optional<WorkItems> workItem(int32_t code)
    {
        return test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {code});
    }

    // The lines of the payment's journal entry: account, signed amount (debit positive).
    std::vector<std::pair<int32_t, Decimal>> lines(int32_t expenditureCode)
    {
        std::vector<std::pair<int32_t, Decimal>> out;
        const auto j =
            test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::Expenditure, expenditureCode});
        if (!j)
            return out;
        for (const JournalItem& i : test::allRows(ctx->file<JournalItem>()))
            if (i.JournalId == j->JournalId)
                out.emplace_back(i.AccountCode, i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount);
        return out;
    }

    // Every check uses the fixture's kRate with an empty last argument.
    SpendCheck check(SpendPayment& p) { return checkSpendPayment(*ctx, p, kRate, {}); }
};

TEST_F(SpendMoneyTest, ClassTable)
{
    struct Row {
        const char* name;
        bool gst;
        const char* allocationPrompt;
        const char* sourcePrompt;
        int allocationMask, sourceMask;
        bool zeroGST;
    };
    // There are eight classes. The mask numbers are compared exactly as the rule table holds them.
    const Row rows[] = {
        {"Expense", true, "Expense a/c", "Cheque a/c", 16, 3, false},
        {"Capital", true, "Asset a/c", "Cheque a/c", 1, 3, false},
        {"Pay GST", false, "GST a/c", "Cheque a/c", 2, 3, true},
        {"Pay Tax", false, "Tax a/c", "Cheque a/c", 2, 3, true},
        {"Personal", false, "Equity a/c", "Cheque a/c", 4, 3, true},
        {"Depreciation", false, "Expense a/c", "Asset a/c", 16, 1, true},
        {"Matter Expense", true, "Expense a/c", "Cheque a/c", 16, 3, false},
        {"Other", false, "Expense a/c", "Cheque a/c", 31, 31, false},
    };
    ASSERT_EQ(spendClassRules().size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Trailing blanks are appended, so each lookup must match the class name with those blanks
        // ignored.
        const SpendClassRule* rule = spendClassRule(QString::fromLatin1(r.name) + QStringLiteral("   "));
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->gstEnabled, r.gst);
        EXPECT_EQ(rule->allocationPrompt, QLatin1String(r.allocationPrompt));
        EXPECT_EQ(rule->sourcePrompt, QLatin1String(r.sourcePrompt));
        EXPECT_EQ(rule->allocationMask, r.allocationMask);
        EXPECT_EQ(rule->sourceMask, r.sourceMask);
        EXPECT_EQ(rule->zeroGST, r.zeroGST);
    }
    // "Disbursement" is not a spend class, so the lookup gives nullptr.
    EXPECT_EQ(spendClassRule(QStringLiteral("Disbursement")), nullptr);
}

TEST_F(SpendMoneyTest, IncludingGSTSplitsTheGSTFirstAndRoundsHalvesAway)
{
    // All values are in cents. For example, 110.00 at a rate of 10.00 with GST enabled splits into
    // 100.00 plus 10.00, while with GST disabled the whole 110.00 is the amount.
    for (const auto& [total, rate, enabled, amount, gst] : {
             std::tuple{11000, 1000, true, 10000, 1000},
             std::tuple{11000, 1000, false, 11000, 0},
             std::tuple{3, 2000, true, 2, 1}, // GST 0.005 rounds up; the amount takes the rest
             std::tuple{-3, 2000, true, -2, -1},
         }) {
        SCOPED_TRACE(total);
        const SpendAmounts a = splitIncludingGST(money(total), money(rate), enabled);
        EXPECT_EQ(a.amount, money(amount));
        EXPECT_EQ(a.gst, money(gst));
    }
}

TEST_F(SpendMoneyTest, ChecksRefuseInOrderWithTheirMessages)
{
    const auto label = [](const char* l) { return QString::fromLatin1(l); };
    struct Case {
        const char* what;
        std::function<void(SpendPayment&)> change;
        const char* title;
        const char* text;
        SpendField focus;
    };
    // Each case changes a single thing in a valid payment, so exactly one message is expected. The
    // cases are listed in the order the checks run.
    const Case cases[] = {
        {"no date", [](SpendPayment& p) { p.expense.Date = 0; }, "Time Costing", "You must enter a date!",
         SpendField::Date},
        {"zero amount", [](SpendPayment& p) { p.expense.Amount = money(0); }, "Time Costing",
         "You have entered a value of $0.00. You must enter an amount for the price", SpendField::Amount},
        {"no source", [&](SpendPayment& p) { p.bankLabel = label("0-0000"); }, "Select Account",
         "You have not selected a valid account for the payment to be paid from.", SpendField::BankAccount},
        {"header source", [&](SpendPayment& p) { p.bankLabel = label("1-1000"); }, "Select Account",
         "You have not selected a valid account for the payment to be paid from.", SpendField::BankAccount},
        {"income source", [&](SpendPayment& p) { p.bankLabel = label("4-1000"); }, "Select Account",
         "The account from which the Expense was paid needs to be either an asset or a liability account.",
         SpendField::BankAccount},
        {"personal from a card",
         [&](SpendPayment& p) {
             p.expense.ExpenditureClass = label("Personal");
             p.bankLabel = label("2-1310");
         },
         "Select Account", "The account from which the Persoanl Expense was paid needs to be an asset account.",
         SpendField::BankAccount},
        {"no allocation", [&](SpendPayment& p) { p.expenseLabel = label("0-0000"); }, "Select Account",
         "You have not selected a valid account for the expense to be allocated to.", SpendField::ExpenseAccount},
        {"pay GST to an expense", [&](SpendPayment& p) { p.expense.ExpenditureClass = label("Pay GST"); },
         "Select Account",
         "You are entering a GST Payment, but you have not selected the GST Liability account to allocate it to. It "
         "must be a Liabilty.",
         SpendField::ExpenseAccount},
        {"same account",
         [&](SpendPayment& p) {
             p.expense.ExpenditureClass = label("Other");
             p.expenseLabel = label("1-1100");
         },
         "Select Account", "You cannot use the same account as both the source account and the expense account.",
         SpendField::ExpenseAccount},
        {"GST on drawings",
         [&](SpendPayment& p) {
             p.expense.ExpenditureClass = label("Personal");
             p.expenseLabel = label("3-1000");
         },
         "Zero GST", "This item must have a zero GST", SpendField::Amount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each case keeps the message count per case.
        ScopedPromptRecorder rec;
        SpendPayment p = expense();
        c.change(p);
        const SpendCheck result = check(p);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.focus, c.focus);
        ASSERT_EQ(rec->messages().size(), 1u);
        EXPECT_EQ(rec->messages()[0].title, QLatin1String(c.title));
        EXPECT_EQ(rec->messages()[0].text, QLatin1String(c.text));
    }
    // A blank note asks first; No keeps the edit open on the note.
    ScopedPromptRecorder rec;
    SpendPayment p = expense();
    p.expense.Note.clear();
    // With the amount also zero, the test expects focus on the note rather than a zero-amount
    // refusal, which shows the note question comes first.
    p.expense.Amount = money(0); // later checks wait for the answer
    rec->answer(Button::No);
    EXPECT_EQ(check(p).focus, SpendField::Note);
    // The drawings' GST was cleared for the next save.
    SpendPayment drawings = expense(QStringLiteral("Personal"));
    drawings.expenseLabel = QStringLiteral("3-1000");
    check(drawings);
    EXPECT_EQ(drawings.expense.GST, money(0));
    EXPECT_TRUE(check(drawings).ok);
}

TEST_F(SpendMoneyTest, GSTBoundaryAndItsAnswers)
{
    ScopedPromptRecorder rec;
    SpendPayment exact = expense();
    // A GST of exactly 10% of the 100.00 amount, that is 10.00, passes without any message.
    EXPECT_TRUE(check(exact).ok);
    EXPECT_TRUE(rec->messages().empty());

    // One cent more asks; Ignore then Yes is refused above the expected GST ...
    SpendPayment above = expense();
    above.expense.GST = money(1001);
    // Answer 4 picks the fourth custom button, "Ignore", and Yes answers the question that
    // follows. The third message then refuses the 10.01 GST.
    rec->answer(4);
    rec->answer(Button::Yes);
    const SpendCheck a = check(above);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.focus, SpendField::GST);
    ASSERT_EQ(rec->messages().size(), 3u);
    EXPECT_EQ(rec->messages()[0].title, QLatin1String("GST Value"));
    EXPECT_EQ(rec->messages()[0].text,
              QLatin1String("The amount you have entered for the GST is not 10% of the price. Should the system|A) "
                            "Calculate the GST|B) Make it zero|C) Show GST Calculator window|D) Ignore "));
    EXPECT_EQ(rec->messages()[0].customButtons, QLatin1String("Calculate|Make Zero|GST Window|Ignore"));
    EXPECT_EQ(rec->messages()[0].defaultButton, 2);
    EXPECT_EQ(rec->messages()[2].text,
              QLatin1String("The total GST can never be more than 10% of the overall amount. Please correct this."));

    // ... and accepted below it.
    SpendPayment below = expense();
    below.expense.GST = money(999);
    // A GST of 9.99 is below 10% of the amount, so the same two answers let it through.
    rec->answer(4);
    rec->answer(Button::Yes);
    EXPECT_TRUE(check(below).ok);

    // Calculate refuses with the GST worked out; Make Zero saves at once.
    SpendPayment calc = expense();
    calc.expense.GST = money(1);
    // Answer 1 picks "Calculate". The GST is set to 10.00 from the amount, and the check still
    // refuses so the new value can be seen before saving.
    rec->answer(1);
    EXPECT_FALSE(check(calc).ok);
    EXPECT_EQ(calc.expense.GST, money(1000));
    // "Other", whose GST the window greys out, is not asked about it.
    SpendPayment other = expense(QStringLiteral("Other"));
    other.expense.GST = money(0);
    const size_t before = rec->messages().size();
    EXPECT_TRUE(check(other).ok);
    EXPECT_EQ(rec->messages().size(), before);
    // No queued answer is left over, so every answer above was consumed by a question.
    EXPECT_FALSE(rec->unansweredLeft());
}

TEST_F(SpendMoneyTest, PostingLines)
{
    struct Case {
        const char* cls;
        const char* allocation;
        int32_t allocationCode;
        int64_t amount, gst;
        std::vector<std::pair<int32_t, int64_t>> expected;
    };
    // Amounts are in cents, debits positive. The allocation line comes first, then GST payable
    // when GST is nonzero, then the opposite entry to the bank for the total. Negative amounts
    // reverse every sign.
    const Case cases[] = {
        {"Expense", "5-8100", kTelephone, 10000, 1000, {{kTelephone, 10000}, {kGSTPayable, 1000}, {kBank, -11000}}},
        {"Other", "5-8100", kTelephone, 5000, 0, {{kTelephone, 5000}, {kBank, -5000}}},
        {"Expense", "5-8100", kTelephone, -10000, -1000, {{kTelephone, -10000}, {kGSTPayable, -1000}, {kBank, 11000}}},
        {"Pay GST", "2-1400", kGSTPayable, 25000, 0, {{kGSTPayable, 25000}, {kBank, -25000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        SpendPayment p = expense(QString::fromLatin1(c.cls));
        p.expenseLabel = QString::fromLatin1(c.allocation);
        p.expense.ExpenseAccountCode = c.allocationCode;
        p.expense.Amount = money(c.amount);
        p.expense.GST = money(c.gst);
        // The true argument saves each case as a new payment. Each case adds its own expenditure
        // and journal.
        ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
        std::vector<std::pair<int32_t, Decimal>> expected;
        for (const auto& [code, cents] : c.expected)
            expected.emplace_back(code, money(cents));
        EXPECT_EQ(lines(p.expense.EXPENDITURECODE), expected);
        const auto j = test::fetched(ctx->file<Journal>(), Journal::LinkKey,
                                     {JournalLink::Expenditure, p.expense.EXPENDITURECODE});
        ASSERT_TRUE(j.has_value());
        // The journal description is "Spend Money; " followed by the class.
        EXPECT_EQ(j->Description, QStringLiteral("Spend Money; ") + QLatin1String(c.cls));
    }
}

TEST_F(SpendMoneyTest, MatterExpenseLifecycle)
{
    const int32_t job = addMatter();
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    const int32_t itemCode = p.expense.WORKITEMCODE;
    ASSERT_NE(itemCode, 0);
    std::optional<WorkItems> w = workItem(itemCode);
    ASSERT_TRUE(w.has_value());
    // The disbursement belongs to the chosen matter. It takes its comment from the payee, its
    // additional text from the note, and its price including GST from amount plus GST, 110.00.
    EXPECT_EQ(w->JobCode, job);
    EXPECT_EQ(w->ItemType, 2);
    EXPECT_EQ(w->QuantityType, QLatin1String("F"));
    EXPECT_EQ(w->PriceIncGST, money(11000));
    EXPECT_EQ(w->Comment, QLatin1String("Telco"));
    EXPECT_EQ(w->AdditionalText, QLatin1String("Phone bill"));
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(11000));
    EXPECT_EQ(balance(kBank), money(-11000));

    // A new amount re-posts the journal and moves the disbursement and the totals.
    p.expense.Amount = money(20000);
    p.expense.GST = money(2000);
    // false saves over the existing payment. The same work item is kept, its price ex GST becomes
    // 200.00, and the matter's unbilled value becomes 220.00.
    ASSERT_TRUE(saveSpendPayment(*ctx, p, false).isOk());
    EXPECT_EQ(p.expense.WORKITEMCODE, itemCode);
    EXPECT_EQ(workItem(itemCode)->Price, money(20000));
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(22000));
    EXPECT_EQ(balance(kBank), money(-22000));
    EXPECT_EQ(journals(), 1);

    // No longer a matter expense: the disbursement goes and the record forgets it.
    p.expense.ExpenditureClass = QStringLiteral("Expense");
    ASSERT_TRUE(saveSpendPayment(*ctx, p, false).isOk());
    EXPECT_EQ(p.expense.WORKITEMCODE, 0);
    EXPECT_FALSE(workItem(itemCode).has_value());
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(0));

    // Without a matter nothing is written.
    SpendPayment none = expense(kMatterExpense);
    // The second payment has no matterCode, so the save refuses. The counts still show only the
    // first payment.
    const Status s = saveSpendPayment(*ctx, none, true);
    EXPECT_EQ(s.message, QLatin1String("A valid matter has not been selected for this matter expense"));
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 1);
    EXPECT_EQ(journals(), 1);
}

TEST_F(SpendMoneyTest, InvoicedDisbursementRefusesChangeAndDelete)
{
    const int32_t job = addMatter();
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    {
        WorkItems w = *workItem(p.expense.WORKITEMCODE);
        w.InvoiceCode = 7;
        // The invoice mark is written and committed in its own transaction before either call is
        // tried.
        WriteTransaction tx(*ctx);
        ASSERT_TRUE(ctx->file<WorkItems>().update(w).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    const QString invoiced = QStringLiteral("This matter expense has already be invoiced. It cannot be deleted");
    SpendPayment changed = p;
    changed.expense.ExpenditureClass = QStringLiteral("Expense");
    // Both a class change and a delete of an invoiced disbursement refuse with the same message,
    // and the checks after them show nothing was removed.
    EXPECT_EQ(saveSpendPayment(*ctx, changed, false).message, invoiced);
    const Status s = deleteSpendPayment(*ctx, p.expense);
    EXPECT_EQ(s.title, QLatin1String("Delete Matter Expense"));
    EXPECT_EQ(s.message, invoiced);
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 1);
    EXPECT_EQ(journals(), 1);
    EXPECT_TRUE(workItem(p.expense.WORKITEMCODE).has_value());
}

// The disbursement as read when the edit began, even one never updated since
// it was made: a change by someone else meanwhile refuses the save.
TEST_F(SpendMoneyTest, ADisbursementChangedMeanwhileIsNotOverwritten)
{
    const int32_t job = addMatter();
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    const WorkItems asRead = *workItem(p.expense.WORKITEMCODE);
    EXPECT_EQ(asRead.zRow.version, 0); // a new row's first version
    {
        WorkItems other = asRead;
        other.AdditionalText = QStringLiteral("Phone bill, March");
        WriteTransaction tx(*ctx);
        ASSERT_TRUE(ctx->file<WorkItems>().update(other).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    // The version the edit began with, 0, is handed to the save. The update above has moved the
    // stored row past it, so the save must refuse.
    p.workItemVersion = asRead.zRow.version;
    p.expense.Amount = money(20000);
    p.expense.GST = money(2000);
    EXPECT_FALSE(saveSpendPayment(*ctx, p, false).isOk());
    // The other user's text, the 100.00 price and the bank balance are all left as they were.
    EXPECT_EQ(workItem(asRead.WORKITEMCODE)->AdditionalText, QLatin1String("Phone bill, March"));
    EXPECT_EQ(workItem(asRead.WORKITEMCODE)->Price, money(10000));
    EXPECT_EQ(balance(kBank), money(-11000));
}

// What the form refuses, the save refuses whoever calls it.
TEST_F(SpendMoneyTest, APaymentOfNothingIsRefused)
{
    SpendPayment p = expense();
    p.expense.Amount = money(0);
    p.expense.GST = money(0);
    // There is no check call here, so the refusal comes from saveSpendPayment itself.
    const Status s = saveSpendPayment(*ctx, p, true);
    EXPECT_FALSE(s.isOk());
    EXPECT_EQ(s.title, QLatin1String("Spend Money"));
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 0);
    EXPECT_EQ(journals(), 0);
}

TEST_F(SpendMoneyTest, DeleteTakesJournalAndDisbursement)
{
    const int32_t job = addMatter();
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    // The stored copy is deleted, as read back from the file.
    const Expenditure stored =
        *test::fetched(ctx->file<Expenditure>(), Expenditure::ExpenditureKey, {p.expense.EXPENDITURECODE});
    ASSERT_TRUE(deleteSpendPayment(*ctx, stored).isOk());
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 0);
    EXPECT_EQ(journals(), 0);
    EXPECT_FALSE(workItem(p.expense.WORKITEMCODE).has_value());
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(0));
    EXPECT_EQ(balance(kBank), money(0));
}

// A disbursement or a journal that cannot be read is not taken for none:
// the change and the delete refuse with the file error rather than skip the
// "already invoiced" check or post over an entry they could not see, and
// nothing is written. A failed journal read is told by the journal check.
TEST_F(SpendMoneyTest, UnreadableRecordsRefuseChangeAndDelete)
{
    const int32_t job = addMatter();
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    const Expenditure stored =
        *test::fetched(ctx->file<Expenditure>(), Expenditure::ExpenditureKey, {p.expense.EXPENDITURECODE});
    struct Case {
        const char* table;
        bool returned; // the status names the failure; else the journal check showed it
    };
    // The WorkItem case expects an IoError status from each call. The Journal case expects the
    // failure to surface as prompts instead.
    for (const Case& c : {Case{"WorkItem", true}, Case{"Journal", false}}) {
        SCOPED_TRACE(c.table);
        prompts().clear();
        {
            // The named table stays unreadable only while this object is in scope. The state
            // checks after the block run with the table readable again.
            UnreadableTable unreadable(file->path(), QString::fromLatin1(c.table));
            ASSERT_TRUE(unreadable.hidden()) << unreadable.error().toStdString();
            SpendPayment changed = p;
            changed.expense.Amount = money(20000);
            changed.expense.GST = money(2000);
            // Both calls run while the table is hidden, and each returned Status is checked on its
            // own.
            for (const Status& s : {saveSpendPayment(*ctx, changed, false), deleteSpendPayment(*ctx, stored)}) {
                EXPECT_FALSE(s.isOk());
                if (c.returned) {
                    EXPECT_EQ(s.code, Status::Code::IoError) << s.message.toStdString();
                }
            }
        }
        if (!c.returned) {
            // Each of the two calls shows one "An error (" message.
            ASSERT_EQ(prompts().messages().size(), 2u);
            for (const PromptMessage& m : prompts().messages())
                EXPECT_TRUE(m.text.startsWith(QStringLiteral("An error ("))) << m.text.toStdString();
        }
        EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 1);
        EXPECT_EQ(journals(), 1);
        EXPECT_EQ(workItem(p.expense.WORKITEMCODE)->Price, money(10000));
        EXPECT_EQ(balance(kBank), money(-11000));
    }
}

TEST_F(SpendMoneyTest, ClosedDateRollsEverythingBack)
{
    const int32_t job = addMatter();
    // The payment is dated on the close date itself, and the save is expected to refuse it.
    setCloseDate(day);
    ScopedPromptRecorder rec;
    SpendPayment p = expense(kMatterExpense);
    p.matterCode = job;
    const Status s = saveSpendPayment(*ctx, p, true);
    EXPECT_FALSE(s.isOk());
    EXPECT_EQ(s.title, QLatin1String("Insert Expense"));
    // The expenditure, work item, journal and matter total are all absent, so no part of the
    // refused save remains.
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 0);
    EXPECT_EQ(test::counted(ctx->file<WorkItems>()), 0);
    EXPECT_EQ(journals(), 0);
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(0));
}

TEST_F(SpendMoneyTest, TypedLabelPostsToTheAccountChecked)
{
    ScopedPromptRecorder rec;
    SpendPayment p = expense();
    p.bankLabel = QStringLiteral("2-1310"); // typed over the bank's code, which the record still holds
    // The check replaces the record's kBank code with kVisa from the typed label, so the 110.00 is
    // credited to the card and the bank stays at zero.
    ASSERT_TRUE(check(p).ok);
    EXPECT_EQ(p.expense.BankAccountCode, kVisa);
    ASSERT_TRUE(saveSpendPayment(*ctx, p, true).isOk());
    EXPECT_EQ(balance(kVisa), money(-11000));
    EXPECT_EQ(balance(kBank), money(0));
}

} // namespace
} // namespace zarn::test

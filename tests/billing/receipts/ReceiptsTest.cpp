/*
 * Exercises receipt entry end to end against a test database: automatic and GST allocation on a
 * draft, the order of save checks, credits kept for a matter or firm, removal, and printing. Each
 * test builds matters and invoices through ReceiptFixture, fills a ReceiptDraft or CreditDraft,
 * then calls the save, allocate, remove or print entry points. Prompt answers are queued on the
 * recorder before the call that asks them, and are consumed in the order the code asks. Results
 * are checked both through the table objects and with raw SQL, so a row the objects hide still
 * counts. Several tests open a second ThreadContext, or hold or hide the database file, to act as
 * another station changing data between loading a draft and saving it.
 */
#include <QProcess>
#include <QTemporaryDir>

#include "billing/receipts/Receipts.h"
#include "billing/receipts/ReceiptLayout.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Prompt.h"
#include "tests/billing/receipts/ReceiptFixture.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/UnreadableTable.h"

namespace zarn::test {
namespace {

using Outcome = ReceiptSaveResult::Outcome;

// Adds nothing to ReceiptFixture; it only names the group of receipt tests that share ctx,
// addMatter, addInvoice, draft, prompts and sql.
class ReceiptsTest : public ReceiptFixture {};

// Builds an allocation line for invoice `code` that still owes `remaining` cents, with its total
// set to the same amount, as if nothing had been paid on it yet.
ReceiptAllocationEntry owing(int32_t code, int64_t remaining)
{
    ReceiptAllocationEntry e;
    e.InvoiceCode = code;
    e.AmountRemaining = cents(remaining);
    e.TotalAmount = cents(remaining);
    return e;
}

// AutoAllocate first looks for an invoice whose remaining amount equals the amount received; only
// when none matches does it fill invoices in list order, oldest first.
TEST(AutoAllocateTest, ExactMatchFirstThenOldestFirst)
{
    struct Case {
        const char* name;
        int64_t amount;
        std::vector<int64_t> applied;
        int64_t unallocated;
    };
    // The invoices owe 100.00, 200.00 and 300.00. For 150.00 no invoice matches exactly, so 100.00
    // fills the first and 50.00 goes to the second. For 700.00 all 600.00 is applied and 100.00 is
    // left unallocated. With two invoices owing 100.00, an exact match of 100.00 takes the first
    // of them.
    const Case cases[] = {
        {"exact match of the third", 30000, {0, 0, 30000}, 0},
        {"exact match of the first of two equal", 10000, {10000, 0, 0}, 0},
        {"part of the oldest", 5000, {5000, 0, 0}, 0},
        {"oldest first, last in part", 15000, {10000, 5000, 0}, 0},
        {"more than everything", 70000, {10000, 20000, 30000}, 10000},
        {"nothing", 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraft d;
        d.entries = {owing(1, 10000), owing(2, 20000), owing(3, 30000)};
        for (auto& e : d.entries)
            e.AmountApplied = cents(999); // manual allocations are thrown away
        d.amountReceived = cents(c.amount);
        AutoAllocate(d);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(d.entries[i].AmountApplied, cents(c.applied[i])) << i;
        EXPECT_EQ(d.unallocated, cents(c.unallocated));
    }
}

// CalculateReceiptGST takes each invoice's share of GST in proportion to what is applied to it,
// and charges the matter's rate on whatever is left unallocated.
TEST_F(ReceiptsTest, GSTFollowsEachInvoiceAndTheRemainderTakesTheRate)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t withGST = addInvoice(job, 10000, 1000);
    const int32_t free = addInvoice(job, 5000, 0);
    struct Case {
        const char* name;
        int64_t amount, onFirst, onSecond;
        int64_t gst;
    };
    // The GST invoice totals 110.00 with 10.00 GST. Paying 55.00 of it gives 55.00 × 10 / 110 =
    // 5.00 GST. In the leftover case, 110.00 and 50.00 are applied and 55.00 remains, so the
    // remainder adds 5.00 at the rate. The GST-free invoice adds nothing.
    const Case cases[] = {
        {"paid in full", 11000, 11000, 0, 1000},
        {"with 55.00 left over", 11000 + 5000 + 5500, 11000, 5000, 1000 + 500},
        {"part of the GST invoice", 5500, 5500, 0, 500},
        {"GST-free invoice only", 5000, 0, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraft d = draft(job, c.amount);
        ASSERT_EQ(d.entries.size(), 2u);
        d.entries[0].AmountApplied = cents(c.onFirst);
        d.entries[1].AmountApplied = cents(c.onSecond);
        CalculateReceiptGST(*ctx, d);
        EXPECT_EQ(d.income.GST, cents(c.gst));
        EXPECT_EQ(d.income.Amount, cents(c.amount - c.gst));
    }
    (void)withGST;
    (void)free;
}

// Each case breaks one or two things at once, so the first message shown proves which check runs
// first. None of the refused saves may add an allocation row.
TEST_F(ReceiptsTest, SaveChecksComeInOrderAndWriteNothing)
{
    const int32_t job = addMatter(GST::Exclusive);
    addInvoice(job, 10000, 1000);
    // Read before the save below, so `used` is the number that receipt takes, and it is in use for
    // the checks that follow.
    const int64_t used = ctx->file<Income>().nextNumber(Income::IncomeKey);
    {
        ReceiptDraft taken = draft(job, 11000);
        ASSERT_EQ(saveReceipt(*ctx, taken).outcome, Outcome::Saved);
    }
    // Counted after the first receipt is saved; every refused save below must leave this count
    // unchanged.
    const auto before = sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\""));
    struct Case {
        const char* name;
        std::function<void(ReceiptDraft&)> change;
        Outcome outcome;
        const char* message;
    };
    // In the first case the number check wins over the missing bank account. In the third, the
    // missing bank account wins over the zero amount.
    const Case cases[] = {
        {"number in use, before the number below one",
         [&](ReceiptDraft& d) {
             d.income.IncomeCode = int32_t(used);
             d.income.BankAccountCode = 0;
         },
         Outcome::FixNumber, "This receipt number is already in use. Please enter a different number for the receipt"},
        {"number 0",
         [](ReceiptDraft& d) {
             d.income.IncomeCode = 0;
             d.income.BankAccountCode = 0;
         },
         Outcome::FixNumber, "The receipt number must be more than 0"},
        {"no bank account before no amount",
         [](ReceiptDraft& d) {
             d.income.BankAccountCode = 0;
             d.amountReceived = cents(0);
         },
         Outcome::StayOpen, "You must specify which account the payment is to be put in!"},
        {"no amount", [](ReceiptDraft& d) { d.amountReceived = cents(0); }, Outcome::StayOpen,
         "The receipt must be more than zero!"},
        {"over allocated", [](ReceiptDraft& d) { d.amountReceived = cents(5000); }, Outcome::StayOpen,
         "You have have over allocated the receipt amount to invoices by $-60.00!|Please correct this to continue."},
    };
    // The first invoice is now fully paid, so each draft of 110.00 is applied to this new one.
    // Receiving only 50.00 then leaves 50.00 − 110.00 = −60.00 over-allocated, which is the figure
    // in the message.
    addInvoice(job, 10000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraft d = draft(job, 11000);
        c.change(d);
        // Cleared on each pass so that front() is the first message of this case, not one left
        // over from the previous case.
        prompts().clear();
        EXPECT_EQ(saveReceipt(*ctx, d).outcome, c.outcome);
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_EQ(prompts().messages().front().text, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\"")), before);

    // "No" to the credit question leaves the form open and writes nothing.
    ReceiptDraft d = draft(job, 20000);
    // Receiving 200.00 against 110.00 owed leaves 90.00 unallocated, so the save asks whether to
    // keep it as a credit; answering No returns StayOpen.
    prompts().answer(Button::No);
    EXPECT_EQ(saveReceipt(*ctx, d).outcome, Outcome::StayOpen);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\"")), before);
}

// Runs twice: once keeping the leftover as a credit of the matter and once of the firm. Each pass
// pays, checks the rows and the posting, removes the receipt, then settles everything still owed
// so the next pass starts from its own invoices.
TEST_F(ReceiptsTest, AReceiptPaysTwoInvoicesKeepsACreditAndPostsIt)
{
    struct Case {
        const char* name;
        int answer; // "Matter" 1, "Firm" 2
        bool firm;
    };
    // The answer is the choice given to the credit question's follow-up: 1 keeps the credit on the
    // matter, 2 keeps it on the firm.
    for (const Case& c : {Case{"matter credit", 1, false}, Case{"firm credit", 2, true}}) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(GST::Exclusive);
        const int32_t other = addMatter(GST::Exclusive);
        const int32_t first = addInvoice(job, 10000, 1000);
        const int32_t second = addInvoice(other, 20000, 2000);
        ReceiptDraft d = draft(job, 40000);
        d.showWhat = 1; // the firm's invoices: both matters
        // With showWhat 1 the list holds the firm's invoices from both matters, so one receipt can
        // pay invoices of another matter.
        ASSERT_TRUE(LoadAllocationList(*ctx, d));
        ASSERT_GE(d.entries.size(), 2u);
        AutoAllocate(d);
        d.income.Payee = QStringLiteral("Hale & Partners");
        // Journals are marked and balances snapshotted just before saving, so that
        // expectBalancesMoved measures only this receipt's posting.
        markJournals();
        const auto before = balances();
        // Queued in the order the save asks: Yes to keeping the leftover as a credit, then the
        // holder choice.
        prompts().answer(Button::Yes);
        prompts().answer(c.answer);
        const ReceiptSaveResult r = saveReceipt(*ctx, d);
        ASSERT_EQ(r.outcome, Outcome::Saved);
        EXPECT_EQ(invoice(first).AmountOutstanding, cents(0));
        EXPECT_EQ(invoice(second).AmountOutstanding, cents(0));
        // Earlier cases' invoices of the firm take part of it too; what is left is the credit.
        const int64_t credit =
            sql(QStringLiteral(
                    "SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0"),
                r.receiptCode);
        // The credit row is the allocation with InvoiceCode 0. Its amount must equal what
        // AutoAllocate left in d.unallocated, and only one of FirmCode and JobCode is set on it.
        EXPECT_EQ(credit, d.unallocated.units());
        EXPECT_GT(credit, 0);
        EXPECT_EQ(
            sql(QStringLiteral(
                    "SELECT \"FirmCode\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0"),
                r.receiptCode),
            c.firm ? contactCode : 0);
        EXPECT_EQ(
            sql(QStringLiteral(
                    "SELECT \"JobCode\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0"),
                r.receiptCode),
            c.firm ? 0 : job);
        // Amount plus GST must add back to the full 400.00 received, whatever part of it was kept
        // as a credit.
        const Income inc = *test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode});
        EXPECT_EQ(inc.Amount + inc.GST, cents(40000));
        EXPECT_EQ(inc.IncomeClass, QStringLiteral("Receipt"));
        // The receipt's journal is found through its link type and receipt number; its description
        // joins the receipt number with the matter name.
        const Journal j =
            *test::fetched(ctx->file<Journal>(), Journal::LinkKey, {int(JournalLink::Receipt), r.receiptCode});
        EXPECT_EQ(j.Description, QStringLiteral("Payment; Rec# %1; ").arg(r.receiptCode) + matter(job).Matter);
        expectBalancesMoved(before);
        // The posting is one journal with two items.
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"JournalItem\" WHERE \"JournalId\" = ?"), j.JournalId), 2);
        expectReceivedMatchesSQL(job);
        expectReceivedMatchesSQL(other);

        // Removal gives everything back.
        prompts().answer(Button::Yes);
        // Yes answers the removal confirmation. Removal restores each invoice's outstanding amount
        // and deletes the allocations and the income row.
        ASSERT_TRUE(removeReceipt(*ctx, r.receiptCode));
        EXPECT_EQ(invoice(first).AmountOutstanding, cents(11000));
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?"),
                      r.receiptCode),
                  0);
        EXPECT_FALSE(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode}));
        expectBalancesMoved(before);
        expectReceivedMatchesSQL(job);
        expectReceivedMatchesSQL(other);
        // Settle them so the next case starts from its own invoices.
        ReceiptDraft settle = draft(job, 11000);
        settle.showWhat = 1;
        LoadAllocationList(*ctx, settle);
        settle.amountReceived = cents(0);
        for (auto& e : settle.entries) {
            e.AmountApplied = e.AmountRemaining;
            settle.amountReceived += e.AmountRemaining;
        }
        ASSERT_EQ(saveReceipt(*ctx, settle).outcome, Outcome::Saved);
    }
}

// Once a journal item of the receipt is reconciled, removal is refused and the invoice, income and
// allocations stay as saved.
TEST_F(ReceiptsTest, RemovalOfAReconciledReceiptChangesNothing)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = addInvoice(job, 10000, 1000);
    ReceiptDraft d = draft(job, 11000);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    // Gives every item of the receipt's journal a non-zero reconciled date. Link type 2 is the
    // same value as JournalLink::Receipt used elsewhere in these tests.
    exec(QStringLiteral("UPDATE \"JournalItem\" SET \"ReconciledDate\" = 46100 WHERE \"JournalId\" = "
                        "(SELECT \"JournalId\" FROM \"Journal\" WHERE \"LinkType\" = 2 AND \"LINKCODE\" = ?)"),
         r.receiptCode);
    prompts().clear();
    prompts().answer(Button::Yes);
    EXPECT_FALSE(removeReceipt(*ctx, r.receiptCode));
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    // Prompt 0 is the removal confirmation; 1 reports the reconciled item and 2 reports that the
    // allocations could not be removed.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("already been reconciled"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(QStringLiteral("The system was unable to remove the receipt allocations")));
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0));
    EXPECT_TRUE(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode}));
    expectReceivedMatchesSQL(job);
}

TEST_F(ReceiptsTest, RemovalOfAClosedYearsReceiptChangesNothing)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = addInvoice(job, 10000, 1000);
    ReceiptDraft d = draft(job, 11000);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    // Closed to the receipt's own day; its items (bank and receivables) stay open.
    exec(QStringLiteral("UPDATE \"System\" SET \"CLOSEACCOUNTSDATE\" = (SELECT \"Date\" FROM \"Journal\" "
                        "WHERE \"LinkType\" = 2 AND \"LINKCODE\" = ?)"),
         r.receiptCode);
    // The closing date is set to the receipt's own journal date, so the journal falls on the
    // closed date while its items are still unreconciled; removal must be refused on the date
    // alone.
    prompts().clear();
    prompts().answer(Button::Yes);
    EXPECT_FALSE(removeReceipt(*ctx, r.receiptCode));
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("The accounts were closed as at the "))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("on or before this date")));
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0));
    EXPECT_TRUE(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode}));
    EXPECT_TRUE(test::fetched(ctx->file<Journal>(), Journal::LinkKey, {int(JournalLink::Receipt), r.receiptCode}));
    expectReceivedMatchesSQL(job);
}

// A journal that cannot be read is not taken for a receipt without an entry:
// the removal is refused with the file error, and the receipt, its
// allocations and its entry all stay.
TEST_F(ReceiptsTest, RemovalIsRefusedWhenTheJournalCannotBeRead)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = addInvoice(job, 10000, 1000);
    ReceiptDraft d = draft(job, 11000);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    prompts().clear();
    prompts().answer(Button::Yes);
    {
        // The Journal table is made unreadable only inside this scope. After the scope it can be
        // read again, so the checks below see the real rows.
        UnreadableTable journal(file->path(), QStringLiteral("Journal"));
        ASSERT_TRUE(journal.hidden()) << journal.error().toStdString();
        EXPECT_FALSE(removeReceipt(*ctx, r.receiptCode));
    }
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    ASSERT_GE(shown.size(), 2);
    // Prompt 0 is the removal confirmation; the next prompt must carry the file error, so a read
    // failure is not treated as a receipt with no journal.
    EXPECT_TRUE(shown[1].contains(QStringLiteral("|An error ("))) << "the file error comes first";
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0));
    EXPECT_TRUE(test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode}));
    EXPECT_TRUE(test::fetched(ctx->file<Journal>(), Journal::LinkKey, {int(JournalLink::Receipt), r.receiptCode}));
    expectReceivedMatchesSQL(job);
}

// Both drafts allocate the whole 110.00 to the same invoice. Only the first save may succeed;
// otherwise the invoice would be paid 220.00.
TEST_F(ReceiptsTest, TwoContextsNeverPayAnInvoiceBeyondItsTotal)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = addInvoice(job, 10000, 1000);
    ThreadContext other;
    ReceiptDraft a = draft(job, 11000);
    ReceiptDraft b;
    // Draft b is loaded in the second context before a is saved, so b still believes the invoice
    // owes 110.00.
    ASSERT_TRUE(openReceiptDraft(other, job, b));
    b.amountReceived = cents(11000);
    AutoAllocate(b);
    ASSERT_EQ(saveReceipt(*ctx, a).outcome, Outcome::Saved);
    prompts().clear();
    // The stale save returns Reload, shows the over-allocation message and empties b's entries so
    // the form must reload them; AmountPaid stays at 110.00.
    EXPECT_EQ(saveReceipt(other, b).outcome, Outcome::Reload);
    EXPECT_TRUE(prompts().shown().contains(QStringLiteral("Advanced Allocation|") + kOverAllocate));
    EXPECT_TRUE(b.entries.empty());
    EXPECT_EQ(invoice(inv).AmountPaid, cents(11000));
    expectReceivedMatchesSQL(job);
}

// Another station deletes the matter (it holds nothing yet) while the
// receipt is open: the money is not kept for a matter no window can show.
TEST_F(ReceiptsTest, AReceiptForAMatterDeletedMeanwhileIsRefusedByName)
{
    // The matter has no invoices, so all 750.00 is unallocated and the save must ask about a
    // credit.
    const int32_t job = addMatter(GST::Exclusive);
    const QString shortName = matter(job).ShortName;
    ReceiptDraft d = draft(job, 75000);
    ASSERT_EQ(d.unallocated, cents(75000));
    const int64_t incomes = sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\""));
    {
        ThreadContext other;
        // The removal runs in a second context that is closed before the save, as another station
        // would; it succeeds only because the matter holds nothing yet.
        const Status s = other.relate<Matter>().remove(matter(job));
        ASSERT_TRUE(s) << s.message.toStdString();
    }
    prompts().clear();
    prompts().answer(Button::Yes); // keep it as a credit
    prompts().answer(1);           // of the matter
    // Both credit questions are answered before the save finds the matter gone. It then returns
    // StayOpen, names the matter by its short name, writes no allocation or income row, and keeps
    // the amount in the form.
    EXPECT_EQ(saveReceipt(*ctx, d).outcome, Outcome::StayOpen);
    EXPECT_TRUE(prompts().shown().contains(
        QStringLiteral("Matter Not Found|The matter %1 has been deleted by another station. Nothing was saved.|The "
                       "receipt stays in the form; Cancel closes it.")
            .arg(shortName)))
        << prompts().shown().join(u'\n').toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" a WHERE a.\"JobCode\" <> 0 AND NOT "
                                 "EXISTS (SELECT 1 FROM \"Matter\" m WHERE m.\"JobCode\" = a.\"JobCode\")")),
              0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")), incomes);
    EXPECT_EQ(d.amountReceived, cents(75000)); // what was typed is still in the form
}

// Another station gives the matter another firm and deletes the one the
// form opened with while the receipt is typed: Save names the change and
// writes nothing, the form takes the matter's firm as it is now, and the next
// Save keeps the credit for that firm or for the matter.
TEST_F(ReceiptsTest, AReceiptFollowsTheMattersFirmChangedAndDeletedMeanwhile)
{
    // Holder 1 keeps the credit on the matter and holder 2 on the firm, as in the credit question.
    struct Case {
        const char* what;
        int holder; // 1 matter, 2 firm
    };
    for (const Case c : {Case{"kept for the matter", 1}, Case{"kept for the firm", 2}}) {
        SCOPED_TRACE(c.what);
        // Inserts a contact of type 1 through the given context and returns it with its assigned
        // code, so the same helper can act for this station or for the other one.
        const auto addFirm = [](ThreadContext& on, const QString& name) {
            Contact f = on.file<Contact>().prime();
            f.ContactType = 1;
            f.ContactName = name;
            EXPECT_TRUE(on.file<Contact>().insert(f));
            return f;
        };
        const int32_t job = addMatter(GST::Exclusive);
        const Contact opened = addFirm(*ctx, QStringLiteral("Credit Firm %1").arg(c.holder));
        Matter m = matter(job);
        m.FirmCode = opened.ContactCode;
        ASSERT_TRUE(ctx->file<Matter>().update(m));
        ReceiptDraft d = draft(job, 75000);
        ASSERT_EQ(d.firm.ContactCode, opened.ContactCode);
        const QString oldName = opened.ContactName;
        int32_t firm = 0;
        {
            ThreadContext other;
            firm = addFirm(other, QStringLiteral("Next Firm %1").arg(c.holder)).ContactCode;
            m = matter(job);
            m.FirmCode = firm;
            ASSERT_TRUE(other.file<Matter>().update(m));
            const Status gone = other.relate<Contact>().remove(opened);
            ASSERT_TRUE(gone) << gone.message.toStdString();
        }
        const int64_t incomes = sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\""));
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(c.holder);
        // The first save finds that the matter's firm differs from the draft's, shows both firm
        // names and returns FirmChanged without writing. It also refreshes d.firm to the matter's
        // current firm.
        EXPECT_EQ(saveReceipt(*ctx, d).outcome, Outcome::FirmChanged);
        const QString told = prompts().shown().join(u'\n');
        EXPECT_TRUE(told.contains(QStringLiteral("\"%1\"").arg(oldName))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("\"Next Firm %1\"").arg(c.holder))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Nothing was saved."))) << told.toStdString();
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")), incomes);
        EXPECT_EQ(d.firm.ContactCode, firm);
        EXPECT_EQ(d.firm.ContactName, QStringLiteral("Next Firm %1").arg(c.holder));
        EXPECT_EQ(d.amountReceived, cents(75000));

        // The same draft saved again now agrees with the matter. The income row takes the new
        // firm, and the whole 750.00 becomes a credit row carrying either the firm or the matter,
        // never both.
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(c.holder);
        const ReceiptSaveResult r = saveReceipt(*ctx, d);
        ASSERT_EQ(r.outcome, Outcome::Saved) << prompts().shown().join(u'\n').toStdString();
        // ?1 binds the receipt number; the %1 and %2 placeholders are filled by arg before the
        // query runs.
        EXPECT_EQ(sql(QStringLiteral("SELECT \"FirmCode\" FROM \"Income\" WHERE \"IncomeCode\" = ?1"), r.receiptCode),
                  firm);
        EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                     "\"InvoiceCode\" = 0 AND \"FirmCode\" = %1 AND \"JobCode\" = %2")
                          .arg(c.holder == 2 ? firm : 0)
                          .arg(c.holder == 2 ? 0 : job),
                      r.receiptCode),
                  75000);
        expectReceivedMatchesSQL(job);
    }
}

// Fixture for applying credits kept from earlier receipts to an invoice.
class CreditsTest : public ReceiptFixture {
protected:
    // A receipt of `amountCents` kept wholly as a credit of the matter (or firm).
    int32_t credit(int32_t job, int64_t amountCents, int32_t date, bool firm = false)
    {
        // Every applied amount is zeroed so the whole amount is left unallocated. The queued Yes
        // and holder choice then keep all of it as a credit dated `date`.
        ReceiptDraft d = draft(job, amountCents);
        for (auto& e : d.entries)
            e.AmountApplied = cents(0);
        d.income.IncomeDate = date;
        prompts().answer(Button::Yes);
        prompts().answer(firm ? 2 : 1);
        const ReceiptSaveResult r = saveReceipt(*ctx, d);
        EXPECT_EQ(r.outcome, Outcome::Saved);
        return r.receiptCode;
    }
};

// The matter credit of 60.00 is dated before the firm credit of 70.00, and both are loaded for the
// 100.00 invoice.
TEST_F(CreditsTest, CreditsPayAnInvoiceOldestFirstAndKeepTheRest)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t older = credit(job, 6000, 46001);
    const int32_t newer = credit(job, 7000, 46002, true);
    const int32_t inv = addInvoice(job, 9091, 909); // 100.00
    CreditDraft d;
    ASSERT_TRUE(LoadCredits(*ctx, inv, d));
    ASSERT_EQ(d.credits.size(), 2u);
    // autoAllocateCredits fills credits oldest first, so the 60.00 credit is used up and 100.00 −
    // 60.00 = 40.00 comes from the firm credit.
    autoAllocateCredits(d);
    EXPECT_EQ(d.credits[0].ReceiptCode, older);
    EXPECT_EQ(d.credits[0].AmountAllocated, cents(6000));
    EXPECT_EQ(d.credits[1].AmountAllocated, cents(4000));
    ASSERT_TRUE(saveCreditAllocation(*ctx, d));
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0));
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" <> 0"),
            older),
        6000);
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" <> 0"),
            newer),
        4000);
    // The firm credit keeps 70.00 − 40.00 = 30.00 as its credit row. The used-up matter credit has
    // no credit row left at all, rather than a row of zero.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0 "
                      "AND \"FirmCode\" <> 0"),
                  newer),
              3000);
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0"),
                  older),
              0);
    expectReceivedMatchesSQL(job);

    // A second invoice takes the firm's remaining 30.00, merging with nothing;
    // a third paid by the same receipt would merge into its allocation.
    const int32_t again = addInvoice(job, 1000, 100); // 11.00
    CreditDraft e;
    ASSERT_TRUE(LoadCredits(*ctx, again, e));
    autoAllocateCredits(e);
    ASSERT_TRUE(saveCreditAllocation(*ctx, e));
    // The 11.00 invoice is paid from the 30.00 still held, leaving 19.00. There is no earlier
    // allocation of that receipt to this invoice, so a new row is written.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ? AND \"InvoiceCode\" = 0"),
                  newer),
              1900);
    expectReceivedMatchesSQL(job);
}

// A firm credit whose rows name a firm an older program left missing pays
// part of an invoice: the rest stays a credit under the number it named.
TEST_F(CreditsTest, PartOfACreditNamingAMissingFirmIsAllocated)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t receipt = credit(job, 50000, 46001, true);
    // 99997 is a firm code with no contact behind it. Both the credit rows and the matter are set
    // to it, so the credit still loads for the matter's invoice.
    exec(QStringLiteral("UPDATE \"ReceiptAllocation\" SET \"FirmCode\" = 99997 WHERE \"ReceiptCode\" = ?1"), receipt);
    exec(QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\" = 99997 WHERE \"JobCode\" = ?1"), job);
    const int32_t inv = addInvoice(job, 90909, 9091); // 1,000.00
    CreditDraft d;
    ASSERT_TRUE(LoadCredits(*ctx, inv, d));
    ASSERT_EQ(d.credits.size(), 1u);
    // Only 100.00 of the 500.00 credit is applied to the 1,000.00 invoice, which leaves 900.00
    // outstanding.
    d.credits[0].AmountAllocated = cents(10000);
    prompts().clear();
    prompts().answer(Button::Yes); // credit is left unused
    ASSERT_TRUE(saveCreditAllocation(*ctx, d)) << prompts().shown().join(u'\n').toStdString();
    // The 400.00 not applied stays a credit under the missing firm's code instead of being dropped
    // or moved to another holder.
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(90000));
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = 0 AND \"FirmCode\" = 99997"),
                  receipt),
              40000);
    expectReceivedMatchesSQL(job);
}

TEST_F(CreditsTest, ACreditJoinsTheReceiptsAllocationToTheSameInvoice)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = addInvoice(job, 10000, 1000);
    ReceiptDraft d = draft(job, 15000); // 110.00 to the invoice, 40.00 kept
    prompts().answer(Button::Yes);
    prompts().answer(1);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    // The invoice owes again (a correction), and the receipt's credit pays it.
    exec(QStringLiteral("UPDATE \"Invoice\" SET \"InvoiceTotal\" = 13636, \"GST\" = 1364, \"AmountOutstanding\" = 4000 "
                        "WHERE \"InvoiceCode\" = ?"),
         inv);
    // The receipt already has a 110.00 row for this invoice. The 40.00 credit is merged into that
    // row, making one row of 150.00, and the emptied credit row is removed.
    CreditDraft c;
    ASSERT_TRUE(LoadCredits(*ctx, inv, c));
    autoAllocateCredits(c);
    ASSERT_TRUE(saveCreditAllocation(*ctx, c));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?"),
                  r.receiptCode),
              1);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?"),
                  r.receiptCode),
              15000);
    expectReceivedMatchesSQL(job);
}

TEST_F(CreditsTest, GSTFreeInvoiceLowersTheReceiptsGSTAndSaysSo)
{
    const int32_t job = addMatter(GST::Free);
    const int32_t receipt = credit(job, 11000, 46001);
    const Income before = *test::fetched(ctx->file<Income>(), Income::IncomeKey, {receipt});
    // The matter is GST-free, yet the unallocated 110.00 was given 10.00 GST at the rate.
    // Allocating it to an invoice with no GST must bring the receipt's GST down to 0.
    EXPECT_EQ(before.GST, cents(1000));
    const int32_t inv = addInvoice(job, 11000, 0);
    CreditDraft d;
    ASSERT_TRUE(LoadCredits(*ctx, inv, d));
    autoAllocateCredits(d);
    prompts().clear();
    ASSERT_TRUE(saveCreditAllocation(*ctx, d));
    const Income after = *test::fetched(ctx->file<Income>(), Income::IncomeKey, {receipt});
    EXPECT_EQ(after.GST, cents(0));
    EXPECT_EQ(after.Amount, cents(11000));
    // Exactly one message reports the difference: 10.00 GST from credits against 0.00 on the
    // invoice.
    ASSERT_EQ(prompts().shown().size(), 1);
    EXPECT_TRUE(prompts().shown()[0].contains(QStringLiteral("from credits is $10.00 but the")));
    EXPECT_TRUE(prompts().shown()[0].contains(QStringLiteral("on the invoice is $0.00")));
}

TEST_F(CreditsTest, SaveRefusesMoreThanOwedOrHeldAndACreditUsedMeanwhile)
{
    const int32_t job = addMatter(GST::Exclusive);
    credit(job, 6000, 46001);
    const int32_t inv = addInvoice(job, 4000, 400); // 44.00
    CreditDraft d;
    ASSERT_TRUE(LoadCredits(*ctx, inv, d));
    // 50.00 exceeds the 44.00 outstanding, so the save is refused with one message and the invoice
    // is unchanged.
    d.credits[0].AmountAllocated = cents(5000);
    prompts().clear();
    EXPECT_FALSE(saveCreditAllocation(*ctx, d));
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Allocation|You cannnot allocate more to an invoice than is outstanding.")});
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(4400));

    // Another window used the credit since the list was read.
    CreditDraft stale = d;
    // The copy above was taken first. This save uses 44.00 of the 60.00 credit, which leaves the
    // copy describing a credit that has since changed.
    autoAllocateCredits(d);
    ASSERT_TRUE(saveCreditAllocation(*ctx, d));
    const int32_t next = addInvoice(job, 4000, 400);
    stale.invoice = invoice(next);
    // The stale copy is pointed at a new 44.00 invoice and applies 44.00 from what it still
    // believes is 60.00. The save is refused and the new invoice keeps its full amount
    // outstanding.
    stale.credits[0].AmountAllocated = cents(4400);
    prompts().clear();
    EXPECT_FALSE(saveCreditAllocation(*ctx, stale));
    EXPECT_TRUE(prompts().shown().contains(QStringLiteral("|Couldn't locate receipt allocation")))
        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(invoice(next).AmountOutstanding, cents(4400));
    expectReceivedMatchesSQL(job);
}

// Fixture that can render receipt pages to a PDF and read the text back for checks on printed
// content.
class ReceiptPrintTest : public ReceiptFixture {
protected:
    // The pages as a PDF, read back as text.
    QString pdfTextOf(const PageModel& pages)
    {
        // The temporary directory and its PDF are deleted when this helper returns, after the text
        // has been read.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        EXPECT_TRUE(PdfReportWriter().write(pages, path).isOk());
        QProcess p;
        // Runs the pdftotext tool with -layout and "-" so the text goes to standard output; it
        // must be on the PATH. It waits up to 60 seconds, and an empty string comes back if the
        // tool fails.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(ReceiptPrintTest, AcknowledgesThePaymentAndListsTheFirmsMattersWithInterestFolded)
{
    setSystem([](System& s) { s.RECEIPTTEMPLATE = QStringLiteral("Internal:ClientOutstanding"); });
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t other = addMatter(GST::Exclusive);
    const int32_t paid = addInvoice(job, 10000, 1000);
    // Adds an 11.00 interest invoice linked to `paid`, with 5.00 of it already paid.
    addInvoice(job, 1000, 100, paid, 500); // interest 11.00, 5.00 paid
    const int32_t owed = addInvoice(other, 20000, 2000);
    ReceiptDraft d = draft(job, 11000);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    const std::optional<ReceiptPrint> p = collectReceiptPrint(*ctx, r.receiptCode);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Acknowledge, QStringLiteral("I acknowledge receipt of your ") + d.income.IncomeType
                                  + QStringLiteral(" for $110.00 in payment of the following invoices"));
    EXPECT_EQ(p->matter, matter(job).Matter);
    ASSERT_EQ(p->lines.size(), 1u);
    EXPECT_EQ(p->lines[0].invoiceCode, paid);
    ASSERT_EQ(p->outstandingGroups.size(), 2u);
    EXPECT_EQ(p->outstandingGroups[0].matter, matter(job).Matter);
    // The paid invoice is still listed: its interest invoice is not paid.
    ASSERT_EQ(p->outstandingGroups[0].rows.size(), 1u);
    // Interest is folded into its parent's row. Paid is 110.00 + 5.00 = 115.00, and outstanding is
    // 11.00 − 5.00 = 6.00, so the fully paid invoice still appears.
    EXPECT_EQ(p->outstandingGroups[0].rows[0].interest, cents(1100));
    EXPECT_EQ(p->outstandingGroups[0].rows[0].paid, cents(11500));
    EXPECT_EQ(p->outstandingGroups[0].rows[0].outstanding, cents(600));
    EXPECT_EQ(p->outstandingGroups[1].rows[0].invoiceCode, owed);
    EXPECT_GT(layoutReceipt(*p)->pageCount(), 0);
}

TEST_F(ReceiptPrintTest, TheMatterComesFromTheReceiptAndItsTableOnlyForOneMatter)
{
    setSystem([](System& s) { s.RECEIPTTEMPLATE = QStringLiteral("Internal:MatterOutstanding"); });
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t other = addMatter(GST::Exclusive);
    const int32_t first = addInvoice(job, 10000, 1000);
    const int32_t second = addInvoice(other, 10000, 1000);
    struct Case {
        const char* name;
        uint8_t showWhat;
        int answerFirm; // 0: no credit question
        bool table;
    };
    // "one matter" pays only this matter's invoice and gets the table. "two matters" pays 10.00 on
    // each matter's invoice. "a firm credit only" applies nothing and keeps the amount as a firm
    // credit. Neither of the last two gets a table or a matter heading.
    for (const Case& c :
         {Case{"one matter", 2, 0, true}, Case{"two matters", 1, 0, false}, Case{"a firm credit only", 2, 2, false}}) {
        SCOPED_TRACE(c.name);
        ReceiptDraft d = draft(job, 1000);
        d.showWhat = c.showWhat;
        LoadAllocationList(*ctx, d);
        // With showWhat 1 both invoices are listed, so 20.00 received covers the two 10.00 amounts
        // exactly and leaves no credit to ask about.
        if (c.showWhat == 1) {
            d.amountReceived = cents(2000);
            d.entries[0].AmountApplied = d.entries[1].AmountApplied = cents(1000);
        } else if (c.answerFirm) {
            for (auto& e : d.entries)
                e.AmountApplied = cents(0);
            prompts().answer(Button::Yes);
            prompts().answer(c.answerFirm);
        } else {
            AutoAllocate(d);
        }
        const ReceiptSaveResult r = saveReceipt(*ctx, d);
        ASSERT_EQ(r.outcome, Outcome::Saved);
        const std::optional<ReceiptPrint> p = collectReceiptPrint(*ctx, r.receiptCode);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->outstanding != InvoicePrint::Outstanding::None, c.table);
        // Only a receipt for one matter is headed with it.
        EXPECT_EQ(p->matter.isEmpty(), !c.table);
        if (c.answerFirm) {
            EXPECT_EQ(p->lines[0].invoiceCode, 0);
        }
        if (c.showWhat == 1) {
            // Printed, it names neither matter and lists both invoices.
            const QString text = pdfTextOf(*layoutReceipt(*p));
            for (const int32_t m : {job, other})
                EXPECT_FALSE(text.contains(matter(m).Matter)) << text.toStdString();
            // Invoice numbers print padded to eight digits with leading zeros, so the search
            // builds that form.
            for (const int32_t invoice : {first, second})
                EXPECT_TRUE(text.contains(QStringLiteral("%1").arg(invoice, 8, 10, QLatin1Char('0'))))
                    << text.toStdString();
        }
    }
}

// Another station holds the file: the receipt's allocations are not shown as
// none without a word. The file error is shown once, and the list is empty.
TEST_F(ReceiptsTest, AllocationsThatCannotBeReadAreReportedOnce)
{
    const int32_t job = addMatter(GST::Exclusive);
    addInvoice(job, 10000, 1000);
    ReceiptDraft d = draft(job, 11000);
    const ReceiptSaveResult r = saveReceipt(*ctx, d);
    ASSERT_EQ(r.outcome, Outcome::Saved);
    const Income receipt = *test::fetched(ctx->file<Income>(), Income::IncomeKey, {r.receiptCode});
    ASSERT_EQ(LoadReceiptAllocations(*ctx, receipt).size(), 1u);

    // Closing the context makes the next load reopen the file. The short busy timeout makes the
    // held file fail fast instead of waiting.
    ASSERT_TRUE(ctx->close());
    setBusyTimeout(50);
    HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());
    prompts().clear();
    // While another holder keeps the file, the load returns an empty list and shows exactly one
    // message, with the exclamation icon, instead of silently reporting no allocations.
    EXPECT_TRUE(LoadReceiptAllocations(*ctx, receipt).empty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);

    // Once the file is released and the longer timeout restored, the same call reads the single
    // allocation again.
    other.release();
    setBusyTimeout(1000);
    EXPECT_EQ(LoadReceiptAllocations(*ctx, receipt).size(), 1u);
}

} // namespace
} // namespace zarn::test

/*
 * Tests invoice removal, write-off, header saves and interest charges against a real data file,
 * checking the results through plain SQL rather than through the program's own readers. The
 * fixture's issue() makes an invoice the way the program does (draft, then save), and receive()
 * writes a receipt for it. count(), sql() and snapshot() read the tables directly. A refused
 * operation is checked by taking a snapshot before and after it and requiring the two strings to
 * be equal. Questions are answered from a queue on a ScopedPromptRecorder, in the order they are
 * asked, and a second ThreadContext stands for another station.
 */
#include <algorithm>

#include "billing/invoices/InvoiceChanges.h"

#include "billing/invoices/InvoicePreparation.h"
#include "billing/reports/PracticeReports.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/billing/receipts/ReceiptFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/UnreadableTable.h"

namespace zarn::test {
namespace {

// Adds helpers to ReceiptFixture; each test makes its own matters, so cases in one loop do not
// share invoices.
class InvoiceChangesTest : public ReceiptFixture {
protected:
    // An invoice made the program's way (posted, items marked) for one fee.
    int32_t issue(int32_t job, int64_t priceCents, int64_t gstCents)
    {
        // Makes one work item for the fee; its code is the only item put on the draft, so the
        // invoice covers exactly that price and GST.
        const int32_t item = addItem(job, 1, priceCents, gstCents);
        InvoiceDraft d;
        // EXPECT rather than ASSERT because the helper returns a value: gtest's ASSERT macros only
        // work in void functions. After a failure here, the returned code should not be relied on.
        EXPECT_TRUE(openInvoiceDraft(*ctx, job, {item}, d));
        const InvoiceSaveResult r = saveInvoice(*ctx, d);
        EXPECT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
        return r.invoiceCode;
    }
    // holder says who keeps any money the receipt leaves over after the invoices, as a credit; the
    // firm case further down shows 150.00 split into 110.00 to the invoice and 40.00 of credit.
    int32_t receive(int32_t job, int64_t amountCents, CreditHolder holder = CreditHolder::Matter)
    {
        ReceiptDraft d = draft(job, amountCents);
        const ReceiptSaveResult r = writeReceipt(*ctx, d, holder);
        EXPECT_EQ(r.outcome, ReceiptSaveResult::Outcome::Saved);
        return r.receiptCode;
    }
    // where is pasted into the query as text, and bind fills ?1. The default where of 1 counts
    // every row, so count("Invoice") is the whole table.
    int64_t count(const char* table, const QString& where = QStringLiteral("1"), int64_t bind = 0)
    {
        return sql(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2").arg(QLatin1String(table), where), bind);
    }
    // Dereferences the fetched row unchecked, so the receipt must exist.
    Income income(int32_t code) { return *test::fetched(ctx->file<Income>(), Income::IncomeKey, {code}); }
    // Every table a removal or write-off touches, as plain SQL sees it.
    QString snapshot()
    {
        // Nine figures joined by spaces; any write to these tables that a refused operation should
        // not make changes at least one of them.
        QString s;
        // The ReceiptAllocation total weights each Amount by InvoiceCode + 1, so money moved
        // between invoices, or to a credit (InvoiceCode 0), changes the figure even though the
        // plain sum stays the same. For example, 50.00 moved from invoice 3 to credit goes from
        // 5000 × 4 to 5000 × 1.
        for (const char* q : {"SELECT COUNT(*) FROM \"Invoice\"", "SELECT TOTAL(\"AmountPaid\") FROM \"Invoice\"",
                              "SELECT COUNT(*) FROM \"ReceiptAllocation\"",
                              "SELECT TOTAL(\"Amount\" * (\"InvoiceCode\" + 1)) FROM \"ReceiptAllocation\"",
                              "SELECT COUNT(*) FROM \"Income\"", "SELECT TOTAL(\"GST\") FROM \"Income\"",
                              "SELECT COUNT(*) FROM \"Journal\"", "SELECT TOTAL(\"Amount\") FROM \"JournalItem\"",
                              "SELECT COUNT(*) FROM \"WorkItem\" WHERE \"InvoiceCode\" <> 0"})
            s += QString::number(sql(QString::fromLatin1(q))) + QLatin1Char(' ');
        return s;
    }
};

// Removing an invoice that has a receipt on it turns that money into a credit of the matter,
// unmarks the work and takes away the invoice's journal entry.
TEST_F(InvoiceChangesTest, RemovalTurnsReceiptsIntoCreditsAndReturnsTheWork)
{
    struct Case {
        const char* name;
        uint8_t gstType;
        int64_t price, gst;
        // In the third case 200.00 goes to the invoice and 100.00 is already credit; after removal
        // they end up as one credit row of 300.00.
        int64_t received;     // allocated to the invoice
        int64_t creditBefore; // the receipt's own credit row, 0 for none
        // The GST-free case: 550.00 of credit bears 550.00 / 11 = 50.00 of GST at the 10% rate the
        // first case's figures imply, so the receipt's GST rises by 5000 cents and the message
        // names 50.00.
        int64_t receiptGSTMoved;
        const char* taxMessage;
    };
    const Case cases[] = {
        {"GST matching the rate", GST::Exclusive, 100000, 10000, 55000, 0, 0, nullptr},
        {"GST-free invoice", GST::Free, 100000, 0, 55000, 0, 5000,
         "The amount of GST from credits is $50.00 but the GST on the invoice is $0.00. Therefore if the invoice was "
         "included in your previous BAS statement you may have underpaid GST by $50.00."},
        {"merged into the receipt's credit", GST::Exclusive, 100000, 10000, 20000, 10000, 0, nullptr},
    };
    // With TAXTYPE set to GST, the removal compares the credit's GST with the invoice's and may
    // warn.
    setSystem([](System& s) { s.TAXTYPE = QStringLiteral("GST"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(c.gstType);
        const int32_t inv = issue(job, c.price, c.gst);
        const int32_t receipt = receive(job, c.received + c.creditBefore);
        const Income before = income(receipt);
        ScopedPromptRecorder rec;
        // Two answers: the first confirms the removal, the second agrees to keeping the receipts
        // as credit (answering No to it is a refusal case below).
        rec->answer(Button::Yes);
        rec->answer(Button::Yes);
        ASSERT_TRUE(RemoveInvoice(*ctx, inv)) << rec->shown().join(u'\n').toStdString();
        EXPECT_EQ(count("Invoice", QStringLiteral("\"InvoiceCode\" = ?1"), inv), 0);
        EXPECT_EQ(count("WorkItem", QStringLiteral("\"JobCode\" = ?1 AND \"InvoiceCode\" <> 0"), job), 0);
        EXPECT_EQ(count("Journal", QStringLiteral("\"LinkType\" = 1 AND \"LinkCode\" = ?1"), inv), 0);
        // One credit row of the matter holds all the money.
        EXPECT_EQ(count("ReceiptAllocation", QStringLiteral("\"ReceiptCode\" = ?1"), receipt), 1);
        EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 "
                                     "AND \"InvoiceCode\" = 0 AND \"JobCode\" = ")
                          + QString::number(job),
                      receipt),
                  c.received + c.creditBefore);
        const Income after = income(receipt);
        EXPECT_EQ(after.GST - before.GST, cents(c.receiptGSTMoved));
        // The receipt's total is unchanged; only the split between Amount and GST moves.
        EXPECT_EQ(after.Amount + after.GST, before.Amount + before.GST);
        const QStringList shown = rec->shown();
        EXPECT_EQ(shown.last().contains(QStringLiteral("underpaid")), c.taxMessage != nullptr);
        if (c.taxMessage) {
            EXPECT_TRUE(shown.last().contains(QLatin1String(c.taxMessage))) << shown.last().toStdString();
        }
        expectReceivedMatchesSQL(job);
        // The returned work counts as unbilled again, at its value including any GST.
        EXPECT_EQ(matter(job).UNBILLEDVALUE, cents(c.gstType == GST::Free ? c.price : c.price + c.gst));
    }
}

// Each case arranges one reason for a refused removal. Nothing in the snapshot may change, and a
// case that shows a message must end with the general refusal.
TEST_F(InvoiceChangesTest, RefusedRemovalsChangeNothing)
{
    // The arrange lambdas capture job by reference; the loop sets a fresh matter before each one
    // runs.
    int32_t job = 0; // a fresh matter for each case
    struct Case {
        const char* name;
        std::function<int32_t()> arrange; // answers the invoice to remove
        std::vector<int> answers;
        const char* message; // shown before the general refusal; nullptr for silence
    };
    const Case cases[] = {
        {"no delete right",
         [&] {
             auto rights = allRights();
             // The rights array is indexed by area minus one; only the Delete bit for invoices is
             // cleared. Rights are restored at the end of every case so later cases are not
             // refused for this reason.
             rights[int(Area::Invoices) - 1] &= ~Right::Delete;
             GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
             return issue(job, 10000, 1000);
         },
         {},
         nullptr},
        {"No to the first question", [&] { return issue(job, 10000, 1000); }, {Button::No}, nullptr},
        {"an interest invoice charged on it",
         [&] {
             const int32_t inv = issue(job, 10000, 1000);
             // Adds an invoice on the same matter that names inv as its parent, the way an
             // interest invoice does.
             addInvoice(job, 500, 0, inv);
             return inv;
         },
         {Button::Yes},
         "This invoice has interest calculations for it."},
        {"No to the credits question",
         [&] {
             const int32_t inv = issue(job, 10000, 1000);
             receive(job, 5000);
             return inv;
         },
         {Button::Yes, Button::No},
         "The system was unable to remove the invoice"},
        {"no journal entry",
         [&] { return addInvoice(job, 10000, 1000); },
         {Button::Yes},
         "The system was unable to remove the invoice"},
        {"a closed period",
         [&] {
             const int32_t inv = issue(job, 10000, 1000);
             receive(job, 5000);
             // Marks the invoice's journal items as closed, putting its entry in a closed
             // financial period.
             exec(QStringLiteral(
                      "UPDATE \"JournalItem\" SET \"Closed\" = 1 WHERE \"JournalId\" = (SELECT \"JournalId\" "
                      "FROM \"Journal\" WHERE \"LinkType\" = 1 AND \"LinkCode\" = ?1)"),
                  inv);
             return inv;
         },
         {Button::Yes, Button::Yes},
         "closed financial period"},
        {"the receipt's credit belongs to the firm",
         [&] {
             const int32_t inv = issue(job, 10000, 1000);
             receive(job, 15000, CreditHolder::Firm); // 110.00 to the invoice, 40.00 credit of the firm
             return inv;
         },
         {Button::Yes, Button::Yes},
         "already holds a credit of another matter or of a firm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job = addMatter(GST::Exclusive);
        const int32_t inv = c.arrange();
        const QString before = snapshot();
        ScopedPromptRecorder rec;
        // Answers are taken in order. The unansweredLeft check below then requires every queued
        // answer to have been used, so each list matches exactly the questions asked before the
        // refusal.
        for (int a : c.answers)
            rec->answer(a);
        EXPECT_FALSE(RemoveInvoice(*ctx, inv));
        EXPECT_EQ(snapshot(), before);
        const QStringList shown = rec->shown();
        if (!c.message) {
            // A silent refusal may still show at most one prompt.
            EXPECT_LE(shown.size(), 1);
        } else {
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(shown.join(u'\n').contains(QLatin1String(c.message))) << shown.join(u'\n').toStdString();
            EXPECT_EQ(shown.last(), QStringLiteral("Remove Invoice|The system was unable to remove the invoice"));
        }
        EXPECT_FALSE(rec->unansweredLeft());
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        expectReceivedMatchesSQL(job);
    }
}

// A credit received before the close, spent on a GST-free invoice of the
// open year and given back by removing that invoice: the receipt keeps the
// GST its closed quarter reported, and each step names the change left for
// the next statement.
TEST_F(InvoiceChangesTest, AClosedPeriodsReceiptKeepsItsGSTThroughCreditAllocationAndRemoval)
{
    // The receipt is dated in a quarter that is closed afterwards. Its GST must stay as that
    // quarter reported it, while each later step tells the user how much to adjust on the next
    // statement.
    setSystem([](System& s) { s.TAXTYPE = QStringLiteral("GST"); });
    const int32_t today = DateTime::today();
    const int32_t closed = today - 5;
    const int32_t job = addMatter(GST::Free);
    ReceiptDraft d = draft(job, 11000); // no invoice yet: all of it a credit of the matter
    // Ten days ago is before the close date of five days ago, so the receipt falls in the closed
    // period.
    d.income.IncomeDate = today - 10;
    ASSERT_EQ(writeReceipt(*ctx, d, CreditHolder::Matter).outcome, ReceiptSaveResult::Outcome::Saved);
    const int32_t receipt = d.income.IncomeCode;
    // The accounts are closed only after the receipt is written, so the receipt's save is not
    // refused.
    exec(QStringLiteral("UPDATE \"System\" SET \"CLOSEACCOUNTSDATE\" = ?1"), closed);
    const int32_t inv = issue(job, 10000, 0);

    const Income before = income(receipt);
    // 110.00 of credit bears 110.00 / 11 = 10.00 of GST.
    ASSERT_EQ(before.GST, cents(1000));
    const Decimal rate = system().TAXRATE;
    // The quarter checked is the 80 days up to and including the close date, which contains the
    // receipt's date.
    const auto closedQuarter = [&] { return collectGstStatement(*ctx, closed - 80, closed, rate).incomeAll; };
    const GstTotals reported = closedQuarter();
    ASSERT_EQ(reported.gst, cents(1000));
    // Checks that the receipt's Income row and the closed quarter's totals are exactly as before,
    // and that the message names the close date in the @D4 picture.
    const auto expectAsReported = [&](const QString& shown, const char* change) {
        const Income now = income(receipt);
        EXPECT_EQ(now.GST, before.GST);
        EXPECT_EQ(now.Amount, before.Amount);
        const GstTotals again = closedQuarter();
        EXPECT_EQ(again.gst, reported.gst);
        EXPECT_EQ(again.amount, reported.amount);
        EXPECT_TRUE(shown.contains(QStringLiteral("The accounts were closed as at the ")
                                   + Picture(u"@D4").format(int64_t(closed)).trimmed()))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(change))) << shown.toStdString();
    };

    {
        CreditDraft c;
        ASSERT_TRUE(LoadCredits(*ctx, inv, c));
        // The 110.00 of credit covers the 100.00 GST-free invoice, leaving nothing outstanding.
        autoAllocateCredits(c);
        ScopedPromptRecorder rec;
        rec->answer(Button::Yes);
        ASSERT_TRUE(saveCreditAllocation(*ctx, c)) << rec->shown().join(u'\n').toStdString();
        EXPECT_EQ(sql(QStringLiteral("SELECT \"AmountOutstanding\" FROM \"Invoice\" WHERE \"InvoiceCode\" = ?1"), inv),
                  0);
        ASSERT_FALSE(rec->shown().isEmpty());
        // 100.00 of the credit now pays a GST-free invoice; its GST share of 100.00 / 11 = 9.09 is
        // left for the next statement, because the closed quarter cannot change.
        expectAsReported(rec->shown().last(), "stays as it was reported: lower the GST on your next statement by $9.09.");
    }
    {
        ScopedPromptRecorder rec;
        rec->answer(Button::Yes);
        rec->answer(Button::Yes);
        ASSERT_TRUE(RemoveInvoice(*ctx, inv)) << rec->shown().join(u'\n').toStdString();
        EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                     "\"InvoiceCode\" = 0"),
                      receipt),
                  11000);
        // Removing the invoice gives the 100.00 back as credit, so the same 9.09 goes the other
        // way.
        expectAsReported(rec->shown().last(), "stays as it was reported: raise the GST on your next statement by $9.09.");
    }
    expectReceivedMatchesSQL(job);
}

// A write-off is posted as Income to the bad debt account, with the GST share split out. Removing
// the invoice afterwards deletes the write-off instead of keeping it as credit.
TEST_F(InvoiceChangesTest, WriteOffPostsToBadDebtAndRemovalUndoesIt)
{
    struct Case {
        const char* name;
        uint8_t gstType;
        int64_t price, gst, amount;
        int64_t incomeGST, outstanding;
    };
    // In part: 55.00 of the 110.00 is written off, so GST is 55.00 / 11 = 5.00, Amount is 50.00,
    // and 55.00 stays outstanding.
    const Case cases[] = {
        {"in full", GST::Exclusive, 10000, 1000, 11000, 1000, 0},
        {"GST-free", GST::Free, 11000, 0, 11000, 0, 0},
        {"in part", GST::Exclusive, 10000, 1000, 5500, 500, 5500},
    };
    const System sys = system();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(c.gstType);
        const int32_t inv = issue(job, c.price, c.gst);
        // Records the balances now so that expectBalancesMoved can compare them after the
        // write-off is posted.
        markJournals();
        const auto before = balances();
        ScopedPromptRecorder rec;
        ASSERT_TRUE(writeOffInvoice(*ctx, inv, cents(c.amount))) << rec->shown().join(u'\n').toStdString();
        EXPECT_EQ(invoice(inv).AmountOutstanding, cents(c.outstanding));
        // The write-off's Income row is the newest one, so it is found by the highest code.
        const int64_t incomeCode = sql(QStringLiteral("SELECT MAX(\"IncomeCode\") FROM \"Income\""));
        const Income wo = income(int32_t(incomeCode));
        EXPECT_EQ(wo.GST, cents(c.incomeGST));
        EXPECT_EQ(wo.Amount, cents(c.amount - c.incomeGST));
        EXPECT_EQ(wo.IncomeAccountCode, sys.BADDEBTACCOUNT);
        EXPECT_EQ(count("JournalItem",
                        QStringLiteral("\"JournalId\" = (SELECT \"JournalId\" FROM \"Journal\" WHERE "
                                       "\"LinkType\" = 2 AND \"LinkCode\" = ?1)"),
                        incomeCode),
                  c.incomeGST ? 3 : 2);
        expectBalancesMoved(before);
        expectReceivedMatchesSQL(job);

        // More than is now outstanding is refused and writes nothing.
        const QString kept = snapshot();
        // One cent more than is outstanding is refused; in the full cases that is one cent against
        // nothing.
        EXPECT_FALSE(writeOffInvoice(*ctx, inv, cents(c.outstanding + 1)));
        EXPECT_EQ(snapshot(), kept);

        // Removing the invoice undoes the write-off rather than keeping it as
        // credit: nothing is asked about receipts.
        rec->clear();
        // Only one answer is queued here, because no credits question is asked.
        rec->answer(Button::Yes);
        ASSERT_TRUE(RemoveInvoice(*ctx, inv)) << rec->shown().join(u'\n').toStdString();
        EXPECT_FALSE(rec->shown().join(u'\n').contains(QStringLiteral("receipts against it")));
        EXPECT_EQ(count("Income", QStringLiteral("\"IncomeCode\" = ?1"), incomeCode), 0);
        EXPECT_EQ(count("Journal", QStringLiteral("\"LinkType\" = 2 AND \"LinkCode\" = ?1"), incomeCode), 0);
        EXPECT_EQ(count("ReceiptAllocation", QStringLiteral("\"ReceiptCode\" = ?1"), incomeCode), 0);
        expectReceivedMatchesSQL(job);
    }
}

// A matter whose firm an older program left missing still has its invoices
// written off: the write-off keeps the firm number the matter holds.
TEST_F(InvoiceChangesTest, AWriteOffOnAMatterWhoseFirmIsMissingIsWritten)
{
    // FirmCode 99999 names no firm.
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 10000, 1000);
    exec(QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\" = 99999 WHERE \"JobCode\" = ?1"), job);
    ScopedPromptRecorder rec;
    ASSERT_TRUE(writeOffInvoice(*ctx, inv, cents(1000))) << rec->shown().join(u'\n').toStdString();
    // 110.00 less the 10.00 written off.
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(10000));
    EXPECT_EQ(count("Income", QStringLiteral("\"FirmCode\" = ?1"), 99999), 1);
    expectReceivedMatchesSQL(job);
}

// An invoice an older program left naming a matter that is not there is
// still removed: its receipt becomes a credit of the matter number the
// invoice names, as the removal does for any invoice.
TEST_F(InvoiceChangesTest, RemovalOfAnInvoiceNamingAMissingMatterKeepsItsReceiptAsCredit)
{
    // CreditHolder::None, and the 50.00 is all allocated to the 110.00 invoice.
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 10000, 1000);
    const int32_t receipt = receive(job, 5000, CreditHolder::None);
    // 88888 names no matter.
    exec(QStringLiteral("UPDATE \"Invoice\" SET \"JobCode\" = 88888 WHERE \"InvoiceCode\" = ?1"), inv);
    ScopedPromptRecorder rec;
    rec->answer(Button::Yes);
    rec->answer(Button::Yes);
    ASSERT_TRUE(RemoveInvoice(*ctx, inv)) << rec->shown().join(u'\n').toStdString();
    EXPECT_EQ(count("Invoice", QStringLiteral("\"InvoiceCode\" = ?1"), inv), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = 0 AND \"JobCode\" = 88888"),
                  receipt),
              5000);
}

// A journal that cannot be read while a write-off is undone is not taken for
// a write-off without an entry: the removal is refused with the file error
// and every table stays as it was.
TEST_F(InvoiceChangesTest, RemovalIsRefusedWhenTheWriteOffsJournalCannotBeRead)
{
    // A part write-off of 55.00 gives the later removal a write-off to undo.
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 10000, 1000);
    ScopedPromptRecorder rec;
    ASSERT_TRUE(writeOffInvoice(*ctx, inv, cents(5500))) << rec->shown().join(u'\n').toStdString();
    const QString kept = snapshot();
    rec->clear();
    rec->answer(Button::Yes);
    {
        // UnreadableTable makes the Journal table unreadable only inside this block. It is
        // restored before the snapshot below is read.
        UnreadableTable journal(file->path(), QStringLiteral("Journal"));
        // If the table could not be hidden, the refusal would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(journal.hidden()) << journal.error().toStdString();
        EXPECT_FALSE(RemoveInvoice(*ctx, inv));
    }
    const QStringList shown = rec->shown();
    SCOPED_TRACE(shown.join(u'\n').toStdString());
    // The file error appears among the prompts; its exact position in the list is not fixed.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString& m) { return m.contains(QStringLiteral("|An error (")); }));
    EXPECT_EQ(snapshot(), kept);
    expectReceivedMatchesSQL(job);
}

// A header save moves the invoice's journal entry to the new date. A stale copy, or a reconciled
// item, refuses the save and leaves the entry where it was.
TEST_F(InvoiceChangesTest, HeaderSaveMovesTheEntryOrLeavesAllAsItWas)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 10000, 1000);
    const auto entryDate = [&] {
        return sql(QStringLiteral("SELECT \"Date\" FROM \"Journal\" WHERE \"LinkType\" = 1 AND \"LinkCode\" = ?1"),
                   inv);
    };
    Invoice moved = invoice(inv);
    // Both dates move back ten days together.
    moved.InvoiceDate -= 10;
    moved.DueDate -= 10;
    ScopedPromptRecorder rec;
    ASSERT_TRUE(saveInvoiceHeader(*ctx, moved)) << rec->shown().join(u'\n').toStdString();
    EXPECT_EQ(entryDate(), moved.InvoiceDate);
    EXPECT_EQ(invoice(inv).InvoiceDate, moved.InvoiceDate);
    // The entry is posted again, not added, so there is still one.
    EXPECT_EQ(count("Journal", QStringLiteral("\"LinkType\" = 1 AND \"LinkCode\" = ?1"), inv), 1);
    expectTotalsMatchSQL(job);

    // A stale copy (changed by someone else meanwhile) takes its new entry back with it.
    Invoice stale = moved;
    Invoice fresh = invoice(inv);
    fresh.Comment = QStringLiteral("changed elsewhere");
    ASSERT_TRUE(ctx->file<Invoice>().update(fresh).isOk());
    stale.InvoiceDate -= 5;
    QString before = snapshot();
    EXPECT_FALSE(saveInvoiceHeader(*ctx, stale));
    // An equal snapshot shows the new entry written during the save was taken away again.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(entryDate(), moved.InvoiceDate);

    // A reconciled item refuses the save with the posting's message first.
    exec(QStringLiteral("UPDATE \"JournalItem\" SET \"ReconciledDate\" = 46100 WHERE \"JournalId\" = (SELECT "
                        "\"JournalId\" FROM \"Journal\" WHERE \"LinkType\" = 1 AND \"LinkCode\" = ?1)"),
         inv);
    rec->clear();
    Invoice again = invoice(inv);
    again.InvoiceDate += 3;
    EXPECT_FALSE(saveInvoiceHeader(*ctx, again));
    EXPECT_EQ(entryDate(), moved.InvoiceDate);
    // Two prompts: the posting's own message first, then the general one.
    ASSERT_EQ(rec->shown().size(), 2);
    EXPECT_EQ(rec->shown()[1], QStringLiteral("|Couldn't remove original Journal Entry"));
}

// Interest compounds daily so that a whole year comes to the yearly rate: 1,000.00 at 10.00% for
// 365 days gives 100.00. Rates are in cents form, so 1000 means 10.00%. Zero days or a zero rate
// charge nothing.
TEST(InterestTest, CompoundsDailyAtTheYearlyRate)
{
    struct Case {
        int64_t outstanding, rate;
        int32_t days;
        int64_t interest;
    };
    const Case cases[] = {
        {100000, 1000, 30, 786},                                                  // growth 0.007864481
        {100000, 1000, 365, 10000},                                               // growth 0.100000050
        {100000, 1000, 0, 0},       {123456, 0, 90, 0}, {5000000, 1850, 1, 2326}, // a day at 18.5 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(CalculateInterest(cents(c.outstanding), cents(c.rate), c.days), cents(c.interest));
    }
}

// Interest runs from the due date. A later interest invoice starts where the previous one ended
// and charges interest on that invoice's unpaid amount too.
TEST_F(InvoiceChangesTest, InterestInvoicesChargeConsecutivePeriodsOfTheParent)
{
    setSystem([](System& s) { s.INTERESTRATE = cents(1000); });
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 100000, 10000); // 1,100.00 owing, due 30 days after today
    const int32_t due = invoice(inv).DueDate;
    ScopedPromptRecorder rec;
    InterestDraft d;
    // The day before the due date is refused as not overdue; on the due date itself the last
    // interest date is the due date, so that is refused with the second message.
    EXPECT_FALSE(openInterestDraft(*ctx, inv, d, nullptr, due - 1));
    EXPECT_FALSE(openInterestDraft(*ctx, inv, d, nullptr, due));
    ASSERT_EQ(rec->shown().size(), 2);
    EXPECT_EQ(rec->shown()[0],
              QStringLiteral("Interest|This invoice is not overdue yet, so you cannot add interest to it."));
    EXPECT_EQ(rec->shown()[1],
              QStringLiteral("Interest|The last interest date is in the future, so you cannot add interest to it."));

    ASSERT_TRUE(openInterestDraft(*ctx, inv, d, nullptr, due + 365));
    // 1,100.00 at 10% for 365 days is 110.00.
    EXPECT_EQ(d.interest, cents(11000));
    // A typed amount is charged as typed; nothing at all is refused.
    d.interest = cents(0);
    // Zero means no invoice was written.
    EXPECT_EQ(saveInterestInvoice(*ctx, d, due + 365), 0);
    d.interest = cents(11000);
    markJournals();
    auto before = balances();
    const int32_t first = saveInterestInvoice(*ctx, d, due + 365);
    ASSERT_NE(first, 0);
    const Invoice i1 = invoice(first);
    EXPECT_EQ(i1.ParentInvoiceCode, inv);
    EXPECT_EQ(i1.InvoiceDate, due + 365);
    EXPECT_EQ(i1.AmountOutstanding, cents(11000));
    // The parent's number is padded to eight digits, followed by the amount, the rate and the days
    // charged.
    EXPECT_TRUE(i1.Comment.startsWith(QStringLiteral("Interest Charged for Inv#: ")
                                      + QString::number(inv).rightJustified(8, u'0')
                                      + QStringLiteral(" on $1,100.00 at 10.00%, for 365 days")))
        << i1.Comment.toStdString();
    expectBalancesMoved(before);
    expectTotalsMatchSQL(job);

    // The next period starts at the first interest invoice and charges its unpaid amount too;
    // an interest invoice chosen stands for its parent.
    bool redirected = false;
    InterestDraft next;
    // Opening the draft on the interest invoice redirects it to the parent, which the flag
    // reports.
    ASSERT_TRUE(openInterestDraft(*ctx, first, next, &redirected, due + 395));
    EXPECT_TRUE(redirected);
    EXPECT_EQ(next.invoice.InvoiceCode, inv);
    EXPECT_EQ(next.lastInterestDate, due + 365);
    // The 1,100.00 still owing plus the 110.00 of unpaid interest, charged for the 30 days after
    // the first period.
    EXPECT_EQ(next.outstanding, cents(121000));
    EXPECT_EQ(next.interest, CalculateInterest(cents(121000), cents(1000), 30));

    // The parent cannot go while its interest invoice stands; the interest invoice can.
    rec->clear();
    rec->answer(Button::Yes);
    // Each removal asks one question first; the parent is refused while its interest invoice
    // stands.
    EXPECT_FALSE(RemoveInvoice(*ctx, inv));
    rec->answer(Button::Yes);
    EXPECT_TRUE(RemoveInvoice(*ctx, first));
    expectTotalsMatchSQL(job);
}

// Two stations open "Calculate Interest" on one invoice: the second charge,
// read before the first was made, is refused naming the first, and nothing of
// it is written.
TEST_F(InvoiceChangesTest, InterestForOnePeriodIsChargedOnceAcrossStations)
{
    // Both stations calculate the same period before either one saves.
    setSystem([](System& s) { s.INTERESTRATE = cents(1000); });
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t inv = issue(job, 100000, 10000);
    const int32_t upTo = invoice(inv).DueDate + 107;
    ThreadContext other;
    ScopedPromptRecorder rec;
    InterestDraft mine, theirs;
    ASSERT_TRUE(openInterestDraft(*ctx, inv, mine, nullptr, upTo));
    // other reads the invoice before any interest exists, so its draft is exactly as stale as
    // mine.
    ASSERT_TRUE(openInterestDraft(other, inv, theirs, nullptr, upTo));
    const QString interestJournals =
        QStringLiteral("SELECT COUNT(*) FROM \"Journal\" WHERE \"Description\" LIKE 'Interest;%'");
    const QString children = QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"ParentInvoiceCode\" = %1").arg(inv);
    const int32_t first = saveInterestInvoice(other, theirs, upTo);
    ASSERT_NE(first, 0);
    rec->clear();
    // mine was read before the other station's charge, so it is refused and returns 0.
    EXPECT_EQ(saveInterestInvoice(*ctx, mine, upTo), 0);
    ASSERT_EQ(rec->shown().size(), 1);
    EXPECT_TRUE(rec->shown()[0].contains(QStringLiteral("already been charged by interest invoice %1").arg(first)))
        << rec->shown()[0].toStdString();
    EXPECT_EQ(sql(children), 1);
    // Interest journals are counted by their description prefix; only the other station's was
    // written.
    EXPECT_EQ(sql(interestJournals), 1);

    // A payment taken meanwhile changes what the interest is charged on.
    InterestDraft later;
    ASSERT_TRUE(openInterestDraft(*ctx, inv, later, nullptr, upTo + 30));
    // Clearing the outstanding amount after the draft was read makes the draft's figure out of
    // date, so the save must refuse.
    exec(QStringLiteral("UPDATE \"Invoice\" SET \"AmountOutstanding\" = 0 WHERE \"InvoiceCode\" = ?1"), inv);
    rec->clear();
    EXPECT_EQ(saveInterestInvoice(*ctx, later, upTo + 30), 0);
    ASSERT_EQ(rec->shown().size(), 1);
    EXPECT_TRUE(rec->shown()[0].contains(QStringLiteral("changed since the interest was calculated")));
    EXPECT_EQ(sql(children), 1);
}

} // namespace
} // namespace zarn::test

/*
 * Exercises invoice preparation: opening a draft from tagged work items, the GST each matter
 * setting charges, the limit confirmations, sorting and moving rows within their groups,
 * invoice-number allocation and refusal, and two contexts saving the same work. Further tests
 * cover a matter's GST changing under an open draft, refusal of missing or empty input, items gone
 * before opening, a reload that cannot read, and instant invoices. Drafts are opened through
 * openInvoiceDraft and saved through saveInvoice, whose outcome (Saved, Reload, FixNumber) says
 * what the caller must do next. Prompts are recorded as "title|text", and answers are queued by
 * the test beforehand.
 */
#include "billing/invoices/InvoicePreparation.h"

#include <algorithm>

#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "tests/billing/invoices/InvoiceFixture.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

class InvoicePreparationTest : public InvoiceFixture {
protected:
    // A failed opening is recorded as a test failure, but the draft is still returned so the
    // remaining checks run.
    InvoiceDraft open(int32_t job, const std::vector<int32_t>& tagged)
    {
        InvoiceDraft d;
        EXPECT_TRUE(openInvoiceDraft(*ctx, job, tagged, d));
        return d;
    }
};

TEST_F(InvoicePreparationTest, ItemGSTFollowsTheMatterAndTheSavePostsIt)
{
    struct Case {
        const char* name;
        uint8_t gstType;
        bool onCharge;
        int64_t gst; // the invoice's GST for a fee of 300.00 + 30.00 and a disbursement of 50.00 + 5.00
        std::size_t creditLines;
    };
    // Exclusive and inclusive both charge 30.00 + 5.00. GST free charges none and posts one credit
    // line. With on-charging, only the disbursement's 5.00 is charged, and there are two credit
    // lines again.
    const Case cases[] = {
        {"exclusive", GST::Exclusive, false, 3500, 2},
        {"inclusive", GST::Inclusive, false, 3500, 2},
        {"free", GST::Free, false, 0, 1},
        {"free, on-charged disbursement GST", GST::Free, true, 500, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(c.gstType, c.onCharge);
        const int32_t fee = addItem(job, 1, 30000, 3000);
        const int32_t disb = addItem(job, 2, 5000, 500);
        // This item is never tagged and must still be uninvoiced after the save.
        const int32_t untagged = addItem(job, 1, 7000, 700);
        // The tags are given out of order, yet the draft groups them: a heading with the fee, then
        // a heading with the disbursement.
        InvoiceDraft d = open(job, {disb, fee});
        ASSERT_EQ(d.rows.size(), 4u); // two headings and two items
        Decimal rowGST{0, 2};
        for (const InvoiceItemRow& r : d.rows)
            rowGST += r.GST;
        // InvoiceTotal excludes GST: 300.00 + 50.00 = 350.00. The invoice GST must equal the sum
        // over all rows, headings included.
        EXPECT_EQ(d.invoice.InvoiceTotal, cents(35000));
        EXPECT_EQ(d.invoice.GST, cents(c.gst));
        EXPECT_EQ(d.invoice.GST, rowGST);

        // Journals and balances are captured before the save so expectBalancesMoved can compare
        // against them.
        markJournals();
        const auto before = balances();
        const InvoiceSaveResult r = saveInvoice(*ctx, d);
        ASSERT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
        const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {r.invoiceCode});
        // The outstanding amount includes GST, e.g. 350.00 + 35.00 = 385.00 for the exclusive
        // case.
        EXPECT_EQ(inv.AmountOutstanding, cents(35000 + c.gst));
        for (const InvoiceItemRow& row : d.rows) {
            if (row.isHeading())
                continue;
            const WorkItems w = item(row.RecordId);
            EXPECT_EQ(w.InvoiceCode, r.invoiceCode);
            // Each saved item stores the GST charged on its row and its invoice order, and its
            // charged price including GST equals price plus GST.
            EXPECT_EQ(w.GSTCHARGED, row.GST);
            EXPECT_EQ(w.PRICEINCGSTCHARGED, w.PRICECHARGED + w.GSTCHARGED);
            EXPECT_EQ(w.INVOICEORDER, row.Order);
        }
        EXPECT_EQ(item(untagged).InvoiceCode, 0);

        const auto journal =
            test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::Invoice, r.invoiceCode});
        ASSERT_TRUE(journal.has_value());
        EXPECT_EQ(journal->Description,
                  QStringLiteral("Consultancy; Inv# %1; %2").arg(r.invoiceCode).arg(matter(job).Matter));
        // creditLines counts the journal's credit items, one fewer when no GST is charged.
        EXPECT_EQ(std::size_t(sql(QStringLiteral("SELECT COUNT(*) FROM \"JournalItem\" WHERE \"JournalId\" = ? AND "
                                                 "\"DebitCredit\" = 'CR'"),
                                  journal->JournalId)),
                  c.creditLines);
        expectTotalsMatchSQL(job);
        expectBalancesMoved(before);
    }
}

TEST_F(InvoicePreparationTest, LimitQuestionsAskWithTheirExactTextsAndNoStopsTheSave)
{
    struct Case {
        const char* name;
        QString billing;
        int64_t fixed, from, to, invoiced;
        QString title, text;
    };
    const QString tail = QStringLiteral(".\r\n\r\nAre you sure you want to prepare this invoice?");
    // Fixed fee: 900.00 already invoiced + 1,000.00 + 100.00 gives $2,000.00 against the $1,000.00
    // fixed amount. Estimate: 1,200.00 + 1,100.00 gives $2,300.00 against the 2,000.00 upper
    // estimate, shown as $2,200.00 with GST.
    const Case cases[] = {
        {"fixed fee", QStringLiteral("F"), 100000, 0, 0, 90000, QStringLiteral("More than Fixed Amount"),
         QStringLiteral(
             "You are about to prepare an invoice where the cumulative value of all invoices for this matter "
             "($2,000.00) exceeds the Fixed Amount specified ($1,000.00)")
             + tail},
        {"pro bono", QStringLiteral("P"), 0, 0, 0, 0, QStringLiteral("Pro Bono Matter"),
         QStringLiteral("You are about to prepare an invoice for a Pro Bono matter") + tail},
        {"estimate with GST", QStringLiteral("T"), 0, 100000, 200000, 120000, QStringLiteral("More than Estimate"),
         QStringLiteral(
             "You are about to prepare an invoice where the cumulative value of all invoices for this matter "
             "($2,300.00) exceeds the Estimate specified ($2,200.00)")
             + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matter m;
        m.BillingMethod = c.billing;
        m.FIXEDRATE = cents(c.fixed);
        m.EstimateFromTotal = cents(c.from);
        m.EstimateToTotal = cents(c.to);
        m.InvoicedValue = cents(c.invoiced);
        m.GSTType = GST::Exclusive;
        prompts().clear();
        // Each question defaults to No; answering No stops the save, and the same question
        // answered Yes lets it through.
        prompts().answer(Button::No);
        EXPECT_FALSE(confirmInvoiceLimits(m, cents(100000), cents(10000), cents(1000)));
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].title, c.title);
        EXPECT_EQ(prompts().messages()[0].text, c.text);
        EXPECT_EQ(prompts().messages()[0].defaultButton, Button::No);
        prompts().answer(Button::Yes);
        EXPECT_TRUE(confirmInvoiceLimits(m, cents(100000), cents(10000), cents(1000)));
    }
    // Within every limit nothing is asked.
    prompts().clear();
    Matter within;
    within.BillingMethod = QStringLiteral("T");
    // A time-billed matter with no fixed amount or estimate asks nothing.
    EXPECT_TRUE(confirmInvoiceLimits(within, cents(100000), cents(10000), cents(1000)));
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(InvoicePreparationTest, SortingAndMovingKeepTheGroups)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t today = DateTime::today();
    const int32_t a = addItem(job, 1, 9000, 900, today - 5, QStringLiteral("b research"));
    const int32_t b = addItem(job, 1, 1000, 100, today - 4, QStringLiteral("a conference"));
    const int32_t d1 = addItem(job, 2, 500, 50, today - 9, QStringLiteral("courier"));
    InvoiceDraft d = open(job, {a, b, d1});
    const auto ids = [&d] {
        std::vector<int32_t> out;
        for (const InvoiceItemRow& r : d.rows)
            out.push_back(r.RecordId);
        return out;
    };
    // Headings carry RecordId 0; the fees group holds a and b, and the disbursement group holds
    // d1.
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, a, b, 0, d1}));
    // Amount sorting puts b (10.00) ahead of a (90.00), and text sorting agrees ("a conference"
    // before "b research"). Headings and the disbursement stay where they were.
    sortInvoiceItems(d.rows, InvoiceSort::Amount);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, b, a, 0, d1}));
    sortInvoiceItems(d.rows, InvoiceSort::Text);
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, b, a, 0, d1}));
    // The first item under a heading does not move up; the last of a group
    // does not move down onto the next heading.
    EXPECT_FALSE(moveInvoiceItem(d.rows, 1, -1));
    EXPECT_FALSE(moveInvoiceItem(d.rows, 2, 1));
    EXPECT_EQ(moveInvoiceItem(d.rows, 2, -1), std::optional<int>(1));
    EXPECT_EQ(ids(), (std::vector<int32_t>{0, a, b, 0, d1}));
    // After a move every row, headings included, is renumbered 1, 2, 3 in position order.
    for (std::size_t i = 0; i < d.rows.size(); ++i)
        EXPECT_EQ(d.rows[i].Order, int32_t(i) + 1);
}

TEST_F(InvoicePreparationTest, NumbersAreRefusedOrTakenAfreshAtSave)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t first = addItem(job, 1, 10000, 1000);
    const int32_t second = addItem(job, 1, 20000, 2000);
    InvoiceDraft early = open(job, {first});
    InvoiceDraft late = open(job, {second});
    // Both drafts are opened before either is saved, so they show the same expected number.
    ASSERT_EQ(early.expectedNumber, late.expectedNumber);

    // Both show the same number: the second save takes the next one.
    ASSERT_EQ(saveInvoice(*ctx, early).outcome, InvoiceSaveResult::Outcome::Saved);
    const InvoiceSaveResult r = saveInvoice(*ctx, late);
    ASSERT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
    // The later save does not fail on the taken number; it takes the next one, early's code + 1.
    EXPECT_EQ(r.invoiceCode, early.invoice.InvoiceCode + 1);

    const int32_t third = addItem(job, 1, 5000, 500);
    struct Case {
        int32_t number;
        QString text;
    };
    // A number already in use and a number of 0 are each refused with FixNumber and a prompt, and
    // nothing is written: the invoice count stays and the item remains uninvoiced.
    const Case refused[] = {
        {early.invoice.InvoiceCode,
         QStringLiteral("This invoice number is already in use. Please enter a different number for the Invoice")},
        {0, QStringLiteral("The invoice number must be more than 0")},
    };
    for (const Case& c : refused) {
        InvoiceDraft d = open(job, {third});
        d.invoice.InvoiceCode = c.number;
        prompts().clear();
        const int64_t invoices = invoiceCount();
        EXPECT_EQ(saveInvoice(*ctx, d).outcome, InvoiceSaveResult::Outcome::FixNumber);
        EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Invoice Number|") + c.text});
        EXPECT_EQ(invoiceCount(), invoices);
        EXPECT_EQ(item(third).InvoiceCode, 0);
    }
    // A free number typed by the user is kept.
    InvoiceDraft d = open(job, {third});
    // An unused number typed by the user is kept as given.
    d.invoice.InvoiceCode = 9000;
    EXPECT_EQ(saveInvoice(*ctx, d).invoiceCode, 9000);
    EXPECT_EQ(item(third).InvoiceCode, 9000);
    expectTotalsMatchSQL(job);
}

TEST_F(InvoicePreparationTest, TwoWindowsInvoicingTheSameWorkBillItOnce)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t shared = addItem(job, 1, 10000, 1000);
    // other stands for a second station with its own context, opening a draft on the same item.
    ThreadContext other;
    InvoiceDraft mine = open(job, {shared});
    InvoiceDraft theirs;
    ASSERT_TRUE(openInvoiceDraft(other, job, {shared}, theirs));
    const int64_t invoices = invoiceCount();
    const QString invoiceJournals = QStringLiteral("SELECT COUNT(*) FROM \"Journal\" WHERE \"LinkType\" = 1");
    const int64_t journals = sql(invoiceJournals);

    // The other context saves first, so this one gets Reload with "Record Was Not Updated". Only
    // one invoice and one journal entry are added, and the item belongs to their invoice.
    ASSERT_EQ(saveInvoice(other, theirs).outcome, InvoiceSaveResult::Outcome::Saved);
    prompts().clear();
    EXPECT_EQ(saveInvoice(*ctx, mine).outcome, InvoiceSaveResult::Outcome::Reload);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Record Was Not Updated"));
    EXPECT_EQ(invoiceCount(), invoices + 1);
    EXPECT_EQ(item(shared).InvoiceCode, theirs.invoice.InvoiceCode);
    EXPECT_EQ(sql(invoiceJournals), journals + 1);
    // Reloaded, the item is no longer offered.
    EXPECT_TRUE(LoadInvoiceItems(*ctx, {shared}, mine));
    EXPECT_EQ(mine.rows.size(), 2u);
    expectTotalsMatchSQL(job);
}

// Another station changes the matter's GST settings while the draft is open:
// the save is refused naming the new settings, the draft takes them, and the
// reloaded items are saved with the GST the matter charges now.
TEST_F(InvoicePreparationTest, ADraftReadBeforeItsMattersGSTChangedIsRefusedAndReloaded)
{
    struct Case {
        const char* name;
        uint8_t from, to;
        bool onChargeFrom, onChargeTo;
        const char* named;
        int64_t gst; // after the reload, for a fee of 300.00 + 30.00 and a disbursement of 50.00 + 5.00
    };
    const Case cases[] = {
        {"made GST free", GST::Exclusive, GST::Free, false, false, "GST Free, without On Charge Disbursement GST", 0},
        {"disbursement GST on-charged", GST::Free, GST::Free, false, true, "GST Free, with On Charge Disbursement GST",
         500},
        {"made inclusive", GST::Free, GST::Inclusive, false, false, "GST Inclusive", 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(c.from, c.onChargeFrom);
        const int32_t fee = addItem(job, 1, 30000, 3000);
        const int32_t disb = addItem(job, 2, 5000, 500);
        InvoiceDraft d = open(job, {fee, disb});
        {
            // The other context exists only for this block and commits the GST change while the
            // draft is still open.
            ThreadContext other;
            Matter m = matter(job);
            m.GSTType = c.to;
            m.ONCHARGEDISBURSEMENTGST = c.onChargeTo ? 1 : 0;
            ASSERT_TRUE(other.file<Matter>().update(m).isOk());
        }
        const int64_t invoices = invoiceCount();
        prompts().clear();
        // The save is refused with Reload, and its prompt names the matter's new setting and says
        // nothing was saved. The draft's matter takes the new GST type, and the item stays
        // uninvoiced.
        EXPECT_EQ(saveInvoice(*ctx, d).outcome, InvoiceSaveResult::Outcome::Reload);
        ASSERT_EQ(prompts().shown().size(), 1);
        EXPECT_TRUE(prompts().shown()[0].contains(
            QStringLiteral("it is now %1.|Nothing was saved.").arg(QString::fromUtf8(c.named))))
            << prompts().shown()[0].toStdString();
        EXPECT_EQ(invoiceCount(), invoices);
        EXPECT_EQ(item(fee).InvoiceCode, 0);
        EXPECT_EQ(d.matter.GSTType, c.to);

        // After the reload the GST follows the new setting: none when GST free, 5.00 when only the
        // disbursement is on-charged, 35.00 when inclusive.
        ASSERT_TRUE(LoadInvoiceItems(*ctx, {fee, disb}, d));
        const InvoiceSaveResult r = saveInvoice(*ctx, d);
        ASSERT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
        EXPECT_EQ(sql(QStringLiteral("SELECT \"GST\" FROM \"Invoice\" WHERE \"InvoiceCode\" = ?"), r.invoiceCode),
                  c.gst);
        expectTotalsMatchSQL(job);
    }
}

TEST_F(InvoicePreparationTest, OpeningRefusesMissingRecordsAndEmptyInvoices)
{
    const int32_t job = addMatter(GST::Exclusive);
    InvoiceDraft d;
    // A matter code with no record is refused with a prompt whose title is empty.
    EXPECT_FALSE(openInvoiceDraft(*ctx, 999999, {}, d));
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("|Unable to locate matter")});
    prompts().clear();
    // No tagged items is refused with the total-and-item message.
    EXPECT_FALSE(openInvoiceDraft(*ctx, job, {}, d));
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral(
                                     "Prepare Invoice|The invoice total must be larger than or equal to zero and have "
                                     "at least one item. Please select at least one item.")});
    // A zero total with a tag asks first.
    const int32_t nothing = addItem(job, 1, 0, 0);
    prompts().clear();
    prompts().answer(Button::No);
    EXPECT_FALSE(openInvoiceDraft(*ctx, job, {nothing}, d));
    prompts().answer(Button::Yes);
    EXPECT_TRUE(openInvoiceDraft(*ctx, job, {nothing}, d));
    EXPECT_EQ(prompts().messages().back().text, QStringLiteral("Are you sure you want the invoice total to be zero?"));
    // Opening writes nothing.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ?"), job), 0);
    // The save refuses an invoice of nothing as the opening does, whoever calls it.
    InvoiceDraft empty = d;
    empty.rows.erase(std::remove_if(empty.rows.begin(), empty.rows.end(),
                                    [](const InvoiceItemRow& r) { return !r.isHeading(); }),
                     empty.rows.end());
    empty.invoice.InvoiceTotal = cents(0);
    empty.invoice.GST = cents(0);
    prompts().clear();
    EXPECT_NE(saveInvoice(*ctx, empty).outcome, InvoiceSaveResult::Outcome::Saved);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ?"), job), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Journal\" WHERE \"LinkType\" = 1")), 0);
}

// A tagged item deleted before the form opens is told and leaves out that
// one only; a reload that cannot read leaves the draft as it was shown.
TEST_F(InvoicePreparationTest, AGoneItemLeavesOutOnlyItselfAndAFailedReloadKeepsTheDraft)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t a = addItem(job, 1, 30000, 3000, DateTime::today() - 3);
    const int32_t b = addItem(job, 1, 10000, 1000, DateTime::today() - 2);
    const int32_t c = addItem(job, 1, 20000, 2000, DateTime::today() - 1);
    // b is removed before the draft opens. The opening shows the problem prompt but keeps a and c,
    // totalling 300.00 + 200.00 = 500.00.
    ASSERT_TRUE(ctx->file<WorkItems>().remove(item(b)).isOk());
    prompts().clear();
    InvoiceDraft d = open(job, {a, b, c});
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Prepare Invoice|A problem occurred while preparing the invoice, you should "
                                         "restart the invoice process. If this persists, please contact Zarn support")});
    std::vector<int32_t> ids;
    for (const InvoiceItemRow& r : d.rows)
        ids.push_back(r.RecordId);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, a, c, 0}));
    EXPECT_EQ(d.invoice.InvoiceTotal, cents(50000));

    // shown keeps the draft as displayed, so a failed reload can be checked for leaving it
    // untouched.
    const InvoiceDraft shown = d;
    // With the context closed and another handle holding the file, the reload cannot read. The
    // busy timeout is cut to 50 so it gives up quickly, and it is set back to 1000 once the hold
    // is released.
    ASSERT_TRUE(ctx->close());
    setBusyTimeout(50);
    HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());
    prompts().clear();
    EXPECT_FALSE(reloadInvoiceItems(*ctx, {a, b, c}, d));
    other.release();
    setBusyTimeout(1000);
    ASSERT_EQ(prompts().messages().size(), 1u);
    // The failure shows one exclamation prompt, and the draft keeps its rows and total.
    EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);
    EXPECT_EQ(d.rows.size(), shown.rows.size());
    EXPECT_EQ(d.invoice.InvoiceTotal, shown.invoice.InvoiceTotal);
}

TEST_F(InvoicePreparationTest, InstantInvoiceChecksInOrderAndBillsGSTFreeMattersWithoutGST)
{
    const int32_t job = addMatter(GST::Free);
    InstantInvoiceDraft d;
    d.matter = matter(job);
    d.invoice = primeInvoice(*ctx, d.matter, 14);
    d.expectedNumber = d.invoice.InvoiceCode;
    d.item = ctx->file<WorkItems>().prime();
    d.item.ItemType = 1;
    d.item.QuantityType = QStringLiteral("H");
    // Pricing 110.00 including 10.00 GST gives a price of 100.00 and GST of 10.00.
    const TimeEntryPrice p = TimeEntryPrice::fromPriceIncGST(cents(11000), cents(1000));
    EXPECT_EQ(p.gst, cents(1000));
    d.item.Price = p.price;
    d.item.GST = p.gst;
    d.item.PriceIncGST = p.priceIncGST;

    // An empty text is refused before the number is looked at.
    d.invoice.InvoiceCode = 0;
    EXPECT_EQ(saveInstantInvoice(*ctx, d).focus, InstantInvoiceField::Text);
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Description|You must enter some text for the description.")});
    d.item.AdditionalText = QStringLiteral("Advice on settlement");
    d.invoice.InvoiceCode = d.expectedNumber;
    // A zero price is refused with focus on Price, and no invoice is written.
    d.item.Price = cents(0);
    prompts().clear();
    EXPECT_EQ(saveInstantInvoice(*ctx, d).focus, InstantInvoiceField::Price);
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Invoice Amount|The invoice total cannot be zero.")});
    EXPECT_EQ(invoiceCount(), sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\"")));

    d.item.Price = p.price;
    // A type the form refuses is refused by the save too: "(0 min)" would print.
    d.item.QuantityType = QStringLiteral("X");
    prompts().clear();
    EXPECT_EQ(saveInstantInvoice(*ctx, d).focus, InstantInvoiceField::Type);
    EXPECT_EQ(invoiceCount(), sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\"")));
    d.item.QuantityType = QStringLiteral("H");
    markJournals();
    const auto before = balances();
    const InstantInvoiceSaveResult r = saveInstantInvoice(*ctx, d);
    ASSERT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
    const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {r.invoiceCode});
    // On a GST-free matter the invoice is 100.00 with no GST. The item keeps its priced 10.00 GST,
    // charges none, and is dated the invoice date.
    EXPECT_EQ(inv.InvoiceTotal, cents(10000));
    EXPECT_EQ(inv.GST, cents(0));
    const WorkItems w = item(d.item.WORKITEMCODE);
    EXPECT_EQ(w.InvoiceCode, r.invoiceCode);
    EXPECT_EQ(w.GSTCHARGED, cents(0));
    EXPECT_EQ(w.GST, cents(1000)); // kept as priced
    EXPECT_EQ(w.ItemDate, inv.InvoiceDate);
    expectTotalsMatchSQL(job);
    expectBalancesMoved(before);
}

} // namespace
} // namespace zarn::test

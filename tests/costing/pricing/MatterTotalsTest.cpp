/*
 * Checks that a matter's stored totals (work total, unbilled, invoiced and received values) follow
 * inserts, updates and deletes of work items, invoices and receipt allocations, and that the
 * recalculation entry points agree with them. The helpers write rows through ctx's file managers.
 * The expectations read the matter back on a separate ThreadContext, so the tests expect each
 * change made outside a WriteTransaction to be committed at once. Further tests cover one
 * recompute per matter per transaction, unchanged totals left unwritten, an out-of-range total
 * failing the commit, the all-matters repair, child invoice sums and receipt allocation texts.
 */
#include <vector>

#include <sqlite3.h>

#include "costing/pricing/MatterTotals.h"
#include "costing/pricing/ReceiptAllocations.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/Connection.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/WorkItems.h"
#include "tests/common/ReadRows.h"
#include "tests/costing/pricing/PricingFixture.h"

namespace zarn::test {
namespace {

constexpr uint8_t kTime = 1;
constexpr uint8_t kDisbursement = 2;

class MatterTotalsTest : public PricingFixture {
protected:
    // Inserts a fixed-quantity ("F") entry with amounts rounded to two places and PriceIncGST set
    // to their sum; invoice 0 leaves it unbilled. Callers reuse the returned row for its
    // WORKITEMCODE and as the stored image passed to update. A failed insert is only reported
    // (EXPECT), so the test goes on.
    WorkItems addItem(int32_t job, const char* price, const char* gst, int32_t invoice = 0, uint8_t type = kTime)
    {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        w.ItemType = type;
        w.QuantityType = QStringLiteral("F");
        w.Price = money(price).rounded(2);
        w.GST = money(gst).rounded(2);
        w.PriceIncGST = w.Price + w.GST;
        w.InvoiceCode = invoice;
        EXPECT_TRUE(isOk(ctx.file<WorkItems>().insert(w)));
        return w;
    }
    // Callers that leave code at 0 still use the returned InvoiceCode, so the returned row carries
    // the stored code. A nonzero parent makes it a child of that invoice.
    Invoice addInvoice(int32_t job, const char* total, const char* gst, const char* paid, int32_t code = 0,
                       int32_t parent = 0)
    {
        Invoice i = ctx.file<Invoice>().prime();
        i.InvoiceCode = code;
        i.JobCode = job;
        i.InvoiceDate = 80000;
        i.InvoiceTotal = money(total).rounded(2);
        i.GST = money(gst).rounded(2);
        i.AmountPaid = money(paid).rounded(2);
        i.ParentInvoiceCode = parent;
        EXPECT_TRUE(isOk(ctx.file<Invoice>().insert(i)));
        return i;
    }
    int32_t addFirm()
    {
        Contact firm = ctx.file<Contact>().prime();
        firm.ContactType = 1;
        firm.ContactName = QStringLiteral("Brown & Co");
        EXPECT_TRUE(isOk(ctx.file<Contact>().insert(firm)));
        return firm.ContactCode;
    }
    // Invoice, job and firm choose where the money goes: paying an invoice, a credit held on a
    // matter or a credit held on a firm. With all three at 0 the receipt text reads "Unknown".
    void addAllocation(int32_t receipt, const char* amount, int32_t invoice, int32_t job = 0, int32_t firm = 0)
    {
        ReceiptAllocation a = ctx.file<ReceiptAllocation>().prime();
        a.ReceiptCode = receipt;
        a.InvoiceCode = invoice;
        a.JobCode = job;
        a.FirmCode = firm;
        a.Amount = money(amount).rounded(2);
        EXPECT_TRUE(isOk(ctx.file<ReceiptAllocation>().insert(a)));
    }

    // The matter as committed, read on a connection of its own.
    Matter committed(int32_t job)
    {
        // A new context on the same file sees only committed rows, so uncommitted work in ctx
        // cannot make an expectation pass; a missing matter yields a default Matter.
        ThreadContext reader(file.path());
        return test::fetched(reader.file<Matter>(), Matter::CodeKey, {job}).value_or(Matter{});
    }
    void expectWork(int32_t job, const char* total, const char* unbilled)
    {
        const Matter m = committed(job);
        EXPECT_EQ(m.TotalValue, money(total));
        EXPECT_EQ(m.UNBILLEDVALUE, money(unbilled));
    }
    void expectInvoiced(int32_t job, const char* invoiced, const char* received)
    {
        const Matter m = committed(job);
        EXPECT_EQ(m.InvoicedValue, money(invoiced));
        EXPECT_EQ(m.ReceivedValue, money(received));
    }
};

// Traced for GST::Exclusive: total 110 + 110 + 55 + 22 = 297.00, and unbilled drops the invoiced
// 55 to give 242.00; inclusive gives the same. GST::Free counts prices alone (270.00 and 220.00),
// and on-charging adds only the disbursement's 2.00 GST to the total.
TEST_F(MatterTotalsTest, WorkTotalsByTheMattersGstType)
{
    struct Case {
        uint8_t gstType;
        bool onCharge;
        const char* total;
        const char* unbilled;
    };
    // Two unbilled entries of 100.00 + 10.00, one invoiced of 50.00 + 5.00,
    // an unbilled disbursement of 20.00 + 2.00.
    const Case cases[] = {
        {GST::Exclusive, false, "297.00", "242.00"},
        {GST::Inclusive, false, "297.00", "242.00"},
        {GST::Free, false, "270.00", "220.00"},
        {GST::Free, true, "272.00", "220.00"}, // on-charged disbursement GST counts in the total only
    };
    // Gives the short names M1 to M4, as every case adds its matter to the same data file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.gstType) << " " << c.onCharge);
        const int32_t job = addMatter(QStringLiteral("M%1").arg(++n), c.gstType, "0", "0", c.onCharge);
        const Invoice invoice = addInvoice(job, "50", "5", "0");
        addItem(job, "100", "10");
        addItem(job, "100", "10");
        addItem(job, "50", "5", invoice.InvoiceCode);
        addItem(job, "20", "2", 0, kDisbursement);
        expectWork(job, c.total, c.unbilled);

        // Recomputed again, the values stay.
        ASSERT_TRUE(isOk(RecalcMatterWorkTotals(ctx, job)));
        expectWork(job, c.total, c.unbilled);
    }
}

TEST_F(MatterTotalsTest, InvoiceTotalsCountPaymentsAndTheMattersOwnCredits)
{
    const int32_t job = addMatter(QStringLiteral("SMITH"), GST::Exclusive);
    const int32_t other = addMatter(QStringLiteral("JONES"), GST::Exclusive);
    const Invoice invoice = addInvoice(job, "1000", "100", "500");
    addAllocation(1, "500", invoice.InvoiceCode); // pays the invoice: counted through AmountPaid
    addAllocation(2, "40", 0, job);               // credit held on the matter
    addAllocation(3, "70", 0, 0, addFirm());      // credit held on a firm: no matter's
    // Invoiced is InvoiceTotal plus GST, 1000 + 100 = 1100.00; received is AmountPaid 500 plus the
    // matter's 40 credit, 540.00.
    expectInvoiced(job, "1100.00", "540.00");

    // An interest invoice of the matter counts as well, also when it is
    // written through the second declaration of the table.
    addInvoice(job, "10", "0", "10", 0, invoice.InvoiceCode);
    // The child adds 10 + 0 to invoiced and its paid 10 to received; the other matter's values
    // stay at zero.
    expectInvoiced(job, "1110.00", "550.00");
    expectInvoiced(other, "0.00", "0.00");
    {
        Invoice1 interest = ctx.file<Invoice1>().prime();
        interest.JobCode = job;
        interest.InvoiceDate = 80001;
        interest.InvoiceTotal = money("5").rounded(2);
        interest.ParentInvoiceCode = invoice.InvoiceCode;
        ASSERT_TRUE(isOk(ctx.file<Invoice1>().insert(interest)));
        expectInvoiced(job, "1115.00", "550.00");
        // Removing the row through relate<Invoice1>() takes invoiced back to 1110.00, so deletes
        // through this declaration are followed too.
        ASSERT_TRUE(isOk(ctx.relate<Invoice1>().remove(interest)));
        expectInvoiced(job, "1110.00", "550.00");
    }

    // The credit used in full on the invoice: the money is counted once.
    {
        // Both rows change in one transaction: the 40 moves from the matter's credit onto the
        // invoice, and AmountPaid grows by 40. Received stays 500 + 40 + 10 = 550.00.
        WriteTransaction tx(ctx);
        auto& allocations = ctx.file<ReceiptAllocation>();
        const ReceiptAllocation credit = *test::fetched(allocations, ReceiptAllocation::ReceiptAllocationKey, {2});
        ReceiptAllocation used = credit;
        used.JobCode = 0;
        used.InvoiceCode = invoice.InvoiceCode;
        ASSERT_TRUE(isOk(allocations.update(credit, used)));
        const Invoice stored = *test::fetched(ctx.file<Invoice>(), Invoice::InvoiceKey, {invoice.InvoiceCode});
        Invoice paid = stored;
        paid.AmountPaid += money("40.00");
        ASSERT_TRUE(isOk(ctx.file<Invoice>().update(stored, paid)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    expectInvoiced(job, "1110.00", "550.00");
}

TEST_F(MatterTotalsTest, TotalsFollowEveryChangeOfAnItem)
{
    const int32_t a = addMatter(QStringLiteral("A"), GST::Exclusive);
    const int32_t b = addMatter(QStringLiteral("B"), GST::Exclusive);
    auto& items = ctx.file<WorkItems>();

    WorkItems item = addItem(a, "100", "10");
    addItem(a, "10", "1");
    expectWork(a, "121.00", "121.00");

    WorkItems changed = item;
    changed.Price = money("200.00");
    changed.GST = money("20.00");
    // PriceIncGST in changed is still 110.00, yet the total becomes 220 + 11 = 231.00.
    ASSERT_TRUE(isOk(items.update(item, changed)));
    expectWork(a, "231.00", "231.00");

    // Moved to another matter: both follow.
    item = *test::fetched(items, WorkItems::CodeKey, {item.WORKITEMCODE});
    changed = item;
    changed.JobCode = b;
    ASSERT_TRUE(isOk(items.update(item, changed)));
    expectWork(a, "11.00", "11.00");
    expectWork(b, "220.00", "220.00");

    // Invoiced: the work stays in the total and leaves the unbilled value.
    {
        WriteTransaction tx(ctx);
        const Invoice invoice = addInvoice(b, "200", "20", "0");
        item = *test::fetched(items, WorkItems::CodeKey, {item.WORKITEMCODE});
        changed = item;
        changed.InvoiceCode = invoice.InvoiceCode;
        ASSERT_TRUE(isOk(items.update(item, changed)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    expectWork(b, "220.00", "0.00");
    expectInvoiced(b, "220.00", "0.00");

    // Deleted.
    const WorkItems last = *test::fetched(items, WorkItems::MatterDateKey, {a});
    ASSERT_TRUE(isOk(items.remove(last)));
    expectWork(a, "0.00", "0.00");
}

TEST_F(MatterTotalsTest, ATransactionRecomputesEachMatterOnce)
{
    const int32_t a = addMatter(QStringLiteral("A"), GST::Exclusive);
    const int32_t b = addMatter(QStringLiteral("B"), GST::Exclusive);
    std::vector<int32_t> calls;
    // Keeps the installed function and wraps it to record each job it runs for; the fixture
    // restores the services afterwards.
    const auto work = services().RecalcMatterWorkTotals;
    services().RecalcMatterWorkTotals = [&](ThreadContext& c, int32_t job) {
        calls.push_back(job);
        return work(c, job);
    };

    {
        WriteTransaction tx(ctx);
        for (int i = 0; i < 50; ++i)
            addItem(a, "1", "0.10");
        addItem(b, "5", "0.50");
        ASSERT_TRUE(isOk(tx.commit()));
    }
    // Fifty inserts on a and one on b give two calls, one per matter, and a's total holds all 50 ×
    // 1.10 = 55.00.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), a), 1);
    expectWork(a, "55.00", "55.00");
    expectWork(b, "5.50", "5.50");
}

// A recompute that finds the totals as stored leaves the row alone, so a
// form open on the matter meanwhile is not refused as changed.
TEST_F(MatterTotalsTest, TotalsThatDidNotChangeAreNotWritten)
{
    const int32_t job = addMatter(QStringLiteral("A"), GST::Exclusive);
    WorkItems item = addItem(job, "100", "10");
    const Matter before = committed(job);
    ASSERT_EQ(before.TotalValue, money("110.00"));

    // Only the text changes, so both explicit recomputes find the stored totals and the row
    // version must stay put.
    WorkItems changed = item;
    changed.AdditionalText = QStringLiteral("Reading the brief again");
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().update(item, changed)));
    ASSERT_TRUE(isOk(RecalcMatterWorkTotals(ctx, job)));
    ASSERT_TRUE(isOk(RecalcMatterInvoiceTotals(ctx, job)));
    EXPECT_EQ(committed(job).zRow.version, before.zRow.version);

    // A new item changes the total, 110 + 1.10 = 111.10, so the row is written and its version
    // moves.
    addItem(job, "1", "0.10");
    EXPECT_NE(committed(job).zRow.version, before.zRow.version);
    expectWork(job, "111.10", "111.10");
}

TEST_F(MatterTotalsTest, ATotalThatCannotBeSavedFailsTheWholeTransaction)
{
    const int32_t job = addMatter(QStringLiteral("BIG"), GST::Free);
    Status s;
    {
        // 100 × 999,999,999.99 = 99,999,999,999.00 still has 13 digits; 101 items give
        // 100,999,999,998.99, with 14.
        WriteTransaction tx(ctx);
        // 101 items at the largest price pass the 13 digits of the matter's total.
        for (int i = 0; i < 101; ++i)
            addItem(job, "999999999.99", "0");
        s = tx.commit();
    }
    // The commit fails with the matter update's title and message, and the item inserts are rolled
    // back with it: a fresh reader counts none and the totals stay 0.00.
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("Unable to update matter table "))) << s.message.toStdString();
    EXPECT_EQ(s.title, QStringLiteral("Range Error"));
    ThreadContext reader(file.path());
    EXPECT_EQ(test::counted(reader.file<WorkItems>()), 0);
    expectWork(job, "0.00", "0.00");
}

TEST_F(MatterTotalsTest, RecalculatingAllMattersRepairsStaleTotals)
{
    const int32_t a = addMatter(QStringLiteral("A"), GST::Exclusive);
    const int32_t b = addMatter(QStringLiteral("B"), GST::Free);
    addItem(a, "100", "10");
    addItem(b, "100", "10");
    addInvoice(b, "100", "0", "30");
    addMatter(QStringLiteral("EMPTY"), GST::Exclusive);
    // Totals written over by hand, as an older data file may hold them.
    for (int32_t job : {a, b}) {
        const Matter stored = *test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});
        Matter stale = stored;
        stale.TotalValue = stale.UNBILLEDVALUE = stale.InvoicedValue = stale.ReceivedValue = money("9.99");
        ASSERT_TRUE(isOk(ctx.file<Matter>().update(stored, stale)));
    }

    QStringList reached;
    // The callback runs for each matter, the one with no rows included. For B, GST::Free counts
    // only the item's 100, and its invoice gives invoiced 100 + 0 and received the 30 paid.
    ASSERT_TRUE(isOk(recalcAllMatterTotals(ctx, [&](const Matter& m) { reached << m.ShortName; })));
    EXPECT_EQ(reached, (QStringList{"A", "B", "EMPTY"}));
    expectWork(a, "110.00", "110.00");
    expectInvoiced(a, "0.00", "0.00");
    expectWork(b, "100.00", "100.00");
    expectInvoiced(b, "100.00", "30.00");
}

TEST_F(MatterTotalsTest, ChildInvoiceTotals)
{
    const int32_t job = addMatter(QStringLiteral("A"), GST::Exclusive);
    const Invoice parent = addInvoice(job, "1000", "100", "0");
    const Invoice alone = addInvoice(job, "10", "1", "0");
    addInvoice(job, "20", "0", "5", 0, parent.InvoiceCode);
    addInvoice(job, "12.50", "1.25", "0", 0, parent.InvoiceCode);

    // Children add InvoiceTotal plus GST, 20 + 0 + 12.50 + 1.25 = 33.75, and their AmountPaid
    // 5.00; the parent's own amounts are not included.
    ChildInvoiceTotals withChildren;
    ASSERT_TRUE(GetChildInvoiceTotals(ctx, parent.InvoiceCode, withChildren));
    EXPECT_EQ(withChildren.childTotal, money("33.75"));
    EXPECT_EQ(withChildren.childPaid, money("5.00"));
    // Starting both fields at 1 shows the call sets them to 0, both for an invoice without
    // children and for code 0.
    for (int32_t code : {alone.InvoiceCode, 0}) {
        ChildInvoiceTotals none{money("1"), money("1")};
        ASSERT_TRUE(GetChildInvoiceTotals(ctx, code, none));
        EXPECT_EQ(none.childTotal, money("0"));
        EXPECT_EQ(none.childPaid, money("0"));
    }
}

TEST_F(MatterTotalsTest, ReceiptAllocationTexts)
{
    const int32_t smith = addMatter(QStringLiteral("SMITH"), GST::Exclusive);
    const int32_t adams = addMatter(QStringLiteral("ADAMS"), GST::Exclusive);
    const int32_t firm = addFirm();
    addInvoice(smith, "100", "10", "110", 123);
    addInvoice(adams, "1234", "0", "1234.50", 1234567);

    addAllocation(1, "110", 123);
    addAllocation(2, "110", 123);
    addAllocation(2, "1234.50", 1234567);
    addAllocation(2, "40", 0, smith);
    addAllocation(3, "25", 0, 0, firm);
    // A credit an older program left on a matter that is gone: the file
    // managers no longer write one.
    addAllocation(4, "5", 0, smith);
    // Raw SQL gets past the file managers to point the credit at a matter code no row has; receipt
    // 5 does the same with a firm code.
    ASSERT_EQ(ctx.connection(nullptr)->exec("UPDATE ReceiptAllocation SET JobCode=999 WHERE ReceiptCode=4"), SQLITE_OK);
    addAllocation(5, "6", 0);
    ASSERT_EQ(ctx.connection(nullptr)->exec("UPDATE ReceiptAllocation SET FirmCode=999 WHERE ReceiptCode=5"), SQLITE_OK);
    addAllocation(6, "1", 0);

    const std::pair<const char*, const char*> cases[] = {
        {"1", " Matter : SMITH Inv# 000123:$110.00"},
        // Credits first, then by the invoices' matters.
        {"2", " CREDIT :  Matter : SMITH : $40.00 Matter : ADAMS Inv# 01234567:$1,234.50 Matter : SMITH Inv# "
              "000123:$110.00"},
        {"3", " CREDIT :  Solicitor : Brown & Co : $25.00"},
        {"4", " CREDIT :  Unknown Matter : $5.00"},
        {"5", " CREDIT :  Unknown Solicitor : $6.00"},
        {"6", " CREDIT :  Unknown : $1.00"},
        {"7", ""},
        {"1 OR 1=1", ""}, // only a number is looked up
        {"", ""},
    };
    for (const auto& [receipt, text] : cases) {
        SCOPED_TRACE(receipt);
        EXPECT_EQ(ReceiptAllocations(ctx, QString::fromLatin1(receipt)), QString::fromLatin1(text));
    }
    PictureContext pounds;
    pounds.currencySymbol = QStringLiteral("£");
    EXPECT_EQ(ReceiptAllocations(ctx, QStringLiteral("1"), pounds),
              QStringLiteral(" Matter : SMITH Inv# 000123:£110.00"));

    // Read for many receipts at once (as the receipts tab does), each text is the one read alone.
    QHash<int32_t, QString> texts;
    // Receipt 7 has no allocations, so it gets no entry in the map; alone it yields an empty text.
    ASSERT_TRUE(isOk(ReceiptAllocationTexts(ctx, {7, 1, 2, 3, 4, 5, 6}, pounds, texts)));
    EXPECT_FALSE(texts.contains(7));
    for (int32_t receipt = 1; receipt <= 6; ++receipt) {
        SCOPED_TRACE(receipt);
        EXPECT_EQ(texts.value(receipt), ReceiptAllocations(ctx, QString::number(receipt), pounds));
    }
}

} // namespace
} // namespace zarn::test

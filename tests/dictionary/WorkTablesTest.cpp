/*
 * Covers the work, invoice, receipt, rate and work type tables. It checks that each table and key
 * index exists, that field checks refuse with exact messages, and that invoice outstanding amounts
 * are derived on every write. It also covers which deletes are refused and which links a delete
 * clears. The fixture swaps both matter recompute services for recorders that append the job code
 * to workTotals or invoiceTotals. Each test can therefore see which matters a write marked for
 * recompute. forget() clears those lists and the notices between steps.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Rate.h"
#include "dictionary/tables/Receipt.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/WorkItems.h"
#include "dictionary/tables/WorkType.h"
#include "tests/common/ReadRows.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace zarn::test {
namespace {

// The parse result is dereferenced unchecked, so only well-formed literals may be passed.
Decimal money(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

// Records the matters whose totals each COMMIT had recomputed.
class WorkTablesTest : public DictionaryTest {
protected:
    // The recorders are installed before any test body runs. A write made outside an explicit
    // transaction commits on its own, so its marked matters appear in the lists as soon as the
    // write returns.
    WorkTablesTest()
    {
        services().RecalcMatterWorkTotals = [this](ThreadContext&, int32_t job) {
            workTotals.push_back(job);
            return Status::ok();
        };
        services().RecalcMatterInvoiceTotals = [this](ThreadContext&, int32_t job) {
            invoiceTotals.push_back(job);
            return Status::ok();
        };
    }

    // EXPECT rather than ASSERT, because the helper returns a value. JobCode is read after insert,
    // which takes the record by reference.
    int32_t addMatter()
    {
        Matter m = ctx.file<Matter>().prime();
        EXPECT_TRUE(isOk(ctx.file<Matter>().insert(m)));
        return m.JobCode;
    }
    WorkItems addWork(int32_t job)
    {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        // "H" is a quantity type the list accepts; lower-case "h" is refused in
        // ChecksRefuseWithTheirMessages.
        w.QuantityType = QStringLiteral("H");
        EXPECT_TRUE(isOk(ctx.file<WorkItems>().insert(w)));
        return w;
    }
    Invoice addInvoice(int32_t job)
    {
        Invoice i = ctx.file<Invoice>().prime();
        i.JobCode = job;
        EXPECT_TRUE(isOk(ctx.file<Invoice>().insert(i)));
        return i;
    }
    // Clears the recorded matters and the table notices, so the next assertion sees only what the
    // following write caused.
    void forget()
    {
        workTotals.clear();
        invoiceTotals.clear();
        notices.clear();
    }
    // When two matters are marked, the order of their recompute calls is not checked, so lists are
    // compared sorted.
    static std::vector<int32_t> sorted(std::vector<int32_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    std::vector<int32_t> workTotals;
    std::vector<int32_t> invoiceTotals;
};

// For each table, the name from stored() must appear once as a table in sqlite_schema, and each
// declared key must have an index named "<stored>_<key name>".
TEST_F(WorkTablesTest, TablesAreMadeWithTheirKeys)
{
    for (const TableDef* t : {&WorkItems::table(), &Invoice::table(), &ReceiptAllocation::table(), &Receipt::table(),
                              &Rate::table(), &WorkType::table()}) {
        SCOPED_TRACE(t->label().toStdString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);
        for (const TableDef::Key& k : t->keys())
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND name='%1_%2'")
                                 .arg(t->stored(), k.name)),
                      1)
                << k.name.toStdString();
    }
}

TEST_F(WorkTablesTest, ChecksRefuseWithTheirMessages)
{
    const int32_t job = addMatter();
    struct Case {
        const char* what;
        std::function<Status(ThreadContext&)> write;
        QString title;
        QString text;
    };
    // Builds a write that primes an invoice on the real matter and then applies one change, so
    // each invoice case has exactly one fault.
    auto invoice = [job](std::function<void(Invoice&)> change) {
        return [job, change](ThreadContext& c) {
            Invoice i = c.file<Invoice>().prime();
            i.JobCode = job;
            change(i);
            return c.file<Invoice>().insert(i);
        };
    };
    const std::vector<Case> cases = {
        {"work of a missing matter",
         [](ThreadContext& c) {
             // Default-constructed, not primed: only the fields set here are relied on.
             WorkItems w;
             w.JobCode = 999;
             w.QuantityType = "H";
             return c.file<WorkItems>().insert(w);
         },
         "Field contents error", "The value of WKI:JobCode must be found in the Matter file."},
        {"quantity type in small letters",
         [job](ThreadContext& c) {
             WorkItems w;
             w.JobCode = job;
             w.QuantityType = "h";
             return c.file<WorkItems>().insert(w);
         },
         "Value Error",
         "The value of WKI:QuantityType must be in the list : 'hh:mm','Hours','Minutes','Days','Fixed'."},
        {"negative invoice number", invoice([](Invoice& i) { i.InvoiceCode = -1; }), "Range Error",
         "The value of INV:InvoiceCode must be higher than 1."},
        {"invoice of a missing matter", invoice([](Invoice& i) { i.JobCode = 999; }), "Field contents error",
         "The value of INV:JobCode must be found in the Matter file."},
        {"negative invoice total", invoice([](Invoice& i) { i.InvoiceTotal = money("-0.01"); }), "Range Error",
         "The value of INV:InvoiceTotal must be higher than 0."},
        {"child invoice of a missing matter",
         [](ThreadContext& c) {
             // The child declaration Invoice1 reports the same INV prefix as Invoice, and checks
             // the parent matter the same way.
             Invoice1 i;
             i.JobCode = 999;
             return c.file<Invoice1>().insert(i);
         },
         "Field contents error", "The value of INV:JobCode must be found in the Matter file."},
        {"negative receipt number",
         [](ThreadContext& c) {
             Receipt r;
             r.ReceiptCode = -3;
             r.PaymentType = "Cash";
             return c.file<Receipt>().insert(r);
         },
         "Range Error", "The value of REC:ReceiptCode must be higher than 1."},
        {"payment type in small letters",
         [](ThreadContext& c) {
             Receipt r;
             r.PaymentType = "cash";
             return c.file<Receipt>().insert(r);
         },
         "Value Error",
         "The value of REC:PaymentType must be in the list : 'Cash','Cheque','Credit Card','Other','Write Off'."},
        {"billing method X",
         [](ThreadContext& c) {
             Rate r = c.file<Rate>().prime();
             r.BillingMethod = "X";
             return c.file<Rate>().insert(r);
         },
         "Value Error",
         "The value of RAT:BillingMethod must be in the list : 'Time Costed','Fixed','Pro Bono','Speculative'."},
        {"GST type 3",
         [](ThreadContext& c) {
             WorkType w;
             w.WORKTYPEID = "A";
             w.GSTType = 3;
             return c.file<WorkType>().insert(w);
         },
         "Value Error", "The value of WKT:GSTType must be in the list : 'GST Exclusive','GST Inclusive','GST Free'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status s = c.write(ctx);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.message, c.text);
    }
    // The stored names WorkItem and Rates differ from the class names; a zero total shows every
    // case above left nothing behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM WorkItem) + (SELECT COUNT(*) FROM Invoice)"
                                    " + (SELECT COUNT(*) FROM Receipt) + (SELECT COUNT(*) FROM Rates)"
                                    " + (SELECT COUNT(*) FROM WorkType)")),
              0);

    // The bounds themselves are accepted; a new rate is time costed.
    Invoice zero = addInvoice(job);
    // Code 1 is accepted while 0 below and -1 above are refused, so "higher than 1" in the message
    // still admits 1.
    EXPECT_EQ(zero.InvoiceCode, 1);
    zero.InvoiceCode = 0;
    EXPECT_EQ(ctx.file<Invoice>().update(zero).title, QStringLiteral("Range Error"));
    EXPECT_EQ(ctx.file<Rate>().prime().BillingMethod, QStringLiteral("T"));
}

// A move to another matter leaves both matters' totals to recompute.
TEST_F(WorkTablesTest, WorkAndInvoicesMarkEveryMatterTheyTouch)
{
    const int32_t from = addMatter();
    const int32_t to = addMatter();
    forget();

    // An insert marks only its matter's work totals and posts a "WIP" notice.
    WorkItems w = addWork(from);
    EXPECT_EQ(workTotals, std::vector<int32_t>{from});
    EXPECT_TRUE(notices.contains(QStringLiteral("WIP")));
    forget();
    w.JobCode = to;
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().update(w)));
    // Moving work to another matter marks both the matter it left and the matter it joined.
    EXPECT_EQ(sorted(workTotals), (std::vector<int32_t>{from, to}));
    forget();
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().remove(w)));
    // A remove marks only the matter the work belonged to at that point, which after the move is
    // `to`.
    EXPECT_EQ(workTotals, std::vector<int32_t>{to});
    EXPECT_TRUE(notices.contains(QStringLiteral("WIP")));
    EXPECT_TRUE(invoiceTotals.empty());

    forget();
    Invoice i = addInvoice(from);
    EXPECT_EQ(invoiceTotals, std::vector<int32_t>{from});
    EXPECT_TRUE(notices.contains(QStringLiteral("Invoice")));
    forget();
    i.JobCode = to;
    ASSERT_TRUE(isOk(ctx.file<Invoice>().update(i)));
    // Invoice writes mark invoice totals in the same pattern, and never work totals.
    EXPECT_EQ(sorted(invoiceTotals), (std::vector<int32_t>{from, to}));
    EXPECT_TRUE(workTotals.empty());
}

// Outstanding = total + GST - paid on every insert and update, whichever
// declaration writes.
TEST_F(WorkTablesTest, OutstandingAmountFollowsTotalAndPayments)
{
    const int32_t job = addMatter();
    Invoice i = ctx.file<Invoice>().prime();
    i.JobCode = job;
    i.InvoiceTotal = money("100.00");
    i.GST = money("10.00");
    i.AmountPaid = money("30.00");
    ASSERT_TRUE(isOk(ctx.file<Invoice>().insert(i)));
    // Outstanding = 100.00 + 10.00 - 30.00 = 80.00, written back into the record passed to insert.
    EXPECT_EQ(i.AmountOutstanding, money("80.00"));

    Invoice1 child = *test::fetched(ctx.file<Invoice1>(), Invoice1::InvoiceKey, {i.InvoiceCode});
    child.AmountPaid = money("110.00");
    // The 999.00 set here is ignored: the update recomputes 100.00 + 10.00 - 110.00 = 0, shown as
    // "1|0" below.
    child.AmountOutstanding = money("999.00");
    ASSERT_TRUE(isOk(ctx.file<Invoice1>().update(child)));

    Invoice1 interest = ctx.file<Invoice1>().prime();
    interest.JobCode = job;
    interest.ParentInvoiceCode = i.InvoiceCode;
    interest.InvoiceTotal = money("12.34");
    ASSERT_TRUE(isOk(ctx.file<Invoice1>().insert(interest)));
    // Both declarations share one Invoice table, so the child takes the next code, 2. With no GST
    // and nothing paid, it owes its total of 12.34, stored as 1234.
    EXPECT_EQ(interest.InvoiceCode, 2);
    EXPECT_EQ(query(QStringLiteral("SELECT InvoiceCode, AmountOutstanding FROM Invoice ORDER BY 1")),
              (QStringList{"1|0", "2|1234"}));
}

TEST_F(WorkTablesTest, DeletedWorkLetsGoOfEveryOccurrence)
{
    const int32_t job = addMatter();
    const WorkItems w = addWork(job);
    const WorkItems kept = addWork(job);
    Appointment a = ctx.file<Appointment>().prime();
    ASSERT_TRUE(isOk(ctx.file<Appointment>().insert(a)));
    for (auto [date, item] :
         {std::pair{80000, w.WORKITEMCODE}, std::pair{80007, w.WORKITEMCODE}, std::pair{80014, kept.WORKITEMCODE}}) {
        AptmntExc x = ctx.file<AptmntExc>().prime();
        x.APPOINTMENTID = a.AppointmentId;
        x.ExceptionDate = date;
        x.WORKITEMID = item;
        ASSERT_TRUE(isOk(ctx.file<AptmntExc>().insert(x)));
    }

    // Removing w sets WORKITEMID to 0 on both of its exceptions and keeps those rows; the
    // exception for kept still points at kept.
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().remove(w)));
    EXPECT_EQ(query(QStringLiteral("SELECT ExceptionDate, WORKITEMID FROM ApptCount ORDER BY 1")),
              (QStringList{"80000|0", "80007|0", QStringLiteral("80014|%1").arg(kept.WORKITEMCODE)}));
}

TEST_F(WorkTablesTest, InvoicedWorkAndInvoicesWithWorkStay)
{
    const int32_t job = addMatter();
    const Invoice i = addInvoice(job);
    WorkItems w = addWork(job);
    w.InvoiceCode = i.InvoiceCode;
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().update(w)));
    forget();

    // Invoiced work cannot be deleted, and the refused delete marks no matter.
    const Status s = ctx.file<WorkItems>().remove(w);
    EXPECT_EQ(s.title, QStringLiteral("Delete Time Entry/Disbursement"));
    EXPECT_EQ(s.message,
              QStringLiteral("You cannot delete a Time Entry or Disbursement if it has already been invoiced"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM WorkItem")), 1);
    EXPECT_TRUE(workTotals.empty());

    // Neither declaration of the invoice table deletes an invoice that bills work.
    WriteTransaction tx(ctx);
    // The guard opened just above is never committed, so anything relate() removed here would be
    // rolled back when the test ends.
    EXPECT_EQ(
        ctx.relate<Invoice>().remove(*test::fetched(ctx.file<Invoice>(), Invoice::InvoiceKey, {i.InvoiceCode})).title,
        QStringLiteral("Cannot delete record!"));
    EXPECT_EQ(ctx.relate<Invoice1>()
                  .remove(*test::fetched(ctx.file<Invoice1>(), Invoice1::InvoiceKey, {i.InvoiceCode}))
                  .title,
              QStringLiteral("Cannot delete record!"));
}

TEST_F(WorkTablesTest, RestrictedParents)
{
    // An invoice with a child invoice, and a work type used by a rate, are each refused on delete.
    const int32_t job = addMatter();
    const Invoice parent = addInvoice(job);
    Invoice1 child = ctx.file<Invoice1>().prime();
    child.JobCode = job;
    child.ParentInvoiceCode = parent.InvoiceCode;
    ASSERT_TRUE(isOk(ctx.file<Invoice1>().insert(child)));

    WorkType type;
    type.WORKTYPEID = QStringLiteral("ADV");
    ASSERT_TRUE(isOk(ctx.file<WorkType>().insert(type)));
    Rate rate = ctx.file<Rate>().prime();
    rate.WORKTYPECODE = type.WORKTYPECODE;
    ASSERT_TRUE(isOk(ctx.file<Rate>().insert(rate)));

    // This guard is never committed either.
    WriteTransaction tx(ctx);
    EXPECT_EQ(ctx.relate<Invoice>().remove(parent).title, QStringLiteral("Cannot delete record!"));
    EXPECT_EQ(ctx.relate<WorkType>().remove(type).title, QStringLiteral("Cannot delete record!"));
}

TEST_F(WorkTablesTest, AllocationsAreNumberedPerReceiptAndMarkTheirMatter)
{
    const int32_t job = addMatter();
    forget();
    auto allocate = [this](int32_t receipt, int32_t invoice, int32_t matter) {
        ReceiptAllocation r;
        r.ReceiptCode = receipt;
        r.InvoiceCode = invoice;
        r.JobCode = matter;
        EXPECT_TRUE(isOk(ctx.file<ReceiptAllocation>().insert(r)));
        return r;
    };
    // Allocation codes count per receipt: receipt 10 gets 1, then 2, while receipt 11 starts again
    // at 1.
    EXPECT_EQ(allocate(10, 1, job).AllocationCode, 1);
    EXPECT_EQ(invoiceTotals, std::vector<int32_t>{job});
    forget();
    ReceiptAllocation credit = allocate(10, 0, 0); // a credit held for a contact
    EXPECT_EQ(credit.AllocationCode, 2);
    EXPECT_EQ(allocate(11, 1, 0).AllocationCode, 1);
    EXPECT_TRUE(invoiceTotals.empty());
    // Allocations with matter 0 mark no invoice totals and post no notice.
    EXPECT_TRUE(notices.isEmpty());

    credit.JobCode = job;
    // Moving the credit from matter 0 onto a matter marks that matter's invoice totals.
    ASSERT_TRUE(isOk(ctx.file<ReceiptAllocation>().update(credit)));
    EXPECT_EQ(invoiceTotals, std::vector<int32_t>{job});
}

} // namespace
} // namespace zarn::test

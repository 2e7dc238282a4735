/*
 * Declares the stored table Invoice twice, as Invoice and as Invoice1, both built from the common
 * template, so they share fields, keys, checks and write hooks. Before each insert or update, the
 * hooks work out AmountOutstanding. After every insert, update or delete, they mark the affected
 * matter on the WriteTransaction so its invoice totals are recomputed. The two declarations differ
 * only in which child relations can refuse a delete and in the notice, which only Invoice sets.
 */
#include "dictionary/tables/Invoice.h"

#include <vector>

#include "dictionary/WriteTransaction.h"

namespace zarn {

namespace {

// Shorthand for the totals kind that every hook below passes to markMatter.
constexpr auto kInvoices = WriteTransaction::Totals::Invoices;

// Whatever the caller left in the field, an invoice never shows as paid
// before it is.
Status setOutstanding(Invoice& r)
{
    // Worked out from the three other money fields each time, for example InvoiceTotal 100.00 plus
    // GST 10.00 less AmountPaid 30.00 stores 80.00; nothing here can fail, so the status is always
    // ok.
    r.AmountOutstanding = r.InvoiceTotal + r.GST - r.AmountPaid;
    return Status::ok();
}

// Invoice and Invoice1 are one stored table with one layout; Invoice1 is a
// declaration of its own (not an alias) only so that its writes, too, keep
// the outstanding amount.
template <class T>
TableDecl<T> common(const char* label, const char* prefix)
{
    // A template over the record type, so each declaration binds member pointers of its own type
    // while both keep the stored name Invoice and the message prefix INV. The checks refuse an
    // InvoiceCode below 1, a JobCode with no Matter row and a negative InvoiceTotal.
    return {
        .label = label,
        .stored = "Invoice",
        .prefix = prefix,
        .messagePrefix = "INV",
        .fields =
            {
                field(&T::InvoiceCode, "InvoiceCode", Long{}),
                field(&T::JobCode, "JobCode", Long{}),
                field(&T::InvoiceDate, "InvoiceDate", Long{}),
                field(&T::DueDate, "DueDate", Long{}),
                field(&T::PRINTEDDATE, "PRINTEDDATE", Long{}),
                field(&T::InvoiceTotal, "InvoiceTotal", Dec{13, 2}),
                field(&T::GST, "GST", Dec{13, 2}),
                field(&T::AmountPaid, "AmountPaid", Dec{13, 2}),
                field(&T::AmountOutstanding, "AmountOutstanding", Dec{13, 2}),
                field(&T::ParentInvoiceCode, "ParentInvoiceCode", Long{}),
                field(&T::Comment, "Comment", Memo{64000}),
            },
        .keys =
            {
                {.name = "InvoiceKey", .fields = {"InvoiceCode"}, .primary = true, .autoNumber = true},
                {.name = "ParentInvoiceKey", .fields = {"ParentInvoiceCode", "InvoiceDate"}, .opt = true},
                {.name = "InvoiceMatterKey", .fields = {"JobCode", "InvoiceDate"}, .opt = true},
                {.name = "InvoiceDateKey", .fields = {"InvoiceDate"}, .opt = true},
                {.name = "InvoiceOutstandingKey", .fields = {"AmountOutstanding"}},
            },
        .checks =
            {
                atLeast("InvoiceCode", 1),
                mustExist("JobCode", "Matter", "JobCode"),
                atLeast("InvoiceTotal", 0),
            },
        .beforeInsert = [](WriteTransaction&, T& r) { return setOutstanding(r); },
        .beforeUpdate = [](WriteTransaction&, const T&, T& r) { return setOutstanding(r); },
        // Totals follow every write, whichever declaration makes it; an invoice
        // moved to another matter leaves the old matter to recompute as well.
        .afterInsert =
            [](WriteTransaction& tx, const T& r) {
                // Marking only records the matter and kind on the transaction; the recompute
                // itself is left to the transaction.
                tx.markMatter(r.JobCode, kInvoices);
                return Status::ok();
            },
        .afterUpdate =
            [](WriteTransaction& tx, const T& stored, const T& r) {
                // r is the record being written and stored is the one it replaces, so moving an
                // invoice from matter 5 to matter 8 marks 8 and then 5.
                tx.markMatter(r.JobCode, kInvoices);
                if (stored.JobCode != r.JobCode)
                    tx.markMatter(stored.JobCode, kInvoices);
                return Status::ok();
            },
        .afterDelete =
            [](WriteTransaction& tx, const T& r) {
                // The matter the removed invoice belonged to is marked, so its totals drop the
                // invoice.
                tx.markMatter(r.JobCode, kInvoices);
                return Status::ok();
            },
    };
}

TableDecl<Invoice> invoiceDeclaration()
{
    // A parent invoice's delete is refused while it has child invoices (found through
    // ParentInvoiceKey on Invoice1), or receipt allocations or work items that carry its
    // InvoiceCode.
    TableDecl<Invoice> d = common<Invoice>("Invoice", "INV");
    d.relations = {
        {.child = "Invoice1",
         .childKey = "ParentInvoiceKey",
         .link = {{"InvoiceCode", "ParentInvoiceCode"}},
         .onDelete = Rule::Restrict},
        {.child = "ReceiptAllocation",
         .childKey = "AllocationInvoiceKey",
         .link = {{"InvoiceCode", "InvoiceCode"}},
         .onDelete = Rule::Restrict},
        {.child = "WorkItems",
         .childKey = "InvoiceDateKey",
         .link = {{"InvoiceCode", "InvoiceCode"}},
         .onDelete = Rule::Restrict},
    };
    // Only the Invoice declaration sets this notice; Invoice1 sets none.
    d.notice = "Invoice";
    return d;
}

TableDecl<Invoice1> childDeclaration()
{
    // Invoice1 keeps every hook from common, but only receipt allocations can refuse its delete;
    // it has no child-invoice or work-item relation and no notice.
    TableDecl<Invoice1> d = common<Invoice1>("Invoice1", "INV1");
    d.relations = {
        {.child = "ReceiptAllocation",
         .childKey = "AllocationInvoiceKey",
         .link = {{"InvoiceCode", "InvoiceCode"}},
         .onDelete = Rule::Restrict},
    };
    return d;
}

} // namespace

const TableDef& Invoice::table()
{
    static const TableDef def{invoiceDeclaration()};
    return def;
}

const TableDef& Invoice1::table()
{
    static const TableDef def{childDeclaration()};
    return def;
}

} // namespace zarn

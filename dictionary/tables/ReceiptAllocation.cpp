/*
 * Declares the ReceiptAllocation table and its hooks. Each insert, update and delete marks the
 * share's matter on the write transaction for its invoice totals. An update that moves a share
 * marks both the old and the new matter. markMatter skips matter 0, so a credit held only for a
 * contact marks nothing.
 */
#include "dictionary/tables/ReceiptAllocation.h"

#include "dictionary/WriteTransaction.h"

namespace zarn {

namespace {

// A credit held for a contact only (matter 0) touches no matter.
void markMatter(WriteTransaction& tx, int32_t jobCode)
{
    // Only a code above zero is marked. Both 0 and a negative code skip the mark.
    if (jobCode > 0)
        tx.markMatter(jobCode, WriteTransaction::Totals::Invoices);
}

TableDecl<ReceiptAllocation> receiptAllocationDeclaration()
{
    // AllocationCode is auto-numbered inside ReceiptCode under the primary key. The unique
    // AllocationInvoiceKey allows at most one share of a given receipt on each invoice.
    return {
        .label = "ReceiptAllocation",
        .stored = "ReceiptAllocation",
        .prefix = "RCA",
        .fields =
            {
                field(&ReceiptAllocation::ReceiptCode, "ReceiptCode", Long{}),
                field(&ReceiptAllocation::AllocationCode, "AllocationCode", Long{}),
                field(&ReceiptAllocation::InvoiceCode, "InvoiceCode", Long{}),
                field(&ReceiptAllocation::JobCode, "JobCode", Long{}),
                field(&ReceiptAllocation::FirmCode, "FirmCode", Long{}),
                field(&ReceiptAllocation::Amount, "Amount", Dec{13, 2}),
            },
        .keys =
            {
                {.name = "ReceiptAllocationKey",
                 .fields = {"ReceiptCode", "AllocationCode"},
                 .primary = true,
                 .autoNumber = true},
                {.name = "AllocationInvoiceKey", .fields = {"InvoiceCode", "ReceiptCode"}, .unique = true},
                {.name = "AllocationMatterKey", .fields = {"JobCode", "ReceiptCode"}, .opt = true},
                {.name = "AllocationFirmKey", .fields = {"FirmCode", "ReceiptCode"}, .opt = true},
            },
        .checks = {parentOrNone("JobCode", "Matter", "JobCode"), parentOrNone("FirmCode", "Contact", "ContactCode")},
        .afterInsert =
            [](WriteTransaction& tx, const ReceiptAllocation& r) {
                markMatter(tx, r.JobCode);
                return Status::ok();
            },
        // An allocation moved to another matter changes what both received.
        .afterUpdate =
            [](WriteTransaction& tx, const ReceiptAllocation& stored, const ReceiptAllocation& r) {
                // Example: a share moved from matter 12 to matter 15 marks 15 here and 12 below. A
                // share that stays on 12 is marked once.
                markMatter(tx, r.JobCode);
                if (stored.JobCode != r.JobCode)
                    markMatter(tx, stored.JobCode);
                return Status::ok();
            },
        .afterDelete =
            [](WriteTransaction& tx, const ReceiptAllocation& r) {
                // The deleted row's JobCode names the matter that loses the share.
                markMatter(tx, r.JobCode);
                return Status::ok();
            },
    };
}

} // namespace

const TableDef& ReceiptAllocation::table()
{
    // Built once, on the first call, then shared by every caller.
    static const TableDef def{receiptAllocationDeclaration()};
    return def;
}

} // namespace zarn

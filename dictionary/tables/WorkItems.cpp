/*
 * Describes the WorkItem table, labelled WorkItems, its alias WorkItems1, and the hooks that keep
 * matters and appointment exceptions in step. A delete is refused while the item is invoiced.
 * After each insert, update or delete, the matter is marked on the transaction under the work
 * totals. A delete also clears WORKITEMID in every AptmntExc row that pointed at the item.
 * Expenditure rows are declared to cascade when the item is renumbered and to restrict its delete.
 */
#include "dictionary/tables/WorkItems.h"

#include <vector>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/AptmntExc.h"

namespace zarn {

namespace {

// This is shorthand for the totals category that every markMatter call in this file passes.
constexpr auto kWork = WriteTransaction::Totals::Work;

// The number of a deleted item is given again to the next new one, so every
// occurrence that recorded it must let go, not only the first found.
Status releaseOccurrences(WriteTransaction& tx, int32_t workItemCode)
{
    auto& exceptions = tx.context().file<AptmntExc>();
    std::vector<AptmntExc> linked;
    // All matching exceptions are read into linked before any of them is changed, so the updates
    // cannot disturb the lookup. A failed read is returned as it is, and nothing is changed.
    if (Status s = exceptions.read(linked, AptmntExc::WorkItemKey, {workItemCode}); !s)
        return s;
    for (const AptmntExc& stored : linked) {
        // Only WORKITEMID differs between stored and changed; for example, a row holding 57 goes
        // back holding 0. The first failing update ends the loop and is returned, and the rows
        // updated before it stay updated.
        AptmntExc changed = stored;
        changed.WORKITEMID = 0;
        if (Status s = exceptions.update(stored, changed); !s)
            return s;
    }
    return Status::ok();
}

TableDecl<WorkItems> workItemsDeclaration()
{
    // InvoiceDateKey and InvoiceOrderKey both begin with InvoiceCode, so the uninvoiced items,
    // those with InvoiceCode 0, sort together. MatterDateKey orders a matter's items by date and
    // then by time.
    return {
        .label = "WorkItems",
        .stored = "WorkItem",
        .prefix = "WKI",
        .fields =
            {
                field(&WorkItems::JobCode, "JobCode", Long{}),
                field(&WorkItems::WORKITEMCODE, "WORKITEMCODE", Long{}),
                field(&WorkItems::ItemType, "ItemType", Byte{}),
                field(&WorkItems::ItemDate, "ItemDate", Long{}),
                field(&WorkItems::ItemTime, "ItemTime", Long{}),
                field(&WorkItems::FEEEARNER, "FEEEARNER", Text{10}),
                field(&WorkItems::FEETYPE, "FEETYPE", Text{10}),
                field(&WorkItems::Quantity, "Quantity", Dec{11, 2}),
                field(&WorkItems::QuantityType, "QuantityType", Text{1}),
                field(&WorkItems::Price, "Price", Dec{11, 2}),
                field(&WorkItems::GST, "GST", Dec{11, 2}),
                field(&WorkItems::PriceIncGST, "PriceIncGST", Dec{11, 2}),
                field(&WorkItems::GSTCHARGED, "GSTCHARGED", Dec{11, 2}),
                field(&WorkItems::PRICECHARGED, "PRICECHARGED", Dec{11, 2}),
                field(&WorkItems::PRICEINCGSTCHARGED, "PRICEINCGSTCHARGED", Dec{11, 2}),
                field(&WorkItems::InvoiceCode, "InvoiceCode", Long{}),
                field(&WorkItems::INVOICEORDER, "INVOICEORDER", Long{}),
                field(&WorkItems::AdditionalText, "AdditionalText", Memo{10000}),
                field(&WorkItems::Comment, "Comment", Memo{10000}),
            },
        .keys =
            {
                {.name = "CodeKey", .fields = {"WORKITEMCODE"}, .primary = true, .autoNumber = true, .neverReused = true},
                {.name = "InvoiceDateKey", .fields = {"InvoiceCode", "ItemDate", "ItemTime"}},
                {.name = "InvoiceOrderKey", .fields = {"InvoiceCode", "INVOICEORDER"}, .opt = true},
                {.name = "MatterDateKey", .fields = {"JobCode", "ItemDate", "ItemTime"}},
                {.name = "DateKey", .fields = {"ItemDate"}},
            },
        .checks =
            {
                mustExist("JobCode", "Matter", "JobCode"),
                inList("QuantityType", {"X", "H", "M", "D", "F"}, {"hh:mm", "Hours", "Minutes", "Days", "Fixed"}),
            },
        .relations =
            {
                {.child = "Expenditure",
                 .childKey = "ExpenditureWorkItemKey",
                 .link = {{"WORKITEMCODE", "WORKITEMCODE"}},
                 .onUpdate = Rule::Cascade,
                 .onDelete = Rule::Restrict},
            },
        .notice = "WIP",
        .beforeDelete = [](WriteTransaction&, const WorkItems& r) -> Status {
            // Any positive InvoiceCode counts as invoiced, so items with 0 or a negative code may
            // be deleted. The refusal carries the code Restricted, with a title and a message for
            // the user.
            if (r.InvoiceCode > 0)
                return Status::fail(Status::Code::Restricted, QStringLiteral("Delete Time Entry/Disbursement"),
                                    QStringLiteral("You cannot delete a Time Entry or Disbursement if it has already "
                                                   "been invoiced"));
            return Status::ok();
        },
        .afterInsert =
            [](WriteTransaction& tx, const WorkItems& r) {
                tx.markMatter(r.JobCode, kWork);
                return Status::ok();
            },
        // An item moved to another matter leaves the old matter's totals to
        // recompute as well.
        .afterUpdate =
            [](WriteTransaction& tx, const WorkItems& stored, const WorkItems& r) {
                // An unchanged matter is marked only once. Moving an item from matter 10 to matter
                // 12 marks 12 and then 10.
                tx.markMatter(r.JobCode, kWork);
                if (stored.JobCode != r.JobCode)
                    tx.markMatter(stored.JobCode, kWork);
                return Status::ok();
            },
        .afterDelete =
            [](WriteTransaction& tx, const WorkItems& r) {
                // The matter is marked before the exceptions are released; if the release fails,
                // its status is the hook's result.
                tx.markMatter(r.JobCode, kWork);
                return releaseOccurrences(tx, r.WORKITEMCODE);
            },
    };
}

TableDecl<WorkItems1> workItemsAliasDeclaration()
{
    // The alias uses the same stored table, "WorkItem", and takes everything else from
    // WorkItems::table through aliasOf.
    return {.label = "WorkItems1", .stored = "WorkItem", .prefix = "WKI1", .aliasOf = &WorkItems::table};
}

} // namespace

const TableDef& WorkItems::table()
{
    static const TableDef def{workItemsDeclaration()};
    return def;
}

const TableDef& WorkItems1::table()
{
    static const TableDef def{workItemsAliasDeclaration()};
    return def;
}

} // namespace zarn

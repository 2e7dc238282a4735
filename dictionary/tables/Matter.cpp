/*
 * Declares the Matter table to the dictionary, adds a second declaration, Matter1, that aliases
 * it, and offers matterStillThere for looking a matter up by number. The declaration carries keys,
 * checks, child relations and stamp fields, plus three hooks. A delete is refused while any
 * appointment still names the matter. A change to its GST settings marks the matter's work totals
 * for recomputing. A completed delete records the matter's OutlookEntryId. Matter::table() and
 * Matter1::table() each build their TableDef once, on first call.
 */
#include "dictionary/tables/Matter.h"

#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/DeletedOutlookItem.h"

namespace zarn {

namespace {

// Builds the whole Matter declaration by value; only Matter::table() calls it, once.
TableDecl<Matter> matterDeclaration()
{
    // JobCode is numbered automatically, and its key sets neverReused. ShortnameKey is the only
    // other unique key, and FirmKey orders one firm's matters by number. A new matter defaults to
    // BillingMethod T, which its check shows as Time Costed. GSTType is stored as 0, 1 or 2 and
    // shown as GST Exclusive, GST Inclusive or GST Free. Most relations restrict on update, so
    // JobCode cannot change while such children exist. Macro, MatterContact and MatterAuthority
    // rows go with the matter; every other child holds the delete back.
    return {
        .label = "Matter",
        .stored = "Matter",
        .prefix = "MAT",
        .messagePrefix = "Mat",
        .fields =
            {
                field(&Matter::JobCode, "JobCode", Long{}),
                field(&Matter::Matter, "Matter", Text{255}),
                field(&Matter::FirmCode, "FirmCode", Long{}),
                field(&Matter::Reference, "Reference", Text{50}),
                field(&Matter::ShortName, "ShortName", Text{30}),
                field(&Matter::Date, "Date", Long{}),
                field(&Matter::BillingMethod, "BillingMethod", Text{1}),
                field(&Matter::RatePerHour, "RatePerHour", Dec{9, 2}),
                field(&Matter::RatePerDay, "RatePerDay", Dec{9, 2}),
                field(&Matter::FIXEDRATE, "FIXEDRATE", Dec{9, 2}),
                field(&Matter::FEEAGREEMENTDATE, "FEEAGREEMENTDATE", Long{}),
                field(&Matter::CompletedDate, "CompletedDate", Long{}),
                field(&Matter::Active, "Active", Byte{}),
                field(&Matter::GSTType, "GSTType", Byte{}),
                field(&Matter::ONCHARGEDISBURSEMENTGST, "ONCHARGEDISBURSEMENTGST", Byte{}),
                field(&Matter::ReceivedValue, "ReceivedValue", Dec{13, 2}),
                field(&Matter::InvoicedValue, "InvoicedValue", Dec{13, 2}),
                field(&Matter::UNBILLEDVALUE, "UNBILLEDVALUE", Dec{13, 2}),
                field(&Matter::TotalValue, "TotalValue", Dec{13, 2}),
                field(&Matter::EstimateFromTotal, "EstimateFromTotal", Dec{13, 2}),
                field(&Matter::EstimateToTotal, "EstimateToTotal", Dec{13, 2}),
                field(&Matter::MATTERNO, "MATTERNO", Text{70}),
                field(&Matter::ClientName, "ClientName", Text{255}),
                field(&Matter::MatterType, "MatterType", Text{20}),
                field(&Matter::Court, "Court", Text{100}),
                field(&Matter::Division, "Division", Text{100}),
                field(&Matter::COURTLIST, "COURTLIST", Text{100}),
                field(&Matter::Registry, "Registry", Text{100}),
                field(&Matter::CLIENTSTATUS, "CLIENTSTATUS", Text{100}),
                field(&Matter::CreatedDate, "CreatedDate", Long{}),
                field(&Matter::CreatedTime, "CreatedTime", Long{}),
                field(&Matter::ModifiedDate, "ModifiedDate", Long{}),
                field(&Matter::ModifiedTime, "ModifiedTime", Long{}),
                field(&Matter::OutlookEntryId, "OutlookEntryId", Text{255}),
                field(&Matter::Notes, "Notes", Memo{10000}),
            },
        .keys =
            {
                {.name = "CodeKey", .fields = {"JobCode"}, .primary = true, .autoNumber = true, .neverReused = true},
                {.name = "ActiveKey", .fields = {"Active", "ShortName"}},
                {.name = "DateKey", .fields = {"Date"}, .opt = true},
                {.name = "FirmKey", .fields = {"FirmCode", "JobCode"}},
                {.name = "MatterKey", .fields = {"Matter"}},
                {.name = "ShortnameKey", .fields = {"ShortName"}, .unique = true, .opt = true},
                {.name = "OutlookEntryIdKey", .fields = {"OutlookEntryId"}},
                {.name = "DateCreatedKey", .fields = {"CreatedDate", "CreatedTime"}},
                {.name = "DateModifiedKey", .fields = {"ModifiedDate", "ModifiedTime"}},
            },
        .defaults = [](Matter& r) { r.BillingMethod = QStringLiteral("T"); },
        .checks =
            {
                parentOrNone("FirmCode", "Contact", "ContactCode"),
                inList("BillingMethod", {"T", "F", "P", "S"}, {"Time Costed", "Fixed", "Pro Bono", "Speculative"}),
                inList("GSTType", {0, 1, 2}, {"GST Exclusive", "GST Inclusive", "GST Free"}),
            },
        // In this order: documents and rates refuse before anything is removed.
        .relations =
            {
                {.child = "Documents",
                 .childKey = "JobKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "Rate", .childKey = "MatterKey", .link = {{"JobCode", "JobCode"}}, .onDelete = Rule::Restrict},
                {.child = "Macro",
                 .childKey = "CodeKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Cascade},
                {.child = "MatterContact",
                 .childKey = "MatterOrderKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Cascade},
                {.child = "Chronology",
                 .childKey = "ChronologyDateKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                {.child = "Tasks",
                 .childKey = "MatterDateKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                {.child = "EstimateItem",
                 .childKey = "EstimateOrderKey",
                 .link = {{"JobCode", "EstimateCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                {.child = "Invoice",
                 .childKey = "InvoiceMatterKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                {.child = "Estimate",
                 .childKey = "EstimateJobKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                {.child = "Receipt",
                 .childKey = "ReceiptMatterKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
                // Money held for the matter (a credit) stays with it.
                {.child = "ReceiptAllocation",
                 .childKey = "AllocationMatterKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "MatterAuthority",
                 .childKey = "MatterAuthorityKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Cascade},
                {.child = "WorkItems",
                 .childKey = "MatterDateKey",
                 .link = {{"JobCode", "JobCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
            },
        .stamps = {.createdDate = "CreatedDate",
                   .createdTime = "CreatedTime",
                   .modifiedDate = "ModifiedDate",
                   .modifiedTime = "ModifiedTime"},
        .notice = "Matter",
        // Appointments name the matter by number, with no key to walk them by.
        .beforeDelete = [](WriteTransaction& tx, const Matter& r) -> Status {
            // Walks AppointmentKey with a filter on JOBCODE and wants only the first match, since
            // one appointment is enough to refuse.
            std::optional<Appointment> one;
            // A failed read is passed back unchanged, so the delete stops on an error as well as
            // on a match.
            if (Status s = tx.context().file<Appointment>().readFirst(one, Appointment::AppointmentKey, {},
                                                                      Filter::eq(QStringLiteral("JOBCODE"), r.JobCode));
                !s)
                return s;
            // With no match the delete goes ahead; with a match the result is the restrict-delete
            // refusal naming Appointment.
            return one ? FileErrors::restrictDelete(QStringLiteral("Appointment")) : Status::ok();
        },
        // The totals of work follow the matter's GST: they are recomputed as this save commits.
        .afterUpdate =
            [](WriteTransaction& tx, const Matter& stored, const Matter& r) {
                // Only a change to GSTType or ONCHARGEDISBURSEMENTGST marks the Work totals:
                // GSTType going from 0 to 1 marks the matter, while editing RatePerHour alone
                // marks nothing here.
                if (stored.GSTType != r.GSTType || stored.ONCHARGEDISBURSEMENTGST != r.ONCHARGEDISBURSEMENTGST)
                    tx.markMatter(r.JobCode, WriteTransaction::Totals::Work);
                return Status::ok();
            },
        .afterDelete =
            [](WriteTransaction& tx, const Matter& r) {
                // Runs once the row is gone and hands the matter's OutlookEntryId and the kind
                // Matter to RecordDeletedOutlookItem; the Status of that call becomes the hook's
                // result.
                return RecordDeletedOutlookItem(tx.context(), r.OutlookEntryId, QStringLiteral("Matter"), 0, 0, 0);
            },
    };
}

// Matter1 gives only its label, stored table and prefix, and points aliasOf at Matter::table
// instead of repeating the fields, keys and hooks.
TableDecl<Matter1> matterAliasDeclaration()
{
    return {.label = "Matter1", .stored = "Matter", .prefix = "MAT1", .aliasOf = &Matter::table};
}

} // namespace

const TableDef& Matter::table()
{
    // A function-local static, built on the first call and returned by reference from then on.
    static const TableDef def{matterDeclaration()};
    return def;
}

// Looks up a matter by number for a caller that holds a reference to one: ok with out filled, ok
// with out empty when no matter is named, or a refusal when the named matter is gone.
Status matterStillThere(ThreadContext& ctx, int32_t jobCode, const QString& shownAs, std::optional<Matter>& out)
{
    // Cleared first, so the jobCode 0 path and the missing-row path both return out empty.
    out.reset();
    // A JobCode of 0 names no matter, so the result is ok without any read.
    if (jobCode == 0)
        return Status::ok();
    // A read error is returned as it came back from fetch.
    if (Status s = ctx.file<Matter>().fetch(out, Matter::CodeKey, {jobCode}); !s)
        return s;
    // The matter was found: out holds it and the result is ok.
    if (out)
        return Status::ok();
    // A nonzero number with no row, say jobCode 42 after that matter was deleted, returns the
    // file's absent-record refusal for CodeKey with shownAs passed along, and out stays empty.
    return ctx.file<Matter>().absentRefusal(Matter::CodeKey, jobCode, shownAs);
}

const TableDef& Matter1::table()
{
    // Built once, on the first call, like Matter::table(), and returned by reference after that.
    static const TableDef def{matterAliasDeclaration()};
    return def;
}

} // namespace zarn

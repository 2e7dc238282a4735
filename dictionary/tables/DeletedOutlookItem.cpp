/*
 * Declares the DeletedOutlookItems table and supplies the one helper that writes to it.
 * RecordDeletedOutlookItem primes a record and fills it with the item's type, user, entry id,
 * parent id and occurrence date, plus the current date and time. It then inserts the record
 * through the thread's file manager.
 */
#include "dictionary/tables/DeletedOutlookItem.h"

#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

// There are no auto-numbered or primary keys. The single key lists one user's entries by item type
// and then by deletion date and time, the order a synchronisation can walk them in.
TableDecl<DeletedOutlookItem> deletedOutlookItemDeclaration()
{
    return {.label = "DeletedOutlookItem",
            .stored = "DeletedOutlookItems",
            .prefix = "DOI",
            .fields = {field(&DeletedOutlookItem::ItemType, "ItemType", Text{20}),
                       field(&DeletedOutlookItem::USERCODE, "USERCODE", Long{}),
                       field(&DeletedOutlookItem::OUTLOOKENTRYID, "OUTLOOKENTRYID", Text{255}),
                       field(&DeletedOutlookItem::DATEDELETED, "DATEDELETED", Long{}),
                       field(&DeletedOutlookItem::TIMEDELETED, "TIMEDELETED", Long{}),
                       field(&DeletedOutlookItem::ORIGINALPARENTID, "ORIGINALPARENTID", Long{}),
                       field(&DeletedOutlookItem::ORIGINALDATE, "ORIGINALDATE", Long{})},
            .keys = {
                {.name = "DeletedKey", .fields = {"USERCODE", "ItemType", "DATEDELETED", "TIMEDELETED"}, .opt = true}}};
}

} // namespace

const TableDef& DeletedOutlookItem::table()
{
    static const TableDef def{deletedOutlookItemDeclaration()};
    return def;
}

Status RecordDeletedOutlookItem(ThreadContext& ctx, const QString& entryId, const QString& itemType, int32_t userCode,
                                int32_t parentId, int32_t occurrenceDate)
{
    // trimmed() makes an id of only spaces count as blank, so such a call writes nothing and still
    // reports success.
    if (entryId.trimmed().isEmpty())
        return Status::ok();
    FileManager<DeletedOutlookItem>& fm = ctx.file<DeletedOutlookItem>();
    DeletedOutlookItem rec = fm.prime();
    rec.ItemType = itemType;
    rec.USERCODE = userCode;
    rec.OUTLOOKENTRYID = entryId;
    rec.DATEDELETED = DateTime::today();
    rec.TIMEDELETED = DateTime::clockNow();
    rec.ORIGINALPARENTID = parentId;
    rec.ORIGINALDATE = occurrenceDate;
    // The insert's status is returned unchanged, so a failed insert reaches the caller, e.g. the
    // afterDelete hook of Contact.
    return fm.insert(rec);
}

} // namespace zarn

/*
 * Describes the Tasks table and the hooks that run around its writes. Before each insert and
 * update, normaliseTemplateOperation resets an out-of-range TemplateOperation together with its
 * template and pack. After a delete, the task's Outlook entry is passed to
 * RecordDeletedOutlookItem. The checks tie JobCode to a Matter or to none, and hold Status,
 * Priority and TemplateOperation to listed values. The stamps block names the created and modified
 * date and time columns, and Tasks::table builds the shared TableDef once.
 */
#include "dictionary/tables/Tasks.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/DeletedOutlookItem.h"

namespace zarn {

namespace {

// Only operations 0 to 2 are stored; anything else becomes "No Template".
Status normaliseTemplateOperation(Tasks& r)
{
    // TEMPLATE and DOCUMENTPACKID are cleared as well, so no leftover target stays behind a 0. For
    // example, TemplateOperation 3 with a TEMPLATE set leaves as 0 with an empty TEMPLATE and pack
    // 0.
    if (r.TemplateOperation > 2) {
        r.TemplateOperation = 0;
        r.TEMPLATE.clear();
        r.DOCUMENTPACKID = 0;
    }
    // This step cannot fail; it returns ok so that the hook lambdas can hand its result straight
    // back.
    return Status::ok();
}

TableDecl<Tasks> tasksDeclaration()
{
    // TaskKey is the only primary key, and MatterDateKey lists a matter's tasks by due date. All
    // three Outlook keys begin with USERCODE, so entry ids and the created and modified stamps are
    // looked up per user.
    return {
        .label = "Tasks",
        .stored = "Tasks",
        .prefix = "TSK",
        .fields =
            {
                field(&Tasks::TaskCode, "TaskCode", Long{}),
                field(&Tasks::JobCode, "JobCode", Long{}),
                field(&Tasks::USERCODE, "USERCODE", Long{}),
                field(&Tasks::DueDate, "DueDate", Long{}),
                field(&Tasks::Status, "Status", Text{25}),
                field(&Tasks::StartDate, "StartDate", Long{}),
                field(&Tasks::Priority, "Priority", Byte{}),
                field(&Tasks::PercentComplete, "PercentComplete", Byte{}),
                field(&Tasks::REMINDER, "REMINDER", Byte{}),
                field(&Tasks::REMINDERDATE, "REMINDERDATE", Long{}),
                field(&Tasks::REMINDERTIME, "REMINDERTIME", Long{}),
                field(&Tasks::TemplateOperation, "TemplateOperation", Byte{}),
                field(&Tasks::TEMPLATE, "TEMPLATE", Text{255}),
                field(&Tasks::DOCUMENTPACKID, "DOCUMENTPACKID", Long{}),
                field(&Tasks::CREATEDDATE, "CREATEDDATE", Long{}),
                field(&Tasks::CREATEDTIME, "CREATEDTIME", Long{}),
                field(&Tasks::ModifiedDate, "ModifiedDate", Long{}),
                field(&Tasks::ModifiedTime, "ModifiedTime", Long{}),
                field(&Tasks::OutlookEntryId, "OutlookEntryId", Text{255}),
                field(&Tasks::Description, "Description", Memo{10000}),
            },
        .keys =
            {
                {.name = "TaskKey", .fields = {"TaskCode"}, .primary = true, .autoNumber = true, .neverReused = true},
                {.name = "MatterDateKey", .fields = {"JobCode", "DueDate"}},
                {.name = "DueDateKey", .fields = {"DueDate"}, .opt = true},
                {.name = "OutlookEntryIdKey", .fields = {"USERCODE", "OutlookEntryId"}, .opt = true},
                {.name = "OutlookCreatedKey", .fields = {"USERCODE", "CREATEDDATE", "CREATEDTIME"}, .opt = true},
                {.name = "OutlookModifedKey", .fields = {"USERCODE", "ModifiedDate", "ModifiedTime"}, .opt = true},
            },
        .defaults = [](Tasks& r) { r.Status = QStringLiteral("Not Started"); },
        .checks =
            {
                parentOrNone("JobCode", "Matter", "JobCode"),
                inList("Status", {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"},
                       {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"}),
                inList("Priority", {0, 1, 2}, {"Low", "Medium", "High"}),
                inList("TemplateOperation", {0, 1, 2, 3},
                       {"No Template", "Generate Document", "Generate Document Pack", "Generate Email"}),
            },
        .stamps = {.createdDate = "CREATEDDATE",
                   .createdTime = "CREATEDTIME",
                   .modifiedDate = "ModifiedDate",
                   .modifiedTime = "ModifiedTime"},
        .notice = "Tasks",
        .beforeInsert = [](WriteTransaction&, Tasks& r) { return normaliseTemplateOperation(r); },
        .beforeUpdate = [](WriteTransaction&, const Tasks&, Tasks& r) { return normaliseTemplateOperation(r); },
        .afterDelete =
            [](WriteTransaction& tx, const Tasks& r) {
                // The OutlookEntryId and USERCODE are read from the deleted record r, and the call
                // uses the context of the transaction that ran the delete. Any status this call
                // returns becomes the hook's result.
                return RecordDeletedOutlookItem(tx.context(), r.OutlookEntryId, QStringLiteral("Task"), r.USERCODE, 0,
                                                0);
            },
    };
}

} // namespace

const TableDef& Tasks::table()
{
    static const TableDef def{tasksDeclaration()};
    return def;
}

} // namespace zarn

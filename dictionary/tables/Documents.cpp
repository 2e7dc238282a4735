/*
 * Declares the document register table: its fields, four keys, the defaults for a new entry, and
 * checks on the matter and on the three coded fields. Documents::table() builds the definition
 * once and returns the same object on every later call.
 */
#include "dictionary/tables/Documents.h"

#include "platform/DateTime.h"

namespace zarn {

namespace {

// JobKey and ContextKey both end in GenerateDate and GenerateTime. Within one matter, or one
// source record, entries therefore list by class and then in the order they were generated.
TableDecl<Documents> documentsDeclaration()
{
    return {
        .label = "Documents",
        .stored = "Documents",
        .prefix = "DOC",
        .fields =
            {
                field(&Documents::DOCUMENTID, "DOCUMENTID", Long{}),
                field(&Documents::CONTEXT, "CONTEXT", Text{20}),
                field(&Documents::CONTEXTID, "CONTEXTID", Long{}),
                field(&Documents::JobCode, "JobCode", Long{}),
                field(&Documents::DocumentClass, "DocumentClass", Byte{}),
                field(&Documents::TEMPLATENAME, "TEMPLATENAME", Text{255}),
                field(&Documents::DocumentType, "DocumentType", Byte{}),
                field(&Documents::DraftStatus, "DraftStatus", Byte{}),
                field(&Documents::DocumentName, "DocumentName", Text{1024}),
                field(&Documents::DocumentAuthor, "DocumentAuthor", Text{50}),
                field(&Documents::DocumentRecipients, "DocumentRecipients", Text{255}),
                field(&Documents::Keywords, "Keywords", Text{255}),
                field(&Documents::DocumentNumber, "DocumentNumber", Long{}),
                field(&Documents::USERID, "USERID", Text{5}),
                field(&Documents::GenerateDate, "GenerateDate", Long{}),
                field(&Documents::GenerateTime, "GenerateTime", Long{}),
                field(&Documents::Description, "Description", Memo{64000}),
            },
        .keys =
            {
                {.name = "DocumentKey", .fields = {"DOCUMENTID"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "JobKey", .fields = {"JobCode", "DocumentClass", "GenerateDate", "GenerateTime"}, .opt = true},
                {.name = "ContextKey",
                 .fields = {"CONTEXT", "CONTEXTID", "DocumentClass", "GenerateDate", "GenerateTime"}},
                // The registers' filters: draft status, then matter.
                {.name = "StatusKey", .fields = {"DraftStatus", "JobCode", "GenerateDate"}},
            },
        // A register entry made without further input is an external document dated now.
        .defaults =
            [](Documents& r) {
                // Class 4 is External Document in the list check below. The date and time are
                // those at the moment the defaults run, so an entry primed and saved later keeps
                // the earlier moment.
                r.DocumentClass = 4;
                r.GenerateDate = DateTime::today();
                r.GenerateTime = DateTime::clockNow();
            },
        .checks =
            {
                parentOrNone("JobCode", "Matter", "JobCode"),
                // The message lists the classes in this order, not in code order.
                inList("DocumentClass", {4, 3, 1, 2, 5},
                       {"External Document", "Phone Call", "Generated Document", "Generated Email", "Received Email"}),
                inList("DocumentType", {0, 1, 2, 3}, {"Electronic Document", "Web Page", "Physical Document", "Other"}),
                inList("DraftStatus", {0, 1}, {"Draft", "Complete"}),
            },
        .notice = "Documents",
    };
}

} // namespace

const TableDef& Documents::table()
{
    // Built on first call only and shared by every later caller.
    static const TableDef def{documentsDeclaration()};
    return def;
}

} // namespace zarn

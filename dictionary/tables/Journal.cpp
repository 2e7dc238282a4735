/*
 * Declares general-journal entries to the dictionary, with their cascade to JournalItem;
 * Journal::table() builds the TableDef once, on first use.
 */
#include "dictionary/tables/Journal.h"

namespace zarn {

namespace {

TableDecl<Journal> journalDeclaration()
{
    // LinkKey is unique over LinkType and LINKCODE, which is what holds each posted record to one
    // entry: a second entry with LinkType 1 and the same invoice number is refused. Lines are
    // linked on JournalId with cascade on both update and delete, so renumbering an entry moves
    // its lines and deleting it removes them.
    return {
        .label = "Journal",
        .stored = "Journal",
        .prefix = "JRN",
        .fields =
            {
                field(&Journal::JournalId, "JournalId", Long{}),
                field(&Journal::Date, "Date", Long{}),
                field(&Journal::Description, "Description", Text{255}),
                field(&Journal::LINKCODE, "LINKCODE", Long{}),
                field(&Journal::LinkType, "LinkType", Byte{}),
                field(&Journal::ExportedDate, "ExportedDate", Long{}),
                field(&Journal::Closed, "Closed", Long{}),
            },
        .keys =
            {
                {.name = "JournalKey", .fields = {"JournalId"}, .primary = true, .autoNumber = true},
                {.name = "ExportedDateKey", .fields = {"ExportedDate"}},
                {.name = "JournalDateKey", .fields = {"Date"}},
                {.name = "LinkKey", .fields = {"LinkType", "LINKCODE"}, .unique = true},
                {.name = "ClosedKey", .fields = {"Closed"}},
            },
        .relations =
            {
                {.child = "JournalItem",
                 .childKey = "JournalItemKey",
                 .link = {{"JournalId", "JournalId"}},
                 .onUpdate = Rule::Cascade,
                 .onDelete = Rule::Cascade},
            },
    };
}

} // namespace

const TableDef& Journal::table()
{
    static const TableDef def{journalDeclaration()};
    return def;
}

} // namespace zarn

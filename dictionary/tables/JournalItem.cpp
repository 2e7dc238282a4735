/*
 * Declares journal lines to the dictionary, with checks that tie each line to an existing Journal
 * entry and an existing Account; JournalItem::table() builds the TableDef once, on first use.
 */
#include "dictionary/tables/JournalItem.h"

namespace zarn {

namespace {

TableDecl<JournalItem> journalItemDeclaration()
{
    // The primary key pairs JournalId with AccountCode, so an entry has at most one line per
    // account, and a second line on the same account is a duplicate key. AccountKey walks one
    // account's lines by date, and AccountClosedKey does the same after splitting them on Closed.
    // ReconciledKey groups an account's lines by reconciled date, so its unreconciled lines, dated
    // 0, sort together. DebitCredit must be exactly DR or CR.
    return {
        .label = "JournalItem",
        .stored = "JournalItem",
        .prefix = "JNI",
        .fields =
            {
                field(&JournalItem::JournalId, "JournalId", Long{}),
                field(&JournalItem::AccountCode, "AccountCode", Long{}),
                field(&JournalItem::Amount, "Amount", Dec{13, 2}),
                field(&JournalItem::DebitCredit, "DebitCredit", Text{2}),
                field(&JournalItem::ReconciledDate, "ReconciledDate", Long{}),
                field(&JournalItem::Date, "Date", Long{}),
                field(&JournalItem::Closed, "Closed", Byte{}),
            },
        .keys =
            {
                {.name = "JournalItemKey", .fields = {"JournalId", "AccountCode"}, .primary = true},
                {.name = "ReconciledKey", .fields = {"AccountCode", "ReconciledDate"}, .opt = true},
                {.name = "AccountKey", .fields = {"AccountCode", "Date"}, .opt = true},
                {.name = "AccountClosedKey", .fields = {"Closed", "AccountCode", "Date"}, .opt = true},
            },
        .checks =
            {
                mustExist("JournalId", "Journal", "JournalId"),
                mustExist("AccountCode", "Account", "AccountCode"),
                inList("DebitCredit", {"DR", "CR"}, {"DR", "CR"}),
            },
    };
}

} // namespace

const TableDef& JournalItem::table()
{
    static const TableDef def{journalItemDeclaration()};
    return def;
}

} // namespace zarn

/*
 * Keeps one change stamp, a date and a time, for each table name in the LastChanged file, keyed by
 * TABLEID. SetTableLastChanged reads, picks and writes the stamp inside one write transaction. It
 * reports the old and new stamps through optional out pointers. GetTableLastChanged reads a stamp
 * without a transaction.
 */
#include "dictionary/tables/TableLastChanged.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

TableDecl<TableLastChanged> tableLastChangedDeclaration()
{
    return {.label = "TableLastChanged",
            .stored = "LastChanged",
            .prefix = "TLC",
            .fields = {field(&TableLastChanged::TABLEID, "TABLEID", Text{20}),
                       field(&TableLastChanged::DATECHANGED, "DATECHANGED", Date{}),
                       field(&TableLastChanged::TIMECHANGED, "TIMECHANGED", Time{})},
            .keys = {{.name = "TableLastChangedKey", .fields = {"TABLEID"}, .primary = true}}};
}

} // namespace

const TableDef& TableLastChanged::table()
{
    static const TableDef def{tableLastChangedDeclaration()};
    return def;
}

Status SetTableLastChanged(ThreadContext& ctx, const QString& name, int32_t date, bool flag1, int32_t time, bool flag2,
                           ChangeStamp* previous, ChangeStamp* written)
{
    // The read and the write in one transaction: nobody can stamp in between.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    FileManager<TableLastChanged>& fm = ctx.file<TableLastChanged>();
    std::optional<TableLastChanged> rec;
    if (Status s = fm.fetch(rec, TableLastChanged::TableLastChangedKey, {name}); !s)
        return s;
    // Either flag replaces the caller's date and time with the clock. With both flags false, the
    // given values are written as they are, even if they are older than the stored stamp.
    if (flag1 || flag2) {
        date = DateTime::today();
        time = DateTime::clockNow();
        // A stamp is how other stations see that the table changed: a write
        // within the same hundredth of a second as the last one (or after
        // the clock went back) still moves it on.
        if (rec && (date < rec->DATECHANGED || (date == rec->DATECHANGED && time <= rec->TIMECHANGED))) {
            // Example: with a stored time of 500 and the clock also reading 500 on the same day,
            // the new time is 501. A stored time at kEndOfDay rolls over to the next date at time
            // 1.
            date = rec->DATECHANGED;
            time = rec->TIMECHANGED + 1;
            if (time > DateTime::kEndOfDay) {
                ++date;
                time = 1;
            }
        }
    }
    // Filled with the stamp as read, before this write and even if the write later fails. With no
    // row it is an empty ChangeStamp.
    if (previous)
        *previous = rec ? ChangeStamp{rec->DATECHANGED, rec->TIMECHANGED} : ChangeStamp{};
    Status s;
    if (rec) {
        rec->DATECHANGED = date;
        rec->TIMECHANGED = time;
        s = fm.update(*rec);
    } else {
        TableLastChanged fresh = fm.prime();
        fresh.TABLEID = name;
        fresh.DATECHANGED = date;
        fresh.TIMECHANGED = time;
        s = fm.insert(fresh);
    }
    if (!s)
        return s;
    if (s = tx.commit(); !s)
        return s;
    // Set only once the commit has succeeded.
    if (written)
        *written = ChangeStamp{date, time};
    return s;
}

std::optional<ChangeStamp> GetTableLastChanged(ThreadContext& ctx, const QString& name)
{
    std::optional<TableLastChanged> rec;
    // A failed read gives nullopt, while a name with no row gives an empty ChangeStamp, so callers
    // can tell the two cases apart.
    if (Status s = ctx.file<TableLastChanged>().fetch(rec, TableLastChanged::TableLastChangedKey, {name}); !s)
        return std::nullopt;
    return rec ? ChangeStamp{rec->DATECHANGED, rec->TIMECHANGED} : ChangeStamp{};
}

} // namespace zarn

#pragma once

#include <optional>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "platform/Status.h"

namespace zarn {

// Keeps the file managers from stamping this context's writes for a while.
class StampsSuppressed {
public:
    explicit StampsSuppressed(ThreadContext& ctx) : m_ctx(ctx), m_was(ctx.SuppressStamps) { ctx.SuppressStamps = true; }
    ~StampsSuppressed() { m_ctx.SuppressStamps = m_was; }
    StampsSuppressed(const StampsSuppressed&) = delete;
    StampsSuppressed& operator=(const StampsSuppressed&) = delete;

private:
    ThreadContext& m_ctx;
    bool m_was;
};

// Stores the entry id a run gave `rec`, with the run's stamp set by `stamp`.
// A record a user saved meanwhile is read again by `readAgain` and given the
// entry id all the same (an item without its record would be made twice next
// run), keeping the user's own stamp so their change goes out next run.
// `gone` tells of a record deleted meanwhile: nothing is stored then.
// `stored`, when given, becomes the record as stored.
template <class Record, class Stamp, class ReadAgain>
Status storeLink(ThreadContext& ctx, const Record& rec, Stamp stamp, ReadAgain readAgain, bool& gone,
                 Record* stored = nullptr)
{
    gone = false;
    StampsSuppressed quiet(ctx);
    auto& file = ctx.file<Record>();
    Record stamped = rec;
    stamp(stamped);
    Status s = file.update(stamped);
    if (s && stored)
        *stored = stamped;
    if (s.code != Status::Code::Changed && s.code != Status::Code::NotFound)
        return s;
    std::optional<Record> now;
    if (s = readAgain(now); !s)
        return s;
    if (!now) {
        gone = true;
        return Status::ok();
    }
    now->OutlookEntryId = rec.OutlookEntryId;
    s = file.update(*now);
    if (s && stored)
        *stored = *now;
    return s;
}

// Links `rec` to `id`, the address chosen for its new item, before the item
// is sent: a run that loses the server's answer, or is stopped, leaves the
// record linked, and the next run finds the item at that address or makes
// it there, never a second one. In one transaction the record is read again
// by `readAgain`; one deleted meanwhile, or linked to another address than
// `from` (none for a record without an item), is left as it is (`taken`
// false). `stamp` marks it changed for the runs to come until one completes;
// `rec` becomes the record as stored.
template <class Record, class Stamp, class ReadAgain>
Status reserveLink(ThreadContext& ctx, Record& rec, const QString& id, Stamp stamp, ReadAgain readAgain, bool& taken,
                   const QString& from = {})
{
    taken = false;
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    std::optional<Record> now;
    Status s = readAgain(now);
    if (s && now && now->OutlookEntryId.trimmed() == from.trimmed()) {
        StampsSuppressed quiet(ctx);
        now->OutlookEntryId = id.trimmed();
        stamp(*now);
        s = ctx.file<Record>().update(*now);
        taken = bool(s);
    }
    if (s)
        s = tx.commit();
    if (!s) {
        tx.rollback();
        taken = false;
        return s;
    }
    if (taken)
        rec = *now;
    return s;
}

} // namespace zarn

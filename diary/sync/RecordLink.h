#pragma once

#include <optional>

#include "dictionary/ThreadContext.h"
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
template <class Record, class Stamp, class ReadAgain>
Status storeLink(ThreadContext& ctx, const Record& rec, Stamp stamp, ReadAgain readAgain, bool& gone)
{
    gone = false;
    StampsSuppressed quiet(ctx);
    auto& file = ctx.file<Record>();
    Record stamped = rec;
    stamp(stamped);
    Status s = file.update(stamped);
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
    return file.update(*now);
}

} // namespace zarn

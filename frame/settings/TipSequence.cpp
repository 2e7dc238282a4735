#include "frame/settings/TipSequence.h"

#include <optional>

#include "dictionary/ThreadContext.h"

namespace zarn {

namespace {

std::optional<Tips> firstFrom(ThreadContext& ctx, int32_t code)
{
    for (const Tips& t : ctx.file<Tips>().range(Tips::TipKey, {}, Filter::ge(QStringLiteral("TIPCODE"), code)))
        return t;
    return std::nullopt;
}

} // namespace

Tips FirstTip(ThreadContext& ctx, int32_t lastTip)
{
    int32_t current = 0;
    if (lastTip > 0) {
        const std::optional<Tips> shown = firstFrom(ctx, lastTip);
        // Past the last tip: the next one read is the first.
        current = shown ? shown->TIPCODE : INT32_MAX;
    }
    return NextTip(ctx, current);
}

Tips NextTip(ThreadContext& ctx, int32_t current)
{
    if (current < INT32_MAX)
        if (std::optional<Tips> next = firstFrom(ctx, current + 1))
            return *next;
    if (std::optional<Tips> first = firstFrom(ctx, 1))
        return *first;
    Tips empty;
    empty.TIPCODE = 1;
    return empty;
}

} // namespace zarn

#include "frame/settings/TipSequence.h"

#include <optional>

#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The first tip at or after `code`. A failed read is shown once and gives
// the empty tip.
Status firstFrom(ThreadContext& ctx, int32_t code, std::optional<Tips>& out)
{
    Status s = ctx.file<Tips>().readFirst(out, Tips::TipKey, {}, Filter::ge(QStringLiteral("TIPCODE"), code));
    if (!s)
        showFileError(s);
    return s;
}

Tips emptyTip()
{
    Tips empty;
    empty.TIPCODE = 1;
    return empty;
}

} // namespace

Tips FirstTip(ThreadContext& ctx, int32_t lastTip)
{
    int32_t current = 0;
    if (lastTip > 0) {
        std::optional<Tips> shown;
        if (!firstFrom(ctx, lastTip, shown))
            return emptyTip();
        // Past the last tip: the next one read is the first.
        current = shown ? shown->TIPCODE : INT32_MAX;
    }
    return NextTip(ctx, current);
}

Tips NextTip(ThreadContext& ctx, int32_t current)
{
    std::optional<Tips> found;
    if (current < INT32_MAX) {
        if (!firstFrom(ctx, current + 1, found))
            return emptyTip();
        if (found)
            return *found;
    }
    if (firstFrom(ctx, 1, found) && found)
        return *found;
    return emptyTip();
}

} // namespace zarn

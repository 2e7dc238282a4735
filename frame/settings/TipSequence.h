#pragma once

#include <cstdint>

#include "dictionary/tables/Tips.h"

namespace zarn {

class ThreadContext;

// The tip shown first when the tip window opens, after the one shown last
// time (`lastTip`, 0 for none): the tip at or after that code counts as the
// one shown last, and the tip after it is shown.
Tips FirstTip(ThreadContext& ctx, int32_t lastTip);
// The tip after `current` in code order; after the last one, the tip with the
// lowest code from 1 up. An empty tips file gives an empty tip with code 1.
Tips NextTip(ThreadContext& ctx, int32_t current);

} // namespace zarn

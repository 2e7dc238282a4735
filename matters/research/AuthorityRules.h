#pragma once

#include <QString>

#include "matters/research/TopicTree.h"

namespace zarn {

class ThreadContext;
struct Authority;

// The checks of an authority before it is written, in their order. Names are
// compared as the name key compares them (without regard to case).
SaveCheck checkAuthoritySave(ThreadContext& ctx, const Authority& rec);

// The one-line description of an authority attached to a matter: name,
// citation and reference joined by " - " (an empty one keeps its separator),
// then " - Web : " and the address and " - Comment : " and the comment when
// they are not blank; at most 255 characters.
QString AuthDesc(const Authority& rec);

} // namespace zarn

#pragma once

#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Asked by every outermost WriteTransaction once BEGIN has taken the file and
// before anything is written: ok lets the writes go on; a failure rolls back
// and is the transaction's status, which every write made under it meets.
// Installed once by the layer that knows the station's user; while none is
// installed every write may go on. The check may read through `ctx` but
// never writes.
using WriteCheck = Status (*)(ThreadContext& ctx);
void setWriteCheck(WriteCheck check);

// Tells the check's refusals from other failures; installed beside it.
using WriteCheckRefusal = bool (*)(const Status& s);
void setWriteCheckRefusal(WriteCheckRefusal isRefusal);

// Whether `s` is a refusal of the write check. Every later write of the
// station meets it too, so a run that writes one item after another ends at
// it and leaves the items it has not reached as they are. False while no
// check is installed.
bool refusedByWriteCheck(const Status& s);

} // namespace zarn

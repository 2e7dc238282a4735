#include "app/AppWindows.h"

#include "frame/FrameProcedures.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

void registerAppWindows(ThreadManagerClass& tm)
{
    // The feature windows register here as they are built; whatever the
    // menus name and nobody has registered stays a "not built yet" window.
    registerNotBuiltWindows(tm);
}

} // namespace zarn

#include "app/AppWindows.h"

#include "frame/FrameProcedures.h"
#include "framework/list/EditSampleMatters.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

void registerAppWindows(ThreadManagerClass& tm)
{
    // Until the full matter list lands, "Matters" opens the basic list of
    // matters: search, print, filter, export and tagging on the real table.
    tm.registerProcedure(QStringLiteral("EditMatters"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditSampleMatters); });
    // The feature windows register here as they are built; whatever the
    // menus name and nobody has registered stays a "not built yet" window.
    registerNotBuiltWindows(tm);
}

} // namespace zarn

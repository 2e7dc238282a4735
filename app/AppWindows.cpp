#include "app/AppWindows.h"

#include "frame/FrameProcedures.h"
#include "frame/NotBuiltWindow.h"
#include "frame/settings/SettingsWindows.h"
#include "ledger/windows/LedgerWindows.h"
#include "matters/MatterWindows.h"
#include "matters/lists/MatterLists.h"
#include "matters/research/ResearchWindows.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

void registerAppWindows(ThreadManagerClass& tm)
{
    registerSettingsWindows(tm);
    registerMatterWindows(tm);
    registerMatterLists(tm);
    registerResearchWindows(tm);
    registerLedgerWindows(tm);
    // Windows the ledger's buttons reach that are not built yet.
    for (const auto& [procedure, title] : {std::pair{"EditAccountReconciliation", "Account Reconciliation"},
                                           std::pair{"UpdateInvoice", "Invoice"}, std::pair{"UpdateReceipt", "Receipt"}}) {
        const QString name = QString::fromLatin1(procedure);
        if (!tm.hasProcedure(name))
            tm.registerProcedure(name, [&tm, name, title = QString::fromLatin1(title)](const QVariantList&) {
                return tm.startWindow(new NotBuiltWindow(name, title));
            });
    }
    // The feature windows register here as they are built; whatever the
    // menus name and nobody has registered stays a "not built yet" window.
    registerNotBuiltWindows(tm);
}

} // namespace zarn

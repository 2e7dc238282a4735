#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/CloseYearAccounts.h"

namespace zarn {

void registerJournalWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("CloseYearAccounts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new CloseYearAccounts); });
}

} // namespace zarn

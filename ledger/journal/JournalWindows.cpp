#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/CloseYearAccounts.h"
#include "ledger/journal/EditGeneralJournal.h"

namespace zarn {

void registerJournalWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("CloseYearAccounts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new CloseYearAccounts); });
    tm.registerProcedure(QStringLiteral("EditGeneralJournal"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditGeneralJournal); });
}

} // namespace zarn

/*
 * Registers the journal procedures with the thread manager under their names: two open the
 * close-accounts and general journal windows, and two run the journal rebuild in Repair or Update
 * mode.
 */
#include "ledger/journal/JournalWindows.h"

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/CloseYearAccounts.h"
#include "ledger/journal/EditGeneralJournal.h"
#include "ledger/journal/UpdateJournalProgress.h"

namespace zarn {

namespace {

// Arguments that FormCall rejects are refused; otherwise the rebuild's status decides between
// Opened and Refused.
StartResult runRebuild(JournalRun run, const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    const JournalRebuild r = runJournalRebuild(call.context(), run, call.caller());
    return r.status ? StartResult::Opened : StartResult::Refused;
}

} // namespace

void registerJournalWindows(ThreadManagerClass& tm)
{
    // tm is captured by reference, so the manager must outlive every call to these registered
    // procedures.
    tm.registerProcedure(QStringLiteral("CloseYearAccounts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new CloseYearAccounts); });
    tm.registerProcedure(QStringLiteral("EditGeneralJournal"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditGeneralJournal); });
    tm.registerProcedure(QStringLiteral("RepairJournal"),
                         [](const QVariantList& args) { return runRebuild(JournalRun::Repair, args); });
    tm.registerProcedure(QStringLiteral("UpdateJournal"),
                         [](const QVariantList& args) { return runRebuild(JournalRun::Update, args); });
}

} // namespace zarn

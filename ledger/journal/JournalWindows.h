#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the general journal's windows with the window registry:
//   "EditGeneralJournal"  no arguments; the window "General Journal", one at most
//   "CloseYearAccounts"   no arguments; the window "Close Accounts", one at most
//   "RepairJournal", "UpdateJournal"  (caller, optional: a QObject* that is an
//                         AppWindowManager, whose context they run on): the
//                         journal repair or rebuild under "Update Journal";
//                         Refused when the run was refused
void registerJournalWindows(ThreadManagerClass& tm);

} // namespace zarn

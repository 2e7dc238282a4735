#include "app/AppWindows.h"

#include "billing/daybook/DayBookWindows.h"
#include "billing/invoices/windows/InvoiceWindows.h"
#include "billing/receipts/windows/ReceiptWindows.h"
#include "billing/reports/windows/PracticeReportRun.h"
#include "billing/reports/windows/SnapShotWindow.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "conversion/verify/VerifyDataFile.h"
#include "diary/DiaryWindows.h"
#include "diary/calendar/Diary.h"
#include "diary/emails/EditEmails.h"
#include "diary/tasks/TaskWindows.h"
#include "diary/timeentries/EditDiaryEntries.h"
#include "documents/editor/TemplateEditorWindows.h"
#include "documents/labels/windows/LabelWindows.h"
#include "documents/maintenance/TemplateMaintenanceWindows.h"
#include "documents/registers/DocumentRegister.h"
#include "documents/window/LetterGeneratorWindow.h"
#include "exchange/myob/windows/ExportAccounts.h"
#include "frame/FrameProcedures.h"
#include "frame/settings/SettingsWindows.h"
#include "framework/editor/EditorWindows.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/journal/JournalWindows.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "ledger/reports/windows/AccrualReportRun.h"
#include "ledger/spend/EditSpendMoney.h"
#include "ledger/windows/LedgerWindows.h"
#include "matters/MatterWindows.h"
#include "matters/lists/MatterLists.h"
#include "matters/research/ResearchWindows.h"

namespace zarn {

void registerAppWindows(ThreadManagerClass& tm)
{
    // A new feature area's call belongs in this run, above registerNotBuiltWindows, which only
    // fills the names still left without a window when it runs.
    registerSettingsWindows(tm);
    registerMatterWindows(tm);
    registerMatterLists(tm);
    registerResearchWindows(tm);
    registerLedgerWindows(tm);
    registerEditorWindows(tm);
    registerSpendMoneyWindow(tm);
    registerTimeBillingWindows(tm);
    registerAccrualReports(tm);
    registerPracticeReports(tm);
    registerSnapShotWindow(tm);
    registerInvoiceWindows(tm);
    registerDayBookWindows(tm);
    registerJournalWindows(tm);
    registerReceiptWindows(tm);
    registerReceiveMoneyWindow(tm);
    registerReconciliationWindow(tm);
    // Document registers, labels, template editing and maintenance, then the diary, task and
    // time-entry windows; every call takes the manager by reference, so all of them add to the
    // same one.
    registerDocumentRegisterWindows(tm);
    registerLabelWindows(tm);
    registerTemplateEditorWindows(tm);
    registerDocumentWindows(tm);
    registerTemplateMaintenanceWindows(tm);
    registerDiaryWindows(tm);
    registerDiaryCalendarWindows(tm);
    registerVerifyDataFile(tm);
    registerTaskWindows(tm);
    registerDiaryEntriesWindow(tm);
    registerExportAccountsWindow(tm);
    // The last real area is the e-mail windows, from the diary's e-mail module.
    registerEmailWindows(tm);
    // The feature windows register here as they are built; whatever the
    // menus name and nobody has registered stays a "not built yet" window.
    registerNotBuiltWindows(tm);
}

} // namespace zarn

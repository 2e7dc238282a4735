/*
 * Lists the frame's windows with their titles and makes each of them startable. Every listed
 * procedure without its own registration, and every unknown name, opens a NotBuiltWindow under its
 * title. windowTitleOf looks in the frame's list first, then in the windows that other windows
 * start, and otherwise gives the name back. StartProcedureByName maps a few names, in any case, to
 * procedures with fixed starting arguments.
 */
#include "frame/FrameProcedures.h"

#include "frame/NotBuiltWindow.h"
#include "platform/Prompt.h"

namespace zarn {

const std::vector<FrameWindow>& frameWindows()
{
    // A function-local static, built on the first call and kept for the rest of the run. Callers
    // may therefore hold the returned reference.
    static const std::vector<FrameWindow> windows{
        {"EditMatters", "Matters"},
        {"EditContacts", "Contacts"},
        {"EditDayBook", "Day Book"},
        {"EditTasksAll", "Tasks - All Matters"},
        {"Diary", "Diary"},
        {"EditInvoices", "Invoices"},
        {"EditReceiveMoney", "Receive Money"},
        {"EditSpendMoney", "Spend Money"},
        {"EditAuthorities", "Authorities - Master List"},
        {"EditDocuments", "Register - All Matters"},
        {"EditEmails", "Manage Emails"},
        {"EditChartOfAccounts", "Chart of Accounts"},
        {"EditGeneralJournal", "General Journal"},
        {"ExportAccounts", "Post to MYOB software"},
        {"CloseYearAccounts", "Close Year Accounts"},
        {"PrintAgedDebtors", "Aged Debtors Report"},
        {"PrintGSTStatement", "GST Report / Cash Profit Loss"},
        {"PrintSolicitorPaymentHistory", "Solicitor Payment History"},
        {"PrintUnbilledWork", "Unbilled Work"},
        {"PrintProfitAndLoss", "Profit and Loss Statement"},
        {"PrintBalanceSheet", "Balance Sheet"},
        {"PrintTrialBalance", "Trial Balance"},
        {"PrintGeneralJournal", "General Journal Report"},
        {"PrintGeneralLedgerSummary", "General Ledger - Summary"},
        {"PrintGeneralLedgerDetail", "General Ledger - Detail"},
        {"SnapShot", "Snap Shot"},
        {"VerifyDataFile", "Verify Data File"},
        {"Navigation", "Navigation"},
        {"TipsWindow", "Tip of the Day"},
        {"AboutZarn", "About Zarn"},
        {"UpdateSystem", "System Settings"},
        {"UpdatePassword", "Change Password"},
        {"EditUsers", "Users"},
        {"EditLookups", "Lookups"},
    };
    return windows;
}

namespace {

// Windows that other windows start by name, with the titles they will have.
const FrameWindow kStartedByWindows[] = {
    {"EditMatterTimeAndBilling", "Time and Billing"},
    {"UpdateWorkItemTimer", "Timer"},
    {"EditMatterTasks", "Tasks"},
    {"EditMatterDocuments", "Document Register"},
    {"LetterGeneratorWindow", "Documents"},
    {"PrepareInstantInvoice", "Prepare Instant Invoice"},
    {"UpdateAdditionalText", "Additional Text"},
    {"EditAccountReconciliation", "Account Reconciliation"},
    {"UpdateInvoice", "Invoice"},
    {"UpdateReceipt", "Receipt"},
    {"EditDiaryEntries", "Create Time Entries from Diary"},
};

} // namespace

// The comparison is exact and case-sensitive. For example, "Diary" gives "Diary", "UpdateInvoice"
// gives "Invoice", and an unlisted "Foo" comes back as "Foo".
QString windowTitleOf(const QString& procedure)
{
    for (const FrameWindow& w : frameWindows())
        if (procedure == QLatin1String(w.procedure))
            return QString::fromLatin1(w.title);
    for (const FrameWindow& w : kStartedByWindows)
        if (procedure == QLatin1String(w.procedure))
            return QString::fromLatin1(w.title);
    return procedure;
}

void registerNotBuiltWindows(ThreadManagerClass& tm)
{
    // Whatever starts a window nobody registered gets it under its title.
    tm.setUnknownProcedure([&tm](const QString& procedure, const QVariantList&) {
        // The callback holds tm by reference, so the manager must outlive every start made through
        // it. The window's title may be the bare procedure name when neither list knows it.
        return tm.startWindow(new NotBuiltWindow(procedure, windowTitleOf(procedure)));
    });
    for (const FrameWindow& w : frameWindows()) {
        const QString procedure = QString::fromLatin1(w.procedure);
        // A procedure that is already registered keeps its own start. Calling this after the real
        // windows have registered therefore leaves them alone and fills only the gaps.
        if (tm.hasProcedure(procedure))
            continue;
        const QString title = QString::fromLatin1(w.title);
        // procedure and title are captured by value, because the loop's locals end with each turn.
        tm.registerProcedure(procedure, [&tm, procedure, title](const QVariantList& args) {
            // Started with a blank text at every open, the tips show only when
            // the user asked for them, which nobody can do before they exist.
            if (procedure == QLatin1String("TipsWindow") && (args.isEmpty() || args.front().toString().isEmpty()))
                return StartResult::Refused;
            return tm.startWindow(new NotBuiltWindow(procedure, title));
        });
    }
}

StartResult StartProcedureByName(const QString& name)
{
    ThreadManagerClass& tm = AppThreadManager();
    const QString upper = name.toUpper();
    // Matching ignores case, so "income" and "Income" both start EditReceiveMoney. Each name
    // passes its own fixed arguments: an empty string and two zeros; three "0" strings; two zeros;
    // and two zeros again for the day book.
    if (upper == QLatin1String("INCOME"))
        return tm.StartProcedureByName(QStringLiteral("EditReceiveMoney"), {QString(), 0, 0});
    if (upper == QLatin1String("EXPENSE"))
        return tm.StartProcedureByName(QStringLiteral("EditSpendMoney"),
                                       {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    if (upper == QLatin1String("INVOICE"))
        return tm.StartProcedureByName(QStringLiteral("EditInvoices"), {0, 0});
    if (upper == QLatin1String("DAY BOOK"))
        return tm.StartProcedureByName(QStringLiteral("EditDayBook"), {0, 0});
    // Any other name shows a message and returns Unknown without reaching the thread manager.
    showMessage({}, QStringLiteral("Unknown proc ") + name);
    return StartResult::Unknown;
}

} // namespace zarn

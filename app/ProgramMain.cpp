#include "app/ProgramMain.h"

#include <QApplication>

#include "app/AppServices.h"
#include "app/AppWindows.h"
#include "app/DocumentQuestions.h"
#include "app/StartUp.h"
#include "datafile/CommandLine.h"
#include "diary/AppointmentQueues.h"
#include "diary/reminders/DiaryReminders.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "framework/windows/OfficeWaitNote.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/automation/Automation.h"

namespace zarn {

int ProgramMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn"));
    QApplication::setOrganizationName(QStringLiteral("Zarn"));

    // The error manager starts with the program's wording of a refused delete.
    ProcessObjects objects;
    installProcessObjects(&objects);
    AccessRightsClass security;
    installGlobalSecurity(&security);
    AppThreadManagerClass threads;
    installAppThreadManager(&threads);
    // The diary's lists, shared by every window that reads appointments.
    AppointmentQueues appointmentLists;
    installAppointmentQueues(&appointmentLists);
    // The one reminder engine, before any window runs.
    DiaryReminderClass reminders;
    installDiaryReminders(&reminders);

    AppUtility().Init();
    setCommandLine(CommandLine::parse(QApplication::arguments()));
    installMessageBoxPrompt();
    installOfficeWaitNote();
    QApplication::setWindowIcon(iconFor(QStringLiteral("zarn.ico")));
    installAppServices();
    registerAppWindows(threads);
    installDocumentQuestions();

    StartUp();
    // The office the controls shared ends with the program.
    automation::unloadUnused();

    installDiaryReminders(nullptr);
    installAppointmentQueues(nullptr);
    installAppThreadManager(nullptr);
    installGlobalSecurity(nullptr);
    installProcessObjects(nullptr);
    return 0;
}

} // namespace zarn

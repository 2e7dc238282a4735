#include "app/AppServices.h"

#include <QApplication>

#include "app/StatusWindow.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/windows/ConvertingDatabase.h"
#include "costing/pricing/PricingServices.h"
#include "datafile/DefaultRecords.h"
#include "datafile/LifecycleServices.h"
#include "diary/DiaryServices.h"
#include "diary/emails/EditEmails.h"
#include "diary/reminders/DiaryReminders.h"
#include "diary/sync/SyncWindows.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "documents/generator/GeneratorServices.h"
#include "frame/Logon.h"
#include "frame/ZarnMain.h"
#include "frame/settings/SettingsWindows.h"
#include "framework/net/TransferWindows.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/RecalcAllMatterTotals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace zarn {

QString supportAddress()
{
    return QStringLiteral("https://zarn.example/support");
}

QString supportTelephone()
{
    return IniFile(paths::iniFile()).value(QStringLiteral("Config"), QStringLiteral("SupportTelephone"), {}).trimmed();
}

void installAppServices()
{
    Services& s = services();
    s.FileErrorName = &AppErrorClass::windowName;
    s.SupportAddress = &supportAddress;
    s.SupportTelephone = &supportTelephone;
    installPricingServices(s);
    installGeneratorServices(s);

    LifecycleServices& l = lifecycleServices();
    l.Logon = &Logon;
    l.ConvertDataFiles = &ConvertDataFiles;
    l.RecalcAllMatterTotals = [](ThreadContext& ctx) { (void)RecalcAllMatterTotals(ctx); };
    l.ShowProgress = &StatusWindow::showStatus;
    l.EndProgress = &StatusWindow::end;
    installConvertingDatabaseWindow();
    installSettingsServices();
    installDiaryServices(s, l);
    installReminderServices();
    // The toolbox's Outlook menu runs the synchronisation on its worker.
    installSynchronisationServices();
    // E-mail sends and downloads show their progress windows.
    installTransferWindows();
    // The registers open a linked e-mail by its entry id.
    s.OpenReceivedEmail = [](const QString& entryId) {
        ThreadContext ctx;
        return openReceivedEmail(ctx, entryId);
    };
    // The frame tells the user of a data file replaced under this station.
    // It is found before it is told: opening the file again closes windows,
    // and the top-level popups of their menus with them.
    s.DataFileReplaced = [](const QString& path) {
        ZarnMain* frame = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((frame = qobject_cast<ZarnMain*>(w)))
                break;
        if (frame)
            frame->dataFileReplaced(path);
    };
    // The text editor loads the standard work texts on request.
    s.AddStandardTexts = &AddTextNoteRecords;
}

} // namespace zarn

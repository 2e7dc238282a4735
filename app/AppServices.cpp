#include "app/AppServices.h"

#include "app/DataFileVersionGate.h"
#include "app/StatusWindow.h"
#include "billing/pricing/PricingServices.h"
#include "datafile/LifecycleServices.h"
#include "diary/DiaryServices.h"
#include "dictionary/Services.h"
#include "documents/generator/GeneratorServices.h"
#include "frame/Logon.h"
#include "frame/settings/SettingsWindows.h"
#include "framework/net/TransferWindows.h"
#include "framework/utility/AppErrorClass.h"
#include "matters/RecalcAllMatterTotals.h"

namespace zarn {

QString supportAddress()
{
    return QStringLiteral("https://zarn.example/support");
}

void installAppServices()
{
    Services& s = services();
    s.FileErrorName = &AppErrorClass::windowName;
    s.SupportAddress = &supportAddress;
    installPricingServices(s);
    installGeneratorServices(s);

    LifecycleServices& l = lifecycleServices();
    l.Logon = &Logon;
    l.ConvertDataFiles = &checkDataFileVersion;
    l.RecalcAllMatterTotals = [](ThreadContext& ctx) { (void)RecalcAllMatterTotals(ctx); };
    l.ShowProgress = &StatusWindow::showStatus;
    l.EndProgress = &StatusWindow::end;
    installSettingsServices();
    installDiaryServices(s, l);
    // E-mail sends and downloads show their progress windows.
    installTransferWindows();
}

} // namespace zarn

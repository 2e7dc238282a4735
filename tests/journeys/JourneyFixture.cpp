#include "tests/journeys/JourneyFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>

#include "app/AppServices.h"
#include "app/AppWindows.h"
#include "app/DocumentQuestions.h"
#include "app/StartUp.h"
#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "diary/AppointmentQueues.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"
#include "platform/Paths.h"

namespace zarn::test {

Journey::Journey() = default;
Journey::~Journey() = default;

void Journey::SetUp()
{
    QFile::remove(paths::iniFile());
    // As ProgramMain makes and installs them, in its order.
    m_objects = std::make_unique<ProcessObjects>();
    installProcessObjects(m_objects.get());
    m_security = std::make_unique<AccessRightsClass>();
    installGlobalSecurity(m_security.get());
    m_threads = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(m_threads.get());
    m_appointments = std::make_unique<AppointmentQueues>();
    installAppointmentQueues(m_appointments.get());
    AppUtility().Init();
    setCommandLine(CommandLine::parse({QStringLiteral("zarn")}));
    QApplication::setWindowIcon(iconFor(QStringLiteral("zarn.ico")));
    installAppServices();
    registerAppWindows(*m_threads);
    installDocumentQuestions();
    // As StartUp does before the frame opens.
    AppUtility().setApplicationFolder(paths::dataFolder());
    LocateSideFiles(paths::databaseFolder());

    // Each registered window is started through its own procedure; the
    // journey notes the name, its caller's arguments and the result.
    for (const QString& name : m_threads->procedureNames()) {
        ThreadManagerClass::Procedure real = m_threads->procedure(name);
        m_threads->registerProcedure(name, [this, name, real](const QVariantList& args) {
            const std::size_t at = starts.size();
            starts.push_back({name, args, StartResult::Unknown});
            const StartResult r = real(args);
            if (at < starts.size())
                starts[at].result = r;
            return r;
        });
    }
    frame = std::make_unique<ZarnMain>();
    frame->resize(1600, 1000);
    frame->show();
}

void Journey::TearDown()
{
    if (frame) {
        closeWindows();
        if (frame->dataFileOpen()) {
            whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
            EXPECT_TRUE(frame->CloseDataFile());
        }
        frame.reset();
    }
    settle();
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    services() = {};
    setCommandLine({});
    QApplication::setWindowIcon(QIcon());
    installAppointmentQueues(nullptr);
    m_appointments.reset();
    installAppThreadManager(nullptr);
    m_threads.reset();
    installGlobalSecurity(nullptr);
    m_security.reset();
    installProcessObjects(nullptr);
    m_objects.reset();
}

void Journey::open(const QString& path)
{
    frame->setFileToOpen(path);
    frame->OpenDataFile();
    ASSERT_TRUE(frame->dataFileOpen()) << "the frame did not open " << path.toStdString();
    settle();
}

QAction* Journey::menuItem(const QString& path) const
{
    QAction* a = frame->menuItem(path.split(QLatin1Char('>')));
    EXPECT_TRUE(a) << "the frame has no menu item " << path.toStdString();
    return a;
}

QMdiArea* Journey::area() const
{
    return frame->mdiArea();
}

std::vector<QMdiSubWindow*> Journey::subWindows() const
{
    std::vector<QMdiSubWindow*> out;
    for (QMdiSubWindow* sub : area()->subWindowList())
        if (sub->widget())
            out.push_back(sub);
    return out;
}

QWidget* Journey::window(const QString& title) const
{
    for (QMdiSubWindow* sub : subWindows())
        if (sub->widget()->windowTitle().startsWith(title))
            return sub->widget();
    return nullptr;
}

void Journey::closeWindows()
{
    area()->closeAllSubWindows();
    settle();
}

} // namespace zarn::test

#include "tests/journeys/JourneyFixture.h"

#include <functional>

#include <sqlite3.h>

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

QStringList booksOutOfBalance(const QString& dataFile)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("the data file cannot be read: ") + dataFile};
    }
    const auto each = [&](const char* sql, const std::function<QString(sqlite3_stmt*)>& say) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            out << QString::fromUtf8(sqlite3_errmsg(db));
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            out << say(st);
        sqlite3_finalize(st);
    };
    const auto money = [](sqlite3_stmt* st, int c) {
        return QString::number(double(sqlite3_column_int64(st, c)) / 100.0, 'f', 2);
    };
    each("SELECT JournalId, SUM(CASE WHEN DebitCredit = 'DR' THEN Amount ELSE 0 END),"
         " SUM(CASE WHEN DebitCredit = 'DR' THEN 0 ELSE Amount END) FROM JournalItem"
         " GROUP BY JournalId HAVING SUM(CASE WHEN DebitCredit = 'DR' THEN Amount ELSE -Amount END) <> 0",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("journal %1 has debits %2 and credits %3")
                 .arg(sqlite3_column_int64(st, 0))
                 .arg(money(st, 1), money(st, 2));
         });
    each("SELECT i.InvoiceCode, i.AmountPaid, COALESCE(SUM(a.Amount), 0) FROM Invoice i"
         " LEFT JOIN ReceiptAllocation a ON a.InvoiceCode = i.InvoiceCode GROUP BY i.InvoiceCode"
         " HAVING i.AmountPaid <> COALESCE(SUM(a.Amount), 0)",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("invoice %1 shows %2 paid, its allocations add up to %3")
                 .arg(sqlite3_column_int64(st, 0))
                 .arg(money(st, 1), money(st, 2));
         });
    sqlite3_close(db);
    return out;
}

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

/*
 * Builds and clears the shared setting of the frame tests. SetUp points the history table, the
 * application folder and a fresh settings file at the test's temporary folder, and installs a
 * thread manager with the frame's windows and the sign-on service. TearDown clears each of those
 * globals again, so no test inherits another's user, tables or sign-on failures. practiceFile
 * fills a defaults data file with a practice name and with users whose passwords are stored
 * hashed.
 */
#include "tests/frame/FrameFixture.h"

#include <QCoreApplication>
#include <QFile>

#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "frame/ErrorTexts.h"
#include "frame/FrameProcedures.h"
#include "frame/Logon.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Paths.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

StubbornWindow::StubbornWindow(const QString& name, int refusals) : AppWindowManager(name), refusals(refusals)
{
    setWindowTitle(name);
}

bool StubbornWindow::TakeCloseEvent()
{
    // Every request is counted, refused or not. A positive count refuses and drops by one, so
    // refusals 2 refuses twice and passes the third to the base class; a negative count is never
    // decremented and refuses every time.
    ++closeRequests;
    if (refusals != 0) {
        if (refusals > 0)
            --refusals;
        return false;
    }
    return AppWindowManager::TakeCloseEvent();
}

void FrameTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Removing the settings file starts each test without settings written by an earlier one.
    QFile::remove(paths::iniFile());
    setBusyTimeout(200);
    SetTableLocation(FileHistory::table(), file(QStringLiteral("History.dat")));
    AppUtility().setApplicationFolder(m_dir.path() + QStringLiteral("/"));
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    registerNotBuiltWindows(*tm);
    lifecycleServices().Logon = &Logon;
    InstallProgramErrorTexts();
    // Failed sign-ons keep the next one waiting; a test waits milliseconds.
    putSetting(QStringLiteral("Logon"), QStringLiteral("RetryDelay"), QStringLiteral("5"));
}

void FrameTest::TearDown()
{
    settle();
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    setCommandLine({});
    GlobalSecurity().SetUser(0, {}, {}, {});
    // Clears the sign-on failure count, which would otherwise hold back the next test's sign-on.
    LogonThrottle::succeeded();
    // The global is cleared before the manager is destroyed, so it never points at a freed object.
    installAppThreadManager(nullptr);
    tm.reset();
    AppUtility().setTemplatesFolder({});
    AppUtility().setDocumentsFolder({});
}

void FrameTest::putSetting(const QString& section, const QString& key, const QString& value)
{
    UtilityClass u;
    u.Init();
    ASSERT_TRUE(u.PutSetting(section, key, value));
}

TempDataFile FrameTest::practiceFile(const QString& practiceName, const std::vector<UserSpec>& users)
{
    TempDataFile f = TempDataFile::withDefaults();
    ThreadContext ctx(f.path());
    auto& sys = ctx.file<System>();
    for (const System& r : test::rowsOf(sys, System::BarristerKey)) {
        System changed = r;
        changed.BARRISTERSNAME = practiceName;
        EXPECT_TRUE(sys.update(r, changed).isOk());
        // Only the first System row in barrister-key order is renamed.
        break;
    }
    for (const UserSpec& wanted : users) {
        Users u = ctx.file<Users>().prime();
        u.UserName = wanted.name;
        // The ID is the name's first letter plus the count of users before this insert, so two
        // names with the same first letter still get different IDs.
        u.USERID = wanted.name.left(1) + QString::number(test::counted(ctx.file<Users>()));
        u.FullName = wanted.name;
        u.USERPASSWORD = HashPassword(wanted.password);
        u.ACCESSRIGHTS = wanted.rights;
        EXPECT_TRUE(ctx.file<Users>().insert(u).isOk());
    }
    return f;
}

std::array<int32_t, kAccessRightsElements> everyRight()
{
    return allRights();
}

std::array<int32_t, kAccessRightsElements> onlyRights(std::initializer_list<std::pair<Area, int32_t>> rights)
{
    std::array<int32_t, kAccessRightsElements> r{};
    for (const auto& [area, bits] : rights)
        r[std::size_t(*areaElement(area) - 1)] |= bits;
    return r;
}

} // namespace zarn::test

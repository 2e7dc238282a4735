/*
 * Gives each settings test its own environment. Before each test it gets a temporary folder for
 * the side tables, removes the settings and secrets files, creates a fresh thread manager, opens a
 * default data file with a history row, and signs on an administrator with every right. The steps
 * in SetUp must run in this order: the table locations and the application folder have to point
 * into the temporary folder before the data file is opened and the first user is written. TearDown
 * clears the same global state so the next test starts empty. The read helpers each use a new
 * context or utility object.
 */
#include "tests/frame/settings/SettingsFixture.h"

#include <QCoreApplication>
#include <QFile>

#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Tips.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Paths.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

std::array<int32_t, kAccessRightsElements> onlyRights(std::initializer_list<std::pair<Area, int32_t>> rights)
{
    // Starts with every element zero, so an area not listed has no rights at all.
    std::array<int32_t, kAccessRightsElements> r{};
    for (const auto& [area, bits] : rights)
        r[std::size_t(*areaElement(area) - 1)] |= bits;
    return r;
}

void SettingsTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // With both files gone, each setting a test reads starts at its default, and no stored
    // password carries over from an earlier test.
    QFile::remove(paths::iniFile());
    QFile::remove(paths::secretsFile());
    setBusyTimeout(200);
    // Points the history and tips tables into the test folder, so inserts never reach files shared
    // between tests.
    SetTableLocation(FileHistory::table(), file(QStringLiteral("History.dat")));
    SetTableLocation(Tips::table(), file(QStringLiteral("Tips.dat")));
    // The trailing slash is needed because default folders are built by appending a name straight
    // onto this path.
    AppUtility().setApplicationFolder(m_dir.path() + QStringLiteral("/"));
    // Regional state lives in a global translator, so it is reset here and again in TearDown to
    // stop one test's symbol or translations reaching the next.
    Translator().clearTranslations();
    Translator().CurrencySymbol = QStringLiteral("$");
    tm = std::make_unique<AppThreadManagerClass>();
    // Installed before any window can start. TearDown uninstalls it before resetting the pointer,
    // so the global never refers to a freed manager.
    installAppThreadManager(tm.get());
    openFile(m_file);
    // Must come after openFile, because the user row is written into the file that has just been
    // bound.
    signOn(QStringLiteral("Admin"), allRights());
    ThreadContext ctx;
    System named = systemRecord();
    named.BARRISTERSNAME = QStringLiteral("Test Practice");
    // update takes the row as read and the changed row, so the row is read again here to supply
    // the first argument.
    ASSERT_TRUE(ctx.file<System>().update(systemRecord(), named).isOk());
}

void SettingsTest::TearDown()
{
    // Runs first, so windows a test left closing finish while the services they use still exist.
    settle();
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    navigationServices() = {};
    // User 0 with empty rights is the signed-off state that openFile also sets.
    GlobalSecurity().SetUser(0, {}, {}, {});
    installAppThreadManager(nullptr);
    tm.reset();
    Translator().clearTranslations();
    Translator().CurrencySymbol = QStringLiteral("$");
}

// Signs everyone off, points every table at f, and records f as the open practice session. With
// withHistory it also inserts a FileHistory row keyed by f's path, which historyEntry later finds.
void SettingsTest::openFile(const TempDataFile& f, bool withHistory)
{
    // As Close Data File does: nobody is signed on to the file opened next.
    GlobalSecurity().SetUser(0, {}, {}, {});
    SetTableNames(true, f.path());
    PracticeSession session;
    session.DataFileName = f.path();
    session.DataFileOpened = true;
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    if (withHistory) {
        ThreadContext ctx;
        FileHistory h = ctx.file<FileHistory>().prime();
        h.FILENAME = f.path();
        h.DESCRIPTION = QStringLiteral("The practice");
        ASSERT_TRUE(ctx.file<FileHistory>().insert(h).isOk());
    }
}

Users SettingsTest::addUser(const QString& name, const std::array<int32_t, kAccessRightsElements>& rights,
                            const QString& password)
{
    ThreadContext ctx;
    Users u = ctx.file<Users>().prime();
    u.UserName = name;
    u.FullName = name + QStringLiteral(" Full");
    // Only the hash is stored. An empty password is hashed like any other.
    u.USERPASSWORD = HashPassword(password);
    u.ACCESSRIGHTS = rights;
    // A failed insert fails the test, but the built record is still returned.
    EXPECT_TRUE(ctx.file<Users>().insert(u).isOk());
    return u;
}

Users SettingsTest::signOn(const QString& name, const std::array<int32_t, kAccessRightsElements>& rights,
                           const QString& password)
{
    Users u = addUser(name, rights, password);
    // The record as built is signed on, so the current rights are exactly the ones given.
    SignOnUser(u);
    return u;
}

System SettingsTest::systemRecord()
{
    ThreadContext ctx;
    // Returns the first row in BarristerKey order; the loop ends on its first pass.
    for (const System& r : test::rowsOf(ctx.file<System>(), System::BarristerKey))
        return r;
    // With no row, this records a failure and returns a default record so the test can go on.
    ADD_FAILURE() << "no settings record";
    return {};
}

std::optional<FileHistory> SettingsTest::historyEntry()
{
    ThreadContext ctx;
    // Looks the row up by the open file's path; the result is empty if openFile was told to skip
    // history.
    return test::fetched(ctx.file<FileHistory>(), FileHistory::FileNameKey, {m_file.path()});
}

QString SettingsTest::setting(const QString& section, const QString& key, const QString& fallback)
{
    // Each call makes and initialises its own UtilityClass, independent of any object the test
    // holds.
    UtilityClass u;
    u.Init();
    return u.GetSetting(section, key, fallback);
}

void SettingsTest::putSetting(const QString& section, const QString& key, const QString& value)
{
    UtilityClass u;
    u.Init();
    ASSERT_TRUE(u.PutSetting(section, key, value));
}

} // namespace zarn::test

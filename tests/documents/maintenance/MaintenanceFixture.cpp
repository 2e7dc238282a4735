/*
 * Prepares and removes the shared state each template maintenance test needs. This covers table
 * locations, application folders, the installed thread manager with its windows, the open practice
 * data file, an administrator and two Fields rows.
 */
#include "tests/documents/maintenance/MaintenanceFixture.h"

#include <QFile>

#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/FileHistory.h"
#include "documents/maintenance/TemplateMaintenanceWindows.h"
#include "frame/ErrorTexts.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Paths.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

void MaintenanceTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The settings file is removed here and again at teardown, so no stored setting passes between
    // tests.
    QFile::remove(paths::iniFile());
    SetTableLocation(FileHistory::table(), folder() + QStringLiteral("History.dat"));
    SetTableLocation(Fields::table(), folder() + QStringLiteral("Fields.dat"));
    AppUtility().setApplicationFolder(folder());
    AppUtility().setTemplatesFolder(folder() + QStringLiteral("Templates/"));
    InstallProgramErrorTexts();
    // The manager is installed globally before the maintenance windows are registered on it.
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    registerTemplateMaintenanceWindows(*tm);
    SetTableNames(true, m_file.path());
    PracticeSession session;
    session.DataFileName = m_file.path();
    session.DataFileOpened = true;
    setPracticeSession(session);
    const auto rights = allRights();
    GlobalSecurity().SetUser(1, QStringLiteral("Admin"), QStringLiteral("ADM"), rights);
    ThreadContext ctx;
    // Two fields, m-mat and m-csal, are inserted with descriptions so the tests have field names
    // to offer.
    for (const char* name : {"m-mat", "m-csal"}) {
        Fields f = ctx.file<Fields>().prime();
        f.Name = QString::fromLatin1(name);
        f.Description = QStringLiteral("Field ") + f.Name;
        ASSERT_TRUE(ctx.file<Fields>().insert(f).isOk());
    }
}

void MaintenanceTest::TearDown()
{
    // Pending work is settled first. The manager is uninstalled before it is destroyed, so the
    // global never points at a freed object.
    settle();
    SetTableNames(false, {});
    setPracticeSession({});
    GlobalSecurity().SetUser(0, {}, {}, {});
    installAppThreadManager(nullptr);
    tm.reset();
    SetTableLocation(Fields::table(), QString());
    SetTableLocation(FileHistory::table(), QString());
    QFile::remove(paths::iniFile());
}

} // namespace zarn::test

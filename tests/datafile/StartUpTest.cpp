/*
 * Tests the start-up choices. The command line gives the run mode, the CHAIN flag and the folders.
 * LocateSideFiles places the side tables (Fields, Tips, History) using the installation's database
 * folder, the user's data folder and the machine file. LocateSideFiles returns the locations and
 * also sets them as the tables' locations, so TableLocation agrees with what it returns.
 */
#include <QDir>
#include <QFile>

#include "app/StartUp.h"
#include "datafile/CommandLine.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Tips.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"

namespace zarn::test {

namespace {

using StartUpTest = LifecycleTest;

CommandLine line(const std::vector<const char*>& args)
{
    // The program name comes first, as in argv, so the arguments given are the ones after it.
    QStringList list{QStringLiteral("zarn")};
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return CommandLine::parse(list);
}

} // namespace

// The mode key and its value are matched in any case. An unknown or empty mode runs the frame, and
// other arguments before the mode do not matter.
TEST_F(StartUpTest, CommandLineChoosesTheRun)
{
    struct Case {
        std::vector<const char*> args;
        RunMode mode;
    } cases[] = {
        {{"mode=template"}, RunMode::TemplateEditor},
        {{"mode=Template", "file=letter.dot"}, RunMode::TemplateEditor},
        {{"MODE=import"}, RunMode::Importer},
        {{}, RunMode::Frame},
        {{"mode=foo"}, RunMode::Frame},
        {{"mode="}, RunMode::Frame},
        {{"/nettalklog", "mode=import"}, RunMode::Importer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.args).arguments().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runModeOf(line(c.args)), c.mode);
    }

    EXPECT_TRUE(line({"templates=/t", "documents=/d", "CHAIN"}).chain());
    EXPECT_FALSE(line({"CHAIN"}).chain());
    // CHAIN counts only in upper case and only as the third argument.
    EXPECT_FALSE(line({"a", "b", "chain"}).chain());
    // The value is split at the first '=', so "/srv/a=b" keeps its own '='.
    const CommandLine folders = line({"Templates=/srv/a=b", "documents=/srv/docs"});
    EXPECT_EQ(folders.templates(), QStringLiteral("/srv/a=b"));
    EXPECT_EQ(folders.documents(), QStringLiteral("/srv/docs"));
}

TEST_F(StartUpTest, MissingDatabaseFolderIsReportedOnceAndStartUpGoesOn)
{
    // A name for a folder that is never created.
    const QString missing = file(QStringLiteral("Database/"));
    const SideFileLocations where = LocateSideFiles(missing);

    EXPECT_TRUE(where.databaseFolderMissing);
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage m = prompts().messages().front();
    EXPECT_EQ(m.title, QStringLiteral("Folder missing"));
    EXPECT_EQ(m.icon, Icon::None);
    EXPECT_EQ(m.text, QStringLiteral("It appears that Zarn's internal database folder (") + missing
                          + QStringLiteral(
                              ") is missing. Zarn may not have been installed properly and may not work properly."));
    // Without the folder, Fields falls back to a path relative to the working folder, while
    // History stays in the data folder.
    EXPECT_EQ(where.fields, QStringLiteral("./Fields.dat"));
    EXPECT_EQ(TableLocation(Fields::table()), QStringLiteral("./Fields.dat"));
    EXPECT_EQ(TableLocation(FileHistory::table()), paths::dataFolder() + QStringLiteral("History.dat"));
}

TEST_F(StartUpTest, SideFilesFollowTheInstallationAndTheMachine)
{
    const QString database = file(QStringLiteral("Database"));
    ASSERT_TRUE(QDir().mkpath(database));
    QFile seed(database + QStringLiteral("/Tips.dat"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("seed tips");
    seed.close();
    // Removed so that locating copies the seed into the data folder.
    QFile::remove(paths::dataFolder() + QStringLiteral("Tips.dat"));

    SideFileLocations where = LocateSideFiles(database);
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_EQ(where.fields, database + QStringLiteral("/Fields.dat"));
    EXPECT_EQ(TableLocation(Tips::table()), paths::dataFolder() + QStringLiteral("Tips.dat"));
    QFile tips(where.tips);
    ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
    EXPECT_EQ(tips.readAll(), QByteArray("seed tips"));
    tips.close();

    // The user's own tips are never replaced by the seed.
    ASSERT_TRUE(tips.open(QIODevice::WriteOnly));
    tips.write("read");
    tips.close();
    const QString shared = file(QStringLiteral("shared"));
    ASSERT_TRUE(IniFile(paths::machineFile()).setValue(QStringLiteral("Zarn"), QStringLiteral("HistoryPath"), shared));
    where = LocateSideFiles(database);
    // Removed straight after the call, since the location is taken during it, so later tests do
    // not see the HistoryPath entry.
    QFile::remove(paths::machineFile());
    EXPECT_EQ(where.history, shared + QStringLiteral("/History.dat"));
    EXPECT_EQ(TableLocation(FileHistory::table()), shared + QStringLiteral("/History.dat"));
    ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
    EXPECT_EQ(tips.readAll(), QByteArray("read"));
}

} // namespace zarn::test

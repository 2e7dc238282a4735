#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include "app/AppServices.h"
#include "conversion/verify/VerifyChecks.h"
#include "datafile/BackupDataFile.h"
#include "datafile/DataFileCheck.h"
#include "datafile/LifecycleServices.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Journal.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/datafile/LifecycleFixture.h"
#include "tools/make-practice/OldVersionMaker.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {

namespace {

// Starts the writer process (StoppedWriter.cpp), waits until it says it has
// reached the point named in its arguments, and kills it (SIGKILL) there.
testing::AssertionResult killWhenReached(const QStringList& args)
{
    QProcess writer;
    writer.start(QStringLiteral(ZARN_STOPPED_WRITER), args);
    if (!writer.waitForStarted(60000))
        return testing::AssertionFailure() << "the writer did not start: " << writer.errorString().toStdString();
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains("reached\n")) {
        if (writer.state() != QProcess::Running && writer.bytesAvailable() == 0)
            return testing::AssertionFailure()
                   << "the writer ended (code " << writer.exitCode()
                   << ") before it reached the point: " << writer.readAllStandardError().toStdString();
        if (waited.elapsed() > 180000)
            return testing::AssertionFailure() << "the writer did not reach the point within three minutes";
        writer.waitForReadyRead(1000);
        said += writer.readAllStandardOutput();
    }
    writer.kill();
    if (!writer.waitForFinished(60000))
        return testing::AssertionFailure() << "the killed writer did not end";
    return testing::AssertionSuccess();
}

// Every row of every table, in a stable order: what "the same content" compares.
QStringList contentOf(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return {QStringLiteral("<cannot open>")};
    }
    QStringList tables;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const QString& table : tables) {
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY 1";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
            out << table + QStringLiteral(": <cannot read>");
            continue;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            QString row = table + QLatin1Char(':');
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row += QLatin1Char('|') + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            out << row;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return out;
}

QStringList verifyFindings(const QString& path)
{
    ThreadContext ctx(path);
    const VerifyResults r = VerifyDataFileChecks(ctx);
    if (!r.status)
        return {QStringLiteral("<cannot verify: ") + r.status.message + QLatin1Char('>')};
    QStringList findings;
    for (const QString& line : r.lines)
        if (line.startsWith(QStringLiteral("Error")))
            findings << line;
    return findings;
}

class StoppedWriterTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        m_services = services();
        m_lifecycle = lifecycleServices();
        installAppServices();
        lifecycleServices().Logon = {}; // nobody signs on in these tests
    }
    void TearDown() override
    {
        OpenCloseDataFile(0, {});
        services() = m_services;
        LifecycleTest::TearDown();
        lifecycleServices() = m_lifecycle;
    }

    // A practice made by the practice maker, as the user's work leaves one.
    QString practice(const QString& name)
    {
        QString path = file(name);
        PracticeMaker maker(PracticeSize{12, 40, 400});
        maker.setToday(PracticeMaker::fixedToday());
        const Status s = maker.build(path);
        EXPECT_TRUE(s) << s.message.toStdString();
        return path;
    }

    Services m_services;
    LifecycleServices m_lifecycle;
};

} // namespace

TEST_F(StoppedWriterTest, AConversionKilledPartWayOpensAtItsOldVersionAndConvertsWhenAskedAgain)
{
    const QString path = file(QStringLiteral("Version6.ZRN"));
    ASSERT_TRUE(makeOldVersion(path, 6, practice(QStringLiteral("Current.ZRN"))));
    const QStringList original = contentOf(path);
    const QByteArray originalBytes = bytesOf(path);

    ASSERT_TRUE(killWhenReached(
        {QStringLiteral("convert"), path, QStringLiteral("ConvertWorkItemsV6"), QStringLiteral("100")}));
    // Killed inside the first step, with part of it written into the file:
    // its rollback journal is left beside the file.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);
    ASSERT_NE(bytesOf(path), originalBytes);
    const QString backup = conversionBackupName(path, DateTime::today());
    ASSERT_TRUE(QFileInfo::exists(backup));

    // The open rolls the journal back and says what happened before asking again.
    prompts().clear();
    prompts().answer(Button::No);
    EXPECT_EQ(OpenCloseDataFile(1, path), 0);
    ASSERT_FALSE(prompts().messages().empty());
    const PromptMessage asked = prompts().messages().front();
    EXPECT_EQ(asked.title, QStringLiteral("Convert Data File"));
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("The last conversion of this data file did not finish: Zarn "
                                                     "stopped while it ran. The data file is still at "
                                                     "version 6. The copy taken before that conversion is ")
                                      + backup + QStringLiteral(".||The system needs to convert the data file")))
        << asked.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(inspectDataFile(path).version, Decimal(600, 2));
    EXPECT_EQ(contentOf(path), original);
    EXPECT_EQ(contentOf(backup), original);

    // Asked again, the conversion finishes and the file opens.
    prompts().clear();
    prompts().answer(Button::Yes);
    EXPECT_EQ(OpenCloseDataFile(1, path), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompts().messages().front().text.startsWith(QStringLiteral("The last conversion of this data file")));
    OpenCloseDataFile(0, {});
    EXPECT_EQ(inspectDataFile(path).version, Decimal(1400, 2));
    EXPECT_EQ(verifyFindings(path), QStringList());

    // Once it has finished, nothing more is said of it.
    prompts().clear();
    EXPECT_EQ(OpenCloseDataFile(1, path), 1);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.converting")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(StoppedWriterTest, APostingKilledPartWayLeavesEveryCommittedEntryAndASoundFile)
{
    struct Case {
        const char* mode;
        const char* leftBeside;
    } cases[] = {{"delete", "-journal"}, {"wal", "-wal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString path = practice(QStringLiteral("Posting-%1.ZRN").arg(QLatin1String(c.mode)));
        const int64_t before = rows<Journal>(path);
        ASSERT_TRUE(killWhenReached(
            {QStringLiteral("post"), path, QString::fromLatin1(c.mode), QStringLiteral("25"), QStringLiteral("400")}));
        ASSERT_TRUE(QFileInfo::exists(path + QString::fromLatin1(c.leftBeside)));

        prompts().clear();
        EXPECT_EQ(OpenCloseDataFile(1, path), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        OpenCloseDataFile(0, {});
        EXPECT_EQ(rows<Journal>(path), before + 25);
        EXPECT_TRUE(checkCopy(path, kAccounts).sound);
        EXPECT_EQ(verifyFindings(path), QStringList());
    }
}

TEST_F(StoppedWriterTest, AJournalLeftInAFolderZarnMayNotWriteInIsToldAsThatAndLeftAlone)
{
    const QString folder = file(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = practice(QStringLiteral("shelf/Practice.ZRN"));
    const int64_t before = rows<Journal>(path);
    ASSERT_TRUE(killWhenReached(
        {QStringLiteral("post"), path, QStringLiteral("delete"), QStringLiteral("3"), QStringLiteral("400")}));
    const QString journal = path + QStringLiteral("-journal");
    ASSERT_GT(QFileInfo(journal).size(), 0);
    if (!makeUnwritable(folder, true))
        GTEST_SKIP() << "no folder here can be made unwritable for this user; the classification test covers it";
    const QByteArray file = bytesOf(path), left = bytesOf(journal);
    const DataFileCheck check = inspectDataFile(path);
    prompts().clear();
    prompts().answer(Button::Yes);
    const uint8_t opened = OpenCloseDataFile(1, path);
    const QByteArray fileAfter = bytesOf(path), leftAfter = bytesOf(journal);
    makeUnwritable(folder, false);

    EXPECT_EQ(check.problem, DataFileProblem::FolderNotWritable);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Open Data File")});
    EXPECT_TRUE(
        lastMessage().text.contains(QStringLiteral(" cannot be opened because Zarn may not write in its folder ")));
    EXPECT_EQ(fileAfter, file);
    EXPECT_EQ(leftAfter, left);

    // Where it may write, the change is undone and the saved entries are there.
    prompts().clear();
    EXPECT_EQ(OpenCloseDataFile(1, path), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    OpenCloseDataFile(0, {});
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(rows<Journal>(path), before + 3);
}

} // namespace zarn::test

namespace zarn::test {

namespace {

// Restores `backup` through the open, as the user does: Yes to the restore,
// `target` in the file dialog, and `conversion` (when given) to a conversion
// question.
uint8_t restoreThroughTheOpen(const QString& backup, const QString& target, int conversion = 0)
{
    prompts().clear();
    prompts().answer(Button::Yes);
    prompts().answerFile(target);
    if (conversion)
        prompts().answer(conversion);
    return OpenCloseDataFile(1, backup);
}

// The files beside a data file that are named after it ("-journal", "-wal", "-shm").
QStringList besideOf(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("-*")}, QDir::Files | QDir::Hidden);
}

int64_t countOf(const QString& path, const char* table)
{
    const QByteArray sql = QByteArray("SELECT count(*) FROM \"") + table + '"';
    return checkCopy(path, sql.constData()).count;
}

} // namespace

// A crash leaves its journal beside the data file's name; the backup restored
// under that name must not have the journal played into it.
TEST_F(StoppedWriterTest, ABackupRestoredOntoANameWithAHotJournalOpensWholeAndSound)
{
    // A posting killed in rollback mode, its backup taken before the posting.
    {
        const QString path = practice(QStringLiteral("Posting.ZRN"));
        const QString backup = file(backupFileName(path, DateTime::today()));
        CopyError error;
        ASSERT_TRUE(snapshotDataFile(path, backup, false, &error)) << error.text.toStdString();
        ASSERT_TRUE(killWhenReached(
            {QStringLiteral("post"), path, QStringLiteral("delete"), QStringLiteral("25"), QStringLiteral("400")}));
        ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);

        EXPECT_EQ(restoreThroughTheOpen(backup, path), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(messageTitles(), (QStringList{QStringLiteral("Open Data File"), QStringLiteral("Restore Backup")}));
        OpenCloseDataFile(0, {});
        EXPECT_EQ(besideOf(path), QStringList());
        EXPECT_TRUE(checkCopy(path, kAccounts).sound);
        for (const char* table : {"Journal", "JournalItem"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(countOf(path, table), countOf(backup, table));
        }
        EXPECT_EQ(verifyFindings(path), QStringList());
    }
    // A conversion killed part-way, its own backup restored under the file's name.
    {
        const QString path = file(QStringLiteral("Version6.ZRN"));
        ASSERT_TRUE(makeOldVersion(path, 6, practice(QStringLiteral("Current.ZRN"))));
        ASSERT_TRUE(killWhenReached(
            {QStringLiteral("convert"), path, QStringLiteral("ConvertWorkItemsV6"), QStringLiteral("100")}));
        ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);
        const QString backup = conversionBackupName(path, DateTime::today());
        const QStringList original = contentOf(backup);

        // Restored, it is the old version again: the open asks to convert it.
        EXPECT_EQ(restoreThroughTheOpen(backup, path, Button::No), 0);
        EXPECT_EQ(messageTitles(),
                  (QStringList{QStringLiteral("Open Data File"), QStringLiteral("Restore Backup"),
                               QStringLiteral("Convert Data File"), QStringLiteral("Conversion Error")}))
            << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(besideOf(path), QStringList());
        EXPECT_TRUE(checkCopy(path, kAccounts).sound);
        EXPECT_EQ(contentOf(path), original);
    }
}

// A conversion stopped anywhere, before it changed the file (its journal's
// header still zeroed) or after, leaves nothing beside the file once opened.
TEST_F(StoppedWriterTest, AConversionStoppedAnywhereLeavesNoJournalOnceOpened)
{
    const QString current = practice(QStringLiteral("Current.ZRN"));
    const struct {
        const char* routine;
        const char* add;
        bool hot; // the journal holds pages of the file: SQLite rolls it back
    } cases[] = {{"ConvertMatterContactV6", "1", false}, {"ConvertWorkItemsV6", "100", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        const QString path = file(QStringLiteral("%1.ZRN").arg(QLatin1String(c.routine)));
        ASSERT_TRUE(makeOldVersion(path, 6, current));
        const QStringList original = contentOf(path);
        ASSERT_TRUE(killWhenReached(
            {QStringLiteral("convert"), path, QString::fromLatin1(c.routine), QString::fromLatin1(c.add)}));
        const QString journal = path + QStringLiteral("-journal");
        ASSERT_TRUE(QFileInfo::exists(journal));
        const QByteArray header = bytesOf(journal).left(8);
        EXPECT_EQ(header != QByteArray(header.size(), '\0'), c.hot) << header.toHex().toStdString();

        // The open's first look at the file settles it.
        const DataFileCheck check = inspectDataFile(path);
        EXPECT_EQ(check.problem, DataFileProblem::None);
        EXPECT_EQ(check.version, Decimal(600, 2));
        EXPECT_EQ(besideOf(path), QStringList());
        EXPECT_EQ(contentOf(path), original);

        prompts().clear();
        prompts().answer(Button::No);
        EXPECT_EQ(OpenCloseDataFile(1, path), 0);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Convert Data File"));
        EXPECT_EQ(besideOf(path), QStringList());
        EXPECT_EQ(contentOf(path), original);
    }
}

namespace {

// This station's prompt: when the conversion question comes, another station
// (a process of its own) converts the file first; then this one answers Yes.
class OtherStationConvertsFirst final : public Prompt {
public:
    explicit OtherStationConvertsFirst(QString path) : m_path(std::move(path)) {}
    int message(const PromptMessage& m) override
    {
        const int shown = prompts().message(m);
        if (m.title != QLatin1String("Convert Data File") || !(m.buttons & Button::Yes))
            return shown;
        ++asked;
        QProcess other;
        // A routine no step has: the other station converts to the end.
        other.start(QStringLiteral(ZARN_STOPPED_WRITER),
                    {QStringLiteral("convert"), m_path, QStringLiteral("NoSuchRoutine"), QStringLiteral("0")});
        otherConverted = other.waitForFinished(300000) && other.exitStatus() == QProcess::NormalExit
                         && other.exitCode() == 1 && inspectDataFile(m_path).version == Decimal(1400, 2);
        return Button::Yes;
    }
    QString chooseFile(const FileChoice& c) override { return prompts().chooseFile(c); }

    int asked = 0;
    bool otherConverted = false;

private:
    QString m_path;
};

} // namespace

TEST_F(StoppedWriterTest, TwoStationsAnsweringTheQuestionOneAfterTheOtherMakeOneBackupAndOneConversion)
{
    const QString path = file(QStringLiteral("Version6.ZRN"));
    ASSERT_TRUE(makeOldVersion(path, 6, practice(QStringLiteral("Current.ZRN"))));
    auto* station = new OtherStationConvertsFirst(path);
    std::unique_ptr<Prompt> recorder = installPrompt(std::unique_ptr<Prompt>(station));
    prompts().clear();
    prompts().answer(Button::Yes);
    const uint8_t opened = OpenCloseDataFile(1, path);
    const int asked = station->asked;
    const bool otherConverted = station->otherConverted;
    installPrompt(std::move(recorder));

    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(otherConverted);
    // This station opens the file at its new version: no second backup, no
    // second conversion, nothing more said.
    EXPECT_EQ(opened, 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Convert Data File")});
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("Version6.ZRN.BKP.converted*")}, QDir::Files),
              QStringList{QFileInfo(conversionBackupName(path, DateTime::today())).fileName()});
    OpenCloseDataFile(0, {});
    EXPECT_EQ(inspectDataFile(path).version, Decimal(1400, 2));
    EXPECT_EQ(verifyFindings(path), QStringList());
}

} // namespace zarn::test

/*
 * Tests how the practice data file is kept safe through create, open, backup, restore and
 * conversion. A backup is restored only under a name with no stale side files. Files of another
 * version, foreign files and damaged files are refused, unchanged, with one message. New files and
 * copies are readable by their owner only, and partial files left by killed writers are cleaned
 * up. The helpers open raw SQLite connections, patch bytes in place, and fork children that are
 * killed mid-write to reproduce a crash. Each test queues its answers on the prompt recorder
 * before calling the code, then checks the recorded messages and the bytes on disk.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include "app/AppServices.h"
#include "datafile/BackupDataFile.h"
#include "datafile/CreateDataFile.h"
#include "datafile/DataFileCheck.h"
#include "datafile/LifecycleServices.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "datafile/SideFiles.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn::test {

namespace {

// A connection of another program: the raw engine, with a stand-in for
// Zarn's collation so that it may write to indexed tables.
sqlite3* openRaw(const QString& path)
{
    // Opened without SQLITE_OPEN_CREATE, so a path that does not exist is not created, and later
    // calls on that connection fail instead.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_create_collation(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &asciiNocase);
    return db;
}

// Runs the whole script on a connection of its own and closes it, so nothing stays open while the
// code under test runs. Returns true only when every statement succeeded.
bool runRaw(const QString& path, const char* sql)
{
    sqlite3* db = openRaw(path);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

// Returns only the permission bits, masked with 0777, or 0 when stat fails. A missing file
// therefore never passes a check for 0600.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// ReadWrite creates a missing file and does not truncate an existing one, so the bytes overwrite
// the file in place from offset `at`. With no bytes it just makes an empty file.
void writeBytes(const QString& path, const QByteArray& bytes, qint64 at = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(at);
    f.write(bytes);
}

// Commits that reach only the "-wal": a child process writes with
// checkpoints off and is killed (SIGKILL) while it still has the file open,
// as a crash or a power cut would leave it.
void killWriterLeavingWal(const QString& path)
{
    // The pipe lets the parent wait until the child's insert has committed before killing it, so
    // the kill cannot land in the middle of the transaction.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Runs only in the child. It must keep its connection open until it is killed, so it waits in
    // pause(). _exit makes sure it never returns into the test runner's own code.
    if (child == 0) {
        sqlite3* db = openRaw(path);
        // The recursive query inserts 401 Account rows, codes 1000 to 1400, in one statement. The
        // child reports the result through the pipe rather than asserting, because a failure in
        // the forked copy of the test would never reach the parent.
        const int rc = sqlite3_exec(db,
                                    "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                    "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i+1 FROM n WHERE i<1400)"
                                    " INSERT INTO \"Account\"(\"AccountCode\",\"AccountNumber\",\"AccountName\")"
                                    " SELECT i, i, printf('%.300c', 'x') FROM n;",
                                    nullptr, nullptr, nullptr);
        const char answer = rc == SQLITE_OK ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    // The child is killed and reaped before its answer is checked, so a failed insert still leaves
    // no process behind.
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(answer, 'y');
}

class DataFileSafetyTest : public LifecycleTest {
protected:
    // Every test starts from these two backup settings, under which the backups in other tests are
    // looked for beside the data file. TemplatesAreNotCopiedIntoTheirOwnCopy overrides them.
    void SetUp() override
    {
        LifecycleTest::SetUp();
        for (const auto& [key, value] : {std::pair{"BackUpWhere", "0"}, std::pair{"BackupTemplates", "0"}})
            ASSERT_TRUE(AppUtility().PutSetting(QStringLiteral("Config"), QString::fromLatin1(key),
                                                QString::fromLatin1(value)));
    }

    // A practice with the default records under `name` in the test's folder.
    QString practice(const QString& name)
    {
        // Each practice is a copy of m_defaults. QFile::copy will not overwrite an existing file,
        // so each name can be used only once per test.
        const QString path = file(name);
        EXPECT_TRUE(QFile::copy(m_defaults.path(), path));
        ThreadContext ctx(path);
        std::vector<System> all = test::rowsOf(ctx.file<System>(), System::BarristerKey);
        EXPECT_EQ(all.size(), 1u);
        // A known name in the System record lets the conversion test check that the record came
        // through the conversion.
        all.front().BARRISTERSNAME = QStringLiteral("Jane Citizen");
        EXPECT_TRUE(ctx.file<System>().update(all.front()));
        return path;
    }

    QStringList leftovers() const
    {
        // Partial files are dot-files, as the names in
        // PartialFilesOfKilledWritersGoAtTheNextBackupOrCreate show, so QDir::Hidden is needed to
        // see them.
        return QDir(m_dir.path()).entryList({QStringLiteral("*.partial-*")}, QDir::Files | QDir::Hidden);
    }

    // gtest builds a new fixture for each test, so every test gets a freshly created default file.
    TempDataFile m_defaults = TempDataFile::withDefaults();
};

} // namespace

TEST_F(DataFileSafetyTest, BackupIsRestoredAsADataFileNotOverAStaleWal)
{
    const QString practiceFile = practice(QStringLiteral("Practice.ZRN"));
    ASSERT_EQ(BackupDataFile(0, practiceFile), 1);
    const QString backup = file(backupFileName(practiceFile, DateTime::today()));
    // A backup needs no "-wal" of its own (header byte 18: 1 rollback, 2 write-ahead);
    // those made by earlier builds do, and are restored as well.
    EXPECT_EQ(bytesOf(backup).at(18), 1);
    // Switching the backup to WAL sets that header byte to 2, so the backup now carries a
    // write-ahead header like the backups that do need a "-wal".
    ASSERT_TRUE(runRaw(backup, "PRAGMA journal_mode=WAL"));
    // Work after the backup: checkpointed into the file, then a crash.
    ASSERT_TRUE(runRaw(practiceFile, "DELETE FROM \"Account\" WHERE \"AccountCode\" > 20"));
    killWriterLeavingWal(practiceFile);
    ASSERT_TRUE(QFileInfo::exists(practiceFile + QStringLiteral("-wal")));
    // The damaged file is moved aside; its "-wal" stays under the old name.
    ASSERT_TRUE(QFile::rename(practiceFile, file(QStringLiteral("Practice.damaged"))));
    // The stale log is kept as bytes, both to lay it beside another copy and to check later that
    // nothing touched it.
    const QByteArray staleWal = bytesOf(practiceFile + QStringLiteral("-wal"));

    // Renaming the backup into place is what corrupts it.
    const QString renamed = file(QStringLiteral("Renamed/Practice.ZRN"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(renamed).absolutePath()));
    ASSERT_TRUE(QFile::copy(backup, renamed));
    writeBytes(renamed + QStringLiteral("-wal"), staleWal);
    const CopyCheck naive = checkCopy(renamed, kAccounts);
    // Passes when the copy no longer reads soundly or reads with a count other than 69. Which of
    // the two happens is left open.
    EXPECT_FALSE(naive.sound && naive.count == 69);

    // Opening the backup offers the restore; the old name is refused.
    prompts().answer(Button::Yes);
    prompts().answerFile(practiceFile);
    // Refused because a "-wal" of that name is still present. No file is created there, and the
    // stale log stays byte for byte as it was.
    EXPECT_EQ(OpenCloseDataFile(1, backup), 0);
    EXPECT_EQ(prompts().fileChoices().back().title, QStringLiteral("Restore Backup"));
    EXPECT_EQ(prompts().fileChoices().back().path, practiceFile);
    EXPECT_EQ(lastMessage().title, QStringLiteral("Restore Backup"));
    EXPECT_TRUE(lastMessage().text.contains(practiceFile + QStringLiteral("-wal still lies beside that name")));
    EXPECT_FALSE(QFileInfo::exists(practiceFile));
    EXPECT_EQ(bytesOf(practiceFile + QStringLiteral("-wal")), staleWal);

    // Under another name it is restored, private, whole and sound, and opened.
    prompts().clear();
    prompts().answer(Button::Yes);
    // The chosen name has no extension, and the restore adds .ZRN to it, as the create does.
    prompts().answerFile(file(QStringLiteral("Restored")));
    const QString restored = file(QStringLiteral("Restored.ZRN"));
    EXPECT_EQ(OpenCloseDataFile(1, backup), 1);
    // The question comes first, under the open's title, and the restore's report follows it.
    EXPECT_EQ(messageTitles(), (QStringList{QStringLiteral("Open Data File"), QStringLiteral("Restore Backup")}));
    EXPECT_EQ(prompts().messages().front().icon, Icon::Question);
    EXPECT_EQ(practiceSession().DataFileName, restored);
    EXPECT_EQ(modeOf(restored), 0600u);
    // The file is closed before the checks, so the engine reads the restored file with no
    // connection of the program still on it.
    OpenCloseDataFile(0, {});
    const CopyCheck c = checkCopy(restored, kAccounts);
    EXPECT_TRUE(c.sound);
    EXPECT_EQ(c.count, 69);
    // Comparing a second table with the backup shows that the whole file came over, not only the
    // accounts.
    EXPECT_EQ(checkCopy(backup, "SELECT count(*) FROM \"TextNote\"").count,
              checkCopy(restored, "SELECT count(*) FROM \"TextNote\"").count);
    // The restore leaves no partial file in the folder and creates no side file beside the backup
    // it read from.
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(sideFileBeside(backup), QString());

    // Declining the offer opens nothing and copies nothing.
    prompts().clear();
    prompts().answer(Button::No);
    EXPECT_EQ(OpenCloseDataFile(1, backup), 0);
    EXPECT_TRUE(prompts().fileChoices().empty());
}

TEST_F(DataFileSafetyTest, VersionGateOfTheProgramRefusesOtherVersionsUntouched)
{
    // installAppServices replaces the global services, so they are saved here and put back at the
    // end for the tests that follow.
    const Services savedServices = services();
    installAppServices();
    struct Case {
        const char* sql;
        const char* title; // null: the file opens
        const char* text;
        uint8_t answer = 4; // 3: the conversion says nothing, the open says it failed
    } cases[] = {
        {"UPDATE \"Version\" SET \"VERSION\"=9900", "Data File",
         "You are attempting to open a later version of the data file."},
        {"UPDATE \"Version\" SET \"VERSION\"=1500", "Data File",
         "You are attempting to open a later version of the data file."},
        {"UPDATE \"Version\" SET \"VERSION\"=0", "Data File",
         "You are attempting to open a later version of the data file."},
        {"UPDATE \"Version\" SET \"VERSION\"=-100", "Data File",
         "You are attempting to open a later version of the data file."},
        // Version 1 (no version record) without the system record its first step needs.
        {"DELETE FROM \"Version\"", "Conversion Error", "There was a problem attempting to convert the data file.", 3},
        {"SELECT 1", nullptr, nullptr},
    };
    // n gives each case its own file name, because practice() cannot copy onto a name that has
    // already been used.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString path = practice(QStringLiteral("V%1.ZRN").arg(++n));
        // The change goes over a raw connection, straight into the file, before the version gate
        // ever sees it.
        ASSERT_TRUE(runRaw(path, c.sql));
        prompts().clear();
        // Taken before the gate runs, to show that neither the direct conversion call nor the open
        // writes to the file.
        const QByteArray before = bytesOf(path);
        ThreadContext ctx(path);
        SetTableNames(true, path);
        const uint8_t answer = lifecycleServices().ConvertDataFiles(ctx);
        SetTableNames(false, {});
        if (!c.title) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(prompts().messages().empty());
            continue;
        }
        // Refused with the reason, which the open does not repeat.
        EXPECT_EQ(answer, c.answer);
        // Answer 4 comes with the conversion's single message, while answer 3 comes with none and
        // leaves the message to the open.
        ASSERT_EQ(prompts().messages().size(), c.answer == 4 ? 1u : 0u);
        if (c.answer == 4) {
            EXPECT_EQ(prompts().messages().front().title, QString::fromUtf8(c.title));
            EXPECT_TRUE(prompts().messages().front().text.contains(QString::fromUtf8(c.text)));
        }

        // Through the open: one message, file unchanged.
        prompts().clear();
        EXPECT_EQ(OpenCloseDataFile(1, path), 0);
        EXPECT_EQ(messageTitles(), QStringList{QString::fromUtf8(c.title)});
        EXPECT_TRUE(prompts().messages().back().text.contains(QString::fromUtf8(c.text)));
        EXPECT_FALSE(practiceSession().DataFileOpened);
        EXPECT_EQ(bytesOf(path), before);
        // sideFileBeside finds nothing, so the refused file has gained no side file.
        EXPECT_EQ(sideFileBeside(path), QString());
    }
    services() = savedServices;
}

TEST_F(DataFileSafetyTest, TheOpenConvertsAnOlderVersionAfterTheQuestionAndABackup)
{
    const Services savedServices = services();
    const LifecycleServices savedLifecycle = lifecycleServices();
    installAppServices();
    lifecycleServices().Logon = {}; // nobody signs on in this test
    const QString path = file(QStringLiteral("Version13.ZRN"));
    // makeOldVersion turns a copy of the current practice into a version-13 file at `path`, so the
    // conversion has real records to carry across.
    ASSERT_TRUE(makeOldVersion(path, 13, practice(QStringLiteral("Current.ZRN"))));
    prompts().clear();
    // One Yes answers the question asked before converting. The backup taken before the conversion
    // is then reported under "Backup Completed".
    prompts().answer(Button::Yes);
    EXPECT_EQ(OpenCloseDataFile(1, path), 1);
    EXPECT_EQ(messageTitles(), (QStringList{QStringLiteral("Convert Data File"), QStringLiteral("Backup Completed")}));
    EXPECT_TRUE(practiceSession().DataFileOpened);
    // The name set in practice() shows that the System record came through the conversion.
    EXPECT_EQ(practiceSession().SystemRecord.BARRISTERSNAME, QStringLiteral("Jane Citizen"));
    OpenCloseDataFile(0, {});
    // The conversion backup is named for today's date. The file is closed first, so the checks
    // read it with no open connection.
    EXPECT_TRUE(QFileInfo::exists(conversionBackupName(path, DateTime::today())));
    // Decimal(1400, 2) matches the 1400 that a new file stores as its version.
    EXPECT_EQ(inspectDataFile(path).version, Decimal(1400, 2));
    lifecycleServices() = savedLifecycle;
    services() = savedServices;
}

TEST_F(DataFileSafetyTest, RefusedFilesSayWhyAndStayAsTheyWere)
{
    // A real SQLite file with tables of the same names but foreign columns and a text version.
    // Tables that merely share those names must not be enough to make it count as a Zarn file.
    const QString foreign = file(QStringLiteral("Foreign.ZRN"));
    ASSERT_TRUE([&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(foreign).constData(), &db);
        const bool ok = sqlite3_exec(db,
                                     "CREATE TABLE \"Version\"(v TEXT); CREATE TABLE \"System\"(k TEXT, v TEXT);"
                                     "INSERT INTO \"Version\" VALUES('2.1')",
                                     nullptr, nullptr, nullptr)
                        == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }());
    const QString empty = file(QStringLiteral("Empty.ZRN"));
    writeBytes(empty, {});
    // The schema's page overwritten after the file's header.
    const QString scrambled = practice(QStringLiteral("Scrambled.ZRN"));
    // 400 filler bytes overwrite the file from offset 100, just past the 100-byte SQLite header,
    // into the schema held on page 1.
    writeBytes(scrambled, QByteArray(400, '\x5a'), 100);
    // Cut short: the schema reads, the tables' pages are gone.
    const QString cut = practice(QStringLiteral("Cut.ZRN"));
    // Halving the file keeps page 1 whole and drops every page after the cut.
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 2));
    // The settings table's page overwritten: the schema still reads.
    const QString settings = practice(QStringLiteral("Settings.ZRN"));
    // Reads where the System table's pages begin, and the page size, so that exactly that page can
    // be overwritten.
    const auto [root, pageSize] = [&] {
        sqlite3* db = openRaw(settings);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name='System'",
                           -1, &st, nullptr);
        std::pair<qint64, qint64> out{0, 0};
        if (sqlite3_step(st) == SQLITE_ROW)
            out = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        return out;
    }();
    // Page 1 holds the schema, so a root page above 1 means the schema survives the overwrite.
    ASSERT_GT(root, 1);
    // Pages are numbered from 1, so page N starts at byte (N - 1) * pageSize. With 4096-byte
    // pages, root page 3 starts at byte 8192.
    writeBytes(settings, QByteArray(pageSize, '\x5a'), (root - 1) * pageSize);

    // Keys can still be rebuilt in a damaged file whose tables are known.
    struct Case {
        QString path;
        const char* text;
        // What isZarnDataFile must answer for each file. Only the file whose schema still reads
        // counts as a Zarn file.
        bool zarn;
    } cases[] = {
        {foreign, " is not a Zarn data file, so it cannot be opened.", false},
        {empty, " is not a Zarn data file, so it cannot be opened.", false},
        {scrambled, " is damaged and cannot be opened (", false},
        {cut, " is damaged and cannot be opened (", false},
        {settings, " is damaged and cannot be opened (", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts().clear();
        const QByteArray before = bytesOf(c.path);
        EXPECT_EQ(OpenCloseDataFile(1, c.path), 0);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(lastMessage().title, QStringLiteral("Open Data File"));
        EXPECT_TRUE(lastMessage().text.contains(c.path + QString::fromUtf8(c.text)))
            << lastMessage().text.toStdString();
        // A refused open must leave no data file bound.
        EXPECT_TRUE(boundDataFile().isEmpty());
        EXPECT_EQ(bytesOf(c.path), before);
        EXPECT_EQ(sideFileBeside(c.path), QString());
        EXPECT_EQ(isZarnDataFile(c.path), c.zarn);
    }
    // The last case, the damaged Zarn file, ends its message by pointing to the backup and the
    // offer to restore it.
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("open the backup: Zarn offers to restore it")));
}

TEST_F(DataFileSafetyTest, FolderZarnMayNotWriteInHasItsOwnMessage)
{
    const QString folder = file(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Practice.ZRN");
    ASSERT_TRUE(QFile::copy(practice(QStringLiteral("Source.ZRN")), path));
    const QString backup = folder + QStringLiteral("/Practice.ZRN.BKP.05");
    ASSERT_TRUE(QFile::copy(path, backup));
    // makeUnwritable can fail, for instance when the tests run as root, and the test is then
    // skipped.
    if (!makeUnwritable(folder, true))
        GTEST_SKIP() << "no folder here can be made unwritable for this user; the classification test covers it";
    // The open, the inspection and the restore all run while the folder is locked. Their results
    // are kept and checked only after the folder is writable again, so the final open, which must
    // write there, can succeed.
    const QByteArray before = bytesOf(path);
    const uint8_t opened = OpenCloseDataFile(1, path);
    const DataFileCheck check = inspectDataFile(path);
    // A backup on a medium Zarn may not write to is still restored elsewhere.
    const QStringList titles = messageTitles();
    const QString refusal = titles.isEmpty() ? QString() : lastMessage().text;
    prompts().clear();
    prompts().answer(Button::Yes);
    prompts().answerFile(file(QStringLiteral("FromShelf.ZRN")));
    const uint8_t restored = OpenCloseDataFile(1, backup);
    OpenCloseDataFile(0, {});
    // Listed while the folder is still locked. Only the data file and its backup may be there,
    // with no side file and no partial file.
    const QStringList besideBackup = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    makeUnwritable(folder, false);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(checkCopy(file(QStringLiteral("FromShelf.ZRN")), kAccounts).count, 69);
    EXPECT_EQ(besideBackup, (QStringList{QStringLiteral("Practice.ZRN"), QStringLiteral("Practice.ZRN.BKP.05")}));

    EXPECT_EQ(opened, 0);
    EXPECT_EQ(check.problem, DataFileProblem::FolderNotWritable);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Open Data File")});
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("The data file ") + path
                                   + QStringLiteral(" cannot be opened because Zarn may not write in its folder ")
                                   + folder));
    EXPECT_EQ(bytesOf(path), before);
    prompts().clear();
    EXPECT_EQ(OpenCloseDataFile(1, path), 1);
}

// Failures that cannot all be provoked here (a full disk as root, a
// read-only mount) are told apart by the engine's code and the system's errno.
TEST_F(DataFileSafetyTest, EngineFailuresAreToldApart)
{
    struct Case {
        int code;
        int systemErrno;
        // header decides the SQLITE_NOTADB case: true gives Damaged and false gives NotZarn. For
        // the read-only codes, the errno decides between the folder and the file.
        bool header;
        DataFileProblem problem;
    } cases[] = {
        {SQLITE_FULL, 0, true, DataFileProblem::DiskFull},
        {SQLITE_IOERR_SHMSIZE, ENOSPC, true, DataFileProblem::DiskFull},
        {SQLITE_IOERR_WRITE, EDQUOT, true, DataFileProblem::DiskFull},
        {SQLITE_CANTOPEN, EACCES, true, DataFileProblem::FolderNotWritable},
        {SQLITE_CANTOPEN, EROFS, true, DataFileProblem::FolderNotWritable},
        {SQLITE_CANTOPEN, EPERM, true, DataFileProblem::FolderNotWritable},
        // A read-only answer is the folder's only when the folder says so.
        {SQLITE_READONLY_CANTINIT, EROFS, true, DataFileProblem::FolderNotWritable},
        {SQLITE_READONLY_ROLLBACK, EACCES, true, DataFileProblem::FolderNotWritable},
        {SQLITE_READONLY_CANTINIT, 0, true, DataFileProblem::Unreadable},
        {SQLITE_READONLY_ROLLBACK, 0, true, DataFileProblem::Interrupted},
        {SQLITE_READONLY_RECOVERY, 0, true, DataFileProblem::Interrupted},
        {SQLITE_CORRUPT, 0, true, DataFileProblem::Damaged},
        {SQLITE_NOTADB, 0, true, DataFileProblem::Damaged},
        {SQLITE_NOTADB, 0, false, DataFileProblem::NotZarn},
        {SQLITE_BUSY, 0, true, DataFileProblem::Locked},
        {SQLITE_IOERR_READ, EIO, true, DataFileProblem::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(classifyDataFileFailure(c.code, c.systemErrno, c.header), c.problem);
    }
    // Only the problem field is set. The expected text holds the reason and the advice on either
    // side of a '|'.
    const DataFileCheck full{.problem = DataFileProblem::DiskFull};
    EXPECT_EQ(dataFileProblemText(QStringLiteral("/p/P.ZRN"), full),
              QStringLiteral(
                  "The data file /p/P.ZRN cannot be opened because the disk that holds it is full.|Make room "
                  "on that disk and open the data file again."));
}

TEST_F(DataFileSafetyTest, NothingIsWrittenOntoANameWithAStaleWal)
{
    // Side files whose data file is gone: a journal is played into the next
    // file of that name as surely as a "-wal".
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        // Each suffix gets its own name, so the second case never meets the first case's stale
        // file.
        const QString name = file(QStringLiteral("New%1.ZRN").arg(QLatin1String(suffix)));
        writeBytes(name + QLatin1String(suffix), "stale");
        QString asked = name;
        // Refused before anything is written, so the data file itself must not exist afterwards.
        EXPECT_EQ(CreateDataFile(asked, uint8_t(CreateMode::NewFile)), 0);
        EXPECT_EQ(lastMessage().title, QStringLiteral("Create Data File"));
        EXPECT_TRUE(
            lastMessage().text.contains(name + QLatin1String(suffix) + QStringLiteral(" of an earlier data file")));
        EXPECT_FALSE(QFileInfo::exists(name));
    }

    const QString source = practice(QStringLiteral("Practice.ZRN"));
    const QString target = file(QStringLiteral("Copy.ZRN"));
    // A stale "-shm" alone is enough to refuse a snapshot, and the refusal leaves no partial copy
    // behind.
    writeBytes(target + QStringLiteral("-shm"), "stale");
    CopyError error;
    EXPECT_FALSE(snapshotDataFile(source, target, true, &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("-shm lies beside")));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DataFileSafetyTest, NewFilesAndCopiesAreTheOwnersOnly)
{
    QString created = file(QStringLiteral("Fresh.ZRN"));
    ASSERT_EQ(CreateDataFile(created, uint8_t(CreateMode::NewFile)), 1);
    {
        ThreadContext ctx(created); // an open connection has its "-wal" and "-shm"
        ASSERT_EQ(test::counted(ctx.file<System>()), 1);
        for (const QString& f :
             QStringList{created, created + QStringLiteral("-wal"), created + QStringLiteral("-shm")}) {
            SCOPED_TRACE(f.toStdString());
            // Each of the three files must be readable and writable by its owner only.
            EXPECT_EQ(modeOf(f), 0600u);
        }
    }
    ASSERT_EQ(BackupDataFile(0, created), 1);
    EXPECT_EQ(modeOf(file(backupFileName(created, DateTime::today()))), 0600u);
}

TEST_F(DataFileSafetyTest, PartialFilesOfKilledWritersGoAtTheNextBackupOrCreate)
{
    // A child that exits at once and is then reaped leaves a process id that no running process
    // holds, unless the system reuses it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const QString dead = QString::number(gone);
    // Partial names carry the writer's process id. The partial of this process, whose writer is
    // still alive, must survive.
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const QString source = practice(QStringLiteral("Practice.ZRN"));
    const QStringList stale{QStringLiteral(".Practice.ZRN.BKP.03.partial-%1-aB3dE9").arg(dead),
                            QStringLiteral(".Practice.ZRN.BKP.03.partial-%1-aB3dE9-journal").arg(dead),
                            QStringLiteral(".Practice.ZRN.partial-%1-Qx81Lm").arg(dead),
                            QStringLiteral(".Practice.ZRN.partial-%1-Qx81Lm-wal").arg(dead)};
    // Both of these must be kept: the live writer's partial, and a dead writer's partial that
    // belongs to another data file, which a backup of Practice.ZRN must not touch.
    const QStringList kept{QStringLiteral(".Practice.ZRN.BKP.04.partial-%1-zz11yy").arg(alive),
                           QStringLiteral(".Other.ZRN.partial-%1-Qx81Lm").arg(dead)};
    for (const QString& name : stale + kept)
        writeBytes(file(name), "partial");

    ASSERT_EQ(BackupDataFile(0, source), 1);
    QStringList left = QDir(m_dir.path()).entryList({QStringLiteral(".*partial*")}, QDir::Files | QDir::Hidden);
    // QDir sorts by name, so ".Other..." comes before ".Practice..." and kept[1] is listed first.
    // Every stale name has gone, side files included.
    EXPECT_EQ(left, (QStringList{kept[1], kept[0]}));

    // A create cleans up after an earlier create of the same name.
    const QString again = QStringLiteral(".Again.ZRN.partial-%1-Qx81Lm").arg(dead);
    writeBytes(file(again), "partial");
    QString name = file(QStringLiteral("Again.ZRN"));
    ASSERT_EQ(CreateDataFile(name, uint8_t(CreateMode::NewFile)), 1);
    EXPECT_FALSE(QFileInfo::exists(file(again)));
}

TEST_F(DataFileSafetyTest, KilledPracticeMakerLeavesNoFileUnderTheName)
{
    // The make-practice tool is expected to sit beside the test binary.
    const QString maker = QCoreApplication::applicationDirPath() + QStringLiteral("/make-practice");
    ASSERT_TRUE(QFileInfo(maker).isExecutable()) << maker.toStdString();
    const QString target = file(QStringLiteral("Made.ZRN"));

    QProcess run;
    // The default size gives the maker enough work to be caught mid-build. It is polled every 20
    // ms for up to a minute.
    run.start(maker, {QStringLiteral("--size"), QStringLiteral("default"), target});
    ASSERT_TRUE(run.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // The maker first reserves a name and then builds the file under it; wait
    // for the file itself, since the reservation alone comes and goes.
    const auto building = [this] {
        const QStringList partial = leftovers();
        return std::any_of(partial.begin(), partial.end(),
                           [](const QString& name) { return name.endsWith(QStringLiteral(".ZRN")); });
    };
    while (!building() && run.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(building()) << "the maker never started its file";
    // The maker is killed once its partial file exists, and the target name must still not exist
    // afterwards.
    run.kill();
    run.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(target));

    // A second, tiny run finishes, and it must also clear the killed run's partial file, whose
    // writer is now dead.
    run.start(maker, {QStringLiteral("--size"), QStringLiteral("tiny"), target});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(checkCopy(target, kAccounts).sound);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DataFileSafetyTest, TemplatesAreNotCopiedIntoTheirOwnCopy)
{
    // The backup folder lies inside the templates folder, so the templates being copied include
    // the backups folder, and after the first run, the first copy as well.
    const QString templates = file(QStringLiteral("templates"));
    const QString backups = templates + QStringLiteral("/backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_TRUE(QDir().mkpath(templates + QStringLiteral("/court")));
    writeBytes(templates + QStringLiteral("/Letter.dot"), "dot");
    writeBytes(templates + QStringLiteral("/court/Brief.dot"), "dot");
    AppUtility().setTemplatesFolder(templates);
    ASSERT_TRUE(AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpWhere"), QStringLiteral("1")));
    ASSERT_TRUE(AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpDirectory"), backups));
    ASSERT_TRUE(
        AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackupTemplates"), QStringLiteral("1")));
    const QString source = practice(QStringLiteral("Practice.ZRN"));

    ASSERT_EQ(BackupDataFile(0, source), 1);
    ASSERT_EQ(BackupDataFile(0, source), 1); // a second run finds the first copy in the source
    AppUtility().setTemplatesFolder({});

    const QString copy = templateCopyFolder(backups, source);
    // Sorted by UTF-16 code unit, upper case first, so "Letter.dot" comes before "court".
    QStringList found = QDir(copy).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Letter.dot"), QStringLiteral("court")}));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/court/Brief.dot")));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/backups")));
}

TEST_F(DataFileSafetyTest, MailedBackupCopiesGoAtTheFirstStartADayLater)
{
    // TMPDIR points at the test folder while the cleanup runs, and is then restored, or unset
    // again if it was not set.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    const QString old = file(QStringLiteral("zarn-mailed-backup-Ab12Cd"));
    const QString recent = file(QStringLiteral("zarn-mailed-backup-Ef34Gh"));
    const QString other = file(QStringLiteral("mailed-elsewhere"));
    for (const QString& folder : {old, recent, other}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        writeBytes(folder + QStringLiteral("/Practice.ZRN"), "copy");
    }
    for (const QString& folder : {old, other}) {
        // Both the access and the modification times are set back two days (2 * 86400 seconds).
        // "other" is aged too, so only its name can keep it.
        const timespec twoDaysAgo{QDateTime::currentSecsSinceEpoch() - 2 * 86400, 0};
        const timespec times[2] = {twoDaysAgo, twoDaysAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    removeOldMailedBackups();
    if (hadTemp)
        qputenv("TMPDIR", savedTemp);
    else
        qunsetenv("TMPDIR");

    // Only the aged folder with the "zarn-mailed-backup-" prefix is removed. The recent folder and
    // the folder with another name both stay.
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent + QStringLiteral("/Practice.ZRN")));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/Practice.ZRN")));
}

} // namespace zarn::test

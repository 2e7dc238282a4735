// Stations on other computers. A data file in a network folder (here a
// folder of this computer mounted again through FUSE by bindfs, as a file
// server's share is mounted) is written through a rollback journal and marked
// shared; the computer that holds the marked file on its own disk journals it
// the same way; and two stations writing on it at once, each through the
// program's open, lose nothing and are never refused for a lock.

#include <cstdio>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include "conversion/verify/VerifyChecks.h"
#include "datafile/DataFileCheck.h"
#include "datafile/OpenCloseDataFile.h"
#include "dictionary/JournalMode.h"
#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Lookups.h"
#include "platform/FileSystem.h"
#include "tests/common/FuseMount.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"

namespace zarn::test {
namespace {

const char* const kFileVar = "ZARN_STATION_FILE";
const char* const kTagVar = "ZARN_STATION_TAG";
const char* const kReadyVar = "ZARN_STATION_READY"; // made by the other station once the file is open
const char* const kGoVar = "ZARN_STATION_GO";       // made by the test when both may write
// Each station's saves, made as fast as they go: enough for their
// transactions to meet again and again, bounded by count, not by time.
constexpr int kWrites = 200;

// One save of a station: a lookup row named after it, in a transaction of
// its own as a form's save is.
Status writeRow(ThreadContext& ctx, const QString& station, int n)
{
    Lookups row = ctx.file<Lookups>().prime();
    row.LOOKUPTYPE = station;
    row.LOOKUPVALUE = QStringLiteral("Write %1").arg(n);
    WriteTransaction tx(ctx);
    if (Status s = ctx.file<Lookups>().insert(row); !s)
        return s;
    return tx.commit();
}

// Waits for a file another process makes; false when it has not come in a
// generous time or the process has ended.
bool waitForFile(const QString& path, const QProcess* process = nullptr)
{
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired() || (process && process->state() == QProcess::NotRunning))
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The file as SQLite reads it, through a connection of its own.
struct Header {
    QByteArray mode;
    int flags = -1;
    QStringList rows; // of the station asked for
};
Header headerOf(const QString& path, const QString& station = {})
{
    Header h;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 60000);
        schema::registerFunctions(db);
        auto each = [db](const char* sql, const QString& arg, const std::function<void(sqlite3_stmt*)>& row) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
                const QByteArray a = arg.toUtf8();
                if (!arg.isEmpty())
                    sqlite3_bind_text(s, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(s) == SQLITE_ROW)
                    row(s);
            }
            sqlite3_finalize(s);
        };
        auto text = [](sqlite3_stmt* s) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        };
        each("PRAGMA journal_mode", {}, [&](sqlite3_stmt* s) { h.mode = text(s).toUtf8(); });
        each("PRAGMA user_version", {}, [&](sqlite3_stmt* s) { h.flags = sqlite3_column_int(s, 0); });
        if (!station.isEmpty())
            each("SELECT \"LOOKUPVALUE\" FROM \"Lookups\" WHERE \"LOOKUPTYPE\" = ?1 ORDER BY rowid", station,
                 [&](sqlite3_stmt* s) { h.rows << text(s); });
    }
    sqlite3_close_v2(db);
    return h;
}

QStringList writes(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Write %1").arg(i);
    return out;
}

std::string listed(const QStringList& rows)
{
    return rows.join(QLatin1Char(',')).toStdString();
}

class StationsTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        // As long as the program waits for another station's write.
        setBusyTimeout(kDefaultBusyTimeout);
    }

    // A new practice's data file, as a station on this computer left it (in WAL mode).
    QString practice(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Practice.ZRN");
        EXPECT_TRUE(QFile::copy(m_defaults.path(), path));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(headerOf(path).mode, "wal");
        return path;
    }

    // This station writes while another process, the other station, opens
    // the same file through the program's open and writes at the same time.
    void twoStationsWrite(const QString& path)
    {
        const QString ready = file(QStringLiteral("ready")), go = file(QStringLiteral("go"));
        QFile::remove(ready);
        QFile::remove(go);
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFileVar), path);
        env.insert(QString::fromLatin1(kTagVar), QStringLiteral("Station B"));
        env.insert(QString::fromLatin1(kReadyVar), ready);
        env.insert(QString::fromLatin1(kGoVar), go);
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=StationsTest.DISABLED_OtherStation")});
        ASSERT_TRUE(other.waitForStarted());
        ASSERT_TRUE(waitForFile(ready, &other)) << "the other station did not open the file";
        QFile(go).open(QIODevice::WriteOnly);
        {
            ThreadContext ctx;
            for (int n = 1; n <= kWrites; ++n) {
                const Status s = writeRow(ctx, QStringLiteral("Station A"), n);
                ASSERT_TRUE(s) << "save " << n << " of this station: " << s.message.toStdString();
            }
        }
        ASSERT_TRUE(other.waitForFinished(300000)) << "the other station did not finish";
        const QByteArray out = other.readAllStandardOutput();
        ASSERT_EQ(other.exitCode(), 0) << "the other station failed:\n" << out.toStdString();
        ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();

        EXPECT_EQ(listed(headerOf(path, QStringLiteral("Station A")).rows), listed(writes(kWrites)));
        EXPECT_EQ(listed(headerOf(path, QStringLiteral("Station B")).rows), listed(writes(kWrites)));
        EXPECT_TRUE(checkCopy(path, "SELECT count(*) FROM \"Lookups\"").sound);
    }

    TempDataFile m_defaults = TempDataFile::withDefaults();
};

// The other station of twoStationsWrite, run in a process of its own.
TEST_F(StationsTest, DISABLED_OtherStation)
{
    const QString path = qEnvironmentVariable(kFileVar);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(OpenCloseDataFile(1, path), 1) << "the other station could not open the file";
    {
        ThreadContext ctx;
        QFile(qEnvironmentVariable(kReadyVar)).open(QIODevice::WriteOnly);
        ASSERT_TRUE(waitForFile(qEnvironmentVariable(kGoVar)));
        const QString tag = qEnvironmentVariable(kTagVar);
        for (int n = 1; n <= kWrites; ++n) {
            const Status s = writeRow(ctx, tag, n);
            ASSERT_TRUE(s) << "save " << n << " of the other station: " << s.message.toStdString();
        }
    }
    OpenCloseDataFile(0, {});
}

// A file marked shared keeps the rollback journal on a disk of this
// computer too, also when something put it back in WAL mode, and two
// stations' saves wait for each other rather than fail.
TEST_F(StationsTest, AMarkedFileOnALocalDiskIsWrittenThroughTheRollbackJournal)
{
    const QString path = practice(file(QStringLiteral("local")));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(headerOf(path).mode, "wal");

    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    EXPECT_TRUE(prompts().messages().empty()) << messageTitles().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    twoStationsWrite(path);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    OpenCloseDataFile(0, {});
    const Header h = headerOf(path);
    EXPECT_EQ(h.mode, "delete");
    EXPECT_EQ(h.flags, kSharedFileMark);
}

TEST_F(StationsTest, AnUnmarkedFileOnALocalDiskKeepsItsLog)
{
    const QString path = practice(file(QStringLiteral("local")));
    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    {
        ThreadContext ctx;
        ASSERT_TRUE(writeRow(ctx, QStringLiteral("Station A"), 1));
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    }
    OpenCloseDataFile(0, {});
    const Header h = headerOf(path);
    EXPECT_EQ(h.mode, "wal");
    EXPECT_EQ(h.flags, 0);
}

// Writes, through the program's open, until it is killed; says after each
// commit how many it has committed.
TEST_F(StationsTest, DISABLED_WritesUntilKilled)
{
    ASSERT_EQ(OpenCloseDataFile(1, qEnvironmentVariable(kFileVar)), 1);
    ThreadContext ctx;
    for (int n = 1; n <= 1000000; ++n) {
        const Status s = writeRow(ctx, QStringLiteral("Killed station"), n);
        ASSERT_TRUE(s) << s.message.toStdString();
        std::printf("committed=%d\n", n);
        std::fflush(stdout);
    }
}

// Between two stations' writes a file in rollback-journal mode has nothing
// beside it: the look at it before the open still reads under their locks,
// never through the middle of a commit.
TEST_F(StationsTest, TheCheckBeforeTheOpenReadsASharedFileUnderItsLocks)
{
    const QString path = practice(file(QStringLiteral("local")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA user_version=1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A commit under way: the file locked for writing, nothing else beside it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    setBusyTimeout(50);
    EXPECT_EQ(inspectDataFile(path).problem, DataFileProblem::Locked);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(inspectDataFile(path).problem, DataFileProblem::None);
    sqlite3_close(other);
}

// A station killed in the middle of its writes, with the file's log and with
// the rollback journal: the next open finds every change it committed, and
// the file passes Verify.
TEST_F(StationsTest, AStationKilledMidWriteLosesNoCommittedChange)
{
    const struct {
        const char* mode;
        bool shared;
    } cases[] = {{"wal", false}, {"delete", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString path = practice(file(QLatin1String(c.mode)));
        if (c.shared) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFileVar), path);
        // What the killed writer cannot clean up goes with this folder.
        const QTemporaryDir writerTemp;
        env.insert(QStringLiteral("TMPDIR"), writerTemp.path());
        writer.setProcessEnvironment(env);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=StationsTest.DISABLED_WritesUntilKilled")});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed once it has committed a few dozen changes, while it writes on.
        QByteArray out;
        auto committed = [&out] {
            const qsizetype at = out.lastIndexOf("committed=");
            return at < 0 ? 0 : out.mid(at + 10).split('\n').front().toInt();
        };
        QDeadlineTimer deadline(120000);
        while (committed() < 40 && !deadline.hasExpired() && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(1000);
            out += writer.readAllStandardOutput();
        }
        writer.kill();
        writer.waitForFinished();
        out += writer.readAllStandardOutput();
        ASSERT_GE(committed(), 40) << out.toStdString();

        // Nothing but the program's open reads the file first.
        ASSERT_EQ(OpenCloseDataFile(1, path), 1) << messageTitles().join(QLatin1Char(',')).toStdString();
        const Header h = headerOf(path, QStringLiteral("Killed station"));
        EXPECT_EQ(h.mode, c.mode);
        const QStringList& rows = h.rows;
        // Every reported commit, and at most the one made before the report.
        ASSERT_GE(rows.size(), committed());
        EXPECT_LE(rows.size(), committed() + 1);
        EXPECT_EQ(listed(rows), listed(writes(int(rows.size()))));
        {
            ThreadContext ctx;
            const VerifyResults r = VerifyDataFileChecks(ctx);
            EXPECT_TRUE(r.status) << r.status.message.toStdString();
            EXPECT_EQ(r.errors, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
        }
        OpenCloseDataFile(0, {});
        EXPECT_TRUE(checkCopy(path, "SELECT count(*) FROM \"Lookups\"").sound);
    }
}

class NetworkFolderTest : public StationsTest {
protected:
    void SetUp() override
    {
        StationsTest::SetUp();
        local = practice(file(QStringLiteral("share")));
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("mnt"))));
        mount = std::make_unique<FuseMount>(file(QStringLiteral("share")), file(QStringLiteral("mnt")));
        if (!mount->failure().isEmpty())
            GTEST_SKIP() << mount->failure().toStdString();
        ASSERT_TRUE(fileSystemOf(file(QStringLiteral("mnt"))).network);
        remote = file(QStringLiteral("mnt/Practice.ZRN"));
    }
    void TearDown() override
    {
        SetTableNames(false, {});
        mount.reset();
        StationsTest::TearDown();
    }

    QString local, remote;
    std::unique_ptr<FuseMount> mount;
};

// The prompt of a station that looks at the data file when the warning of
// the folder's locks is shown.
class FileAtTheWarning final : public Prompt {
public:
    explicit FileAtTheWarning(QString path) : m_path(std::move(path)) {}
    int message(const PromptMessage& m) override
    {
        if (m.title == QLatin1String("Data File on a Network Drive")) {
            bytes = bytesOf(m_path);
            beside = QDir(QFileInfo(m_path).absolutePath())
                         .entryList({QFileInfo(m_path).fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
        }
        return prompts().message(m);
    }
    QString chooseFile(const FileChoice& c) override { return prompts().chooseFile(c); }

    QByteArray bytes;
    QStringList beside;

private:
    QString m_path;
};

// bindfs keeps the locks taken through it in this computer's kernel: a
// station on the folder's own disk, or on another computer, never sees them.
// The open says so, naming the folder, before it writes anything.
TEST_F(NetworkFolderTest, AMountWhoseLocksStayHereIsWarnedOfBeforeAnythingIsWritten)
{
    const QByteArray before = bytesOf(local);
    auto* station = new FileAtTheWarning(local);
    std::unique_ptr<Prompt> recorder = installPrompt(std::unique_ptr<Prompt>(station));
    const uint8_t opened = OpenCloseDataFile(1, remote);
    const QByteArray atWarning = station->bytes;
    const QStringList besideAtWarning = station->beside;
    installPrompt(std::move(recorder));

    ASSERT_EQ(opened, 1);
    OpenCloseDataFile(0, {});
    ASSERT_EQ(messageTitles(), QStringList{QStringLiteral("Data File on a Network Drive")});
    EXPECT_EQ(atWarning, before);
    EXPECT_EQ(besideAtWarning, QStringList{QStringLiteral("Practice.ZRN")});
    const QString text = lastMessage().text;
    for (const QString& said : QStringList{QStringLiteral("The data file ") + remote
                                               + QStringLiteral(" is in the folder ") + file(QStringLiteral("mnt")),
                                           QStringLiteral("its file locks may stay on this computer"),
                                           QStringLiteral("Open the data file from a share that carries file locks"),
                                           QStringLiteral("or use it from one computer only")})
        EXPECT_TRUE(text.contains(said)) << said.toStdString() << "\n" << text.toStdString();
    // The computer that holds the folder opens the file from its own disk
    // without a word.
    prompts().clear();
    ASSERT_EQ(OpenCloseDataFile(1, local), 1);
    OpenCloseDataFile(0, {});
    EXPECT_TRUE(prompts().messages().empty()) << messageTitles().join(QLatin1Char(',')).toStdString();
}

TEST_F(NetworkFolderTest, TheFileIsJournalledMarkedAndSharedWithoutLoss)
{
    ASSERT_EQ(OpenCloseDataFile(1, remote), 1);
    // Warned of, and nothing else said.
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Data File on a Network Drive")});
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("-wal")));
    twoStationsWrite(remote);
    OpenCloseDataFile(0, {});
    Header h = headerOf(remote);
    EXPECT_EQ(h.mode, "delete");
    EXPECT_EQ(h.flags, kSharedFileMark);

    // The computer that holds the share opens the file from its own disk.
    ASSERT_EQ(OpenCloseDataFile(1, local), 1);
    {
        ThreadContext ctx;
        ASSERT_TRUE(writeRow(ctx, QStringLiteral("File server"), 1));
        EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("-wal")));
    }
    OpenCloseDataFile(0, {});
    h = headerOf(local, QStringLiteral("File server"));
    EXPECT_EQ(h.mode, "delete");
    EXPECT_EQ(listed(h.rows), listed(writes(1)));
}

// A file still open with its "-wal" cannot leave WAL mode: the open says
// why and leaves it as it was; once the other user has gone it opens.
TEST_F(NetworkFolderTest, AFileStillInUseWithItsLogIsRefusedAsItIs)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(remote).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(OpenCloseDataFile(1, remote), 0);
    const PromptMessage m = lastMessage();
    EXPECT_EQ(m.title, QStringLiteral("Data File in Use"));
    EXPECT_TRUE(m.text.contains(remote + QStringLiteral("-wal"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("Close Zarn on every other station"))) << m.text.toStdString();
    EXPECT_TRUE(boundDataFile().isEmpty());
    sqlite3_close(other);
    Header h = headerOf(remote);
    EXPECT_EQ(h.mode, "wal");
    EXPECT_EQ(h.flags, 0);

    ASSERT_EQ(OpenCloseDataFile(1, remote), 1);
    OpenCloseDataFile(0, {});
    h = headerOf(remote);
    EXPECT_EQ(h.mode, "delete");
    EXPECT_EQ(h.flags, kSharedFileMark);
}

} // namespace
} // namespace zarn::test

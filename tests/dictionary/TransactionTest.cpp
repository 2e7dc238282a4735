#include "tests/dictionary/DictionaryFixture.h"

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Matter.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

using TransactionTest = DictionaryTest;

// A count read by SQLite alone from whatever file is at `path`.
int64_t countInRestored(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

Status insertMatter(ThreadContext& ctx, const QString& name)
{
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = name;
    return ctx.file<Matter>().insert(m);
}

// An inner guard that fails rolls back to its savepoint only; the outer one
// decides what is kept.
TEST_F(TransactionTest, AFailingInnerGuardLeavesTheOuterDeciding)
{
    {
        WriteTransaction outer(ctx);
        ASSERT_TRUE(insertMatter(ctx, QStringLiteral("A")));
        {
            WriteTransaction inner(ctx);
            EXPECT_TRUE(inner.isNested());
            ASSERT_TRUE(insertMatter(ctx, QStringLiteral("B")));
            // left without commit
        }
        {
            WriteTransaction inner(ctx);
            ASSERT_TRUE(insertMatter(ctx, QStringLiteral("C")));
            ASSERT_TRUE(inner.commit());
        }
        EXPECT_EQ(insertMatter(ctx, QStringLiteral("a")).code, Status::Code::Duplicate)
            << "a failed write inside leaves the transaction usable";
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(query(QStringLiteral("SELECT ShortName FROM Matter ORDER BY ShortName COLLATE BINARY")),
              (QStringList{"A", "C"}));

    {
        WriteTransaction outer(ctx);
        WriteTransaction inner(ctx);
        ASSERT_TRUE(insertMatter(ctx, QStringLiteral("D")));
        ASSERT_TRUE(inner.commit());
        // outer left without commit
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 2);
}

// Windows hear of a change only once it is durable, and once per table word.
TEST_F(TransactionTest, NoticesFollowTheCommitOnly)
{
    {
        WriteTransaction tx(ctx);
        for (const char* n : {"A", "B", "C"})
            ASSERT_TRUE(insertMatter(ctx, QString::fromUtf8(n)));
        EXPECT_TRUE(notices.isEmpty());
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(notices, QStringList{"Matter"});

    notices.clear();
    {
        WriteTransaction tx(ctx);
        ASSERT_TRUE(insertMatter(ctx, QStringLiteral("D")));
    }
    EXPECT_TRUE(notices.isEmpty()) << "a rolled-back write is not announced";

    ASSERT_TRUE(insertMatter(ctx, QStringLiteral("E")));
    EXPECT_EQ(notices, QStringList{"Matter"}) << "a write on its own commits and announces itself";
}

// Marked matters are recomputed once each, invoice totals before work totals,
// inside the transaction and just before it commits.
TEST_F(TransactionTest, MarkedMattersAreRecomputedOnceBeforeCommit)
{
    QStringList calls;
    services().RecalcMatterInvoiceTotals = [&](ThreadContext& c, int32_t job) {
        calls << QStringLiteral("invoices %1").arg(job);
        Matter m = *test::fetched(c.file<Matter>(), Matter::CodeKey, {job});
        m.InvoicedValue = Decimal(12345, 2);
        return c.file<Matter>().update(m);
    };
    services().RecalcMatterWorkTotals = [&](ThreadContext&, int32_t job) {
        calls << QStringLiteral("work %1").arg(job);
        return Status::ok();
    };
    for (const char* n : {"A", "B"})
        ASSERT_TRUE(insertMatter(ctx, QString::fromUtf8(n)));
    notices.clear();
    {
        WriteTransaction tx(ctx);
        tx.markMatter(2, WriteTransaction::Totals::Work);
        tx.markMatter(1, WriteTransaction::Totals::Invoices);
        {
            WriteTransaction inner(ctx);
            inner.markMatter(2, WriteTransaction::Totals::Invoices);
            inner.markMatter(1, WriteTransaction::Totals::Invoices);
            ASSERT_TRUE(inner.commit());
        }
        {
            WriteTransaction dropped(ctx);
            dropped.markMatter(9, WriteTransaction::Totals::Both);
        }
        EXPECT_TRUE(calls.isEmpty());
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(calls, (QStringList{"invoices 2", "work 2", "invoices 1"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(InvoicedValue) FROM Matter")), 24690);
    EXPECT_EQ(notices, QStringList{"Matter"});

    // A recompute that fails takes the whole transaction with it.
    services().RecalcMatterWorkTotals = [](ThreadContext&, int32_t) {
        return Status::fail(Status::Code::IoError, QStringLiteral("Recalc"),
                            QStringLiteral("Unable to update matter table"));
    };
    {
        WriteTransaction tx(ctx);
        ASSERT_TRUE(insertMatter(ctx, QStringLiteral("C")));
        tx.markMatter(1, WriteTransaction::Totals::Work);
        EXPECT_EQ(tx.commit().title, QStringLiteral("Recalc"));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 2);

    // Nobody filled the services: the commit goes on without them.
    services().RecalcMatterWorkTotals = nullptr;
    services().RecalcMatterInvoiceTotals = nullptr;
    WriteTransaction tx(ctx);
    tx.markMatter(1, WriteTransaction::Totals::Both);
    EXPECT_TRUE(tx.commit());
}

TEST_F(TransactionTest, AfterCommitActionsRunOnlyAfterACommit)
{
    QStringList ran;
    {
        WriteTransaction tx(ctx);
        tx.afterCommit([&] { ran << QStringLiteral("kept"); });
        {
            WriteTransaction inner(ctx);
            inner.afterCommit([&] { ran << QStringLiteral("undone"); });
        }
        EXPECT_TRUE(ran.isEmpty());
        ASSERT_TRUE(tx.commit());
    }
    {
        WriteTransaction tx(ctx);
        tx.afterCommit([&] { ran << QStringLiteral("rolled back"); });
    }
    EXPECT_EQ(ran, QStringList{"kept"});
}

// When BEGIN finds the file locked, nothing inside the guard may slip into a
// transaction of its own.
TEST_F(TransactionTest, AGuardThatCouldNotBeginRefusesTheWritesInside)
{
    setBusyTimeout(30);
    ThreadContext busy(file.path());
    ASSERT_NE(busy.connection(nullptr), nullptr);
    setBusyTimeout(1000);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        WriteTransaction tx(busy);
        EXPECT_EQ(tx.status().code, Status::Code::Locked);
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(insertMatter(busy, QStringLiteral("A")).code, Status::Code::Locked);
        EXPECT_EQ(tx.commit().code, Status::Code::Locked);
    }
    sqlite3_close(holder);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 0);
    EXPECT_TRUE(insertMatter(busy, QStringLiteral("A")));
}

// A write that meets a full disk is reported, not hidden, and once there is
// room again writes go on.
TEST_F(TransactionTest, ADiskFullWriteIsReported)
{
    Connection* c = ctx.connection(nullptr);
    ASSERT_NE(c, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c->db(), "PRAGMA page_count", -1, &st, nullptr);
    sqlite3_step(st);
    const int64_t pages = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const QByteArray cap = "PRAGMA max_page_count=" + QByteArray::number(pages + 3);
    ASSERT_EQ(sqlite3_exec(c->db(), cap.constData(), nullptr, nullptr, nullptr), SQLITE_OK);

    Status s;
    {
        WriteTransaction tx(ctx);
        for (int i = 0; i < 100 && s; ++i) {
            Matter m = ctx.file<Matter>().prime();
            m.Notes = QString(9000, QLatin1Char('n'));
            s = ctx.file<Matter>().insert(m);
        }
        EXPECT_EQ(s.code, Status::Code::IoError);
        EXPECT_EQ(s.title, QStringLiteral("Record was not updated"));
        EXPECT_TRUE(
            s.message.startsWith(QStringLiteral("An error (database or disk is full) was experienced when making "
                                                "changes to the Matter file.")))
            << s.message.toStdString();
    }
    ASSERT_EQ(sqlite3_exec(c->db(), "PRAGMA max_page_count=4294967294", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(insertMatter(ctx, QStringLiteral("after")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 1);
}

// Another station restores a backup onto the file's name (a copy renamed onto
// it), or moves the file away: what the connection writes would go to a file
// nobody opens again. Every write is refused in plain words, the frame is told
// once, and the file now at the name is left as it is.
TEST_F(TransactionTest, AFileReplacedUnderTheConnectionRefusesEveryWriteInPlainWords)
{
    enum class Then { RestoredOnto, MovedAndAnotherPut, MovedAway };
    const struct {
        const char* name;
        bool shared; // written through a rollback journal, as in a network folder
        Then then;
    } cases[] = {
        {"a backup restored onto the name of a shared file", true, Then::RestoredOnto},
        {"a shared file moved away and another put at its name", true, Then::MovedAndAnotherPut},
        {"a file with its log moved away", false, Then::MovedAway},
    };
    QStringList told;
    services().DataFileReplaced = [&told](const QString& path) { told << path; };
    auto rows = [](const QString& path) {
        sqlite3* db = nullptr;
        int64_t n = -1;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"Matter\"", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        TempDataFile data = TempDataFile::schemaOnly();
        const QString path = data.path();
        const QString backup = data.folder() + QStringLiteral("Backup.ZRN");
        const QString moved = data.folder() + QStringLiteral("Moved.ZRN");
        ASSERT_TRUE(QFile::copy(path, backup));
        if (c.shared) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version=1", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        ThreadContext station(path);
        ASSERT_TRUE(isOk(insertMatter(station, QStringLiteral("BEFORE"))));
        switch (c.then) {
        case Then::RestoredOnto: {
            const QString part = data.folder() + QStringLiteral("Restoring.part");
            ASSERT_TRUE(QFile::copy(backup, part));
            ASSERT_EQ(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()), 0);
            break;
        }
        case Then::MovedAndAnotherPut:
            ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
            ASSERT_TRUE(QFile::copy(backup, path));
            break;
        case Then::MovedAway:
            ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
            break;
        }
        for (const char* name : {"AFTER", "AGAIN"}) {
            const Status refused = insertMatter(station, QString::fromLatin1(name));
            EXPECT_FALSE(refused);
            EXPECT_EQ(refused.title.toStdString(), "Data File Replaced");
            EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The data file ") + path
                                                   + QStringLiteral(" was replaced while it was open here")))
                << refused.message.toStdString();
            EXPECT_FALSE(refused.message.contains(QStringLiteral("support"))) << refused.message.toStdString();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(told, QStringList{path});
        ASSERT_TRUE(station.close());
        // The row written before lies in the file that was there then; the
        // file now at the name has nothing of this station's. (A file kept
        // with its log keeps that row in the "-wal" left at its old name.)
        if (c.shared && c.then != Then::MovedAway) {
            EXPECT_EQ(rows(path), 0);
        }
        if (c.shared && c.then != Then::RestoredOnto) {
            EXPECT_EQ(rows(moved), 1);
        }
    }
}

// A connection opened after another station restored a backup onto the name
// (a window opened later) reads the file now there but writes nothing to it:
// it is compared with the file the station has open, not with itself. The
// station's file is the bound data file's first connection's, kept while no
// connection is open, or else another open connection's; binding the file
// again takes the file now at the name.
TEST_F(TransactionTest, AConnectionOpenedAfterARestoreOntoTheNameWritesNothing)
{
    const struct {
        const char* name;
        bool bound;    // the station's tables are bound to the file
        bool heldOpen; // a window's connection stays open over the restore
    } cases[] = {
        {"the bound file with a window open", true, true},
        {"the bound file with every window closed", true, false},
        {"a file named by its path, with a connection open", false, true},
    };
    QStringList told;
    services().DataFileReplaced = [&told](const QString& path) { told << path; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        TempDataFile data = TempDataFile::schemaOnly();
        const QString path = data.path();
        const QString backup = data.folder() + QStringLiteral("Backup.ZRN");
        ASSERT_TRUE(QFile::copy(path, backup));
        // Shared by stations, as in a network folder: nothing lies beside it
        // between writes, so a restore may replace it whole.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version=1", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        if (c.bound)
            SetTableNames(true, path);
        auto contextOf = [&] {
            return c.bound ? std::make_unique<ThreadContext>() : std::make_unique<ThreadContext>(path);
        };
        std::unique_ptr<ThreadContext> first = contextOf();
        ASSERT_TRUE(isOk(insertMatter(*first, QStringLiteral("BEFORE"))));
        if (!c.heldOpen) {
            ASSERT_TRUE(first->close());
        }
        // Another station restores the backup: a copy renamed onto the name.
        const QString part = data.folder() + QStringLiteral("Restoring.part");
        ASSERT_TRUE(QFile::copy(backup, part));
        ASSERT_EQ(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()), 0);
        const int64_t tablesThere = countInRestored(path, "SELECT COUNT(*) FROM sqlite_schema");

        {
            std::unique_ptr<ThreadContext> later = contextOf();
            // It reads the file now at the name...
            EXPECT_TRUE(rowsOf(later->file<Matter>(), Matter::CodeKey, {}).empty());
            // ...and writes to no file at all.
            const Status refused = insertMatter(*later, QStringLiteral("LATER"));
            EXPECT_EQ(refused.title.toStdString(), "Data File Replaced");
            EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The data file ") + path))
                << refused.message.toStdString();
            QCoreApplication::processEvents();
            EXPECT_EQ(told, QStringList{path}) << "the frame is told once, as the window opens";
        }
        EXPECT_EQ(countInRestored(path, "SELECT COUNT(*) FROM Matter"), 0);
        EXPECT_EQ(countInRestored(path, "SELECT COUNT(*) FROM sqlite_schema"), tablesThere)
            << "something was made in it";
        first.reset();

        // Opened again, the file at the name is the station's.
        if (c.bound)
            SetTableNames(true, path);
        std::unique_ptr<ThreadContext> reopened = contextOf();
        EXPECT_TRUE(isOk(insertMatter(*reopened, QStringLiteral("REOPENED"))));
        ASSERT_TRUE(reopened->close());
        EXPECT_EQ(countInRestored(path, "SELECT COUNT(*) FROM Matter"), 1);
        if (c.bound)
            SetTableNames(false, {});
    }
    services().DataFileReplaced = nullptr;
}

} // namespace
} // namespace zarn::test

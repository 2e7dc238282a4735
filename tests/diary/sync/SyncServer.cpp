/*
 * Helpers shared by the synchronisation tests: they call a store control's automation members with
 * text arguments, point stations at a Radicale server under the shared test account, rewrite
 * stored rows through SQLite without the engine, and register a data file's server account in the
 * file history. The suite's single server is created in SetUpTestSuite and deleted in
 * TearDownTestSuite. Every test of the suite can therefore use `server` between those two calls.
 */
#include "tests/diary/sync/SyncServer.h"

#include <sqlite3.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/net/StoreAccount.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

using automation::Object;
using automation::Value;

QString storeCall(Object& control, const QString& member, const QStringList& args)
{
    // Every argument goes across as a text Value, and the answer comes back as text, so callers
    // compare it with strings such as "-1".
    QList<Value> v;
    for (const QString& a : args)
        v << Value(a);
    return control.call(member, v).text();
}

void writeAsOlderProgram(const QString& dataFile, const char* sql, const QStringList& texts, int64_t key)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The guard closes the handle even when opening failed or an assertion below returns early;
    // SQLite wants a handle closed whether or not the open succeeded.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closed(db, &sqlite3_close);
    ASSERT_EQ(opened, SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> done(st, &sqlite3_finalize);
    int at = 0;
    for (const QString& t : texts) {
        const QByteArray utf8 = t.toUtf8();
        // Parameters are numbered from 1, so two texts take ?1 and ?2 and the key then takes ?3.
        // SQLITE_TRANSIENT makes SQLite copy the text, because `utf8` dies at the end of each
        // pass.
        sqlite3_bind_text(st, ++at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_int64(st, ++at, key);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    // Exactly one row must change, so a key that matches no row fails the test instead of passing
    // silently.
    EXPECT_EQ(sqlite3_changes(db), 1) << sql;
}

std::unique_ptr<Object> storeStation(const QString& url, const QString& mirrorPath)
{
    QString why;
    std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    // EXPECT rather than ASSERT lets the caller go on with a null control and report its own
    // failure.
    EXPECT_TRUE(c) << why.toStdString();
    if (c)
        c->call("SetDavAccount", {Value(url), Value(kSyncUser), Value(kSyncPassword), Value(mirrorPath)});
    return c;
}

RadicaleServer* SyncServerSuite::server = nullptr;

void SyncServerSuite::SetUpTestSuite()
{
    server = new RadicaleServer({{kSyncUser, kSyncPassword}});
    ASSERT_TRUE(server->running()) << server->failure().toStdString();
}

void SyncServerSuite::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

void SyncServerSuite::repoint(Object& control, const QString& url, const QString& mirror)
{
    control.call("SetDavAccount", {Value(url), Value(kSyncUser), Value(kSyncPassword), Value(m_dir.filePath(mirror))});
    // StartOutlook answers "-1" when it succeeds; otherwise the station's last error is printed.
    EXPECT_EQ(call(control, "StartOutlook"), "-1") << call(control, "GetLastErrorDescription").toStdString();
}

SyncAccount::SyncAccount(const TempDataFile& file, ThreadContext& ctx, const QString& url)
{
    // The file history is moved beside the temporary data file, so the row inserted below lands
    // there; the destructor resets the location.
    SetTableLocation(FileHistory::table(), file.folder() + QStringLiteral("History.dat"));
    FileHistory entry = ctx.file<FileHistory>().prime();
    entry.FILENAME = file.path();
    entry.DAVADDRESS = url;
    entry.DAVUSER = kSyncUser;
    const Status inserted = ctx.file<FileHistory>().insert(entry);
    EXPECT_TRUE(inserted.isOk()) << inserted.message.toStdString();
    EXPECT_TRUE(setStoreDavPassword(file.path(), kSyncPassword));
}

SyncAccount::~SyncAccount()
{
    SetTableLocation(FileHistory::table(), {});
}

} // namespace zarn::test

#include "dictionary/JournalMode.h"

#include <QFileInfo>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableNames.h"
#include "platform/FileSystem.h"

namespace zarn {

namespace {

// The one row of a PRAGMA as text; false when it failed.
bool pragma(sqlite3* db, const QByteArray& sql, QByteArray& answer)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            answer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_OK;
}

Status failure(sqlite3* db, const QString& path)
{
    const int rc = sqlite3_extended_errcode(db);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
               ? FileErrors::locked(path)
               : FileErrors::openFailed(path, QString::fromUtf8(sqlite3_errmsg(db)));
}

// A file that must leave WAL mode while another connection still reads
// through its "-wal".
Status inUseWithLog(const QString& path, const FolderFileSystem& fs)
{
    const QString where =
        fs.network ? QStringLiteral(" is in a network folder (%1), where stations on several computers share it.")
                         .arg(fs.type.isEmpty() ? QStringLiteral("a network file system") : fs.type)
                   : QStringLiteral(" is shared by stations on several computers.");
    return Status::fail(
        Status::Code::Locked, QStringLiteral("Data File in Use"),
        QStringLiteral("The data file ") + path + where
            + QStringLiteral(
                  " There Zarn writes changes through a journal that every station sees, but the file is still "
                  "open somewhere with the working log of a single computer (%1-wal). Opening it now could lose "
                  "changes, so Zarn has left it as it is.|Close Zarn on every other station, and any other "
                  "program that has the data file open, then open it again.")
                  .arg(path));
}

} // namespace

namespace journal {

Status apply(sqlite3* db, const QString& path, bool& wal)
{
    const FolderFileSystem fs = fileSystemOf(QFileInfo(path).absolutePath());
    QByteArray answer;
    if (!pragma(db, "PRAGMA user_version", answer))
        return failure(db, path);
    const int flags = answer.toInt();
    wal = !fs.network && !(flags & kSharedFileMark);
    // WAL lets readers go on while one writer writes; NORMAL is durable with
    // WAL except for the last commits before a power cut. A rollback journal
    // needs FULL for a power cut not to damage the file.
    if (wal)
        return pragma(db, "PRAGMA journal_mode=WAL", answer) && pragma(db, "PRAGMA synchronous=NORMAL", answer)
                   ? Status::ok()
                   : failure(db, path);
    // Leaving WAL takes the file alone: another connection with the file
    // open keeps it (SQLITE_BUSY, or the old mode answered).
    if (!pragma(db, "PRAGMA journal_mode=DELETE", answer)) {
        if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY)
            return inUseWithLog(path, fs);
        return failure(db, path);
    }
    if (answer.toLower() != "delete")
        return inUseWithLog(path, fs);
    if (!pragma(db, "PRAGMA synchronous=FULL", answer))
        return failure(db, path);
    if (flags & kSharedFileMark)
        return Status::ok();
    // Marked inside a write transaction of its own, so that another
    // station's flags read at the same time are not lost.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(db, path);
    bool ok = pragma(db, "PRAGMA user_version", answer);
    if (ok)
        ok = pragma(db, "PRAGMA user_version=" + QByteArray::number(answer.toInt() | kSharedFileMark), answer);
    if (ok)
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok)
        return Status::ok();
    const Status s = failure(db, path);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return s;
}

} // namespace journal

Status settleJournalMode(const QString& path)
{
    if (!fileSystemOf(QFileInfo(path).absolutePath()).network)
        return Status::ok();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Status s;
    if (rc != SQLITE_OK)
        s = FileErrors::openFailed(path,
                                   db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
    else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeout());
        bool wal = false;
        s = journal::apply(db, path, wal);
    }
    sqlite3_close_v2(db);
    return s;
}

} // namespace zarn

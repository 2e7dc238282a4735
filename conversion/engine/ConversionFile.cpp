/*
 * Opens an existing SQLite file for conversion, optionally holding it exclusively, and wraps
 * prepared statements. open reports its outcome through refusal and error. On success it returns
 * the file with refusal None. On failure it returns null, with refusal Busy when another
 * connection holds the lock and Failed otherwise. Statement keeps a null handle when preparing
 * fails.
 */
#include "conversion/engine/ConversionFile.h"

#include <QFileInfo>

#include <sqlite3.h>

#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"

namespace zarn {

std::unique_ptr<ConversionFile> ConversionFile::open(const QString& path, bool exclusive, Refusal& refusal,
                                                     QString& error)
{
    refusal = Refusal::None;
    std::unique_ptr<ConversionFile> f(new ConversionFile);
    f->m_path = path;
    // A missing path is refused here with its own message, before SQLite is called.
    if (!QFileInfo(path).isFile()) {
        refusal = Refusal::Failed;
        error = QStringLiteral("the file does not exist");
        return nullptr;
    }
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &f->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        refusal = Refusal::Failed;
        // After a failed open SQLite may still hand back a handle, which then carries the message;
        // that handle is closed when f is destroyed.
        error = f->m_db ? f->errorText() : QString::fromUtf8(sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_extended_result_codes(f->m_db, 1);
    sqlite3_busy_timeout(f->m_db, busyTimeout());
    if (schema::registerFunctions(f->m_db) != SQLITE_OK) {
        refusal = Refusal::Failed;
        error = f->errorText();
        return nullptr;
    }
    if (exclusive) {
        // The first transaction takes the lock and exclusive mode keeps it;
        // every other connection keeps a shared lock while it is open.
        if (!f->exec("PRAGMA locking_mode=EXCLUSIVE") || !f->exec("BEGIN IMMEDIATE")) {
            // Masking the extended code down to its primary code makes every busy or locked
            // variant count as Busy.
            const int code = sqlite3_extended_errcode(f->m_db) & 0xff;
            refusal = code == SQLITE_BUSY || code == SQLITE_LOCKED ? Refusal::Busy : Refusal::Failed;
            error = f->errorText();
            return nullptr;
        }
        // The commit ends the transaction, but in exclusive mode the lock stays until the
        // connection closes.
        if (!f->exec("COMMIT")) {
            refusal = Refusal::Failed;
            error = f->errorText();
            return nullptr;
        }
    }
    return f;
}

ConversionFile::~ConversionFile()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool ConversionFile::exec(const QByteArray& sql)
{
    return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString ConversionFile::errorText() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool ConversionFile::inTransaction() const
{
    // When autocommit is off, a transaction is open.
    return sqlite3_get_autocommit(m_db) == 0;
}

Statement::Statement(sqlite3* db, const QByteArray& sql)
{
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_s, nullptr) != SQLITE_OK) {
        // A failed prepare leaves a null handle, which is how callers can tell the statement
        // failed.
        sqlite3_finalize(m_s);
        m_s = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_s);
}

} // namespace zarn

#include "datafile/DataFileCheck.h"

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QVariant>

#include <sqlite3.h>

#include "datafile/SideFiles.h"
#include "dictionary/OpenFiles.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Version.h"

namespace zarn {

namespace {

// Read through SQLite's own descriptor: closing one of ours would drop every
// lock the process holds on the file, while SQLite keeps a descriptor it
// closes open for as long as the process holds locks on that file.
bool hasSqliteHeader(const QString& path)
{
    static const char magic[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    bool header = false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(readOnlyUri(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods) {
            char bytes[sizeof magic] = {};
            header = file->pMethods->xRead(file, bytes, int(sizeof bytes), 0) == SQLITE_OK
                     && std::memcmp(bytes, magic, sizeof magic) == 0;
        }
    }
    sqlite3_close_v2(db);
    return header;
}

// One read-only connection; the statements it runs never leave it open.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        // Nothing may be made beside a file that is then refused.
        m_rc = sqlite3_open_v2(readOnlyUri(path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (m_db) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, busyTimeout());
        }
    }
    ~Reader() { sqlite3_close_v2(m_db); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool failed() const { return m_rc != SQLITE_OK; }
    int code() const { return m_rc; }
    int systemErrno() const { return m_db ? sqlite3_system_errno(m_db) : 0; }
    QString text() const
    {
        return QString::fromUtf8(m_db && sqlite3_errcode(m_db) != SQLITE_OK ? sqlite3_errmsg(m_db)
                                                                            : sqlite3_errstr(m_rc));
    }

    // The first column of every row of `sql`, with `arg` bound to its one
    // parameter when given.
    QList<QVariant> column(const char* sql, const QString& arg = {})
    {
        QList<QVariant> out;
        if (failed())
            return out;
        sqlite3_stmt* s = nullptr;
        m_rc = sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        if (m_rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return out;
        }
        const QByteArray bound = arg.toUtf8();
        if (!arg.isNull())
            sqlite3_bind_text(s, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        while ((m_rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (sqlite3_column_type(s, 0) == SQLITE_INTEGER)
                out << QVariant(qlonglong(sqlite3_column_int64(s, 0)));
            else
                out << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
        }
        if (m_rc == SQLITE_DONE)
            m_rc = SQLITE_OK;
        else
            m_rc = sqlite3_extended_errcode(m_db);
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
};

// Zarn's tables carry its row id and row version beside their fields.
bool isZarnTable(Reader& r, const TableDef& table, const QStringList& fields)
{
    QStringList columns;
    for (const QVariant& v : r.column("SELECT name FROM pragma_table_info(?)", table.stored()))
        columns << v.toString().toCaseFolded();
    for (const QString& f : QStringList{QStringLiteral("zRowId"), QStringLiteral("zRowVersion")} + fields)
        if (!columns.contains(f.toCaseFolded()))
            return false;
    return true;
}

// The kernel's answer covers read-only mounts and immutable folders, which
// bind root as well; errno tells why when it is false.
bool folderWritable(const QString& path)
{
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

// A writer stopped part-way (a killed process, a power cut) leaves its
// rollback journal, or its "-wal", beside the file. Only a connection that
// may write can roll the journal back, and until one has, every read-only
// reading is refused (recoverStoppedWrite). The names are only looked at:
// SQLite alone opens them.
bool hasJournal(const QString& path)
{
    return QFileInfo::exists(path + QStringLiteral("-journal"));
}

} // namespace

bool noRoomToOpen(const QString& path)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return false;
    // Root may use the blocks a file system keeps back for it.
    const unsigned long long blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    const unsigned long long room = blocks * (fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    const bool sideFiles =
        QFileInfo::exists(path + QStringLiteral("-shm")) || QFileInfo::exists(path + QStringLiteral("-wal"));
    // The "-shm" takes 32 KiB at once; the "-wal" grows by a page and a
    // frame header for each page the open writes.
    const unsigned long long needed = (sideFiles ? 0 : 32 * 1024) + 64 * 1024;
    const bool noInodes = !sideFiles && fs.f_files != 0 && fs.f_favail == 0;
    return room < needed || noInodes;
}

DataFileProblem classifyDataFileFailure(int code, int systemErrno, bool sqliteHeader)
{
    if (systemErrno == ENOSPC || systemErrno == EDQUOT || (code & 0xff) == SQLITE_FULL)
        return DataFileProblem::DiskFull;
    switch (code & 0xff) {
    case SQLITE_NOTADB: return sqliteHeader ? DataFileProblem::Damaged : DataFileProblem::NotZarn;
    case SQLITE_CORRUPT: return DataFileProblem::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DataFileProblem::Locked;
    default: break;
    }
    // The data file itself may be written (the open checks that first), so a
    // refusal to make or open a file is about the folder's "-wal" and "-shm",
    // which the caller has asked the folder about.
    if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
        return DataFileProblem::FolderNotWritable;
    // A journal that could not be rolled back, or a "-wal" whose index could
    // not be rebuilt, in a folder that may be written.
    if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
        return DataFileProblem::Interrupted;
    return DataFileProblem::Unreadable;
}

DataFileCheck inspectDataFile(const QString& path)
{
    DataFileCheck check;
    const bool header = hasSqliteHeader(path);
    if (!header) {
        // An empty file would be taken by SQLite for an empty database.
        check.problem = QFileInfo(path).size() > 0 && !QFileInfo(path).isReadable() ? DataFileProblem::Unreadable
                                                                                    : DataFileProblem::NotZarn;
        return check;
    }
    auto failed = [&](int code, int err, const QString& text) {
        // SQLite reports the last of its attempts at the "-shm", "-wal" or
        // journal, which need not be the refusal that made it give up; the
        // folder itself tells.
        const int primary = code & 0xff;
        if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR) {
            if (!folderWritable(path))
                err = errno;
            else if (err == EACCES || err == EPERM || err == EROFS)
                err = 0; // a side file of somebody else's, not the folder
        }
        check.problem = classifyDataFileFailure(code, err, header);
        check.detail = text;
        return check;
    };
    const bool journal = hasJournal(path);
    if ((journal || QFileInfo::exists(path + QStringLiteral("-wal"))) && !isOpenInThisProcess(path)) {
        if (folderWritable(path)) {
            if (const Recovery rec = recoverStoppedWrite(path); rec.code != SQLITE_OK)
                return failed(rec.code, rec.systemErrno, rec.text);
        } else if (journal) {
            // Undoing ends with removing the journal: where that cannot be
            // done, nothing is begun. A "-wal" is still read through.
            const int err = errno;
            return failed(SQLITE_CANTOPEN, err, QString::fromLocal8Bit(std::strerror(err)));
        }
    }
    Reader r(path);
    // Reading the schema parses all of it.
    r.column("SELECT count(*) FROM sqlite_schema");
    auto failure = [&] { return failed(r.code(), r.systemErrno(), r.text()); };
    if (r.failed())
        return failure();
    const bool zarn =
        isZarnTable(r, Version::table(), {QStringLiteral("VERSION")}) && isZarnTable(r, System::table(), {});
    if (r.failed())
        return failure();
    if (!zarn) {
        check.problem = DataFileProblem::NotZarn;
        return check;
    }
    check.zarn = true;
    const QList<QVariant> version = r.column("SELECT \"VERSION\" FROM \"Version\" ORDER BY \"zRowId\" LIMIT 1");
    if (r.failed())
        return failure();
    // A file without its version record counts as version 1.
    check.version = version.isEmpty() ? Decimal(100, 2) : Decimal(version.front().toLongLong(), 2);
    // The settings record is read first by every open: a damaged table there
    // is found now rather than half-way through.
    r.column("SELECT count(*) FROM \"System\" NOT INDEXED");
    if (r.failed())
        return failure();
    // SQLite makes "-wal" and "-shm" (or a journal) beside the file for writing.
    if (!folderWritable(path)) {
        const int err = errno;
        check.problem = classifyDataFileFailure(SQLITE_CANTOPEN, err, header);
        check.detail = QString::fromLocal8Bit(std::strerror(err));
    } else if (noRoomToOpen(path)) {
        // The reading above made nothing beside the file, so it cannot have
        // met a full disk; the open would, half-way through its side files.
        check.problem = DataFileProblem::DiskFull;
        check.detail = QString::fromLocal8Bit(std::strerror(ENOSPC));
    }
    return check;
}

QString dataFileProblemText(const QString& path, const DataFileCheck& check)
{
    switch (check.problem) {
    case DataFileProblem::None: return {};
    case DataFileProblem::NotZarn:
        return QStringLiteral("The file ") + path + QStringLiteral(" is not a Zarn data file, so it cannot be opened.");
    case DataFileProblem::Damaged:
        return QStringLiteral("The data file ") + path + QStringLiteral(" is damaged and cannot be opened (")
               + check.detail
               + QStringLiteral(
                   ").|If you have a backup of it, open the backup: Zarn offers to restore it as a data file.");
    case DataFileProblem::FolderNotWritable:
        return QStringLiteral("The data file ") + path
               + QStringLiteral(" cannot be opened because Zarn may not write in its folder ")
               + QFileInfo(path).absolutePath()
               + QStringLiteral(
                   ".|While a data file is open, Zarn keeps two working files beside it (its name followed by "
                   "\"-wal\" and \"-shm\"). Ask for the right to write in that folder, or copy the data file, "
                   "while Zarn is closed, to a folder where you may write.");
    case DataFileProblem::DiskFull:
        return QStringLiteral("The data file ") + path
               + QStringLiteral(" cannot be opened because the disk that holds it is full.|Make room on that disk and "
                                "open the data file again.");
    case DataFileProblem::Locked:
        return QStringLiteral("The data file ") + path
               + QStringLiteral(
                   " cannot be opened because another program holds it locked.|Try again when that program "
                   "has finished with it.");
    case DataFileProblem::Interrupted:
        return QStringLiteral("The data file ") + path
               + QStringLiteral(" was left part-way through a change when Zarn or the computer stopped, and Zarn "
                                "could not undo that change now (")
               + check.detail
               + QStringLiteral(
                   ").|What is needed to undo it is in the files beside it whose names begin with its own: keep "
                   "them with the data file, and open it again once Zarn may write to the data file and its folder.");
    case DataFileProblem::Unreadable:
        return QStringLiteral("The data file ") + path + QStringLiteral(" could not be read (") + check.detail
               + QStringLiteral(").");
    }
    return {};
}

} // namespace zarn

/*
 * Opens and configures SQLite connections to the data file and to side files, keeps a process-wide
 * registry of them, and converts between records laid out by TableDef columns and statement
 * values. Each connection records the device and inode of the file it opened and of the file the
 * station first opened at that name; a write is refused and the frame told once when these differ.
 * When the "-wal" is removed, every connection of this thread to the file is checkpointed, closed
 * and reopened together. Prepared statements are cached per connection by SQL text and finalized
 * only when the handle closes.
 */
#include "dictionary/Connection.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "dictionary/FileErrors.h"
#include "dictionary/OpenFiles.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// Unicode case folding, as every key compares text. Runs of ASCII compare
// byte by byte; at the first difference that involves a non-ASCII byte the
// whole texts are folded and compared, which gives the same order as folding
// always would.
int foldedCompare(int n1, const unsigned char* a, int n2, const unsigned char* b)
{
    // Only the common prefix is compared byte by byte; when it matches, the lengths decide at the
    // end.
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x == y)
            continue;
        // A high bit means a byte of a multibyte UTF-8 sequence, so byte order no longer follows
        // case-folded order and both whole texts are folded and compared instead.
        if ((x | y) & 0x80) {
            const QString fa = QString::fromUtf8(reinterpret_cast<const char*>(a), n1).toCaseFolded();
            const QString fb = QString::fromUtf8(reinterpret_cast<const char*>(b), n2).toCaseFolded();
            const int c = fa.compare(fb);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // ASCII letters are lowered before comparing: "a" against "B" compares 'a' with 'b' and
        // gives -1, while "A" against "a" lowers to equal and the loop goes on.
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Every byte of the prefix matched ignoring case, so the shorter text sorts first: "ab" before
    // "abc", and "AB" equal to "ab".
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// SQLite collation callback; the user-data pointer is unused.
int nocaseCollation(void*, int n1, const void* a, int n2, const void* b)
{
    return foldedCompare(n1, static_cast<const unsigned char*>(a), n2, static_cast<const unsigned char*>(b));
}

void foldFunction(sqlite3_context* c, int, sqlite3_value** argv)
{
    // Numbers, NULL and blobs come back unchanged, so zarn_fold changes only text.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(c, argv[0]);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    // A text with no high-bit byte is pure ASCII and is lowered byte by byte without going through
    // QString.
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = !(static_cast<unsigned char>(text[i]) & 0x80);
    if (ascii) {
        QByteArray lower(text, n);
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z')
                ch += 'a' - 'A';
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray ends with this
        // function.
        sqlite3_result_text(c, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
        return;
    }
    // Non-ASCII text gets the same full Unicode case folding that the collation's slow path uses.
    const QByteArray folded = QString::fromUtf8(text, n).toCaseFolded().toUtf8();
    sqlite3_result_text(c, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Returns 10 to the power n by repeated multiplication: pow10(3) is 1000, and pow10(0) is 1. It
// bounds the integer units a Decimal column may store.
int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Reaches a record field at its column's byte offset; M must match the column's kind, which the
// switches below choose by FieldKind.
template <class M>
M& member(void* rec, const TableDef::Column& c)
{
    return *reinterpret_cast<M*>(static_cast<char*>(rec) + c.offset);
}

template <class M>
const M& member(const void* rec, const TableDef::Column& c)
{
    return *reinterpret_cast<const M*>(static_cast<const char*>(rec) + c.offset);
}

// Characters as the user counts them (a pair of UTF-16 surrogates is one).
int characters(const QString& s)
{
    // Each low surrogate ends a pair counted twice by size(): "a😀" has size 3 but counts as 2.
    int n = int(s.size());
    for (QChar ch : s)
        if (ch.isLowSurrogate())
            --n;
    return n;
}

} // namespace

int schema::registerFunctions(sqlite3* db)
{
    // The collation is registered first and the function only if that succeeded, so the first
    // failing code is returned. DETERMINISTIC and INNOCUOUS let SQLite use zarn_fold in index
    // expressions and in the schema.
    int rc = sqlite3_create_collation_v2(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &nocaseCollation, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zarn_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                        nullptr, &foldFunction, nullptr, nullptr, nullptr);
    return rc;
}

Stmt::~Stmt()
{
    // The statement belongs to the connection's cache and is not finalized here; resetting it and
    // clearing its bindings lets the next use of the same SQL text start fresh.
    if (m_s) {
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
}

namespace {

// Every connection of the process, so that those to one file can be closed
// and opened again together: SQLite shares one "-shm" mapping between all
// connections of a process to a file, and a connection opened while another
// still maps the removed one would read the new "-wal" through a stale index.
struct OpenConnections {
    // Guards every field below; all holds raw pointers, added at the end of a successful open and
    // removed in the destructor.
    std::mutex mutex;
    std::vector<Connection*> all;
    QStringList told;     // files whose user has been told of a removed "-wal"
    QStringList replaced; // files found replaced, each with what now lies at its name
    // The data file the station opened (the one its tables are bound to), as
    // its first connection found it: a window opened later writes to that
    // file or to none. Binding the tables again forgets it.
    QString stationPath; // absolute; empty while not known
    // Both are 0 while stationPath is empty.
    uint64_t stationDevice = 0, stationInode = 0;
};

OpenConnections& openConnections()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe.
    static OpenConnections registry;
    return registry;
}

bool fileExists(const QByteArray& path)
{
    struct stat st {};
    // Any stat failure counts as the file being absent.
    return ::stat(path.constData(), &st) == 0;
}

void tellOnce(const QString& path)
{
    const QString text =
        QStringLiteral("Another program removed the working file ") + path
        + QStringLiteral(
            "-wal while Zarn had the data file open. Zarn has saved everything it held into the data file and "
            "opened the file again, so no change was lost.|If this happens again, check which programs open the "
            "data file while Zarn is running (backup, copy or synchronisation tools).");
    // The lambda holds its own copy of the text, so the message outlives this function while it
    // waits in the queue.
    auto show = [text] { showMessage(QStringLiteral("Data File Reopened"), text, Icon::Exclamation); };
    // Never from inside a write, and never from a worker thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

// Said once for each file found at the name: the frame decides what to offer.
void tellReplaced(const QString& path, const QString& nowThere)
{
    OpenConnections& registry = openConnections();
    {
        const std::lock_guard lock(registry.mutex);
        // Pairing the path with what lies there now means one replacement is told once, while a
        // later, different file at the same name is told again.
        const QString key = path + QLatin1Char('\n') + nowThere;
        if (registry.replaced.contains(key))
            return;
        registry.replaced << key;
    }
    // Never from inside a write, and never from a worker thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [path] {
                // The hook is optional, and nothing is told when it is unset. Without an
                // application instance nothing is queued at all, although the key is already
                // recorded.
                if (services().DataFileReplaced)
                    services().DataFileReplaced(path);
            },
            Qt::QueuedConnection);
}

QString identityText(uint64_t device, uint64_t inode)
{
    // Gives "device:inode", for example "2049:42".
    return QStringLiteral("%1:%2").arg(device).arg(inode);
}

// What lies at a name, known by when it came there as well: the file system
// gives a new file the numbers of one it freed.
QString nowThereText(const struct stat& st)
{
    // The change and modification times, in seconds and nanoseconds, are added, so a new file that
    // reuses a freed inode still gives a different text and is told again.
    return QStringLiteral("%1:%2 %3.%4 %5.%6")
        .arg(uint64_t(st.st_dev))
        .arg(uint64_t(st.st_ino))
        .arg(int64_t(st.st_ctim.tv_sec))
        .arg(int64_t(st.st_ctim.tv_nsec))
        .arg(int64_t(st.st_mtim.tv_sec))
        .arg(int64_t(st.st_mtim.tv_nsec));
}

} // namespace

void Connection::forgetStationFile()
{
    OpenConnections& registry = openConnections();
    const std::lock_guard lock(registry.mutex);
    // The next bound open of the data file records the station's identity afresh (see the registry
    // update in open).
    registry.stationPath.clear();
    registry.stationDevice = registry.stationInode = 0;
}

bool isOpenInThisProcess(const QString& path)
{
    QString file = path;
    // At most one SQLite side-file suffix is stripped, so "x.db-wal" is checked as "x.db".
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (file.endsWith(QLatin1String(suffix))) {
            file.chop(qsizetype(std::strlen(suffix)));
            break;
        }
    struct stat st {};
    // Nothing at the name means nothing of it can be open here.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    OpenConnections& registry = openConnections();
    const std::lock_guard lock(registry.mutex);
    // Files are matched by device and inode through each registered connection, not by name.
    for (const Connection* c : registry.all)
        if (c->identifies(uint64_t(st.st_dev), uint64_t(st.st_ino)))
            return true;
    return false;
}

std::unique_ptr<Connection> Connection::open(const QString& path, Kind kind, Status& error)
{
    std::unique_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_kind = kind;
    // NOMUTEX leaves serialisation to the caller; each connection records its owning thread. Only
    // a side file is created when missing, while a data file must already exist.
    c->m_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (kind == Kind::SideFile)
        c->m_flags |= SQLITE_OPEN_CREATE;
    // The file this station has open at the name, if any: the one its tables
    // are bound to, or the one another connection of the process opened.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString boundFile = kind == Kind::DataFile ? boundDataFile() : QString();
    // True only for a data file opened at the same absolute path as the file the tables are bound
    // to.
    const bool bound = !boundFile.isEmpty() && QFileInfo(boundFile).absoluteFilePath() == absolute;
    uint64_t openDevice = 0, openInode = 0;
    if (kind == Kind::DataFile) {
        OpenConnections& registry = openConnections();
        const std::lock_guard lock(registry.mutex);
        // A bound open takes the station identity from the registry once it has been recorded. Any
        // other data-file open takes it from the first non-borrowed data-file connection to the
        // same absolute path that already has one.
        if (bound) {
            // Until a connection has recorded it, the file at the name is it.
            if (registry.stationPath == absolute) {
                openDevice = registry.stationDevice;
                openInode = registry.stationInode;
            }
        } else
            for (const Connection* other : registry.all)
                if (other->m_kind == Kind::DataFile && !other->m_borrowed && other->m_stationInode != 0
                    && QFileInfo(other->m_path).absoluteFilePath() == absolute) {
                    openDevice = other->m_stationDevice;
                    openInode = other->m_stationInode;
                    break;
                }
    }
    if (kind == Kind::DataFile && !QFileInfo::exists(path)) {
        // The data file open here was moved or removed: the frame tells the
        // user once, in plain words, and each connection that could not open
        // it says nothing more (a window that cannot open says why itself).
        if (openInode != 0) {
            tellReplaced(path, identityText(openDevice, openInode) + QStringLiteral(">none"));
            error = Status::fail(Status::Code::IoError, {}, {});
            return nullptr;
        }
        error = FileErrors::openFailed(path, QStringLiteral("the file does not exist"));
        return nullptr;
    }
    if (!c->openDb(error))
        return nullptr;
    struct stat st {};
    // The name is checked again after the open; if stat fails, m_device and m_inode are left as
    // they were.
    const bool found = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (found) {
        c->m_device = uint64_t(st.st_dev);
        c->m_inode = uint64_t(st.st_ino);
    }
    // A connection takes the station identity of what is already open, or else its own file's, so
    // the first connection defines it.
    c->m_stationDevice = openInode != 0 ? openDevice : c->m_device;
    c->m_stationInode = openInode != 0 ? openInode : c->m_inode;
    // Another station restored a backup onto the name, or converted or moved
    // the file, since this station opened it: this connection reads what is
    // there now, writes nothing to it (ensureSameFile), and makes nothing in
    // it. The frame is told at once, before any work is typed.
    const bool replaced = c->m_inode != 0 && c->m_stationInode != c->m_inode;
    if (replaced)
        tellReplaced(path, identityText(c->m_stationDevice, c->m_stationInode) + QLatin1Char('>') + nowThereText(st));
    if (!replaced) {
        std::vector<const TableDef*> tables =
            kind == Kind::DataFile ? schema::dataFileTables() : schema::sideFileTables(path);
        if (Status s = schema::ensureTables(*c, tables); !s) {
            error = s;
            return nullptr;
        }
    }
    c->m_walPath = QFile::encodeName(path) + "-wal";
    // m_walExpected is set only when the connection is in WAL mode and the "-wal" exists right
    // after open; ensureWal then notices when it disappears.
    c->m_walExpected = c->m_wal && fileExists(c->m_walPath);
    c->m_owner = std::this_thread::get_id();
    // From the first connection on, files named by a user are checked against the open ones.
    setOpenDataFileTest(&isOpenInThisProcess);
    OpenConnections& registry = openConnections();
    const std::lock_guard lock(registry.mutex);
    // Only the first bound connection with a known inode records the station identity; later opens
    // cannot overwrite it until forgetStationFile.
    if (bound && c->m_inode != 0 && registry.stationPath.isEmpty()) {
        registry.stationPath = absolute;
        registry.stationDevice = c->m_device;
        registry.stationInode = c->m_inode;
    }
    // The connection is registered last, so a failed open is never left in the registry.
    registry.all.push_back(c.get());
    return c;
}

std::unique_ptr<Connection> Connection::borrow(sqlite3* db, const QString& path)
{
    // Wraps a handle opened elsewhere: because it is borrowed, closeDb never closes it and
    // ensureSameFile skips it. Since it is never added to the registry, isOpenInThisProcess and
    // reopenAll never see it.
    std::unique_ptr<Connection> c(new Connection);
    c->m_db = db;
    c->m_borrowed = true;
    c->m_path = path;
    c->m_owner = std::this_thread::get_id();
    return c;
}

bool Connection::openDb(Status& error)
{
    // The flags chosen by open are kept in m_flags, so reopenAll opens the file the same way.
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, m_flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can fail with or without a handle; the handle's message is more
        // specific, and without one the text of the code is used.
        error = FileErrors::openFailed(m_path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                    : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return configure(error);
}

void Connection::closeDb()
{
    // Cached statements are finalized before the close, since sqlite3_close_v2 keeps the handle
    // alive until every statement is finalized. Clearing the cache stops a reopened handle from
    // being given the old statements.
    for (sqlite3_stmt* s : std::as_const(m_cache))
        sqlite3_finalize(s);
    m_cache.clear();
    if (m_db && !m_borrowed)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Connection::~Connection()
{
    {
        OpenConnections& registry = openConnections();
        const std::lock_guard lock(registry.mutex);
        // The connection leaves the registry first, under its lock, so reopenAll never picks up a
        // connection being destroyed.
        std::erase(registry.all, this);
    }
    // Nothing is written to a file that replaced the station's.
    if (m_db && !m_borrowed && m_kind == Kind::DataFile && frames.empty() && !broken && m_inode == m_stationInode
        && m_device == m_stationDevice)
        schema::optimizeBeforeClose(m_db);
    closeDb();
}

bool Connection::busy() const
{
    // An open frame counts as busy even when no statement is stepping; otherwise any statement
    // stepped but not yet reset or finished counts.
    if (!frames.empty())
        return true;
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

Status Connection::ensureWal()
{
    // Nothing is done when no "-wal" was expected, or when it is still there.
    if (!m_walExpected || fileExists(m_walPath))
        return Status::ok();
    return reopenAll();
}

Status Connection::ensureSameFile(int failed)
{
    // Side files, borrowed connections and connections whose file could not be examined at open
    // are not checked.
    if (m_kind != Kind::DataFile || m_borrowed || m_inode == 0)
        return Status::ok();
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    const bool found = ::stat(name.constData(), &st) == 0;
    // errno is saved right after stat, before any other call can change it.
    const int why = found ? 0 : errno;
    // A folder that cannot be reached now is the write's own failure.
    if (!found && why != ENOENT && why != ENOTDIR)
        return Status::ok();
    // A connection opened after the station's file was replaced has never
    // had the station's file: nothing it writes may go anywhere.
    const bool same = found && uint64_t(st.st_dev) == m_device && uint64_t(st.st_ino) == m_inode
                      && m_device == m_stationDevice && m_inode == m_stationInode;
    // `failed` is the result of the write that failed. SQLITE_READONLY_DBMOVED means SQLite itself
    // saw the file moved, so that case is reported even when the numbers still match.
    if (same && failed != SQLITE_READONLY_DBMOVED)
        return Status::ok();
    // Each restore onto the name is told, however often the numbers come round.
    const QString ours = identityText(m_stationDevice, m_stationInode);
    const QString nowThere = found ? nowThereText(st) : QStringLiteral("none");
    // For example, station "2049:42" with inode 57 now at the name gives the key "2049:42>2049:57
    // …", which tells the frame, and the write is refused.
    tellReplaced(m_path, ours + QLatin1Char('>') + nowThere);
    return FileErrors::dataFileReplaced(m_path);
}

Status Connection::reopenAll()
{
    OpenConnections& registry = openConnections();
    // The lock is held for the whole reopen, so no connection is registered or destroyed
    // meanwhile, and two threads cannot both reopen.
    const std::lock_guard lock(registry.mutex);
    if (fileExists(m_walPath))
        return Status::ok(); // another connection has done it meanwhile
    std::vector<Connection*> peers;
    for (Connection* c : registry.all)
        if (c == this || (c->m_inode == m_inode && c->m_device == m_device && c->m_inode != 0))
            peers.push_back(c);
    for (Connection* c : peers)
        if (c->m_owner != std::this_thread::get_id() || (c != this && c->busy()) || !c->m_db)
            return FileErrors::ioError(m_path,
                                       QStringLiteral(
                                           "another program removed the file's working file %1-wal, and the data file "
                                           "cannot be opened again while it is in use; close the other windows of Zarn "
                                           "and try again")
                                           .arg(m_path));
    // The connection still reads and writes its removed "-wal": what was
    // committed there goes into the data file first.
    int logged = 0, copied = 0;
    // A PASSIVE checkpoint does not wait for readers; every frame logged in the removed "-wal"
    // must have been copied, or the reopen is refused.
    const int rc = sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    if (rc != SQLITE_OK || copied < logged)
        return FileErrors::ioError(m_path, rc != SQLITE_OK ? lastErrorText()
                                                           : QStringLiteral("the removed working file could not "
                                                                            "be copied into the data file"));
    // Closing must not remove the "-wal" and "-shm" now at those names: they
    // may be another program's.
    for (Connection* c : peers) {
        int persist = 1;
        // SQLITE_FCNTL_PERSIST_WAL set to 1 stops the close from deleting the "-wal" and "-shm"
        // files. Every peer is closed before the first one is reopened.
        sqlite3_file_control(c->m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        c->closeDb();
    }
    Status failure;
    for (Connection* c : peers) {
        Status s;
        // A failed reopen is closed again to drop any half-opened handle; the loop still goes on,
        // so each peer gets its own try.
        if (!c->openDb(s)) {
            c->closeDb();
            if (failure)
                failure = s;
        }
        // The "-wal" expectation is worked out again against the file now at the name.
        c->m_walExpected = c->m_wal && fileExists(c->m_walPath);
        c->forgetFacts();
        c->carried.clear();
    }
    // When a reopen failed, that status is returned and the user is not told.
    if (!failure)
        return failure;
    // Each path is told at most once in the life of the process, since told is never cleared.
    if (!registry.told.contains(m_path)) {
        registry.told << m_path;
        tellOnce(m_path);
    }
    return Status::ok();
}

bool Connection::configure(Status& error)
{
    // Extended result codes are switched on, so later tests use (rc & 0xff) to get the primary
    // code; SQLITE_BUSY_SNAPSHOT, for example, reduces to SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 1);
    // busy_timeout takes milliseconds; SQLite waits up to that long for a lock before returning
    // busy.
    sqlite3_busy_timeout(m_db, busyTimeout());
    int rc = schema::registerFunctions(m_db);
    if (rc != SQLITE_OK) {
        error = FileErrors::openFailed(m_path, lastErrorText());
        return false;
    }
    auto run = [this](const char* pragma) {
        sqlite3_stmt* s = nullptr;
        int code = sqlite3_prepare_v2(m_db, pragma, -1, &s, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(s);
            if (code == SQLITE_ROW || code == SQLITE_DONE)
                code = SQLITE_OK;
        }
        sqlite3_finalize(s);
        return code;
    };
    // A side file is this computer's own; a data file's mode follows its
    // folder and its shared mark (JournalMode.h).
    if (m_kind == Kind::DataFile) {
        if (Status s = journal::apply(m_db, m_path, m_wal); !s) {
            error = s;
            return false;
        }
    } else {
        // A side file is always in WAL mode with synchronous=NORMAL.
        m_wal = true;
        rc = run("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK)
            rc = run("PRAGMA synchronous=NORMAL");
    }
    // Every write runs in a savepoint of its own, whose journal is best kept in memory.
    for (const char* pragma : {"PRAGMA foreign_keys=OFF", "PRAGMA temp_store=MEMORY"})
        if (rc == SQLITE_OK)
            rc = run(pragma);
    if (rc != SQLITE_OK) {
        // A lock held elsewhere while configuring is reported as "locked"; any other failure is
        // reported as an open failure.
        error =
            (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(m_path) : FileErrors::openFailed(m_path, lastErrorText());
        return false;
    }
    return true;
}

Stmt Connection::prepare(const QByteArray& sql, Status* error)
{
    // The cache is keyed by the exact SQL text, and a hit returns the same statement handle, so
    // two live Stmt objects for one text share it.
    auto it = m_cache.constFind(sql);
    if (it != m_cache.constEnd())
        return Stmt(it.value());
    sqlite3_stmt* s = nullptr;
    // PERSISTENT tells SQLite the statement is long-lived; m_cache keeps it until closeDb.
    const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error =
                (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(m_path) : FileErrors::ioError(m_path, lastErrorText());
        // error is optional; a failed prepare returns an empty Stmt and caches nothing.
        sqlite3_finalize(s);
        return Stmt();
    }
    m_cache.insert(sql, s);
    return Stmt(s);
}

int Connection::exec(const char* sqlText)
{
    // fromRawData wraps the caller's text without copying it.
    return exec(QByteArray::fromRawData(sqlText, qsizetype(std::strlen(sqlText))));
}

int Connection::exec(const QByteArray& sqlText)
{
    Stmt s = prepare(sqlText);
    if (!s)
        return sqlite3_errcode(m_db);
    // Only the first step runs: a statement that returns rows counts as success after its first
    // row, and Stmt's destructor resets it.
    int rc = sqlite3_step(s.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

QString Connection::lastErrorText() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

TableStatements& Connection::statements(const TableDef& table)
{
    // The set is keyed by the main table, so every TableDef with the same main shares one set of
    // statements, built on first use.
    const TableDef* key = &table.main();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return *it->second;
    auto ts = std::make_unique<TableStatements>();
    const TableDef& t = *key;
    const QByteArray name = sql::quoted(t.stored());
    QByteArray cols, marks;
    for (std::size_t i = 0; i < t.columns().size(); ++i) {
        const QByteArray c = sql::quoted(t.columns()[i].name);
        if (i) {
            cols += ',';
            marks += ',';
        }
        cols += c;
        marks += '?';
    }
    // zRowId and zRowVersion come first, so readRow finds them at 0 and 1 and the fields from 2
    // on.
    ts->selectColumns = "\"zRowId\",\"zRowVersion\"" + (cols.isEmpty() ? QByteArray() : "," + cols);
    // For columns A and B this gives INSERT INTO "T"("A","B") VALUES(?,?); insertWithId adds
    // "zRowId" and a third placeholder.
    ts->insert = "INSERT INTO " + name + "(" + cols + ") VALUES(" + marks + ")";
    ts->insertWithId = "INSERT INTO " + name + "(" + cols + (cols.isEmpty() ? "" : ",") + "\"zRowId\") VALUES(" + marks
                       + (marks.isEmpty() ? "" : ",") + "?)";
    ts->selectById = "SELECT " + ts->selectColumns + " FROM " + name + " WHERE \"zRowId\"=?";
    ts->deleteById = "DELETE FROM " + name + " WHERE \"zRowId\"=?";
    ts->versionById = "SELECT \"zRowVersion\" FROM " + name + " WHERE \"zRowId\"=?";
    // Each key of the table gets one empty slot here.
    ts->fetch.resize(t.keys().size());
    ts->nextNumber.resize(t.keys().size());
    auto& slot = m_tables[key];
    slot = std::move(ts);
    return *slot;
}

void Connection::noteFailure(const Status& s)
{
    // Marks the connection broken only when frames are open but the handle is back in autocommit,
    // that is, the transaction they relied on has ended; the first such status is kept.
    if (!frames.empty() && sqlite3_get_autocommit(m_db) && !broken) {
        broken = true;
        brokenStatus = s;
    }
}

namespace sql {

QByteArray quoted(const QString& identifier)
{
    QString q = identifier;
    // Embedded quotes are doubled: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + q.toUtf8() + '"';
}

namespace {

// A day number as the range message shows it (dd/mm/yyyy).
QString dateText(int32_t day)
{
    // Day and month are zero-padded to two digits, so day 5 of month 3 shows as 05/03/ followed by
    // the year.
    const DateTime::Ymd d = DateTime::toYmd(day);
    return QStringLiteral("%1/%2/%3")
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.year);
}

} // namespace

QString trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    // Only spaces are trimmed; tabs and line breaks stay. The string itself is returned when
    // nothing was trimmed.
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}

Status bindField(sqlite3_stmt* s, int index, const TableDef& table, int column, const void* rec)
{
    const TableDef::Column& c = table.columns()[column];
    switch (c.kind) {
    case FieldKind::Byte: sqlite3_bind_int(s, index, member<uint8_t>(rec, c)); break;
    case FieldKind::Short: sqlite3_bind_int(s, index, member<int16_t>(rec, c)); break;
    case FieldKind::UShort: sqlite3_bind_int(s, index, member<uint16_t>(rec, c)); break;
    case FieldKind::Date: {
        // Only days a date picture can show are stored: 0 (no date) or
        // 29 December 1800 to 31 December 9999.
        const int32_t day = member<int32_t>(rec, c);
        if (day != DateTime::kNoDate && !DateTime::isValidDate(day))
            return FileErrors::outOfRange(table.fieldMessageName(column), dateText(DateTime::kFirstDate),
                                          dateText(DateTime::kLastDate));
        sqlite3_bind_int(s, index, day);
        break;
    }
    case FieldKind::Long:
    case FieldKind::Time: sqlite3_bind_int(s, index, member<int32_t>(rec, c)); break;
    // The uint32_t is bound as 64-bit, so values above 2147483647 stay positive.
    case FieldKind::ULong: sqlite3_bind_int64(s, index, member<uint32_t>(rec, c)); break;
    case FieldKind::Text:
    case FieldKind::Memo: {
        const QString& v = member<QString>(rec, c);
        // Trailing spaces are never stored.
        const QString t = trimmedRight(v);
        // The UTF-16 size is tested first, and characters is counted only when it exceeds the
        // limit. With size 10, eleven units holding one surrogate pair are 10 characters and pass.
        if (t.size() > c.size && characters(t) > c.size)
            return FileErrors::tooLong(table.fieldMessageName(column), c.size);
        const QByteArray u = t.toUtf8();
        sqlite3_bind_text(s, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    case FieldKind::Decimal: {
        const Decimal& d = member<Decimal>(rec, c);
        int64_t units = 0;
        // For precision 7 and scale 2, 12345.67 gives 1234567 units and fits, while 123456.78
        // gives 12345678, which reaches 10^7 and is refused.
        if (!d.isValid() || !d.unitsAt(c.scale, units) || units >= pow10(c.precision) || units <= -pow10(c.precision))
            return FileErrors::tooLarge(table.fieldMessageName(column));
        // The value is stored as integer units at the column's scale; readField builds it back
        // with that scale.
        sqlite3_bind_int64(s, index, units);
        break;
    }
    case FieldKind::Real: sqlite3_bind_double(s, index, member<double>(rec, c)); break;
    case FieldKind::Blob: {
        const QByteArray& b = member<QByteArray>(rec, c);
        sqlite3_bind_blob(s, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    return Status::ok();
}

void bindPlain(sqlite3_stmt* s, int index, const FieldValue& v)
{
    // The value's kinds are tested in this order, and anything else is bound as bytes.
    if (v.isInteger())
        sqlite3_bind_int64(s, index, v.integer());
    else if (v.isText()) {
        const QByteArray u = v.text().toUtf8();
        sqlite3_bind_text(s, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    } else if (v.isDecimal())
        sqlite3_bind_int64(s, index, v.decimal().units());
    else if (v.isReal())
        sqlite3_bind_double(s, index, v.real());
    else {
        const QByteArray b = v.bytes();
        sqlite3_bind_blob(s, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
}

Status bindValue(sqlite3_stmt* s, int index, const TableDef::Column& c, const FieldValue& v)
{
    // The error names the column and the value as it is displayed.
    const auto wrongType = [&] { return FileErrors::wrongValue(c.name, v.toDisplay()); };
    switch (c.kind) {
    case FieldKind::Byte:
    case FieldKind::Short:
    case FieldKind::UShort:
    case FieldKind::Long:
    case FieldKind::ULong:
    case FieldKind::Date:
    case FieldKind::Time:
        if (v.isInteger())
            sqlite3_bind_int64(s, index, v.integer());
        else if (v.isDecimal() && v.decimal().isValid()) {
            int64_t whole = 0;
            if (!v.decimal().unitsAt(0, whole))
                return wrongType();
            sqlite3_bind_int64(s, index, whole);
        } else
            return wrongType();
        return Status::ok();
    case FieldKind::Decimal: {
        Decimal d;
        if (v.isInteger())
            d = Decimal::fromWhole(v.integer(), 0);
        else if (v.isDecimal())
            d = v.decimal();
        else
            return wrongType();
        // The units are taken at the column's scale; unlike bindField, there is no precision bound
        // here.
        int64_t units = 0;
        if (!d.isValid() || !d.unitsAt(c.scale, units))
            return wrongType();
        sqlite3_bind_int64(s, index, units);
        return Status::ok();
    }
    case FieldKind::Text:
    case FieldKind::Memo: {
        if (!v.isText())
            return wrongType();
        // Text is trimmed, but its length is not checked, unlike bindField.
        const QByteArray u = trimmedRight(v.text()).toUtf8();
        sqlite3_bind_text(s, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return Status::ok();
    }
    case FieldKind::Real:
        if (v.isReal())
            sqlite3_bind_double(s, index, v.real());
        else if (v.isInteger())
            sqlite3_bind_double(s, index, double(v.integer()));
        else
            return wrongType();
        return Status::ok();
    case FieldKind::Blob:
        if (!v.isBytes())
            return wrongType();
        bindPlain(s, index, v);
        return Status::ok();
    }
    // Reached only for a kind the switch does not handle.
    return wrongType();
}

void readField(sqlite3_stmt* s, int index, const TableDef::Column& c, void* rec)
{
    switch (c.kind) {
    // Narrowing casts: a stored value outside the member's range wraps.
    case FieldKind::Byte: member<uint8_t>(rec, c) = static_cast<uint8_t>(sqlite3_column_int(s, index)); break;
    case FieldKind::Short: member<int16_t>(rec, c) = static_cast<int16_t>(sqlite3_column_int(s, index)); break;
    case FieldKind::UShort: member<uint16_t>(rec, c) = static_cast<uint16_t>(sqlite3_column_int(s, index)); break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: member<int32_t>(rec, c) = sqlite3_column_int(s, index); break;
    case FieldKind::ULong: member<uint32_t>(rec, c) = static_cast<uint32_t>(sqlite3_column_int64(s, index)); break;
    case FieldKind::Text:
    case FieldKind::Memo: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
        const int n = sqlite3_column_bytes(s, index);
        QString& m = member<QString>(rec, c);
        // NULL and empty text both give an empty QString.
        if (n == 0)
            m.clear();
        else
            m = QString::fromUtf8(t, n);
        break;
    }
    // This is the inverse of bindField's Decimal: the stored units are read back at the column's
    // scale.
    case FieldKind::Decimal: member<Decimal>(rec, c) = Decimal(sqlite3_column_int64(s, index), c.scale); break;
    case FieldKind::Real: member<double>(rec, c) = sqlite3_column_double(s, index); break;
    case FieldKind::Blob: {
        const void* b = sqlite3_column_blob(s, index);
        const int n = sqlite3_column_bytes(s, index);
        member<QByteArray>(rec, c) = n ? QByteArray(static_cast<const char*>(b), n) : QByteArray();
        break;
    }
    }
}

void readRow(sqlite3_stmt* s, const TableDef& table, void* rec)
{
    // The row id and version come from the first two result columns, as laid out by selectColumns.
    RecordMeta& meta = table.ops().meta(rec);
    meta.id = sqlite3_column_int64(s, 0);
    meta.version = sqlite3_column_int64(s, 1);
    // The fields are read by the main table's columns, which is the layout selectColumns was built
    // from.
    const auto& cols = table.main().columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        readField(s, int(i) + 2, cols[i], rec);
}

FieldValue fieldValue(const TableDef::Column& c, const void* rec)
{
    switch (c.kind) {
    case FieldKind::Byte: return member<uint8_t>(rec, c);
    case FieldKind::Short: return member<int16_t>(rec, c);
    case FieldKind::UShort: return member<uint16_t>(rec, c);
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return member<int32_t>(rec, c);
    case FieldKind::ULong: return member<uint32_t>(rec, c);
    case FieldKind::Text:
    // Text comes back without trailing spaces, so values copied into linked fields carry none.
    case FieldKind::Memo: return trimmedRight(member<QString>(rec, c));
    case FieldKind::Decimal: return member<Decimal>(rec, c);
    case FieldKind::Real: return member<double>(rec, c);
    case FieldKind::Blob: return member<QByteArray>(rec, c);
    }
    return {};
}

bool sameField(const TableDef::Column& c, const void* a, const void* b)
{
    switch (c.kind) {
    case FieldKind::Byte: return member<uint8_t>(a, c) == member<uint8_t>(b, c);
    case FieldKind::Short: return member<int16_t>(a, c) == member<int16_t>(b, c);
    case FieldKind::UShort: return member<uint16_t>(a, c) == member<uint16_t>(b, c);
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return member<int32_t>(a, c) == member<int32_t>(b, c);
    case FieldKind::ULong: return member<uint32_t>(a, c) == member<uint32_t>(b, c);
    case FieldKind::Text:
    case FieldKind::Memo: {
        const QString& x = member<QString>(a, c);
        const QString& y = member<QString>(b, c);
        // Texts equal after trimming trailing spaces count as the same: "ab " and "ab".
        return x == y || trimmedRight(x) == trimmedRight(y);
    }
    case FieldKind::Decimal: return member<Decimal>(a, c) == member<Decimal>(b, c);
    case FieldKind::Real: return member<double>(a, c) == member<double>(b, c);
    case FieldKind::Blob: return member<QByteArray>(a, c) == member<QByteArray>(b, c);
    }
    return false;
}

void setFieldValue(const TableDef::Column& c, void* rec, const FieldValue& v)
{
    switch (c.kind) {
    // No range check is made here; integers are narrowed by static_cast.
    case FieldKind::Byte: member<uint8_t>(rec, c) = static_cast<uint8_t>(v.integer()); break;
    case FieldKind::Short: member<int16_t>(rec, c) = static_cast<int16_t>(v.integer()); break;
    case FieldKind::UShort: member<uint16_t>(rec, c) = static_cast<uint16_t>(v.integer()); break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: member<int32_t>(rec, c) = static_cast<int32_t>(v.integer()); break;
    case FieldKind::ULong: member<uint32_t>(rec, c) = static_cast<uint32_t>(v.integer()); break;
    case FieldKind::Text:
    // Text is not trimmed here; that happens when it is bound.
    case FieldKind::Memo: member<QString>(rec, c) = v.text(); break;
    case FieldKind::Decimal:
        // An integer goes into a decimal column as a whole number at the column's scale.
        member<Decimal>(rec, c) = v.isDecimal() ? v.decimal() : Decimal::fromWhole(v.integer(), c.scale);
        break;
    case FieldKind::Real: member<double>(rec, c) = v.isReal() ? v.real() : double(v.integer()); break;
    case FieldKind::Blob: member<QByteArray>(rec, c) = v.bytes(); break;
    }
}

bool isBlank(const TableDef::Column& c, const void* rec)
{
    switch (c.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: return trimmedRight(member<QString>(rec, c)).isEmpty();
    // A zero decimal counts as blank.
    case FieldKind::Decimal: return member<Decimal>(rec, c).isZero();
    case FieldKind::Real: return member<double>(rec, c) == 0.0;
    case FieldKind::Blob: return member<QByteArray>(rec, c).isEmpty();
    // Integer-like kinds are blank at 0, so a Date of 0 (no date) is blank.
    default: return fieldValue(c, rec).integer() == 0;
    }
}

} // namespace sql

} // namespace zarn

/*
 * Keeps a local SQLite copy of remote collections: each collection's sync token, its current items
 * with etag, data and the data before the last change, tombstones of removed items, refresh times
 * and per-item marks. open() must succeed before any other call; it makes the folder and files
 * owner-only, switches to WAL and creates or extends the schema. A refresh writes items through
 * put() and remove() and records itself with refreshed(). list(), changed() and removed() then
 * report what others changed after a point, counted from the first refresh marked by taken() since
 * then. list() also remembers each href's rowid, which walked() uses to read rows in batches of 64
 * inside one read transaction.
 */
#include "office-control/outlook/Mirror.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zarn::office::outlook {

namespace {

// Owns one statement for one scope; a failed prepare leaves it null, and step() and run() then
// return false, so callers see the failure as no row or as a failed write.
class Query {
public:
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    // A statement kept prepared by its owner: reset for the next use, not finalized.
    Query(sqlite3* db, const char* sql, sqlite3_stmt** kept) : m_kept(true)
    {
        // The owner's slot starts null and is prepared once; later uses of the same slot reuse
        // that statement, and the owner finalizes it.
        if (!*kept)
            sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, kept, nullptr);
        m_stmt = *kept;
    }
    ~Query()
    {
        // A kept statement must be reset and stripped of its bindings here, or its next user would
        // inherit an open cursor and old parameter values.
        if (!m_kept) {
            sqlite3_finalize(m_stmt);
        } else if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    explicit operator bool() const { return m_stmt != nullptr; }
    Query& bind(int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, because u is destroyed when bind
        // returns.
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int i, const QByteArray& b)
    {
        sqlite3_bind_blob(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int i, qint64 n)
    {
        sqlite3_bind_int64(m_stmt, i, n);
        return *this;
    }
    // True only while a row is available; errors and the end of the result both give false, which
    // the while loops use as their stop.
    bool step() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // For writes: true only when the statement ran to completion.
    bool run() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)));
    }
    QByteArray blob(int i) const
    {
        // The pointer is taken before the length, the order SQLite requires; an empty blob comes
        // back as an empty QByteArray.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    }
    qint64 number(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_kept = false;
};

// Milliseconds since the epoch, the unit of every firstseen, removed, kept and refresh time in the
// tables.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
QString systemError(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The mirror holds every contact and appointment: its folder and files are
// the owner's alone, made so from the start and put right when they were
// made otherwise. A file that exists is changed by name only: opening it here
// and closing it again would drop the locks another connection of this
// process holds on it.
bool makePrivate(const QString& path, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QStringList missing;
    // Climbs from the folder to its first existing ancestor, prepending each missing level; for
    // /a/b/c when only /a exists the list becomes /a/b then /a/b/c, so parents are made first.
    for (QDir d(folder); !d.exists(); d.setPath(QFileInfo(d.path()).absolutePath())) {
        missing.prepend(d.path());
        if (d.isRoot())
            break;
    }
    // EEXIST is accepted so a level made by someone else in the meantime is not an error.
    for (const QString& level : missing)
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST) {
            *error = systemError(level);
            return false;
        }
    // chmod sets exactly 0700 whatever the umask did to the mode given to mkdir, and also narrows
    // a folder that already existed.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        *error = systemError(folder);
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    // O_EXCL makes the file with mode 0600 only if it is absent; an existing file is left unopened
    // and is dealt with by name below.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        *error = systemError(path);
        return false;
    }
    // SQLite gives the side files the mode of the file; older ones are put right too.
    for (const char* side : {"", "-wal", "-shm"}) {
        const QByteArray name = file + side;
        // The main file must exist and be changed; a missing -wal or -shm file (ENOENT) is fine
        // because SQLite has not made it yet.
        if (::chmod(name.constData(), 0600) != 0 && !(*side && errno == ENOENT)) {
            *error = systemError(QFile::decodeName(name));
            return false;
        }
    }
    return true;
}

} // namespace

Mirror::~Mirror()
{
    // Each kept statement must be finalized before the connection closes.
    sqlite3_finalize(m_itemQuery);
    sqlite3_finalize(m_putQuery);
    sqlite3_finalize(m_untombQuery);
    sqlite3_finalize(m_rowQuery);
    sqlite3_close_v2(m_db);
}

bool Mirror::open(const QString& path, QString* error)
{
    QString why;
    // Runs before sqlite3_open_v2 so the file already exists with its private mode when SQLite
    // opens it.
    if (!makePrivate(path, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Even when opening fails SQLite may hand back a handle holding the error text, so the message
    // is read before that handle is closed.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to ten seconds for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(m_db, 10000);
    // A walk reads its rows in the list's order, all over the file: mapped,
    // each is read in place rather than copied in by a system call.
    exec("PRAGMA mmap_size=268435456");
    // Each step runs only if the one before succeeded, so lastError() below reports the first
    // failure; the add steps extend mirrors made with an older schema.
    const bool ok = exec("PRAGMA journal_mode=WAL")
                    && exec("CREATE TABLE IF NOT EXISTS collection(href TEXT PRIMARY KEY, token BLOB NOT NULL)")
                    && exec("CREATE TABLE IF NOT EXISTS item(href TEXT PRIMARY KEY, collection TEXT NOT NULL,"
                            " uid TEXT NOT NULL, etag BLOB NOT NULL, data BLOB NOT NULL, sortkey BLOB NOT NULL,"
                            " firstseen INTEGER NOT NULL, ours INTEGER NOT NULL)")
                    && exec("CREATE INDEX IF NOT EXISTS item_collection ON item(collection, sortkey)")
                    && exec("CREATE TABLE IF NOT EXISTS tombstone(href TEXT PRIMARY KEY, collection TEXT NOT NULL,"
                            " uid TEXT NOT NULL, etag BLOB NOT NULL, data BLOB NOT NULL, removed INTEGER NOT NULL,"
                            " ours INTEGER NOT NULL)")
                    && exec("CREATE TABLE IF NOT EXISTS refresh(collection TEXT NOT NULL, at INTEGER NOT NULL)")
                    && exec("CREATE TABLE IF NOT EXISTS mark(href TEXT PRIMARY KEY, uid TEXT NOT NULL,"
                            " stamp TEXT NOT NULL, reserved INTEGER NOT NULL, data BLOB NOT NULL)")
                    && addBase() && addAgreement() && addTaken() && addKept();
    if (!ok && error)
        *error = lastError();
    return ok;
}

QString Mirror::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

bool Mirror::addBase()
{
    Query q(m_db, "SELECT 1 FROM pragma_table_info('item') WHERE name='base'");
    return q.step() || exec("ALTER TABLE item ADD COLUMN base BLOB NOT NULL DEFAULT x''");
}

bool Mirror::addAgreement()
{
    // Column by column: a mirror left with some of them still opens.
    for (const char* column : {"etag", "agreed", "over"}) {
        Query q(m_db, "SELECT 1 FROM pragma_table_info('mark') WHERE name=?1");
        q.bind(1, QString::fromLatin1(column));
        const QByteArray add = QByteArray("ALTER TABLE mark ADD COLUMN ") + column + " BLOB NOT NULL DEFAULT x''";
        // Each column is checked on its own, so the migration still succeeds when an earlier run
        // added only some of them.
        if (!q.step() && !exec(add.constData()))
            return false;
    }
    return true;
}

bool Mirror::addTaken()
{
    // The refreshes an older mirror keeps count as taken, as they did then.
    Query q(m_db, "SELECT 1 FROM pragma_table_info('refresh') WHERE name='taken'");
    // Existing refresh rows default to taken=1, while refreshed() inserts new ones with taken=0.
    return q.step() || exec("ALTER TABLE refresh ADD COLUMN taken INTEGER NOT NULL DEFAULT 1");
}

bool Mirror::addKept()
{
    Query q(m_db, "SELECT 1 FROM pragma_table_info('tombstone') WHERE name='kept'");
    // Existing tombstones default to kept=0, meaning not held back.
    return q.step() || exec("ALTER TABLE tombstone ADD COLUMN kept INTEGER NOT NULL DEFAULT 0");
}

bool Mirror::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Mirror::begin()
{
    // IMMEDIATE takes the write lock at the start, so a busy wait happens here rather than partway
    // through the transaction's writes.
    return exec("BEGIN IMMEDIATE");
}

bool Mirror::commit()
{
    return exec("COMMIT");
}

void Mirror::rollback()
{
    exec("ROLLBACK");
}

QByteArray Mirror::token(const QString& collection)
{
    Query q(m_db, "SELECT token FROM collection WHERE href=?1");
    q.bind(1, collection);
    // Gives an empty array both when the collection is unknown and when its stored token is empty.
    return q.step() ? q.blob(0) : QByteArray();
}

bool Mirror::setToken(const QString& collection, const QByteArray& token)
{
    // An upsert: the first token inserts the row and every later one replaces it.
    Query q(m_db, "INSERT INTO collection(href, token) VALUES(?1, ?2) ON CONFLICT(href) DO UPDATE SET token=?2");
    return q.bind(1, collection).bind(2, token).run();
}

std::optional<Mirror::Row> Mirror::item(const QString& href)
{
    // A walk reads every item by its href: the statement stays prepared.
    Query q(m_db, "SELECT href, uid, etag, data, firstseen, ours, base FROM item WHERE href=?1", &m_itemQuery);
    q.bind(1, href);
    if (!q.step())
        return std::nullopt;
    // The fields in order are href, uid, etag, data, firstseen, ours and base.
    return Row{q.text(0), q.text(1), q.blob(2), q.blob(3), q.number(4), q.number(5) != 0, q.blob(6)};
}

std::optional<Mirror::Row> Mirror::walked(const QStringList& hrefs, qsizetype at)
{
    // One read transaction for a batch, not one for each item.
    constexpr qsizetype kAhead = 64;
    // The read-ahead holds only while this connection has made no writes since it was filled; any
    // put or remove in between changes the total and forces a fresh read.
    if (m_aheadChanges == sqlite3_total_changes64(m_db))
        if (auto it = m_ahead.find(hrefs[at]); it != m_ahead.end())
            return m_ahead.take(hrefs[at]);
    m_ahead.clear();
    // Opens its own read transaction only when none is open, so a batch read inside the caller's
    // transaction joins it and commits nothing early.
    const bool own = sqlite3_get_autocommit(m_db) != 0 && exec("BEGIN");
    std::optional<Row> row = walkedRow(hrefs[at]);
    // Reads the wanted href plus the next 63. With at=0 and 200 hrefs, calls for 1 to 63 are
    // served from m_ahead, and at=64 reads the next batch. Missing items are cached as empty
    // results too.
    for (qsizetype i = at + 1; i < std::min(hrefs.size(), at + kAhead); ++i)
        m_ahead.insert(hrefs[i], walkedRow(hrefs[i]));
    if (own)
        exec("COMMIT");
    m_aheadChanges = sqlite3_total_changes64(m_db);
    return row;
}

std::optional<Mirror::Row> Mirror::walkedRow(const QString& href)
{
    // The rowid comes from the last list(). It is used only if the row still has the same href,
    // since a rowid may belong to another row by now.
    if (const auto id = m_rowids.constFind(href); id != m_rowids.cend()) {
        Query q(m_db, "SELECT href, etag, data FROM item WHERE rowid=?1", &m_rowQuery);
        q.bind(1, *id);
        // A row found by rowid carries only href, etag and data; uid and the other fields stay at
        // their defaults.
        if (q.step())
            if (QString found = q.text(0); found == href)
                return Row{std::move(found), {}, q.blob(1), q.blob(2)};
    }
    // Falls back to the full lookup by href when no rowid is known or it no longer matches.
    return item(href);
}

std::optional<Mirror::Row> Mirror::tombstone(const QString& href)
{
    Query q(m_db, "SELECT href, uid, etag, data, removed, ours FROM tombstone WHERE href=?1");
    q.bind(1, href);
    if (!q.step())
        return std::nullopt;
    // The removal time fills the slot that firstseen takes in item().
    return Row{q.text(0), q.text(1), q.blob(2), q.blob(3), q.number(4), q.number(5) != 0};
}

QHash<QString, QByteArray> Mirror::etags(const QString& collection)
{
    QHash<QString, QByteArray> out;
    Query q(m_db, "SELECT href, etag FROM item WHERE collection=?1");
    q.bind(1, collection);
    while (q.step())
        out.insert(q.text(0), q.blob(1));
    return out;
}

bool Mirror::put(const QString& collection, const Row& row, const QByteArray& sortKey)
{
    // A refresh puts every item it brings: the statements stay prepared.
    Query q(m_db,
            "INSERT INTO item(href, collection, uid, etag, data, sortkey, firstseen, ours)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(href) DO UPDATE SET"
            " collection=?2, uid=?3, data=?5, sortkey=?6, base=CASE WHEN etag=?4 THEN base ELSE data END,"
            " firstseen=CASE WHEN etag=?4 THEN firstseen ELSE ?7 END,"
            " ours=CASE WHEN etag=?4 THEN ours ELSE ?8 END, etag=?4",
            &m_putQuery);
    // When the etag is unchanged, base, firstseen and ours keep their values and only data and
    // sortkey are replaced. On a new etag, base takes the previous data, since SET reads the old
    // row. Example: stored etag A with data D1, then a put with etag B and D2 leaves base D1.
    q.bind(1, row.href).bind(2, collection).bind(3, row.uid).bind(4, row.etag).bind(5, row.data).bind(6, sortKey);
    // A firstSeen of 0 means "now".
    q.bind(7, row.firstSeen ? row.firstSeen : now()).bind(8, qint64(row.ours ? 1 : 0));
    if (!q.run())
        return false;
    // An item that is present again is no longer removed, so its tombstone goes.
    Query t(m_db, "DELETE FROM tombstone WHERE href=?1", &m_untombQuery);
    return t.bind(1, row.href).run();
}

bool Mirror::remove(const QString& href, bool ours)
{
    // The tombstone copies the item row, so it must come before the item is deleted; without an
    // item row nothing is inserted and the call still succeeds.
    Query t(m_db, "INSERT OR REPLACE INTO tombstone(href, collection, uid, etag, data, removed, ours)"
                  " SELECT href, collection, uid, etag, data, ?2, ?3 FROM item WHERE href=?1");
    if (!t.bind(1, href).bind(2, now()).bind(3, qint64(ours ? 1 : 0)).run())
        return false;
    // A reservation outlives another program's item there, so that it is never taken for ours.
    Query m(m_db, "DELETE FROM mark WHERE href=?1 AND (reserved=0 OR uid=(SELECT uid FROM item WHERE href=?1))");
    Query q(m_db, "DELETE FROM item WHERE href=?1");
    return m.bind(1, href).run() && q.bind(1, href).run();
}

bool Mirror::refreshed(const QString& collection)
{
    // A run's stamp older than two months reads everything since it anyway.
    const qint64 at = now();
    Query old(m_db, "DELETE FROM refresh WHERE collection=?1 AND at<?2");
    Query q(m_db, "INSERT INTO refresh(collection, at, taken) VALUES(?1, ?2, 0)");
    // The qint64 cast keeps the product 60*24*3600*1000 = 5,184,000,000 ms (sixty days) from
    // overflowing int.
    return old.bind(1, collection).bind(2, at - qint64(60) * 24 * 3600 * 1000).run()
           && q.bind(1, collection).bind(2, at).run();
}

bool Mirror::taken(const QString& collection, qint64 since, bool removedListed)
{
    // Every refresh of the collection at or after since counts from now on as a starting point in
    // kBound.
    Query q(m_db, "UPDATE refresh SET taken=1 WHERE collection=?1 AND at>=?2");
    if (!q.bind(1, collection).bind(2, since).run())
        return false;
    if (!removedListed)
        return true;
    // Given again since `since` and not kept again: done with. Should this
    // fail, the next run's list gives them once more: a question again, nothing lost.
    Query k(m_db, "UPDATE tombstone SET kept=0 WHERE collection=?1 AND kept>0 AND kept<?2");
    // Clears only tombstones kept before since; those kept in the current session by removalKept()
    // have kept >= since and stay listed.
    return k.bind(1, collection).bind(2, since).run();
}

bool Mirror::removalKept(const QString& collection, const QString& href, qint64 session)
{
    // Within the session by the clock too: a clock set back never lets it go early.
    Query q(m_db, "UPDATE tombstone SET kept=MAX(?3, ?4) WHERE href=?1 AND collection=?2 AND ours=0");
    // Only tombstones of removals not made by this program (ours=0) can be kept.
    return q.bind(1, href).bind(2, collection).bind(3, now()).bind(4, session).run();
}

std::optional<Mirror::Mark> Mirror::mark(const QString& href)
{
    Query q(m_db, "SELECT uid, stamp, reserved, data, etag, agreed, over FROM mark WHERE href=?1");
    q.bind(1, href);
    if (!q.step())
        return std::nullopt;
    return Mark{q.text(0), q.text(1), q.number(2) != 0, q.blob(3), q.blob(4), q.blob(5), q.blob(6)};
}

bool Mirror::setMark(const QString& href, const Mark& mark)
{
    Query q(m_db, "INSERT OR REPLACE INTO mark(href, uid, stamp, reserved, data, etag, agreed, over)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    return q.bind(1, href)
        .bind(2, mark.uid)
        .bind(3, mark.stamp)
        .bind(4, qint64(mark.reserved ? 1 : 0))
        .bind(5, mark.data)
        .bind(6, mark.etag)
        .bind(7, mark.agreed)
        .bind(8, mark.over)
        .run();
}

bool Mirror::setBase(const QString& href, const QByteArray& base)
{
    // Sets base only where none is set yet (empty), so a base recorded by put() is never
    // overwritten.
    Query q(m_db, "UPDATE item SET base=?2 WHERE href=?1 AND base=x''");
    return q.bind(1, href).bind(2, base).run();
}

bool Mirror::dropMark(const QString& href)
{
    Query q(m_db, "DELETE FROM mark WHERE href=?1");
    return q.bind(1, href).run();
}

namespace {
// The moment from which changes count for a list after `after`.
const char* const kBound =
    "COALESCE((SELECT MIN(at) FROM refresh WHERE collection=?1 AND at>=?2 AND at<?3 AND taken=1), ?2)";
} // namespace

// Without after, lists every item of the collection. With after, lists only items not ours whose
// firstseen is past kBound: the earliest taken refresh at or after after and before session, or
// after itself. Example: with after=1000, session=5000 and taken refreshes at 1200 and 3000, an
// item first seen at 1100 is left out.
QStringList Mirror::list(const QString& collection, std::optional<qint64> after, qint64 session)
{
    QStringList out;
    const QByteArray changed = QByteArray("SELECT href, rowid FROM item WHERE collection=?1 AND ours=0 AND firstseen>")
                               + kBound + " ORDER BY sortkey, href";
    Query q(m_db,
            after ? changed.constData() : "SELECT href, rowid FROM item WHERE collection=?1 ORDER BY sortkey, href");
    q.bind(1, collection);
    if (after)
        q.bind(2, *after).bind(3, session);
    while (q.step()) {
        out.push_back(q.text(0));
        // These rowids are what walkedRow() reads by.
        m_rowids.insert(out.back(), q.number(1));
    }
    return out;
}

bool Mirror::changed(const QString& collection, const QString& href, qint64 after, qint64 session)
{
    const QByteArray sql =
        QByteArray("SELECT 1 FROM item WHERE collection=?1 AND href=?4 AND ours=0 AND firstseen>") + kBound;
    Query q(m_db, sql.constData());
    q.bind(1, collection).bind(2, after).bind(3, session).bind(4, href);
    return q.step();
}

QStringList Mirror::removed(const QString& collection, std::optional<qint64> after, qint64 session)
{
    QStringList out;
    const QByteArray sql = QByteArray("SELECT href FROM tombstone WHERE collection=?1 AND ours=0 AND (removed>")
                           + (after ? kBound : "?2") + " OR kept>0) ORDER BY removed, href";
    Query q(m_db, sql.constData());
    q.bind(1, collection).bind(2, after.value_or(-1));
    if (after)
        q.bind(3, session);
    while (q.step())
        out.push_back(q.text(0));
    return out;
}

} // namespace zarn::office::outlook

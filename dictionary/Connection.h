#pragma once

// Internal to the dictionary: one SQLite connection of a context, with its
// prepared statements and the stack of open write guards. Nothing outside
// dictionary/ includes this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include "dictionary/FieldValue.h"
#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

// A prepared statement borrowed from the cache; reset (and its bindings
// cleared) when the borrow ends, so no statement stays open between calls.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* s = nullptr) : m_s(s) {}
    ~Stmt();
    Stmt(Stmt&& o) noexcept : m_s(o.m_s) { o.m_s = nullptr; }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& operator=(Stmt&&) = delete;

    sqlite3_stmt* get() const { return m_s; }
    explicit operator bool() const { return m_s != nullptr; }

private:
    sqlite3_stmt* m_s;
};

// The statements of one table on one connection, made when first needed.
struct TableStatements {
    QByteArray insert, selectById, deleteById, versionById;
    QByteArray insertWithId;                         // as insert, with the row id given last
    QHash<QByteArray, QByteArray> updates;           // by the columns written
    std::vector<std::vector<QByteArray>> fetch;      // [key][components given]
    std::vector<std::vector<QByteArray>> nextNumber; // [key] by leading components
    QByteArray selectColumns;                        // "zRowId","zRowVersion","A","B"...
};

namespace journal {
// Puts a connection to a data file into the mode its folder and its shared
// mark ask for (dictionary/JournalMode.h); `wal` answers which.
Status apply(sqlite3* db, const QString& path, bool& wal);
} // namespace journal

class Connection {
public:
    enum class Kind { DataFile, SideFile };
    // Opens `path`; a data file must exist, a side file is made when missing.
    // The tables of the file are made when they do not exist.
    static std::unique_ptr<Connection> open(const QString& path, Kind kind, Status& error);
    // Works through a connection to a data file opened elsewhere (the
    // conversion's, which holds the file alone): nothing is made or set on
    // it, and it is left open when this object goes.
    static std::unique_ptr<Connection> borrow(sqlite3* db, const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return m_db; }
    const QString& path() const { return m_path; }
    Kind kind() const { return m_kind; }

    // A cached statement for `sql`; empty with `error` set when it cannot be prepared.
    Stmt prepare(const QByteArray& sql, Status* error = nullptr);
    // Runs a statement without results (BEGIN, SAVEPOINT ...).
    int exec(const char* sql);
    int exec(const QByteArray& sql);
    QString lastErrorText() const;

    TableStatements& statements(const TableDef& table);

    // Open write guards, outermost first.
    struct Frame {
        bool failed = false;
        Status failure;
        std::vector<std::pair<int32_t, uint8_t>> marks; // matter, totals bits
        QStringList notices;
        std::vector<std::function<void()>> actions;
    };
    std::vector<Frame> frames;
    // Set when SQLite itself ended the transaction after an error (disk full,
    // I/O): nothing more may be written until the outermost guard is gone.
    bool broken = false;
    // The failure that broke the transaction, returned to every write after it.
    Status brokenStatus;

    // Facts learnt inside the open write transaction, while no other
    // connection can write: a parent that a value check found, and the
    // highest number of an auto-numbered key. An update, a delete, a rollback
    // or the end of the transaction forgets them all.
    struct FactKey {
        const void* table = nullptr;
        int32_t slot = 0; // column (found) or key (highest)
        int32_t n = 0;
        int64_t v[3] = {0, 0, 0};
        bool operator==(const FactKey&) const = default;
    };
    struct FactKeyHash {
        std::size_t operator()(const FactKey& k) const noexcept
        {
            std::size_t h = std::hash<const void*>()(k.table) ^ (std::size_t(k.slot) << 20) ^ std::size_t(k.n);
            for (int64_t x : k.v)
                h = h * 1099511628211ULL ^ std::hash<int64_t>()(x);
            return h;
        }
    };
    std::unordered_map<FactKey, int64_t, FactKeyHash> found;
    std::unordered_map<FactKey, int64_t, FactKeyHash> highest;
    void forgetFacts()
    {
        found.clear();
        highest.clear();
    }
    // Parent numbers (table, column, value) that a row updated or deleted in
    // the open transaction named: a row written again with one (a row moved
    // by a delete and an insert, a remainder split off) carries it over, as
    // an update keeping it does. Kept to the end of the outermost transaction.
    std::unordered_set<FactKey, FactKeyHash> carried;

    // Whether the file keeps its record of row ids used (schema::kRowIdsUsed):
    // -1 not asked yet. A connection the conversion lends may lack it.
    int8_t keepsRowIdsUsed = -1;
    // The same for its record of numbers deleted (schema::kNumbersDeleted),
    // asked again while it is not there.
    int8_t keepsNumbersDeleted = -1;
    // The file lacked that record when the connection opened it and another
    // station's write kept it from being made then: the next write
    // transaction makes it first (schema::makeNumbersDeleted).
    bool numbersDeletedToMake = false;
    // The open write transaction made it: a rollback takes it back.
    bool numbersDeletedMadeHere = false;

    // Checks after a failed statement whether SQLite rolled the whole
    // transaction back, and marks the connection broken if so.
    void noteFailure(const Status& s);
    bool inTransaction() const { return !frames.empty(); }

    // Whether the connection writes through the "-wal" (a data file on a
    // disk of this computer) rather than a rollback journal.
    bool usesWal() const { return m_wal; }

    // Called before a write transaction begins: with a "-wal", one stat that
    // the "-wal" this connection writes to is still beside the file. A program that
    // found no lock on the file (a descriptor closed outside SQLite drops
    // them all) may have taken itself for the last user and removed it; a
    // commit would then go into a deleted file and be lost at exit. What the
    // connection holds is then checkpointed into the file, every connection
    // of the process to the file is closed and opened again, and the user is
    // told once. Fails, with nothing written, when another connection is busy.
    Status ensureWal();
    // Called before a write transaction begins, ahead of ensureWal, and after a
    // write failed: one stat that the name still leads to the file this
    // connection opened. Another station may have restored a backup onto the
    // name, converted the file or moved it; what this connection writes would
    // then go to a file nobody opens again (SQLite refuses it only in rollback
    // mode, as SQLITE_READONLY_DBMOVED). Every write is then refused in plain
    // words, and Services::DataFileReplaced is told once for each new file at
    // the name. `failed` is the code of a write that failed, 0 before one.
    Status ensureSameFile(int failed = 0);
    // Binding the tables to a data file (SetTableNames) starts anew: the
    // next connection to the bound file records which file the station has.
    static void forgetStationFile();
    bool identifies(uint64_t device, uint64_t inode) const
    {
        return m_inode != 0 && m_device == device && m_inode == inode;
    }

private:
    Connection() = default;
    bool openDb(Status& error);
    bool configure(Status& error);
    void closeDb();
    bool busy() const;
    Status reopenAll();

    sqlite3* m_db = nullptr;
    bool m_borrowed = false;
    QString m_path;
    Kind m_kind = Kind::DataFile;
    int m_flags = 0;
    QByteArray m_walPath;
    bool m_wal = false;
    bool m_walExpected = false; // the "-wal" was there once the connection was open
    uint64_t m_device = 0, m_inode = 0;
    // The file the station has at the name; another than m_device/m_inode
    // when this connection was opened after that file was replaced.
    uint64_t m_stationDevice = 0, m_stationInode = 0;
    std::thread::id m_owner;
    QHash<QByteArray, sqlite3_stmt*> m_cache;
    std::unordered_map<const TableDef*, std::unique_ptr<TableStatements>> m_tables;
};

// Binding and reading of record fields and typed values.
namespace sql {

QByteArray quoted(const QString& identifier); // "Name" with " doubled
// Binds one column of a record; fails (Invalid, naming the field) for a text
// longer than the field or a number past its precision.
Status bindField(sqlite3_stmt* s, int index, const TableDef& table, int column, const void* rec);
// Binds a value for comparison with a column, in the column's storage type.
Status bindValue(sqlite3_stmt* s, int index, const TableDef::Column& column, const FieldValue& value);
void bindPlain(sqlite3_stmt* s, int index, const FieldValue& value);
// Reads result column `index` into the record's field.
void readField(sqlite3_stmt* s, int index, const TableDef::Column& column, void* rec);
// Reads a row laid out as statements().selectColumns into `rec`.
void readRow(sqlite3_stmt* s, const TableDef& table, void* rec);
// The value of a record's field.
FieldValue fieldValue(const TableDef::Column& column, const void* rec);
void setFieldValue(const TableDef::Column& column, void* rec, const FieldValue& value);
// Whether two records hold the same value in the field (texts as stored,
// without trailing blanks), without making FieldValues.
bool sameField(const TableDef::Column& column, const void* a, const void* b);
bool isBlank(const TableDef::Column& column, const void* rec);
QString trimmedRight(const QString& s);

} // namespace sql

} // namespace zarn

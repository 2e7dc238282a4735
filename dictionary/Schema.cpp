/*
 * Turns the table declarations into SQLite statements and applies them to a file. The builders
 * (columnDefinition, createTable, keyTerm, optCondition, createIndexes) only produce text.
 * ensureTables lists the tables and indexes a file already has, collects statements for what is
 * missing and runs them through runAll in one immediate transaction. The numbers-deleted record is
 * then tried in a second transaction without waiting; if the file is locked,
 * Connection::numbersDeletedToMake leaves it to makeNumbersDeleted inside a later write
 * transaction. createDataFile makes an empty file and lets Connection::open build its tables.
 */
#include "dictionary/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/AllTables.h"

namespace zarn::schema {

namespace {

// The declared type and size, kept in the column's definition: SQLite's
// storage types do not carry them, and the conversion of older data files
// tells their layouts apart by them.
QByteArray declaredType(const TableDef::Column& c)
{
    // Integer kinds carry no size; Text and Memo give their size, and Decimal gives its precision
    // and scale, so precision 13 with scale 2 gives DECIMAL(13,2).
    switch (c.kind) {
    case FieldKind::Byte: return "BYTE";
    case FieldKind::Short: return "SHORT";
    case FieldKind::UShort: return "USHORT";
    case FieldKind::Long: return "LONG";
    case FieldKind::ULong: return "ULONG";
    case FieldKind::Text: return "STRING(" + QByteArray::number(c.size) + ")";
    case FieldKind::Memo: return "MEMO(" + QByteArray::number(c.size) + ")";
    case FieldKind::Decimal:
        return "DECIMAL(" + QByteArray::number(c.precision) + "," + QByteArray::number(c.scale) + ")";
    case FieldKind::Date: return "DATE";
    case FieldKind::Time: return "TIME";
    case FieldKind::Real: return "REAL";
    case FieldKind::Blob: return "BLOB";
    }
    return {};
}

// Runs `statements` in order inside the transaction open on `c`; the first
// failure is returned, busy as the file locked.
Status runEach(Connection& c, const std::vector<QByteArray>& statements)
{
    for (const QByteArray& s : statements) {
        char* err = nullptr;
        // sqlite3_exec allocates the message into err; it is copied before sqlite3_free, and a
        // failure without a message gives an empty text.
        if (const int rc = sqlite3_exec(c.db(), s.constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            // Only the low byte, the primary code, is compared, so an extended busy code also
            // counts as the file locked.
            if ((rc & 0xff) == SQLITE_BUSY)
                return FileErrors::locked(c.path());
            return Status::fail(Status::Code::IoError, QStringLiteral("File Creation Error"),
                                QStringLiteral("Error: (%1) creating %2.").arg(text, c.path())
                                    + FileErrors::supportLine());
        }
    }
    return Status::ok();
}

Status runAll(Connection& c, const std::vector<QByteArray>& statements)
{
    if (statements.empty())
        return Status::ok();
    if (int rc = c.exec("BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(c.path())
                                          : FileErrors::ioError(c.path(), c.lastErrorText());
    if (Status s = runEach(c, statements); !s) {
        // The first failing statement undoes every earlier one, so the file never keeps half of a
        // schema change.
        c.exec("ROLLBACK");
        return s;
    }
    if (int rc = c.exec("COMMIT"); rc != SQLITE_OK) {
        const Status s = (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(c.path())
                                                    : FileErrors::ioError(c.path(), c.lastErrorText());
        c.exec("ROLLBACK");
        return s;
    }
    return Status::ok();
}

} // namespace

// Aliases and side-file tables are skipped, and so is a stored name seen before (compared
// case-folded), so each table is made once.
std::vector<const TableDef*> dataFileTables()
{
    std::vector<const TableDef*> out;
    QSet<QString> seen;
    for (const TableDef* t : allTables()) {
        if (t->aliasOf() || t->isSideFile() || seen.contains(t->stored().toCaseFolded()))
            continue;
        seen.insert(t->stored().toCaseFolded());
        out.push_back(t);
    }
    return out;
}

std::vector<const TableDef*> sideFileTables(const QString& path)
{
    std::vector<const TableDef*> out;
    for (const TableDef* t : allTables())
        if (!t->aliasOf() && t->isSideFile() && TableLocation(*t) == path)
            out.push_back(t);
    return out;
}

// Text and Memo map to TEXT (with ZARN_NOCASE for a nocase column), Real to REAL, Blob to BLOB and
// every other kind to INTEGER. Each is NOT NULL with an empty or zero default, so a blank field is
// stored as '', x'' or 0, never NULL, which optCondition relies on.
QByteArray columnDefinition(const TableDef::Column& c)
{
    QByteArray type;
    switch (c.kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        type = c.nocase ? "TEXT NOT NULL DEFAULT '' COLLATE ZARN_NOCASE" : "TEXT NOT NULL DEFAULT ''";
        break;
    case FieldKind::Real: type = "REAL NOT NULL DEFAULT 0"; break;
    case FieldKind::Blob: type = "BLOB NOT NULL DEFAULT x''"; break;
    default: type = "INTEGER NOT NULL DEFAULT 0"; break;
    }
    return sql::quoted(c.name) + ' ' + type + " /*" + declaredType(c) + "*/";
}

QByteArray createTable(const QString& stored, const std::vector<TableDef::Column>& columns)
{
    // Every table begins with zRowId as its INTEGER PRIMARY KEY and a zRowVersion counter; STRICT
    // makes SQLite reject a value of the wrong storage type.
    QByteArray s = "CREATE TABLE " + sql::quoted(stored)
                   + "(\"zRowId\" INTEGER PRIMARY KEY,\"zRowVersion\" INTEGER NOT NULL DEFAULT 0";
    for (const TableDef::Column& c : columns)
        s += "," + columnDefinition(c);
    s += ") STRICT";
    return s;
}

QByteArray createTable(const TableDef& t)
{
    return createTable(t.stored(), t.columns());
}

// COLLATE BINARY is added only where a case-sensitive key covers a nocase text column, so the
// index compares exact bytes while the column keeps ZARN_NOCASE.
QByteArray keyTerm(const std::vector<TableDef::Column>& columns, const TableDef::Key& k, int component)
{
    const TableDef::Column& c = columns[k.columns[component]];
    QByteArray term = sql::quoted(c.name);
    if (isText(c.kind) && k.caseSensitive && c.nocase)
        term += " COLLATE BINARY";
    return term;
}

QByteArray keyTerm(const TableDef& t, const TableDef::Key& k, int component)
{
    return keyTerm(t.columns(), k, component);
}

// One clause per component, joined with OR: a key over a text and an integer column gives
// (text<>'' OR number<>0), so a row whose components are all blank fails it.
QByteArray optCondition(const std::vector<TableDef::Column>& columns, const TableDef::Key& k)
{
    QByteArray s = "(";
    for (std::size_t i = 0; i < k.columns.size(); ++i) {
        const TableDef::Column& c = columns[k.columns[i]];
        if (i)
            s += " OR ";
        s += sql::quoted(c.name) + (isText(c.kind) ? "<>''" : c.kind == FieldKind::Blob ? "<>x''" : "<>0");
    }
    return s + ")";
}

QByteArray optCondition(const TableDef& t, const TableDef::Key& k)
{
    return optCondition(t.columns(), k);
}

std::vector<std::pair<QString, QByteArray>> createIndexes(const QString& stored,
                                                          const std::vector<TableDef::Column>& columns,
                                                          const std::vector<TableDef::Key>& keys)
{
    std::vector<std::pair<QString, QByteArray>> out;
    for (const TableDef::Key& k : keys) {
        // Stored table, an underscore and the key name, so key ByName of table Contact gives
        // Contact_ByName; ensureTables looks up this name to tell whether the index exists.
        const QString name = stored + QLatin1Char('_') + k.name;
        QByteArray s = k.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        s += sql::quoted(name) + " ON " + sql::quoted(stored) + "(";
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (i)
                s += ',';
            s += keyTerm(columns, k, int(i));
            if (k.descending[i])
                s += " DESC";
        }
        s += ")";
        // An OPT key becomes a partial index holding only rows that optCondition accepts, so
        // several blank rows do not collide in a unique key.
        if (k.opt)
            s += " WHERE " + optCondition(columns, k);
        out.emplace_back(name, s);
    }
    return out;
}

std::vector<std::pair<QString, QByteArray>> createIndexes(const TableDef& t)
{
    return createIndexes(t.stored(), t.columns(), t.keys());
}

QByteArray createRowIdsUsed()
{
    return QByteArray("CREATE TABLE IF NOT EXISTS ") + sql::quoted(QString::fromLatin1(kRowIdsUsed))
           + "(\"Name\" TEXT PRIMARY KEY COLLATE NOCASE,\"Highest\" INTEGER NOT NULL) STRICT, WITHOUT ROWID";
}

QByteArray usedNumberName(const TableDef& table, const TableDef::Key& key)
{
    return (table.stored() + QLatin1Char('.') + table.columns()[key.columns.back()].name).toUtf8();
}

QByteArray keptAboveName(const TableDef& table, const TableDef::Key& key)
{
    return usedNumberName(table, key) + " kept above";
}

bool keepsDeletedNumbers(const TableDef& table, const TableDef::Key& key)
{
    if (!key.neverReused || key.columns.size() != 1)
        return false;
    // Built once per process: the case-folded "table.field" of every InTable value check whose
    // table is found, with the table given as its main declaration's stored name.
    static const QSet<QString> looked = [] {
        QSet<QString> out;
        for (const TableDef* t : allTables())
            for (const TableDef::Check& c : t->checks())
                if (const TableDef* p = c.kind == CheckDecl::Kind::InTable ? findTable(c.table) : nullptr)
                    out.insert(QString(p->main().stored() + QLatin1Char('.') + c.tableField).toCaseFolded());
        return out;
    }();
    return looked.contains(QString::fromUtf8(usedNumberName(table, key)).toCaseFolded());
}

namespace {

QByteArray textLiteral(QByteArray text)
{
    return '\'' + text.replace('\'', "''") + '\'';
}

// The statements that make the record of numbers deleted where the file
// lacks it. Each key it keeps first keeps, as "kept above", the highest
// number it has given: its highest row, or its highest number deleted where
// that is above. Run in one transaction after the tables are made; a
// station that made the record first leaves nothing for a second to do.
// None for a file without such keys (a side file).
std::vector<QByteArray> createNumbersDeleted(const std::vector<const TableDef*>& tables)
{
    const QByteArray used = sql::quoted(QString::fromLatin1(kRowIdsUsed));
    // Appended to each insert so that it does nothing once the numbers-deleted table exists under
    // any case of its name; a second station therefore adds no "kept above".
    const QByteArray absent = " AND NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE type='table' AND name="
                              + textLiteral(kNumbersDeleted) + " COLLATE NOCASE)";
    std::vector<QByteArray> out;
    for (const TableDef* t : tables)
        for (const TableDef::Key& k : t->keys()) {
            if (!keepsDeletedNumbers(*t, k))
                continue;
            // The larger of the key column's highest value and the highest number recorded as
            // deleted, each 0 when absent: a highest row of 120 and a recorded 150 give 150.
            const QByteArray highest = "max(ifnull((SELECT max(" + sql::quoted(t->columns()[k.columns.back()].name)
                                       + ") FROM " + sql::quoted(t->stored()) + "),0),ifnull((SELECT \"Highest\" FROM "
                                       + used + " WHERE \"Name\"=" + textLiteral(usedNumberName(*t, k)) + "),0))";
            // WHERE h>0 skips a key that has given no number yet; on conflict the stored value
            // only grows.
            out.push_back("INSERT INTO " + used + "(\"Name\",\"Highest\") SELECT " + textLiteral(keptAboveName(*t, k))
                          + ",h FROM (SELECT " + highest + " AS h) WHERE h>0" + absent
                          + " ON CONFLICT(\"Name\") DO UPDATE SET \"Highest\"=max(\"Highest\",excluded.\"Highest\")");
        }
    if (out.empty())
        return out;
    // Made last in the same transaction, so the absence test of every insert above still finds the
    // table missing.
    out.push_back("CREATE TABLE IF NOT EXISTS " + sql::quoted(QString::fromLatin1(kNumbersDeleted))
                  + "(\"Name\" TEXT NOT NULL COLLATE NOCASE,\"Number\" INTEGER NOT NULL,"
                    "PRIMARY KEY(\"Name\",\"Number\")) STRICT, WITHOUT ROWID");
    return out;
}

} // namespace

Status ensureTables(Connection& c, const std::vector<const TableDef*>& tables)
{
    QSet<QString> present;
    {
        // Names are case-folded so the checks below match regardless of case.
        Stmt s = c.prepare("SELECT name FROM sqlite_schema WHERE type IN ('table','index')");
        if (!s)
            return FileErrors::openFailed(c.path(), c.lastErrorText());
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            present.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))).toCaseFolded());
        if (rc != SQLITE_DONE)
            return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(c.path())
                                              : FileErrors::openFailed(c.path(), c.lastErrorText());
    }
    std::vector<QByteArray> missing;
    // A file that cannot be written gets no new rows either.
    if (!present.contains(QString::fromLatin1(kRowIdsUsed).toCaseFolded()) && sqlite3_db_readonly(c.db(), "main") != 1)
        missing.push_back(createRowIdsUsed());
    for (const TableDef* t : tables) {
        if (!present.contains(t->stored().toCaseFolded()))
            missing.push_back(createTable(*t));
        else if (t->isSideFile()) {
            // A side file written before a field was declared gains it with its
            // default; a data file's layouts are the conversion's to change.
            QSet<QString> columns;
            Stmt s = c.prepare("SELECT name FROM pragma_table_info(?1)");
            if (!s)
                return FileErrors::openFailed(c.path(), c.lastErrorText());
            const QByteArray stored = t->stored().toUtf8();
            sqlite3_bind_text(s.get(), 1, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s.get()) == SQLITE_ROW)
                columns.insert(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))).toCaseFolded());
            // ADD COLUMN uses the same definition, whose NOT NULL default fills the rows already
            // stored.
            for (const TableDef::Column& col : t->columns())
                if (!columns.contains(col.name.toCaseFolded()))
                    missing.push_back("ALTER TABLE " + sql::quoted(t->stored()) + " ADD COLUMN "
                                      + columnDefinition(col));
        }
        // The indexes of a table created in this same pass are missing too; their statements
        // follow its CREATE TABLE.
        for (const auto& [name, sql] : createIndexes(*t))
            if (!present.contains(name.toCaseFolded()))
                missing.push_back(sql);
    }
    if (Status s = runAll(c, missing); !s)
        return s;
    // The record of numbers deleted is made without waiting: a file another
    // station is writing opens at once, and the connection makes the record
    // at its next write transaction, which holds the file's write lock anyway.
    if (!present.contains(QString::fromLatin1(kNumbersDeleted).toCaseFolded())
        && sqlite3_db_readonly(c.db(), "main") != 1) {
        const std::vector<QByteArray> record = createNumbersDeleted(tables);
        // A zero busy timeout makes a locked file fail at once with busy, which runAll reports as
        // Locked; the normal timeout is restored right after.
        sqlite3_busy_timeout(c.db(), 0);
        const Status s = runAll(c, record);
        sqlite3_busy_timeout(c.db(), busyTimeout());
        // Only a Locked failure is tolerated: the flag then leaves the record to the next write
        // transaction, while any other failure ends the open.
        if (!s && s.code != Status::Code::Locked)
            return s;
        c.numbersDeletedToMake = !s;
    }
    return Status::ok();
}

Status makeNumbersDeleted(Connection& c)
{
    // The savepoint nests inside the caller's write transaction, so a failed statement is undone
    // without ending it.
    if (c.exec("SAVEPOINT zrecord") != SQLITE_OK)
        return FileErrors::ioError(c.path(), c.lastErrorText());
    const Status s = runEach(c, createNumbersDeleted(dataFileTables()));
    // Some errors make SQLite roll back the whole transaction; the autocommit check skips ROLLBACK
    // TO and RELEASE once no transaction is left.
    if (!s && !sqlite3_get_autocommit(c.db()))
        c.exec("ROLLBACK TO zrecord");
    if (!sqlite3_get_autocommit(c.db()))
        c.exec("RELEASE zrecord");
    return s;
}

int gatherStatistics(sqlite3* db)
{
    return sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
}

Status gatherStatistics(ThreadContext& ctx)
{
    Status s;
    Connection* c = ctx.connection(nullptr, &s);
    if (!c)
        return s;
    if (const int rc = gatherStatistics(c->db()); rc != SQLITE_OK)
        return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(c->path())
                                          : FileErrors::ioError(c->path(), c->lastErrorText());
    return Status::ok();
}

void optimizeBeforeClose(sqlite3* db)
{
    // With no busy wait, optimize gives up at once while another connection holds a lock, and
    // analysis_limit bounds the rows each analysis reads, so closing stays quick.
    sqlite3_busy_timeout(db, 0);
    sqlite3_exec(db, "PRAGMA analysis_limit=400; PRAGMA optimize", nullptr, nullptr, nullptr);
}

Status createDataFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return Status::fail(Status::Code::Duplicate, QStringLiteral("File Creation Error"),
                            QStringLiteral("Error: (%1) creating %2.")
                                    .arg(QStringLiteral("the file already exists"), path)
                                + FileErrors::supportLine());
    sqlite3* db = nullptr;
    // This open only creates the empty file; the handle is closed before Connection::open reopens
    // it as a data file.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        return Status::fail(Status::Code::IoError, QStringLiteral("File Creation Error"),
                            QStringLiteral("Error: (%1) creating %2.").arg(err, path) + FileErrors::supportLine());
    Status s;
    // This open is what gives the new file its tables. When it fails, the file is removed so no
    // half-made file remains, and the open's status is returned.
    std::unique_ptr<Connection> c = Connection::open(path, Connection::Kind::DataFile, s);
    if (!c)
        QFile::remove(path);
    return s;
}

} // namespace zarn::schema

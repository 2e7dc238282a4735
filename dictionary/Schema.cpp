#include "dictionary/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/AllTables.h"

namespace zarn::schema {

namespace {

bool isText(FieldKind k)
{
    return k == FieldKind::Text || k == FieldKind::Memo;
}

QByteArray columnType(const TableDef::Column& c)
{
    switch (c.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: return c.nocase ? "TEXT NOT NULL DEFAULT '' COLLATE ZARN_NOCASE" : "TEXT NOT NULL DEFAULT ''";
    case FieldKind::Real: return "REAL NOT NULL DEFAULT 0";
    case FieldKind::Blob: return "BLOB NOT NULL DEFAULT x''";
    default: return "INTEGER NOT NULL DEFAULT 0";
    }
}

QByteArray indexName(const TableDef& t, const TableDef::Key& k)
{
    return sql::quoted(t.stored() + QLatin1Char('_') + k.name);
}

Status runAll(Connection& c, const std::vector<QByteArray>& statements)
{
    if (statements.empty())
        return Status::ok();
    if (int rc = c.exec("BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(c.path())
                                          : FileErrors::ioError(c.path(), c.lastErrorText());
    for (const QByteArray& s : statements) {
        char* err = nullptr;
        if (sqlite3_exec(c.db(), s.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            c.exec("ROLLBACK");
            return Status::fail(Status::Code::IoError, QStringLiteral("File Creation Error"),
                                QStringLiteral("Error: (%1) creating %2.").arg(text, c.path())
                                    + FileErrors::supportLine());
        }
    }
    if (int rc = c.exec("COMMIT"); rc != SQLITE_OK) {
        const Status s = FileErrors::ioError(c.path(), c.lastErrorText());
        c.exec("ROLLBACK");
        return s;
    }
    return Status::ok();
}

} // namespace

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

QByteArray createTable(const TableDef& t)
{
    QByteArray s = "CREATE TABLE " + sql::quoted(t.stored())
                   + "(\"zRowId\" INTEGER PRIMARY KEY,\"zRowVersion\" INTEGER NOT NULL DEFAULT 0";
    for (const TableDef::Column& c : t.columns())
        s += "," + sql::quoted(c.name) + ' ' + columnType(c);
    s += ") STRICT";
    return s;
}

QByteArray keyTerm(const TableDef& t, const TableDef::Key& k, int component)
{
    const TableDef::Column& c = t.columns()[k.columns[component]];
    QByteArray term = sql::quoted(c.name);
    if (isText(c.kind) && k.caseSensitive && c.nocase)
        term += " COLLATE BINARY";
    return term;
}

QByteArray optCondition(const TableDef& t, const TableDef::Key& k)
{
    QByteArray s = "(";
    for (std::size_t i = 0; i < k.columns.size(); ++i) {
        const TableDef::Column& c = t.columns()[k.columns[i]];
        if (i)
            s += " OR ";
        s += sql::quoted(c.name) + (isText(c.kind) ? "<>''" : c.kind == FieldKind::Blob ? "<>x''" : "<>0");
    }
    return s + ")";
}

std::vector<std::pair<QString, QByteArray>> createIndexes(const TableDef& t)
{
    std::vector<std::pair<QString, QByteArray>> out;
    for (const TableDef::Key& k : t.keys()) {
        QByteArray s = k.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        s += indexName(t, k) + " ON " + sql::quoted(t.stored()) + "(";
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (i)
                s += ',';
            s += keyTerm(t, k, int(i));
            if (k.descending[i])
                s += " DESC";
        }
        s += ")";
        if (k.opt)
            s += " WHERE " + optCondition(t, k);
        out.emplace_back(t.stored() + QLatin1Char('_') + k.name, s);
    }
    return out;
}

Status ensureTables(Connection& c, const std::vector<const TableDef*>& tables)
{
    QSet<QString> present;
    {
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
    for (const TableDef* t : tables) {
        if (!present.contains(t->stored().toCaseFolded()))
            missing.push_back(createTable(*t));
        for (const auto& [name, sql] : createIndexes(*t))
            if (!present.contains(name.toCaseFolded()))
                missing.push_back(sql);
    }
    return runAll(c, missing);
}

Status createDataFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return Status::fail(Status::Code::Duplicate, QStringLiteral("File Creation Error"),
                            QStringLiteral("Error: (%1) creating %2.")
                                    .arg(QStringLiteral("the file already exists"), path)
                                + FileErrors::supportLine());
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        return Status::fail(Status::Code::IoError, QStringLiteral("File Creation Error"),
                            QStringLiteral("Error: (%1) creating %2.").arg(err, path) + FileErrors::supportLine());
    Status s;
    std::unique_ptr<Connection> c = Connection::open(path, Connection::Kind::DataFile, s);
    if (!c)
        QFile::remove(path);
    return s;
}

} // namespace zarn::schema

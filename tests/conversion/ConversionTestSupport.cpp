/*
 * Small SQLite helpers let the conversion tests read a data file back as text rows, compare
 * schemas, take a snapshot of the raw bytes and run setup statements. Each call opens and closes a
 * connection of its own, so a file can be checked between conversions with no state shared across
 * calls.
 */
#include "ConversionTestSupport.h"

#include <QFile>

#include <sqlite3.h>

#include "dictionary/Schema.h"

namespace zarn::test {

QStringList queryRows(const QString& path, const QString& sql)
{
    QStringList out;
    sqlite3* db = nullptr;
    // A failed open still allocates a handle, so it is closed before the error row is returned.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<error: open>")};
    }
    schema::registerFunctions(db);
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &s, nullptr) != SQLITE_OK) {
        out = QStringList{QStringLiteral("<error: ") + QString::fromUtf8(sqlite3_errmsg(db)) + QLatin1Char('>')};
        sqlite3_close(db);
        return out;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList row;
        // A NULL value comes back as a null pointer and becomes an empty field, which is why rows
        // can end in a bare "|".
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        out << row.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

QStringList schemaOf(const QString& path)
{
    // The escaped underscore stops LIKE from treating it as a wildcard, and simplified() collapses
    // whitespace so that rows compare as plain text.
    QStringList rows = queryRows(path, QStringLiteral("SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE "
                                                      "'sqlite\\_%' ESCAPE '\\' ORDER BY type, name"));
    for (QString& r : rows)
        r = r.simplified();
    return rows;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        schema::registerFunctions(db);
        ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return ok;
}

} // namespace zarn::test

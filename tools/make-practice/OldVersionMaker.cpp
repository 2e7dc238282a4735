#include "tools/make-practice/OldVersionMaker.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/Ladder.h"
#include "conversion/engine/OldLayouts.h"
#include "datafile/BackupDataFile.h"
#include "dictionary/Schema.h"

namespace zarn {

namespace {

Status failed(const QString& path, const QString& what)
{
    return Status::fail(Status::Code::IoError, QStringLiteral("Make Old Version"),
                        QStringLiteral("%1: %2").arg(path, what));
}

QByteArray quoted(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

int64_t power10(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A current value brought back to an old field that may be narrower.
Cell fitted(const TableDef::Column& to, Cell v)
{
    if (v.type != Cell::Type::Int)
        return v;
    int64_t top = 0;
    switch (to.kind) {
    case FieldKind::Decimal: top = power10(to.precision) - 1; break;
    case FieldKind::Byte: top = 255; break;
    case FieldKind::Short: top = 32767; break;
    default: return v;
    }
    if (v.i > top)
        v.i = top;
    if (v.i < -top)
        v.i = to.kind == FieldKind::Byte ? 0 : -top;
    return v;
}

bool exec(ConversionFile& f, const QByteArray& sql, QString& error)
{
    if (f.exec(sql))
        return true;
    error = f.errorText() + QStringLiteral(" (") + QString::fromUtf8(sql.left(120)) + QLatin1Char(')');
    return false;
}

// Replaces a table at its current layout by the same records at `layout`.
bool mapBack(ConversionFile& f, const TableDef& table, const OldLayout& layout, QString& error)
{
    const TableShape current = currentShape(table);
    const TableShape old = oldShape(layout);
    const QString temp = table.stored() + QStringLiteral("_old");
    if (!exec(f, schema::createTable(temp, old.columns), error))
        return false;
    QByteArray select = "SELECT ";
    for (std::size_t i = 0; i < current.columns.size(); ++i)
        select += (i ? "," : "") + quoted(current.columns[i].name);
    select += " FROM " + quoted(table.stored()) + " ORDER BY \"zRowId\"";
    QByteArray insert = "INSERT INTO " + quoted(temp) + "(";
    QByteArray values = ") VALUES(";
    for (std::size_t j = 0; j < old.columns.size(); ++j) {
        insert += (j ? "," : "") + quoted(old.columns[j].name);
        values += j ? ",?" : "?";
    }
    Statement read(f.db(), select);
    Statement add(f.db(), insert + values + ")");
    if (!read || !add) {
        error = f.errorText();
        return false;
    }
    // Widen the old layout's fields for the copy, then fit each value back.
    TableShape wide = old;
    for (TableDef::Column& c : wide.columns) {
        if (c.kind == FieldKind::Decimal)
            c.precision = 18;
        if (c.kind == FieldKind::Byte || c.kind == FieldKind::Short)
            c.kind = FieldKind::Long;
    }
    const Row blank = clearedRow(old);
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        Row from(current.columns.size());
        for (std::size_t i = 0; i < current.columns.size(); ++i) {
            Cell& c = from[i];
            switch (sqlite3_column_type(read.get(), int(i))) {
            case SQLITE_TEXT:
                c.type = Cell::Type::Text;
                c.s = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), int(i))));
                break;
            case SQLITE_FLOAT:
                c.type = Cell::Type::Real;
                c.r = sqlite3_column_double(read.get(), int(i));
                break;
            default: c.i = sqlite3_column_int64(read.get(), int(i)); break;
            }
        }
        Row to = blank;
        if (!copyByName(current, from, wide, to, error))
            return false;
        for (std::size_t j = 0; j < to.size(); ++j) {
            const Cell c = fitted(old.columns[j], to[j]);
            if (c.type == Cell::Type::Text)
                sqlite3_bind_text(add.get(), int(j) + 1, c.s.constData(), int(c.s.size()), SQLITE_TRANSIENT);
            else if (c.type == Cell::Type::Real)
                sqlite3_bind_double(add.get(), int(j) + 1, c.r);
            else
                sqlite3_bind_int64(add.get(), int(j) + 1, c.i);
        }
        if (sqlite3_step(add.get()) != SQLITE_DONE) {
            error = f.errorText();
            return false;
        }
        sqlite3_reset(add.get());
    }
    if (rc != SQLITE_DONE) {
        error = f.errorText();
        return false;
    }
    if (!exec(f, "DROP TABLE " + quoted(table.stored()), error)
        || !exec(f, "ALTER TABLE " + quoted(temp) + " RENAME TO " + quoted(table.stored()), error))
        return false;
    for (const auto& [name, sql] : schema::createIndexes(old.stored, old.columns, old.keys))
        if (!exec(f, sql, error))
            return false;
    return true;
}

bool addSeed(ConversionFile& f, const std::vector<OldSeedRow>& seed, QString& error)
{
    for (const OldSeedRow& row : seed) {
        QString stored = row.table;
        for (const OldLayout& l : oldLayouts())
            if (l.table.compare(row.table, Qt::CaseInsensitive) == 0)
                if (const TableDef* t = tableOfLayout(l))
                    stored = t->stored();
        QByteArray insert = "INSERT INTO " + quoted(stored) + "(";
        QByteArray values = ") VALUES(";
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            insert += (i ? "," : "") + quoted(row.values[i].first);
            values += i ? ",?" : "?";
        }
        if (row.values.empty()) {
            insert = "INSERT INTO " + quoted(stored);
            values = " DEFAULT VALUES";
        } else {
            values += ")";
        }
        Statement s(f.db(), insert + values);
        if (!s) {
            error = f.errorText();
            return false;
        }
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const QVariant& v = row.values[i].second;
            if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s.get(), int(i) + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(s.get(), int(i) + 1, v.toLongLong());
            }
        }
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            error = f.errorText();
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::pair<const TableDef*, const OldLayout*>> layoutsAtVersion(int version)
{
    std::vector<std::pair<const TableDef*, const OldLayout*>> out;
    for (const LadderStep& step : conversionLadder()) {
        if (step.from < version)
            continue;
        for (const TableRoutine& r : step.routines) {
            const OldLayout* l = oldLayout(QString::fromLatin1(r.layout));
            const TableDef* t = l ? tableOfLayout(*l) : nullptr;
            if (!t)
                continue;
            bool seen = false;
            for (const auto& [table, layout] : out)
                seen = seen || table == t;
            if (!seen)
                out.emplace_back(t, l);
        }
    }
    return out;
}

Status makeOldVersion(const QString& path, int version, const QString& source, const std::vector<OldSeedRow>& seed)
{
    if (QFileInfo::exists(path))
        return failed(path, QStringLiteral("the file exists already"));
    if (source.isEmpty()) {
        if (Status s = schema::createDataFile(path); !s)
            return s;
    } else {
        CopyError copy;
        if (!snapshotDataFile(source, path, false, &copy))
            return failed(path, copy.text);
    }
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> f = ConversionFile::open(path, true, refusal, error);
    bool ok = f && exec(*f, "BEGIN IMMEDIATE", error);
    for (const auto& [table, layout] : layoutsAtVersion(version))
        ok = ok && mapBack(*f, *table, *layout, error);
    ok = ok && exec(*f, "DELETE FROM \"Version\"", error);
    if (ok && version > 1)
        ok = exec(*f, "INSERT INTO \"Version\"(\"VERSION\") VALUES(" + QByteArray::number(version * 100) + ")", error);
    ok = ok && addSeed(*f, seed, error) && exec(*f, "COMMIT", error);
    f.reset();
    if (!ok) {
        for (const char* end : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(end));
        return failed(path, error);
    }
    return Status::ok();
}

Status makeOldHistoryFile(const QString& path, const QString& layoutName, const std::vector<OldSeedRow>& seed)
{
    const OldLayout* layout = oldLayout(layoutName);
    if (!layout)
        return failed(path, QStringLiteral("no layout ") + layoutName);
    if (QFileInfo::exists(path))
        return failed(path, QStringLiteral("the file exists already"));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close_v2(db);
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> f = ConversionFile::open(path, false, refusal, error);
    const TableShape shape = oldShape(*layout);
    bool ok =
        f && exec(*f, "BEGIN IMMEDIATE", error) && exec(*f, schema::createTable(shape.stored, shape.columns), error);
    for (const auto& [name, sql] : schema::createIndexes(shape.stored, shape.columns, shape.keys))
        ok = ok && exec(*f, sql, error);
    ok = ok && addSeed(*f, seed, error) && exec(*f, "COMMIT", error);
    f.reset();
    if (!ok) {
        QFile::remove(path);
        return failed(path, error);
    }
    return Status::ok();
}

} // namespace zarn

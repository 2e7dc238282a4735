/*
 * Converts one stored SQLite table from an old layout to the current one, inside a transaction the
 * caller holds. convertTable first asks layoutState whether the stored table matches the old
 * shape: its normalized CREATE text and a sorted list of index signatures must both agree, and any
 * other table is left alone. It then fills a temporary table named after the stored one plus "2".
 * Each old row, read in the routine's order, passes through copyByName (conversion by kind and
 * scale), an optional RowHook and an optional RoutineWork before it is inserted. Only after every
 * row is added is the old table dropped, its keys built on the temporary table and that table
 * renamed; a unique-key failure is then explained by duplicateKeyText. Messages collect on
 * ConversionRun, and progress goes out through its optional callbacks.
 */
#include "conversion/engine/TableConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/ConversionServices.h"
#include "dictionary/Schema.h"

namespace zarn {

namespace {

// Each inner double quote is doubled and the whole name is wrapped in double quotes, so a"b
// becomes "a""b".
QByteArray quoted(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// The column list of a CREATE TABLE as a comparable text: from the first
// parenthesis on, letter case and runs of blanks ignored.
QString columnPart(const QString& createSql)
{
    // When the SQL has no parenthesis, the whole statement is normalized instead.
    const qsizetype open = createSql.indexOf(QLatin1Char('('));
    return (open < 0 ? createSql : createSql.mid(open)).simplified().toCaseFolded();
}

// Repeated multiplication; an n of zero or less yields 1.
int64_t power10(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Divides, rounding halves away from zero.
int64_t roundedDivide(int64_t v, int64_t by)
{
    const int64_t q = v / by;
    const int64_t r = v % by;
    // The remainder is compared doubled against the divisor, and `by` is always a positive power
    // of ten here. For v=15, by=10: q=1, r=5, 10>=10 gives 2. For v=-15: q=-1, r=-5 gives -2. For
    // v=14: 8<10 keeps 1.
    if (2 * (r < 0 ? -r : r) >= by)
        return v < 0 ? q - 1 : q + 1;
    return q;
}

bool inRange(FieldKind k, int64_t v)
{
    // Decimal never reaches here, because convertValue checks it against its precision. Every kind
    // not listed gets the signed 32-bit range.
    switch (k) {
    case FieldKind::Byte: return v >= 0 && v <= 255;
    case FieldKind::Short: return v >= -32768 && v <= 32767;
    case FieldKind::UShort: return v >= 0 && v <= 65535;
    case FieldKind::ULong: return v >= 0 && v <= 4294967295LL;
    default: return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    }
}

// The first `n` characters of UTF-8 text, trailing blanks removed.
QByteArray cutText(const QByteArray& s, int n)
{
    // A byte starts a character unless its top two bits are 10. On reaching the start of character
    // n+1 the text is cut before it. An n of zero or less cuts nothing and only trims. Example:
    // "héllo", n=2: characters start at bytes 0, 1 and 3; at byte 3 the count is already 2, so
    // "hé" stays.
    qsizetype end = s.size();
    if (n > 0) {
        int chars = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if ((uchar(s[i]) & 0xC0) != 0x80) {
                if (chars == n) {
                    end = i;
                    break;
                }
                ++chars;
            }
        }
    }
    // Only ASCII blanks are trimmed, and only after the cut, so "ab c" cut to 3 gives "ab".
    while (end > 0 && s[end - 1] == ' ')
        --end;
    return s.left(end);
}

// A number held by an old field, in units of `scale` places.
int64_t unitsOf(const TableDef::Column& c, const Cell& v)
{
    // A real is scaled to the field's places and rounded to nearest. With scale 2, 12.345 becomes
    // llround(1234.5) = 1235. Text is trimmed and parsed the same way, and text that is not a
    // number counts as 0. Int cells, including the Int 0 readCell makes for NULL, are taken as
    // already in units.
    if (v.type == Cell::Type::Real)
        return int64_t(std::llround(v.r * double(power10(c.kind == FieldKind::Decimal ? c.scale : 0))));
    if (v.type == Cell::Type::Text) {
        bool ok = false;
        const double d = QString::fromUtf8(v.s).trimmed().toDouble(&ok);
        return ok ? int64_t(std::llround(d * double(power10(c.kind == FieldKind::Decimal ? c.scale : 0)))) : 0;
    }
    return v.i;
}

bool convertValue(const TableDef::Column& from, const Cell& v, const TableDef::Column& to, Cell& out, QString& error)
{
    // Text targets take text cut to the new size. A scaled decimal is written with its places, so
    // 12345 at scale 2 gives "123.45". Other numbers are printed as they are.
    if (isText(to.kind)) {
        out.type = Cell::Type::Text;
        if (v.type == Cell::Type::Text)
            out.s = cutText(v.s, to.size);
        else if (from.kind == FieldKind::Decimal && from.scale > 0)
            out.s = cutText(QByteArray::number(double(v.i) / double(power10(from.scale)), 'f', from.scale), to.size);
        else
            out.s = cutText(v.type == Cell::Type::Real ? QByteArray::number(v.r) : QByteArray::number(v.i), to.size);
        return true;
    }
    // Real and Blob targets take the cell unchanged, whatever its type.
    if (to.kind == FieldKind::Real || to.kind == FieldKind::Blob) {
        out = v;
        return true;
    }
    // Only Decimal carries places; every other kind has scale 0. From scale 3 to scale 1, 12345
    // becomes roundedDivide(12345, 100) = 123; from scale 0 to scale 2, 7 becomes 700.
    const int fromScale = from.kind == FieldKind::Decimal ? from.scale : 0;
    const int toScale = to.kind == FieldKind::Decimal ? to.scale : 0;
    int64_t units = unitsOf(from, v);
    if (toScale > fromScale)
        units *= power10(toScale - fromScale);
    else if (toScale < fromScale)
        units = roundedDivide(units, power10(fromScale - toScale));
    // A Decimal of precision p holds magnitudes below 10^p, so precision 5 accepts up to 99999
    // units.
    const bool fits = to.kind == FieldKind::Decimal ? (units < power10(to.precision) && units > -power10(to.precision))
                                                    : inRange(to.kind, units);
    if (!fits) {
        error = QStringLiteral("the value of %1 does not fit %2").arg(from.name, to.name);
        return false;
    }
    out.type = Cell::Type::Int;
    out.i = units;
    return true;
}

Cell readCell(sqlite3_stmt* s, int i)
{
    Cell c;
    // NULL falls to the default branch and stays an Int 0. Text and blobs are copied with their
    // byte length.
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: c.i = sqlite3_column_int64(s, i); break;
    case SQLITE_FLOAT:
        c.type = Cell::Type::Real;
        c.r = sqlite3_column_double(s, i);
        break;
    case SQLITE_TEXT:
        c.type = Cell::Type::Text;
        c.s = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
        break;
    case SQLITE_BLOB:
        c.type = Cell::Type::Blob;
        c.s = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i));
        break;
    default: break;
    }
    return c;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the cell may change or go away
// before the statement steps.
void bindCell(sqlite3_stmt* s, int i, const Cell& c)
{
    switch (c.type) {
    case Cell::Type::Int: sqlite3_bind_int64(s, i, c.i); break;
    case Cell::Type::Real: sqlite3_bind_double(s, i, c.r); break;
    case Cell::Type::Text: sqlite3_bind_text(s, i, c.s.constData(), int(c.s.size()), SQLITE_TRANSIENT); break;
    case Cell::Type::Blob: sqlite3_bind_blob(s, i, c.s.constData(), int(c.s.size()), SQLITE_TRANSIENT); break;
    }
}

// Case-insensitive linear search in which the first match wins; a null shape or no match gives -1.
int columnByName(const TableShape* shape, const char* name)
{
    if (!shape)
        return -1;
    const QString n = QString::fromLatin1(name);
    for (std::size_t i = 0; i < shape->columns.size(); ++i)
        if (shape->columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The indexes of a shape, each as one comparable text.
std::vector<QString> expectedIndexes(const TableShape& shape)
{
    // Each key becomes "u"/"d" (unique or not), then "p"/"f" (partial or not), then each column
    // case-folded with "-" for descending or "+". A unique, non-partial key on Name descending and
    // Code ascending gives "uf name- code+". The list is sorted so that layoutState, which builds
    // the same format, can compare it regardless of order.
    std::vector<QString> out;
    for (const TableDef::Key& k : shape.keys) {
        QString d = QLatin1String(k.unique ? "u" : "d") + QLatin1String(k.opt ? "p" : "f");
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            d += QLatin1Char(' ') + shape.columns[std::size_t(k.columns[i])].name.toCaseFolded()
                 + QLatin1String(k.descending[i] ? "-" : "+");
        out.push_back(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The fields of one record, "ShortName "Smith", JobCode 12", as a message names them.
QString fieldsText(ConversionFile& file, const QString& stored, const TableShape& shape, const std::vector<int>& fields,
                   int64_t rowId)
{
    // Reads the chosen fields of the one row with this zRowId. A failed prepare, a failed step or
    // a missing row gives empty text. Text values are quoted, scaled decimals are shown with their
    // places, and everything else is read as an integer.
    QByteArray sql = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += (i ? "," : "") + quoted(shape.columns[std::size_t(fields[i])].name);
    Statement s(file.db(), sql + " FROM " + quoted(stored) + " WHERE \"zRowId\"=?1");
    if (!s)
        return {};
    sqlite3_bind_int64(s.get(), 1, rowId);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return {};
    QStringList parts;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TableDef::Column& c = shape.columns[std::size_t(fields[i])];
        QString value;
        if (sqlite3_column_type(s.get(), int(i)) == SQLITE_TEXT)
            value = QLatin1Char('"')
                    + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), int(i))))
                    + QLatin1Char('"');
        else if (c.kind == FieldKind::Decimal && c.scale > 0)
            value =
                QString::number(double(sqlite3_column_int64(s.get(), int(i))) / double(power10(c.scale)), 'f', c.scale);
        else
            value = QString::number(sqlite3_column_int64(s.get(), int(i)));
        parts << c.name + QLatin1Char(' ') + value;
    }
    return parts.join(QStringLiteral(", "));
}

// Two records of the converted table `stored` that a unique key of `shape`
// finds alike, as the message of the failed conversion tells them: the table,
// the records (by the table's primary key), the key and its values. Empty
// when no unique key is broken.
QString duplicateKeyText(ConversionFile& file, const QString& stored, const TableShape& shape, const QString& label)
{
    // The first primary key, if any, names records in the message.
    const TableDef::Key* primary = nullptr;
    for (const TableDef::Key& k : shape.keys)
        if (k.primary && !primary)
            primary = &k;
    // For each unique key, rows are grouped by the key's terms, and partial keys are limited by
    // their condition. The first group with more than one row gives two colliding rows through min
    // and max zRowId. A key whose query fails or finds no pair is passed over.
    for (const TableDef::Key& k : shape.keys) {
        if (!k.unique)
            continue;
        QByteArray terms;
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            terms += (i ? "," : "") + schema::keyTerm(shape.columns, k, int(i));
        QByteArray sql = "SELECT min(\"zRowId\"), max(\"zRowId\") FROM " + quoted(stored);
        if (k.opt)
            sql += " WHERE " + schema::optCondition(shape.columns, k);
        Statement s(file.db(), sql + " GROUP BY " + terms + " HAVING count(*) > 1 LIMIT 1");
        if (!s || sqlite3_step(s.get()) != SQLITE_ROW)
            continue;
        const int64_t first = sqlite3_column_int64(s.get(), 0), second = sqlite3_column_int64(s.get(), 1);
        const QString values = fieldsText(file, stored, shape, k.columns, second);
        // Without a primary key, or when the primary key is the broken one, only the shared key
        // values are told. Otherwise both records are named by their primary key values.
        if (!primary || primary == &k)
            return QStringLiteral("two %1 records have the same %2 (%3)").arg(label, k.name, values);
        return QStringLiteral("the %1 record of %2 has the same %3 (%4) as the one of %5")
            .arg(label, fieldsText(file, stored, shape, primary->columns, second), k.name, values,
                 fieldsText(file, stored, shape, primary->columns, first));
    }
    return {};
}

} // namespace

void ConversionRun::say(const QString& text, const QString& title, Icon icon)
{
    // Messages are only queued here; the caller shows them in order.
    PromptMessage m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    messages.push_back(std::move(m));
}

int RowColumns::oldColumn(const char* name) const
{
    return columnByName(old, name);
}

int RowColumns::currentColumn(const char* name) const
{
    return columnByName(current, name);
}

// The table is found by name regardless of case. No such table means Absent, and a failed read
// returns false. If the column text differs from what createTable would produce for the shape, the
// answer is Other without looking at the indexes.
bool layoutState(ConversionFile& file, const TableShape& shape, LayoutState& state, QString& error)
{
    sqlite3* db = file.db();
    QString storedSql;
    QString storedName;
    {
        Statement s(db, "SELECT name, sql FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE");
        if (!s) {
            error = file.errorText();
            return false;
        }
        const QByteArray name = shape.stored.toUtf8();
        sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_DONE) {
            state = LayoutState::Absent;
            return true;
        }
        if (rc != SQLITE_ROW) {
            error = file.errorText();
            return false;
        }
        storedName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        storedSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
    }
    if (columnPart(storedSql) != columnPart(QString::fromUtf8(schema::createTable(shape.stored, shape.columns)))) {
        state = LayoutState::Other;
        return true;
    }
    std::vector<QString> found;
    {
        // origin='c' keeps only indexes made by CREATE INDEX, not those implied by UNIQUE or
        // PRIMARY KEY constraints. key=1 drops the auxiliary rowid entries that xinfo lists, and
        // seqno keeps the column order.
        Statement list(db, "SELECT name, \"unique\", partial FROM pragma_index_list(?1) WHERE origin='c'");
        Statement info(db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key=1 ORDER BY seqno");
        if (!list || !info) {
            error = file.errorText();
            return false;
        }
        const QByteArray table = storedName.toUtf8();
        sqlite3_bind_text(list.get(), 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            // Same signature format as expectedIndexes, built from the stored index.
            QString d = QLatin1String(sqlite3_column_int(list.get(), 1) ? "u" : "d")
                        + QLatin1String(sqlite3_column_int(list.get(), 2) ? "p" : "f");
            const QByteArray index(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
            // One info statement serves every index, so it is reset and rebound for each index.
            sqlite3_reset(info.get());
            sqlite3_bind_text(info.get(), 1, index.constData(), int(index.size()), SQLITE_TRANSIENT);
            int irc;
            while ((irc = sqlite3_step(info.get())) == SQLITE_ROW)
                d +=
                    QLatin1Char(' ')
                    + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0))).toCaseFolded()
                    + QLatin1String(sqlite3_column_int(info.get(), 1) ? "-" : "+");
            if (irc != SQLITE_DONE) {
                error = file.errorText();
                return false;
            }
            found.push_back(d);
        }
        if (rc != SQLITE_DONE) {
            error = file.errorText();
            return false;
        }
    }
    std::sort(found.begin(), found.end());
    // Any index that is missing, extra or different makes the table Other.
    state = found == expectedIndexes(shape) ? LayoutState::At : LayoutState::Other;
    return true;
}

Row clearedRow(const TableShape& shape)
{
    // Text cells stay empty, Real 0, Blob empty and every other kind Int 0, taken from the Cell
    // defaults.
    Row r(shape.columns.size());
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const FieldKind k = shape.columns[i].kind;
        r[i].type = isText(k)              ? Cell::Type::Text
                    : k == FieldKind::Real ? Cell::Type::Real
                    : k == FieldKind::Blob ? Cell::Type::Blob
                                           : Cell::Type::Int;
    }
    return r;
}

bool copyByName(const TableShape& old, const Row& from, const TableShape& current, Row& to, QString& error,
                const std::vector<int>& skip)
{
    // Each current column takes the first old column of the same name, ignoring case. A current
    // column with no match, or whose match is in `skip`, keeps its cleared value. Entries of -1 in
    // `skip` match nothing. The first value that will not convert stops the copy with its error.
    for (std::size_t j = 0; j < current.columns.size(); ++j) {
        const TableDef::Column& c = current.columns[j];
        for (std::size_t i = 0; i < old.columns.size(); ++i)
            if (old.columns[i].name.compare(c.name, Qt::CaseInsensitive) == 0) {
                if (std::find(skip.begin(), skip.end(), int(i)) != skip.end())
                    break;
                if (!convertValue(old.columns[i], from[i], c, to[j], error))
                    return false;
                break;
            }
    }
    return true;
}

bool convertTable(ConversionRun& run, const TableRoutine& routine, const QString& tableName)
{
    // The routine's layout must name a known old layout that has a table.
    const OldLayout* layout = oldLayout(QString::fromLatin1(routine.layout));
    const TableDef* table = layout ? tableOfLayout(*layout) : nullptr;
    Q_ASSERT(layout && table);
    ConversionFile& file = *run.file;
    sqlite3* db = file.db();
    const QString name = QString::fromLatin1(routine.name);
    const QString label = tableName.isEmpty() ? table->label() : tableName;
    const TableShape old = oldShape(*layout);
    const TableShape current = currentShape(*table);
    const QString temp = current.stored + QLatin1Char('2');

    LayoutState state = LayoutState::Other;
    QString error;
    // State is judged against the old shape. Every state except At returns true untouched, so the
    // run goes on to other routines.
    if (!layoutState(file, old, state, error)) {
        run.say(QStringLiteral("open ") + label + QStringLiteral(" : ") + name + QLatin1Char(' ') + file.path()
                + QLatin1Char(' ') + error);
        return false;
    }
    if (state != LayoutState::At)
        return true;

    // Set before any work, so it stays true even if this conversion then fails.
    run.converted = true;
    ConversionProgress progress{QStringLiteral("Converting ") + label, 0, 0, 0};
    const auto show = [&] {
        if (run.progress)
            run.progress(progress);
    };
    const auto end = [&](bool ok) {
        if (run.endProgress)
            run.endProgress();
        return ok;
    };
    show();
    {
        // The stored row count sizes the progress window; begin may change it later.
        Statement count(db, "SELECT count(*) FROM " + quoted(current.stored));
        if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
            run.say(QStringLiteral("open ") + label + QStringLiteral(" : ") + name + QLatin1Char(' ') + file.path()
                    + QLatin1Char(' ') + file.errorText());
            return end(false);
        }
        progress.total = sqlite3_column_int(count.get(), 0);
    }
    show();

    // A temporary table left by an earlier attempt is dropped first so the create can succeed.
    if (!file.exec("DROP TABLE IF EXISTS " + quoted(temp)) || !file.exec(schema::createTable(temp, current.columns))) {
        run.say(QStringLiteral("create ") + label + QStringLiteral(" : ") + name + QLatin1Char(' ') + temp
                + QLatin1Char(' ') + file.errorText());
        return end(false);
    }

    const RowColumns columns{&old, &current};
    // The work factory may give null. Names left out of the copy are resolved to old column
    // positions once.
    std::unique_ptr<RoutineWork> work = routine.work ? routine.work(columns, run) : nullptr;
    std::vector<int> skip;
    if (work)
        for (const QString& n : work->notCopied())
            skip.push_back(columns.oldColumn(n.toLatin1().constData()));

    QByteArray select = "SELECT ";
    for (std::size_t i = 0; i < old.columns.size(); ++i)
        select += (i ? "," : "") + quoted(old.columns[i].name);
    select += " FROM " + quoted(current.stored) + " ORDER BY " + (work ? work->order() : QByteArray("\"zRowId\""));
    QByteArray insert = "INSERT INTO " + quoted(temp) + "(";
    QByteArray values = ") VALUES(";
    // Every current column is bound in order, so each Row passed to add needs one cell per current
    // column, as clearedRow gives.
    for (std::size_t j = 0; j < current.columns.size(); ++j) {
        insert += (j ? "," : "") + quoted(current.columns[j].name);
        values += j ? ",?" : "?";
    }
    Statement read(db, select);
    Statement add(db, insert + values + ")");
    if (!read || !add) {
        run.say(QStringLiteral("open ") + label + QStringLiteral(" : ") + name + temp + QLatin1Char(' ')
                + file.errorText());
        return end(false);
    }

    int adds = 0;
    // Shared by the main loop and by RoutineWork through stage.add. Adds are counted only for the
    // routine named in the run's fault settings. At add number failAtAdd, `reached` is called and
    // the real insert goes on, or without `reached` the add fails with a fixed reason. The reset
    // after every step lets the statement be reused for the next row.
    const auto addRow = [&](const Row& to, QString& why) {
        for (std::size_t j = 0; j < to.size(); ++j)
            bindCell(add.get(), int(j) + 1, to[j]);
        bool added = true;
        const bool atFault = run.failAtAdd > 0 && run.failRoutine == name && ++adds == run.failAtAdd;
        if (atFault && run.reached)
            run.reached();
        if (atFault && !run.reached) {
            added = false;
            why = QStringLiteral("the add was made to fail");
        } else if (sqlite3_step(add.get()) != SQLITE_DONE) {
            added = false;
            why = file.errorText();
        }
        sqlite3_reset(add.get());
        return added;
    };
    // The percent is refreshed every 20 records: 40 of 150 gives 26.
    const auto counted = [&] {
        ++progress.processed;
        if (progress.processed % 20 == 0) {
            progress.percent = progress.total > 0 ? int(int64_t(progress.processed) * 100 / progress.total) : 0;
            show();
        }
    };
    // The stage starts from the stored count; begin may set its own total.
    RoutineStage stage{run, columns, addRow, progress.total, 0, counted, [&](const QString& text) {
                           progress.text = text;
                           show();
                       }};
    if (work) {
        if (!work->begin(stage))
            return end(false);
        progress.total = stage.total;
        show();
    }

    // The hook is made once per table and resolves its column positions then.
    const RowHook hook = routine.hook ? routine.hook(columns, run) : RowHook();
    const Row blank = clearedRow(current);
    Row from(old.columns.size());
    int rc;
    // Every row starts from the cleared current row. Skip drops a row without counting it. Refused
    // has already been told by the work, so no message is added here.
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        for (std::size_t i = 0; i < old.columns.size(); ++i)
            from[i] = readCell(read.get(), int(i));
        Row to = blank;
        bool ok = copyByName(old, from, current, to, error, skip) && (!hook || hook(from, to, error));
        if (ok && work) {
            const RoutineWork::Outcome o = work->row(from, to);
            if (o == RoutineWork::Outcome::Refused) {
                sqlite3_reset(read.get());
                return end(false);
            }
            if (o == RoutineWork::Outcome::Skip)
                continue;
        }
        ok = ok && addRow(to, error);
        if (!ok) {
            run.say(QStringLiteral("Couldn't add new record - ") + name + QStringLiteral(" - aborting conversion ")
                    + error);
            sqlite3_reset(read.get());
            return end(false);
        }
        counted();
    }
    // A read that stops with an error rather than SQLITE_DONE fails the conversion.
    if (rc != SQLITE_DONE) {
        run.say(QStringLiteral("open ") + label + QStringLiteral(" : ") + name + QLatin1Char(' ') + file.path()
                + QLatin1Char(' ') + file.errorText());
        return end(false);
    }
    sqlite3_reset(read.get());
    if (work) {
        // The work's end sees how many records were counted. The work is destroyed before the
        // swap.
        stage.processed = progress.processed;
        if (!work->end(stage))
            return end(false);
        work.reset();
    }

    // The swap: the old table and its indexes go, the keys are built once on
    // the new records under their own names, and the new table takes the
    // table's name. All inside the step's transaction.
    bool swapped = file.exec("DROP TABLE " + quoted(current.stored));
    for (const auto& [indexName, sql] : schema::createIndexes(temp, current.columns, current.keys)) {
        if (!swapped)
            break;
        QByteArray named = sql;
        // Names from createIndexes begin with the temporary table's name and one more character,
        // which becomes the stored name and "_". With temp "Contacts2", "Contacts2_ByName" becomes
        // "Contacts_ByName".
        named.replace(quoted(indexName), quoted(current.stored + QLatin1Char('_') + indexName.mid(temp.size() + 1)));
        swapped = file.exec(named);
    }
    swapped = swapped && file.exec("ALTER TABLE " + quoted(temp) + " RENAME TO " + quoted(current.stored));
    if (!swapped) {
        // A unique key the new records break: which records, which key.
        const int code = sqlite3_extended_errcode(db);
        const QString reason = file.errorText();
        // duplicateKeyText searches the temporary table, which still has its own name because the
        // rename comes last. Any other failure reports the raw reason.
        const QString duplicate = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                                      ? duplicateKeyText(file, temp, current, label)
                                      : QString();
        if (!duplicate.isEmpty())
            run.say(QStringLiteral("Couldn't add new record - ") + name + QStringLiteral(" - aborting conversion: ")
                    + duplicate + QLatin1Char('.'));
        else
            run.say(QStringLiteral("Unable to copy ") + label + QStringLiteral(" : ") + name + QStringLiteral(" : ")
                    + temp + QStringLiteral(" to ") + current.stored + QStringLiteral(" (") + reason
                    + QStringLiteral(")."));
        return end(false);
    }
    return end(true);
}

} // namespace zarn

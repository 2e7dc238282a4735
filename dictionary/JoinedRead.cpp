/*
 * Turns a query template, whose braces name declared tables, columns and keys, into SQLite SQL. It
 * then prepares that SQL on the thread's connection and reads its rows. translate resolves the
 * names in two passes over the text; the constructor caches the result per thread and per template
 * before preparing the statement. Callers bind parameters, call next until it returns false, read
 * the current row's columns, and check status to tell the end from a failure. decimal without a
 * scale looks up the declared column behind a result column once and remembers its scale in
 * m_scales.
 */
#include "dictionary/JoinedRead.h"

#include <QHash>

#include "dictionary/FileErrors.h"
#include "dictionary/TableDecl.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/AllTables.h"

namespace zarn {

namespace {

QString quoted(const QString& name)
{
    // Wraps a name in double quotes to form a SQL identifier.
    return u'"' + name + u'"';
}

Status unknown(QStringView what)
{
    return FileErrors::unknownName(QStringLiteral("The data dictionary"), what.toString());
}

// The declaration whose stored table this is (the first full one listed).
const TableDef* storedTable(const char* stored)
{
    // Built once, on the first call. It maps each case-folded stored name to its first non-alias
    // declaration in allTables order, so later declarations sharing that stored name are skipped.
    static const QHash<QString, const TableDef*> byStored = [] {
        QHash<QString, const TableDef*> m;
        for (const TableDef* t : allTables())
            if (!t->aliasOf() && !m.contains(t->stored().toCaseFolded()))
                m.insert(t->stored().toCaseFolded(), t);
        return m;
    }();
    // A null name, which SQLite gives for a result column that is an expression, finds no table.
    return stored ? byStored.value(QString::fromUtf8(stored).toCaseFolded()) : nullptr;
}

} // namespace

QByteArray JoinedRead::translate(QStringView sql, Status& error)
{
    QHash<QString, const TableDef*> aliases; // by alias and by label, case folded
    // Tables first, so a column may name an alias given later in the text (SELECT before FROM).
    for (qsizetype at = sql.indexOf(u'{'); at >= 0; at = sql.indexOf(u'{', at + 1)) {
        const qsizetype end = sql.indexOf(u'}', at);
        // An opening brace with no closing brace fails here. The second pass relies on this, since
        // it never checks end itself.
        if (end < 0) {
            error = unknown(sql.mid(at));
            return {};
        }
        const QStringView inside = sql.mid(at + 1, end - at - 1).trimmed();
        // Dotted names are columns and rows entries are keys; only table references feed the alias
        // map.
        if (inside.contains(u'.'))
            continue;
        if (inside.startsWith(u"rows ")) {
            error = unknown(inside);
            return {};
        }
        const qsizetype space = inside.indexOf(u' ');
        const QStringView label = space < 0 ? inside : inside.left(space);
        const TableDef* t = findTable(label);
        if (!t) {
            error = unknown(label);
            return {};
        }
        // The label and the alias both map to the table. After {Invoice v}, both
        // {Invoice.InvoiceCode} and {v.InvoiceCode} resolve.
        aliases.insert(label.toString().toCaseFolded(), t);
        if (space >= 0)
            aliases.insert(inside.mid(space + 1).trimmed().toString().toCaseFolded(), t);
    }
    QString out;
    out.reserve(sql.size() + 64);
    qsizetype from = 0;
    // Copies the text between braces unchanged and replaces each braced name; from moves past the
    // closing brace each time.
    for (qsizetype at = sql.indexOf(u'{'); at >= 0; at = sql.indexOf(u'{', from)) {
        const qsizetype end = sql.indexOf(u'}', at);
        out += sql.mid(from, at - from);
        from = end + 1;
        QStringView inside = sql.mid(at + 1, end - at - 1).trimmed();
        const bool keyRows = inside.startsWith(u"rows ");
        if (keyRows)
            inside = inside.mid(5).trimmed();
        const qsizetype dot = inside.indexOf(u'.');
        if (keyRows) {
            // The rows a key holds: an optional key leaves out rows whose
            // components are all blank, and saying so lets SQLite use its index.
            const TableDef* t = dot < 0 ? nullptr : aliases.value(inside.left(dot).toString().toCaseFolded());
            const int key = t ? t->keyIndex(inside.mid(dot + 1)) : -1;
            if (key < 0) {
                error = unknown(inside);
                return {};
            }
            const TableDef::Key& k = t->keys()[std::size_t(key)];
            // A key that is not optional holds every row, so its condition is the constant 1.
            if (!k.opt) {
                out += u"1";
                continue;
            }
            out += u'(';
            // One test per key component, joined with OR, so a row is in an optional key unless
            // all its components are blank. For a Text component X and an integer component Y
            // under alias a, this writes (a."X"<>'' OR a."Y"<>0).
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                const TableDef::Column& c = t->columns()[std::size_t(k.columns[i])];
                out += (i ? u" OR " : u"") + inside.left(dot).toString() + u'.' + quoted(c.name)
                       + (c.kind == FieldKind::Text || c.kind == FieldKind::Memo ? u"<>''"
                          : c.kind == FieldKind::Blob                            ? u"<>x''"
                                                                                 : u"<>0");
            }
            out += u')';
            continue;
        }
        if (dot < 0) {
            const qsizetype space = inside.indexOf(u' ');
            const TableDef* t = aliases.value(inside.left(space < 0 ? inside.size() : space).toString().toCaseFolded());
            // The alias as written follows the quoted stored name, so {Invoice v} becomes the
            // table's quoted stored name followed by " v".
            out += quoted(t->stored());
            if (space >= 0)
                out += u' ' + inside.mid(space + 1).trimmed().toString();
            continue;
        }
        const QStringView alias = inside.left(dot);
        const QStringView field = inside.mid(dot + 1);
        const TableDef* t = aliases.value(alias.toString().toCaseFolded());
        const int column = t ? t->columnIndex(field) : -1;
        if (column < 0) {
            error = unknown(inside);
            return {};
        }
        // The alias is written as typed; only the field is replaced by its declared, quoted name.
        out += alias.toString() + u'.' + quoted(t->columns()[std::size_t(column)].name);
    }
    out += sql.mid(from);
    return out.toUtf8();
}

JoinedRead::JoinedRead(ThreadContext& ctx, QStringView sql)
{
    Connection* c = ctx.connection(nullptr, &m_status);
    if (!c) {
        // A null connection with no failure recorded still gets a not-open status, so the caller
        // always sees why the read failed.
        if (m_status)
            m_status = FileErrors::notOpen(QString());
        return;
    }
    m_path = c->path();
    // A template stands for the same SQL every time, and a list reads one
    // for each chunk: each thread keeps what it translated. Templates are few;
    // the bound only keeps one built from data from growing without end.
    thread_local QHash<QString, QByteArray> translatedBefore;
    const QString key = sql.toString();
    QByteArray translated = translatedBefore.value(key);
    // An empty entry means the template is not yet translated. A failed translation returns before
    // it is cached.
    if (translated.isEmpty()) {
        translated = translate(sql, m_status);
        if (!m_status)
            return;
        // Past 512 templates, the whole cache is dropped and refilled rather than trimmed.
        if (translatedBefore.size() >= 512)
            translatedBefore.clear();
        translatedBefore.insert(key, translated);
    }
    Stmt s = c->prepare(translated, &m_status);
    if (!s)
        return;
    m_stmt.emplace(std::move(s));
    // One entry per result column, each -2 until decimal() looks it up.
    m_scales.assign(std::size_t(sqlite3_column_count(st())), -2);
}

void JoinedRead::bind(int at, int64_t value)
{
    if (st())
        sqlite3_bind_int64(st(), at, value);
}

void JoinedRead::bind(int at, const QString& value)
{
    if (st()) {
        const QByteArray u = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the UTF-8 buffer is freed at the
        // end of this block.
        sqlite3_bind_text(st(), at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
}

bool JoinedRead::next()
{
    // m_done stops the statement from being stepped again after its end or a failure.
    if (!st() || m_done)
        return false;
    const int rc = sqlite3_step(st());
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc != SQLITE_DONE) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st())));
        // The low byte holds the primary result code, so extended busy and locked codes also
        // report the file as locked.
        m_status = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? FileErrors::locked(m_path)
                                                                              : FileErrors::ioError(m_path, why);
    }
    return false;
}

bool JoinedRead::isNull(int column) const
{
    return sqlite3_column_type(st(), column) == SQLITE_NULL;
}

int32_t JoinedRead::integer(int column) const
{
    return sqlite3_column_int(st(), column);
}

int64_t JoinedRead::int64(int column) const
{
    return sqlite3_column_int64(st(), column);
}

QString JoinedRead::text(int column) const
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st(), column));
    // The length is taken after the text is fetched, so it counts the UTF-8 bytes. A NULL column
    // gives a null QString.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st(), column)) : QString();
}

Decimal JoinedRead::decimal(int column) const
{
    int& scale = m_scales[std::size_t(column)];
    // On the first call for this column, the origin table and column names show whether it is a
    // declared Dec field and at what scale. Anything else stores -1.
    if (scale == -2) {
        scale = -1;
        if (const TableDef* t = storedTable(sqlite3_column_table_name(st(), column))) {
            const int c = t->columnIndex(QString::fromUtf8(sqlite3_column_origin_name(st(), column)));
            if (c >= 0 && t->columns()[std::size_t(c)].kind == FieldKind::Decimal)
                scale = t->columns()[std::size_t(c)].scale;
        }
    }
    Q_ASSERT_X(scale >= 0, "JoinedRead::decimal", "not a declared Dec column: name its scale");
    // Once past the assertion, a column that is not a declared Dec field is read at scale 0.
    return decimal(column, scale < 0 ? 0 : scale);
}

int JoinedRead::scaleOf(QStringView labelDotField)
{
    // For example, "Invoice.Amount" gives Amount's declared scale when it is a Dec field of the
    // table labelled Invoice. No dot, an unknown name or another kind gives -1.
    const qsizetype dot = labelDotField.indexOf(u'.');
    const TableDef* t = dot < 0 ? nullptr : findTable(labelDotField.left(dot));
    const int c = t ? t->columnIndex(labelDotField.mid(dot + 1)) : -1;
    if (c < 0 || t->columns()[std::size_t(c)].kind != FieldKind::Decimal)
        return -1;
    return t->columns()[std::size_t(c)].scale;
}

Decimal JoinedRead::decimal(int column, int scale) const
{
    // Reads the column as a 64-bit integer and hands it to Decimal together with the scale.
    return Decimal(sqlite3_column_int64(st(), column), scale);
}

} // namespace zarn

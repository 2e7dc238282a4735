/*
 * Reads, counts and sums a table's rows through SQLite by building statements from the table's
 * definition, and passes inserts, updates and removals on to the engine. A Query collects the
 * WHERE terms and the parameters of one statement, each parameter tied to the column it binds for;
 * addPrefix, addFilter and the keyset of readPage add to it, and bindParams binds the parameters
 * in the order they were added, which is the order their placeholders appear. Every read first
 * resets m_lastError and leaves a failure there, so a caller tells "none found" from "could not
 * read" by lastError(). Walks go a page at a time, and the RangeCursor carries the last row's key
 * values and row id from one page to the next.
 */
#include "dictionary/FileManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "dictionary/Connection.h"
#include "dictionary/Engine.h"
#include "dictionary/FileErrors.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"

namespace zarn {

namespace {

// A statement under construction with its parameters, each bound for the
// column it is compared with (-1: bound as given).
struct Query {
    // Starts empty, so the first added condition brings " WHERE " and each later one " AND ".
    QByteArray where;
    std::vector<std::pair<int, FieldValue>> params;

    // Two calls with "a=?" and "b=?" give " WHERE a=? AND b=?".
    void add(const QByteArray& condition) { where += (where.isEmpty() ? " WHERE " : " AND ") + condition; }
};

// Compares only as many leading key components as both the prefix and the key have, so values
// beyond the key's length are ignored. An optional key's condition is added even when the prefix
// is empty, so the statement can use that key's index.
void addPrefix(Query& q, const TableDef& m, const TableDef::Key& k, const KeyValues& prefix)
{
    const std::size_t n = std::min(prefix.size(), k.columns.size());
    for (std::size_t i = 0; i < n; ++i) {
        q.add(schema::keyTerm(m, k, int(i)) + "=?");
        q.params.emplace_back(k.columns[i], prefix[i]);
    }
    if (k.opt)
        q.add(schema::optCondition(m, k));
}

// Adds the rendered filter as one parenthesised term so its own ORs stay inside it; a filter that
// renders to nothing adds no term and no optional-key condition.
Status addFilter(Query& q, const TableDef& m, const Filter& filter)
{
    if (filter.isEmpty())
        return Status::ok();
    Filter::Sql f;
    if (Status s = filter.render(m, f); !s)
        return s;
    if (f.where.isEmpty())
        return Status::ok();
    q.add("(" + f.where.toUtf8() + ")");
    for (std::size_t i = 0; i < f.params.size(); ++i)
        q.params.emplace_back(f.columns[i], f.params[i]);
    // An optional key holds only records with a non-blank column; SQLite
    // searches through it only when the statement says so in the same words.
    for (const TableDef::Key& k : m.keys()) {
        // A key qualifies when any one of its columns is held non-blank by the filter, and its
        // condition is added once.
        if (!k.opt)
            continue;
        for (const int column : k.columns)
            if (filter.excludesBlank(m, column)) {
                q.add(schema::optCondition(m, k));
                break;
            }
    }
    return Status::ok();
}

// The prefix a page reads under: the caller's, then each next component of
// the key that the filter holds to one value. A keyset that compared such a
// component again would leave SQLite a range on the key whose order it no
// longer sees (the filter's equality makes the column a constant of the
// ORDER BY), and every page would sort all the rows after it.
KeyValues pinnedPrefix(const TableDef& m, const TableDef::Key& k, const KeyValues& prefix, const Filter& filter)
{
    // For example, with a key on (Job, Status, Date), a prefix of {job} and a filter holding
    // Status to 3, the answer is {job, 3}, and the keyset then compares only Date and the row id.
    KeyValues out(prefix.begin(), prefix.begin() + std::ptrdiff_t(std::min(prefix.size(), k.columns.size())));
    while (out.size() < k.columns.size()) {
        const int column = k.columns[out.size()];
        const TableDef::Column& c = m.columns()[column];
        // The filter compares text without regard to case: one place in the
        // index only where the index compares it so too.
        if (isText(c.kind) && (!c.nocase || k.caseSensitive))
            break;
        // The first component that the filter does not hold to a single value ends the prefix,
        // because later components are no longer ordered within the rows read.
        std::optional<FieldValue> v = filter.heldValue(m, column);
        if (!v)
            break;
        out.push_back(std::move(*v));
    }
    return out;
}

// Ends with the row id so that rows with equal keys still have a fixed order; the keyset in
// readPage depends on that to skip neither rows nor duplicates.
QByteArray orderBy(const TableDef& m, const TableDef::Key& k)
{
    QByteArray s = " ORDER BY ";
    for (std::size_t i = 0; i < k.columns.size(); ++i)
        s += schema::keyTerm(m, k, int(i)) + (k.descending[i] ? " DESC," : ",");
    return s + "\"zRowId\"";
}

// Placeholders are numbered from 1 in the order of the list; a column of -1, as the keyset gives
// the row id, binds the value without a column's conversion.
Status bindParams(sqlite3_stmt* st, const TableDef& m, const std::vector<std::pair<int, FieldValue>>& params)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto& [col, value] = params[i];
        if (col < 0)
            sql::bindPlain(st, int(i) + 1, value);
        else if (Status s = sql::bindValue(st, int(i) + 1, m.columns()[col], value); !s)
            return s;
    }
    return Status::ok();
}

} // namespace

// Keeps references only, so the context and the table definition must outlive the manager.
FileManagerBase::FileManagerBase(ThreadContext& ctx, const TableDef& table) : m_ctx(ctx), m_table(table) {}

FileManagerBase::~FileManagerBase() = default;

// Stops the process, because FileManager<T>::checked would otherwise go on to cast to a manager
// whose record type differs from the table's.
void checkRecordType(const FileManagerBase& b, std::type_index wanted)
{
    if (b.table().type() != wanted) {
        std::fprintf(stderr, "zarn: table %s used with another record type\n", qUtf8Printable(b.table().label()));
        std::abort();
    }
}

// Without a defaults hook on the main table, the record keeps the state its caller built it in.
void FileManagerBase::primeInto(void* rec) const
{
    if (const auto& defaults = m_table.main().hooks().defaults)
        defaults(rec);
}

// Answers true only when a row was found; false covers both no row and a failure, and m_lastError
// tells which.
bool FileManagerBase::fetchInto(const KeyRef& key, const KeyValues& values, void* rec)
{
    m_lastError = Status::ok();
    const TableDef& m = m_table.main();
    const int k = m.keyIndex(key);
    if (k < 0) {
        m_lastError = FileErrors::unknownName(m.label(), QStringLiteral("key %1").arg(QString::fromUtf8(key.name)));
        return false;
    }
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c)
        return false;
    const TableDef::Key& kd = m.keys()[k];
    const std::size_t n = std::min(values.size(), kd.columns.size());
    // Statement text is kept per key and per number of bound components. A three-column key
    // fetched with {job} has n of 1 and uses slot 1, built once and reused on later fetches of
    // that shape.
    auto& slots = c->statements(m).fetch[k];
    if (slots.size() <= n)
        slots.resize(n + 1);
    if (slots[n].isEmpty()) {
        Query q;
        addPrefix(q, m, kd, values);
        slots[n] = "SELECT " + c->statements(m).selectColumns + " FROM " + sql::quoted(m.stored()) + q.where
                   + orderBy(m, kd) + " LIMIT 1";
    }
    Stmt st = c->prepare(slots[n], &m_lastError);
    if (!st)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Status s = sql::bindValue(st.get(), int(i) + 1, m.columns()[kd.columns[i]], values[i]); !s) {
            m_lastError = s;
            return false;
        }
    // One step is enough because of LIMIT 1.
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        sql::readRow(st.get(), m_table, rec);
        return true;
    }
    if (rc != SQLITE_DONE)
        m_lastError = (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(m.stored())
                                                 : FileErrors::ioError(m.stored(), c->lastErrorText());
    return false;
}

bool FileManagerBase::fetchByIdInto(int64_t rowId, void* rec)
{
    m_lastError = Status::ok();
    return engine::readById(m_ctx, m_table, rowId, rec, &m_lastError);
}

// Writes report through their returned Status and leave m_lastError as it was.
Status FileManagerBase::insertRecord(void* rec)
{
    return engine::insert(m_ctx, m_table, rec);
}

Status FileManagerBase::updateRecord(void* rec, const void* asRead)
{
    return engine::update(m_ctx, m_table, rec, asRead);
}

Status FileManagerBase::removeRecord(const void* rec)
{
    return engine::remove(m_ctx, m_table, rec);
}

namespace {

// The WHERE part of an aggregate over a key prefix and a filter.
Status aggregateWhere(Query& q, const TableDef& m, const KeyRef* key, const KeyValues& prefix, const Filter& filter)
{
    // Without a key, only the filter limits the rows.
    if (key) {
        const int k = m.keyIndex(*key);
        if (k < 0)
            return FileErrors::unknownName(m.label(), QStringLiteral("key %1").arg(QString::fromUtf8(key->name)));
        addPrefix(q, m, m.keys()[k], prefix);
    }
    return addFilter(q, m, filter);
}

// Prepares an aggregate over `where` from the table; over a key's prefix,
// through that key's index. Without it a filter on a column whose values are
// skewed (a work item's InvoiceCode is 0 for most rows) can draw the planner
// to that column's index, which its statistics show as selective, and a sum
// over one matter walks most of the table. Where the index cannot serve the
// statement, SQLite refuses it and the plain form is prepared.
Stmt prepareAggregate(Connection& c, const QByteArray& select, const TableDef& m, const KeyRef* key,
                      const KeyValues& prefix, const QByteArray& where, Status* error)
{
    // The index is looked up by the name "<stored>_<key name>", and a refusal of the INDEXED BY
    // form is dropped, so `error` tells only of the plain statement.
    const QByteArray table = sql::quoted(m.stored());
    if (key && !prefix.empty()) {
        const QString index = m.stored() + QLatin1Char('_') + QString::fromUtf8(key->name);
        Status refused;
        if (Stmt st = c.prepare("SELECT " + select + " FROM " + table + " INDEXED BY " + sql::quoted(index) + where,
                                &refused))
            return st;
    }
    return c.prepare("SELECT " + select + " FROM " + table + where, error);
}

} // namespace

// Answers 0 on failure too, so a zero count means something only when lastError() is Ok.
int64_t FileManagerBase::countRows(const KeyRef* key, const KeyValues& prefix, const Filter& filter)
{
    m_lastError = Status::ok();
    const TableDef& m = m_table.main();
    Query q;
    if (Status s = aggregateWhere(q, m, key, prefix, filter); !s) {
        m_lastError = s;
        return 0;
    }
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c)
        return 0;
    Stmt st = prepareAggregate(*c, "COUNT(*)", m, key, prefix, q.where, &m_lastError);
    if (!st)
        return 0;
    if (Status s = bindParams(st.get(), m, q.params); !s) {
        m_lastError = s;
        return 0;
    }
    // Any result other than a row is reported as an I/O error with the connection's text.
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) {
        m_lastError = FileErrors::ioError(m.stored(), c->lastErrorText());
        return 0;
    }
    return sqlite3_column_int64(st.get(), 0);
}

namespace {

// A column that SUM() adds exactly (a whole number or a Decimal), and its scale.
std::optional<int> summableScale(const TableDef& m, const QString& field, int& column)
{
    // `column` is set even when the field is refused, and is -1 for an unknown name.
    column = m.columnIndex(field);
    if (column < 0)
        return std::nullopt;
    const FieldKind k = m.columns()[column].kind;
    if (k == FieldKind::Text || k == FieldKind::Memo || k == FieldKind::Blob || k == FieldKind::Real)
        return std::nullopt;
    // A Decimal column with scale 2 answers 2, and a whole-number column answers 0.
    return k == FieldKind::Decimal ? m.columns()[column].scale : 0;
}

} // namespace

std::optional<std::vector<Decimal>> FileManagerBase::sumRows(const QStringList& fields, const KeyRef* key,
                                                             const KeyValues& prefix, const Filter& filter)
{
    m_lastError = Status::ok();
    const TableDef& m = m_table.main();
    std::vector<int> scales;
    QByteArray select;
    for (const QString& f : fields) {
        int col = -1;
        const std::optional<int> scale = summableScale(m, f, col);
        if (!scale) {
            m_lastError = FileErrors::unknownName(m.label(), QStringLiteral("summable field %1").arg(f));
            return std::nullopt;
        }
        scales.push_back(*scale);
        // Two fields give "SUM("A"), SUM("B")", so result column i goes with scales[i].
        select +=
            (select.isEmpty() ? QByteArray() : QByteArray(", ")) + "SUM(" + sql::quoted(m.columns()[col].name) + ')';
    }
    Query q;
    if (Status s = aggregateWhere(q, m, key, prefix, filter); !s) {
        m_lastError = s;
        return std::nullopt;
    }
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c)
        return std::nullopt;
    // SUM() over INTEGER units is exact and stops with an error on overflow;
    // over no rows it is NULL, read as 0.
    Stmt st = prepareAggregate(*c, select, m, key, prefix, q.where, &m_lastError);
    if (!st)
        return std::nullopt;
    if (Status s = bindParams(st.get(), m, q.params); !s) {
        m_lastError = s;
        return std::nullopt;
    }
    if (sqlite3_step(st.get()) != SQLITE_ROW) {
        m_lastError = FileErrors::ioError(m.stored(), c->lastErrorText());
        return std::nullopt;
    }
    std::vector<Decimal> out;
    out.reserve(scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i)
        out.emplace_back(sqlite3_column_int64(st.get(), int(i)), scales[i]);
    return out;
}

std::optional<std::map<int64_t, std::vector<Decimal>>> FileManagerBase::groupSums(const QString& groupField,
                                                                                  const std::vector<SumTerm>& terms,
                                                                                  const Filter& filter)
{
    m_lastError = Status::ok();
    const TableDef& m = m_table.main();
    int group = -1;
    // The group column must be a whole number: summableScale refuses text, memo, blob and real,
    // and Decimal is refused here besides.
    if (!summableScale(m, groupField, group) || m.columns()[group].kind == FieldKind::Decimal) {
        m_lastError = FileErrors::unknownName(m.label(), QStringLiteral("whole-number field %1").arg(groupField));
        return std::nullopt;
    }
    const QByteArray groupColumn = sql::quoted(m.columns()[group].name);
    QByteArray select = "SELECT " + groupColumn;
    std::vector<int> scales;
    Query q;
    for (const SumTerm& t : terms) {
        int col = -1;
        const std::optional<int> scale = summableScale(m, t.field, col);
        if (!scale) {
            m_lastError = FileErrors::unknownName(m.label(), QStringLiteral("summable field %1").arg(t.field));
            return std::nullopt;
        }
        scales.push_back(*scale);
        const QByteArray column = sql::quoted(m.columns()[col].name);
        Query when;
        if (Status s = addFilter(when, m, t.when); !s) {
            m_lastError = s;
            return std::nullopt;
        }
        if (when.where.isEmpty()) {
            select += ", SUM(" + column + ")";
        } else {
            // " WHERE (condition)" becomes the CASE's condition.
            select += ", SUM(CASE WHEN " + when.where.mid(7) + " THEN " + column + " ELSE 0 END)";
            // The CASE parameters come first because the select list comes before the WHERE clause
            // in the text; the filter's parameters are added after them for the same reason.
            q.params.insert(q.params.end(), when.params.begin(), when.params.end());
        }
    }
    if (Status s = addFilter(q, m, filter); !s) {
        m_lastError = s;
        return std::nullopt;
    }
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c)
        return std::nullopt;
    Stmt st =
        c->prepare(select + " FROM " + sql::quoted(m.stored()) + q.where + " GROUP BY " + groupColumn, &m_lastError);
    if (!st)
        return std::nullopt;
    if (Status s = bindParams(st.get(), m, q.params); !s) {
        m_lastError = s;
        return std::nullopt;
    }
    std::map<int64_t, std::vector<Decimal>> out;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        // Each group value comes once from GROUP BY; a NULL group value is read as 0 and so counts
        // under key 0.
        std::vector<Decimal>& sums = out[sqlite3_column_int64(st.get(), 0)];
        for (std::size_t i = 0; i < scales.size(); ++i)
            sums.emplace_back(sqlite3_column_int64(st.get(), int(i) + 1), scales[i]);
    }
    if (rc != SQLITE_DONE) {
        m_lastError = FileErrors::ioError(m.stored(), c->lastErrorText());
        return std::nullopt;
    }
    return out;
}

// Only the last column of the key, its auto-numbered component, is searched; the leading values
// narrow MAX to the rows that share them.
int64_t FileManagerBase::nextNumber(const KeyRef& key, const KeyValues& leading)
{
    m_lastError = Status::ok();
    const TableDef& m = m_table.main();
    const int k = m.keyIndex(key);
    if (k < 0 || !m.keys()[k].autoNumber) {
        m_lastError =
            FileErrors::unknownName(m.label(), QStringLiteral("numbered key %1").arg(QString::fromUtf8(key.name)));
        return 0;
    }
    const TableDef::Key& kd = m.keys()[k];
    Query q;
    addPrefix(q, m, kd, leading);
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c)
        return 0;
    Stmt st = c->prepare("SELECT MAX(" + sql::quoted(m.columns()[kd.columns.back()].name) + ") FROM "
                             + sql::quoted(m.stored()) + q.where,
                         &m_lastError);
    if (!st)
        return 0;
    if (Status s = bindParams(st.get(), m, q.params); !s) {
        m_lastError = s;
        return 0;
    }
    if (sqlite3_step(st.get()) != SQLITE_ROW) {
        m_lastError = FileErrors::ioError(m.stored(), c->lastErrorText());
        return 0;
    }
    // MAX over no rows is NULL, which is read as 0, so the first number is 1. With leading {7} and
    // a highest Line of 4, this is 5.
    const int64_t next = sqlite3_column_int64(st.get(), 0) + 1;
    int64_t used = 0;
    if (Status s = engine::highestNumberUsed(*c, m, k, used); !s) {
        m_lastError = s;
        return 0;
    }
    // A number that was used and later freed is not handed out again: when the engine reports 9 as
    // used, the answer is 10 even if MAX gives 5.
    return std::max(next, used + 1);
}

Status FileManagerBase::absentRefusal(const KeyRef& key, int64_t number, const QString& shownAs)
{
    const TableDef& m = m_table.main();
    // With a blank or all-space shownAs and number 42, the row is named "42".
    const QString name = shownAs.trimmed().isEmpty() ? QString::number(number) : shownAs.trimmed();
    Status s;
    Connection* c = m_ctx.connection(&m_table, &s);
    if (!c)
        return s;
    FileErrors::Absence why = FileErrors::Absence::Unknown;
    if (s = engine::absence(*c, m, m.keyIndex(key), number, why); !s)
        return s;
    return FileErrors::parentAbsent(why, m_table.label(), name);
}

RangeCursor FileManagerBase::startRange(const KeyRef& key, KeyValues prefix, Filter filter)
{
    // A walk starts clean: a failure of an earlier read is not this walk's.
    m_lastError = Status::ok();
    RangeCursor cursor;
    // An unknown key sets the cursor to done with the error, so its first readPage answers false
    // and readAllPages reports that error.
    cursor.key = m_table.main().keyIndex(key);
    cursor.prefix = std::move(prefix);
    cursor.filter = std::move(filter);
    if (cursor.key < 0) {
        cursor.error =
            FileErrors::unknownName(m_table.label(), QStringLiteral("key %1").arg(QString::fromUtf8(key.name)));
        m_lastError = cursor.error;
        cursor.done = true;
    }
    return cursor;
}

// The key stays -1, so the walk orders and pages on the row id alone.
RangeCursor FileManagerBase::startWalk(Filter filter)
{
    m_lastError = Status::ok();
    RangeCursor cursor;
    cursor.filter = std::move(filter);
    return cursor;
}

bool FileManagerBase::readPage(RangeCursor& cursor, void* out, void* (*emplace)(void*))
{
    // A finished walk reports its earlier failure again on each later call, or Ok when it ended
    // normally.
    m_lastError = cursor.error;
    if (cursor.done)
        return false;
    const TableDef& m = m_table.main();
    // A walk without a key runs on the row id alone.
    static const TableDef::Key kNoKey{};
    // The empty key has no columns, so orderBy gives only the row id and the keyset compares the
    // row id alone.
    const TableDef::Key& k = cursor.key >= 0 ? m.keys()[cursor.key] : kNoKey;
    Query q;
    const KeyValues pinned = cursor.key >= 0 ? pinnedPrefix(m, k, cursor.prefix, cursor.filter) : KeyValues{};
    if (cursor.key >= 0)
        addPrefix(q, m, k, pinned);
    // Keyset: after the last row read, in key order and then row id. It goes
    // before the filter: where both bound the index's column, SQLite starts
    // its range at the first, so each page begins where the last one ended
    // rather than at the filter's own start.
    const std::size_t first = std::min(pinned.size(), k.columns.size());
    // The first page has no keyset; it starts at the beginning of the range.
    if (cursor.started) {
        std::vector<QByteArray> terms;
        std::vector<bool> desc;
        std::vector<std::pair<int, FieldValue>> values;
        for (std::size_t i = first; i < k.columns.size(); ++i) {
            terms.push_back(schema::keyTerm(m, k, int(i)));
            desc.push_back(k.descending[i]);
            values.emplace_back(k.columns[i], cursor.last[i]);
        }
        terms.push_back("\"zRowId\"");
        desc.push_back(false);
        values.emplace_back(-1, FieldValue(cursor.lastId));
        const bool allAscending = std::find(desc.begin(), desc.end(), true) == desc.end();
        // When every term is ascending, one row-value comparison such as (Date,zRowId)>(?,?)
        // expresses "after the last row".
        if (allAscending) {
            QByteArray lhs, rhs;
            for (std::size_t i = 0; i < terms.size(); ++i) {
                lhs += (i ? "," : "") + terms[i];
                rhs += i ? ",?" : "?";
            }
            q.add("(" + lhs + ")>(" + rhs + ")");
            for (auto& v : values)
                q.params.push_back(v);
        } else {
            // With a descending term, the comparison is spelled out term by term; for (Date DESC,
            // zRowId) it becomes (Date<?) OR (Date=? AND zRowId>?), and each earlier value is
            // bound again for every placeholder it appears in.
            QByteArray any;
            for (std::size_t j = 0; j < terms.size(); ++j) {
                QByteArray one;
                for (std::size_t i = 0; i < j; ++i) {
                    one += terms[i] + "=? AND ";
                    q.params.push_back(values[i]);
                }
                one += terms[j] + (desc[j] ? "<?" : ">?");
                q.params.push_back(values[j]);
                any += (j ? " OR (" : "(") + one + ")";
            }
            q.add("(" + any + ")");
        }
    }
    if (Status s = addFilter(q, m, cursor.filter); !s) {
        m_lastError = cursor.error = s;
        cursor.done = true;
        return false;
    }
    Connection* c = m_ctx.connection(&m_table, &m_lastError);
    if (!c) {
        cursor.error = m_lastError;
        cursor.done = true;
        return false;
    }
    // The page size is written into the text, so readSome's smaller pages get statements of their
    // own.
    const QByteArray text = "SELECT " + c->statements(m).selectColumns + " FROM " + sql::quoted(m.stored()) + q.where
                            + orderBy(m, k) + " LIMIT " + QByteArray::number(cursor.pageRows);
    Stmt st = c->prepare(text, &m_lastError);
    if (!st) {
        cursor.error = m_lastError;
        cursor.done = true;
        return false;
    }
    if (Status s = bindParams(st.get(), m, q.params); !s) {
        m_lastError = cursor.error = s;
        cursor.done = true;
        return false;
    }
    int rows = 0;
    void* last = nullptr;
    int rc;
    // Each row goes into a new default record that emplace appends to `out`, and `last` keeps the
    // most recent one for the keyset.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        last = emplace(out);
        sql::readRow(st.get(), m_table, last);
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        m_lastError = (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(m.stored())
                                                 : FileErrors::ioError(m.stored(), c->lastErrorText());
        cursor.error = m_lastError;
        cursor.done = true;
        return false;
    }
    // A short page ends the walk. A full page may not, so with 1000 rows and pages of 500 the
    // third call reads no rows and only then finishes.
    if (rows < cursor.pageRows) {
        cursor.done = true;
    } else {
        cursor.started = true;
        // Sized to every key component, pinned ones included, because the keyset indexes last[i]
        // from `first` onward.
        cursor.last.assign(k.columns.size(), FieldValue());
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            cursor.last[i] = sql::fieldValue(m.columns()[k.columns[i]], last);
        cursor.lastId = m_table.ops().meta(last).id;
    }
    // A short page with rows answers true while marking the walk done, and the next call answers
    // false.
    return rows > 0;
}

Status FileManagerBase::readAllPages(RangeCursor cursor, void* out, void* (*emplace)(void*))
{
    // Stops on the first false: at the end, or at a failure left in m_lastError.
    while (readPage(cursor, out, emplace)) {
    }
    return m_lastError;
}

} // namespace zarn

#include "dictionary/Engine.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <QHash>
#include <QSet>
#include <unordered_map>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/AllTables.h"
#include "platform/DateTime.h"

namespace zarn::engine {

namespace {

Status sqlStatus(Connection& c, const TableDef& t, int rc)
{
    const int primary = rc & 0xff;
    if (Status replaced = c.ensureSameFile(sqlite3_extended_errcode(c.db())); !replaced) {
        c.noteFailure(replaced);
        return replaced;
    }
    Status s = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? FileErrors::writeLocked(t.stored())
                                                                  : FileErrors::ioError(t.stored(), c.lastErrorText());
    c.noteFailure(s);
    return s;
}

const TableDef* resolve(const QString& label)
{
    return findTable(label);
}

// One identity per stored table: what one declaration learns about the rows
// (Contact numbering "Firm") holds for every other declaration of them (Person).
const void* storedIdentity(const TableDef& t)
{
    static std::mutex lock;
    static std::unordered_map<const TableDef*, const void*> byDeclaration;
    static QHash<QString, const void*> byName;
    std::lock_guard g(lock);
    auto it = byDeclaration.find(&t);
    if (it != byDeclaration.end())
        return it->second;
    const void*& first = byName[t.main().stored().toCaseFolded()];
    if (!first)
        first = &t.main();
    byDeclaration.emplace(&t, first);
    return first;
}

// The key of a fact about whole-number values; false when a value is not one.
bool factKey(const void* table, int slot, const std::vector<FieldValue>& values, Connection::FactKey& out)
{
    if (values.size() > 3)
        return false;
    out.table = table;
    out.slot = slot;
    out.n = int32_t(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].isInteger())
            return false;
        out.v[i] = values[i].integer();
    }
    return true;
}

std::vector<FieldValue> leadingValues(const TableDef& m, const TableDef::Key& k, const void* rec)
{
    std::vector<FieldValue> lead;
    for (std::size_t i = 0; i + 1 < k.columns.size(); ++i)
        lead.push_back(sql::fieldValue(m.columns()[k.columns[i]], rec));
    return lead;
}

bool keepsRowIdsUsed(Connection& c);
bool keepsNumbersDeleted(Connection& c);
Stmt usedStatement(Connection& c, const TableDef& m, const QByteArray& name, const QByteArray& column, QByteArray text,
                   Status& s);

using schema::usedNumberName;

bool isNeverReused(const TableDef::Key& k)
{
    return k.neverReused && k.columns.size() == 1;
}

bool keepsNumbersUsed(Connection& c, const TableDef::Key& k)
{
    return isNeverReused(k) && keepsRowIdsUsed(c);
}

// The highest value of the key's last component among the rows that share its
// earlier components with `rec`, plus one; for a never-reused key, above
// every number deleted too.
Status nextNumberFor(Connection& c, const TableDef& m, int keyIndex, const void* rec, int64_t& next)
{
    const TableDef::Key& k = m.keys()[keyIndex];
    const int lead = int(k.columns.size()) - 1;
    std::vector<QByteArray>& slot = c.statements(m).nextNumber[keyIndex];
    if (slot.empty()) {
        QByteArray s =
            "SELECT MAX(" + sql::quoted(m.columns()[k.columns.back()].name) + ") FROM " + sql::quoted(m.stored());
        QByteArray where;
        for (int i = 0; i < lead; ++i)
            where += (where.isEmpty() ? "" : " AND ") + schema::keyTerm(m, k, i) + "=?";
        if (k.opt)
            where += (where.isEmpty() ? "" : " AND ") + schema::optCondition(m, k);
        if (!where.isEmpty())
            s += " WHERE " + where;
        slot.push_back(s);
    }
    Status error;
    Stmt st = c.prepare(slot.front(), &error);
    if (!st)
        return error;
    for (int i = 0; i < lead; ++i) {
        const TableDef::Column& col = m.columns()[k.columns[i]];
        if (Status s = sql::bindValue(st.get(), i + 1, col, sql::fieldValue(col, rec)); !s)
            return s;
    }
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW)
        return sqlStatus(c, m, rc);
    next = sqlite3_column_int64(st.get(), 0) + 1;
    int64_t used = 0;
    if (Status s = highestNumberUsed(c, m, keyIndex, used); !s)
        return s;
    next = std::max(next, used + 1);
    return Status::ok();
}

// `numbered` gets a bit for each key whose number was given here from the
// table's true highest, so that the insert may seed what it knows.
Status assignNumbers(Connection& c, const TableDef& m, void* rec, uint64_t& numbered)
{
    numbered = 0;
    for (std::size_t k = 0; k < m.keys().size() && k < 64; ++k) {
        const TableDef::Key& key = m.keys()[k];
        if (!key.autoNumber)
            continue;
        const TableDef::Column& col = m.columns()[key.columns.back()];
        if (sql::fieldValue(col, rec).integer() != 0)
            continue;
        // Inside the transaction the highest number taken so far is known
        // without asking again.
        Connection::FactKey fact;
        const bool cacheable =
            c.inTransaction() && factKey(storedIdentity(m), int(k), leadingValues(m, key, rec), fact);
        int64_t next = 0;
        auto known = cacheable ? c.highest.find(fact) : c.highest.end();
        if (known != c.highest.end()) {
            next = known->second + 1;
        } else if (Status s = nextNumberFor(c, m, int(k), rec, next); !s) {
            return s;
        }
        sql::setFieldValue(col, rec, next);
        numbered |= uint64_t(1) << k;
    }
    return Status::ok();
}

// After an insert: the highest numbers known in this transaction take it in.
// A number the caller set says nothing of the numbers below it, so it only
// raises a highest already known and never starts one.
void noteNumbers(Connection& c, const TableDef& m, const void* rec, uint64_t numbered)
{
    for (std::size_t k = 0; k < m.keys().size() && k < 64; ++k) {
        const TableDef::Key& key = m.keys()[k];
        Connection::FactKey fact;
        if (!key.autoNumber || !c.inTransaction()
            || !factKey(storedIdentity(m), int(k), leadingValues(m, key, rec), fact))
            continue;
        const int64_t value = sql::fieldValue(m.columns()[key.columns.back()], rec).integer();
        auto it = c.highest.find(fact);
        if (it == c.highest.end()) {
            if (numbered & (uint64_t(1) << k))
                c.highest.emplace(fact, value);
        } else if (value > it->second)
            it->second = value;
    }
}

// Whether the file has one of its records of what was used (`table`),
// asked once per connection (`known`).
bool keeps(Connection& c, int8_t& known, const char* table)
{
    if (known < 0) {
        Stmt st = c.prepare("SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE");
        if (!st)
            return true; // the statements that need it will say what is wrong
        sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
        known = sqlite3_step(st.get()) == SQLITE_ROW ? 1 : 0;
    }
    return known == 1;
}

bool keepsRowIdsUsed(Connection& c)
{
    return keeps(c, c.keepsRowIdsUsed, schema::kRowIdsUsed);
}

// Asked again while the file lacks it: another station may make it meanwhile.
bool keepsNumbersDeleted(Connection& c)
{
    if (c.keepsNumbersDeleted == 0)
        c.keepsNumbersDeleted = -1;
    return keeps(c, c.keepsNumbersDeleted, schema::kNumbersDeleted);
}

// `text` prepared with {used} standing for the file's record of row ids and
// numbers used and {highest} for the highest `column` that `m` holds now,
// and `name` (the name the record keeps it under) bound to ?1.
Stmt usedStatement(Connection& c, const TableDef& m, const QByteArray& name, const QByteArray& column, QByteArray text,
                   Status& s)
{
    const QByteArray highest = "ifnull((SELECT max(" + column + ") FROM " + sql::quoted(m.stored()) + "),0)";
    text.replace("{used}", sql::quoted(QString::fromLatin1(schema::kRowIdsUsed))).replace("{highest}", highest);
    Stmt st = c.prepare(text, &s);
    if (st)
        sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    return st;
}

// The same for the row ids of `m`, kept under its stored name.
Stmt rowIdsUsedStatement(Connection& c, const TableDef& m, QByteArray text, Status& s)
{
    return usedStatement(c, m, m.stored().toUtf8(), "\"zRowId\"", std::move(text), s);
}

// The row id a new row must take so that it is none a deleted row had: above
// the highest deleted while that is at least the highest there is, else 0
// (SQLite's own choice, the highest plus one). Once asked in a write
// transaction, the answer holds until a delete or an update forgets it.
Status rowIdForInsert(Connection& c, const TableDef& m, int64_t& id)
{
    id = 0;
    Connection::FactKey fact;
    fact.table = storedIdentity(m);
    fact.slot = -1;
    if ((c.inTransaction() && c.highest.count(fact)) || !keepsRowIdsUsed(c))
        return Status::ok();
    Status s;
    Stmt st =
        rowIdsUsedStatement(c, m, "SELECT \"Highest\" FROM {used} WHERE \"Name\"=?1 AND \"Highest\">={highest}", s);
    if (!st)
        return s;
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        id = sqlite3_column_int64(st.get(), 0) + 1;
    else if (rc != SQLITE_DONE)
        return sqlStatus(c, m, rc);
    if (c.inTransaction())
        c.highest.emplace(fact, 0);
    return Status::ok();
}

// After a row was deleted: its `value` of `column` (kept under `name`), when
// it was the highest, is kept as used.
Status noteDeleted(Connection& c, const TableDef& m, const QByteArray& name, const QByteArray& column, int64_t value)
{
    Status s;
    Stmt st = usedStatement(c, m, name, column,
                            "INSERT INTO {used}(\"Name\",\"Highest\") SELECT ?1,?2 WHERE ?2>{highest}"
                            " ON CONFLICT(\"Name\") DO UPDATE SET \"Highest\"=max(\"Highest\",excluded.\"Highest\")",
                            s);
    if (!st)
        return s;
    sqlite3_bind_int64(st.get(), 2, value);
    if (const int rc = sqlite3_step(st.get()); rc != SQLITE_DONE)
        return sqlStatus(c, m, rc);
    return Status::ok();
}

// After a row was deleted: its id, when it was the highest, is kept as used.
Status noteDeletedRowId(Connection& c, const TableDef& m, int64_t id)
{
    if (!keepsRowIdsUsed(c))
        return Status::ok();
    return noteDeleted(c, m, m.stored().toUtf8(), "\"zRowId\"", id);
}

// After a row was deleted: its numbers of never-reused keys, when one was
// the highest, are kept as used, and those that other rows name as their
// parent's as deleted.
Status noteDeletedNumbers(Connection& c, const TableDef& m, const void* rec)
{
    for (const TableDef::Key& key : m.keys()) {
        if (!isNeverReused(key))
            continue;
        const TableDef::Column& column = m.columns()[key.columns.back()];
        const int64_t number = sql::fieldValue(column, rec).integer();
        const QByteArray name = usedNumberName(m, key);
        if (keepsRowIdsUsed(c))
            if (Status s = noteDeleted(c, m, name, sql::quoted(column.name), number); !s)
                return s;
        if (!schema::keepsDeletedNumbers(m, key) || !keepsNumbersDeleted(c))
            continue;
        static const QByteArray insert = "INSERT INTO " + sql::quoted(QString::fromLatin1(schema::kNumbersDeleted))
                                         + "(\"Name\",\"Number\") VALUES(?1,?2) ON CONFLICT DO NOTHING";
        Status s;
        Stmt st = c.prepare(insert, &s);
        if (!st)
            return s;
        sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.get(), 2, number);
        if (const int rc = sqlite3_step(st.get()); rc != SQLITE_DONE)
            return sqlStatus(c, m, rc);
    }
    return Status::ok();
}

// The whole number the statement answers, with ?1 bound to `name` and ?2
// to `number` where given; 0 when it answers no row.
Status answerOf(Connection& c, const TableDef& m, const QByteArray& text, const QByteArray* name, const int64_t* number,
                int64_t& out)
{
    out = 0;
    Status s;
    Stmt st = c.prepare(text, &s);
    if (!st)
        return s;
    if (name)
        sqlite3_bind_text(st.get(), 1, name->constData(), int(name->size()), SQLITE_TRANSIENT);
    if (number)
        sqlite3_bind_int64(st.get(), 2, *number);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        out = sqlite3_column_int64(st.get(), 0);
    else if (rc != SQLITE_DONE)
        return sqlStatus(c, m, rc);
    return Status::ok();
}

// The "Highest" the file's record of row ids and numbers used keeps under
// `name`; 0 when it keeps none.
Status usedHighest(Connection& c, const TableDef& m, const QByteArray& name, int64_t& out)
{
    static const QByteArray text =
        "SELECT \"Highest\" FROM " + sql::quoted(QString::fromLatin1(schema::kRowIdsUsed)) + " WHERE \"Name\"=?1";
    return answerOf(c, m, text, &name, nullptr, out);
}

// After a unique constraint failed: the first unique key that another row
// already holds the record's values of.
Status duplicateFor(Connection& c, const TableDef& m, const void* rec, int64_t selfId)
{
    for (std::size_t k = 0; k < m.keys().size(); ++k) {
        const TableDef::Key& key = m.keys()[k];
        if (!key.unique)
            continue;
        bool allBlank = true;
        for (int col : key.columns)
            allBlank = allBlank && sql::isBlank(m.columns()[col], rec);
        if (key.opt && allBlank)
            continue;
        QByteArray s = "SELECT 1 FROM " + sql::quoted(m.stored()) + " WHERE \"zRowId\"<>?";
        for (std::size_t i = 0; i < key.columns.size(); ++i)
            s += " AND " + schema::keyTerm(m, key, int(i)) + "=?";
        if (key.opt)
            s += " AND " + schema::optCondition(m, key);
        s += " LIMIT 1";
        Stmt st = c.prepare(s);
        if (!st)
            continue;
        sqlite3_bind_int64(st.get(), 1, selfId);
        for (std::size_t i = 0; i < key.columns.size(); ++i) {
            const TableDef::Column& col = m.columns()[key.columns[i]];
            sql::bindValue(st.get(), int(i) + 2, col, sql::fieldValue(col, rec));
        }
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            return FileErrors::duplicateKey(m.keyMessageName(int(k)));
    }
    return FileErrors::duplicateKey(m.label());
}

void applyStamps(ThreadContext& ctx, const TableDef& t, void* rec, bool inserting)
{
    const TableDef::Stamps& st = t.stamps();
    const bool any = inserting ? (st.createdDate >= 0 || st.createdTime >= 0 || st.modifiedOnInsert)
                               : (st.modifiedDate >= 0 || st.modifiedTime >= 0);
    if (!any || (st.switchable && ctx.SuppressStamps))
        return;
    const int32_t date = DateTime::today();
    const int32_t time = DateTime::clockNow();
    const auto& cols = t.columns();
    auto set = [&](int col, int32_t v) {
        if (col >= 0)
            sql::setFieldValue(cols[col], rec, v);
    };
    if (inserting) {
        set(st.createdDate, date);
        set(st.createdTime, time);
    }
    if (!inserting || st.modifiedOnInsert) {
        set(st.modifiedDate, date);
        set(st.modifiedTime, time);
    }
}

// Texts are stored without trailing blanks; the record is made to match.
void trimTexts(const TableDef& m, void* rec)
{
    for (const TableDef::Column& c : m.columns()) {
        if (!isText(c.kind))
            continue;
        QString& v = *reinterpret_cast<QString*>(static_cast<char*>(rec) + c.offset);
        if (!v.isEmpty() && v.back() == QLatin1Char(' '))
            v = sql::trimmedRight(v);
    }
}

Status bindRecord(sqlite3_stmt* st, const TableDef& m, const void* rec)
{
    const int n = int(m.columns().size());
    for (int i = 0; i < n; ++i)
        if (Status s = sql::bindField(st, i + 1, m, i, rec); !s)
            return s;
    return Status::ok();
}

// The UPDATE that writes `columns` of a row and raises its version, made
// once per set of columns.
const QByteArray& updateStatement(Connection& c, const TableDef& m, const std::vector<int>& columns)
{
    TableStatements& ts = c.statements(m);
    const QByteArray key(reinterpret_cast<const char*>(columns.data()), qsizetype(columns.size() * sizeof(int)));
    auto it = ts.updates.find(key);
    if (it != ts.updates.end())
        return it.value();
    QByteArray text = "UPDATE " + sql::quoted(m.stored()) + " SET ";
    for (int i : columns)
        text += sql::quoted(m.columns()[i].name) + "=?,";
    text += "\"zRowVersion\"=\"zRowVersion\"+1 WHERE \"zRowId\"=? AND \"zRowVersion\"=?";
    return ts.updates.insert(key, text).value();
}

bool sameLinkTarget(const TableDef::Relation& a, const TableDef::Relation& b)
{
    const TableDef* ca = resolve(a.child);
    const TableDef* cb = resolve(b.child);
    const QString sa = ca ? ca->main().stored() : a.child;
    const QString sb = cb ? cb->main().stored() : b.child;
    if (sa.compare(sb, Qt::CaseInsensitive) != 0 || a.link.size() != b.link.size())
        return false;
    for (std::size_t i = 0; i < a.link.size(); ++i)
        if (a.link[i].first != b.link[i].first || a.link[i].second.compare(b.link[i].second, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

struct Linked {
    const TableDef* child = nullptr;
    std::vector<int> childColumns;
    std::vector<FieldValue> values;
};

Status linkOf(const TableDef& parent, const TableDef::Relation& rel, const void* parentRec, Linked& out)
{
    out.child = resolve(rel.child);
    if (!out.child)
        return FileErrors::unknownName(parent.label(), QStringLiteral("declared child table %1").arg(rel.child));
    for (const auto& [parentCol, childField] : rel.link) {
        const int col = out.child->columnIndex(childField);
        if (col < 0)
            return FileErrors::unknownName(out.child->label(), QStringLiteral("field %1").arg(childField));
        out.childColumns.push_back(col);
        out.values.push_back(sql::fieldValue(parent.main().columns()[parentCol], parentRec));
    }
    return Status::ok();
}

// The parent table and column a value check looks in; false when the
// declaration names no such table or field.
bool parentOf(const TableDef::Check& check, const TableDef*& parent, int& column)
{
    const TableDef* other = resolve(check.table);
    if (!other)
        return false;
    parent = &other->main();
    column = parent->columnIndex(check.tableField);
    return column >= 0;
}

// A statement asking whether any row of a table names a parent's number,
// through an index that leads with the naming column.
struct Namer {
    const TableDef* table;
    QByteArray sql;
};

// Whether a declaration of the parent's stored table keeps its rows from
// being deleted while a row of `child` names one by `childColumn`
// (restricted, or deleted with it): a number such a row names was never
// deleted by a station, so where its parent is missing an older program
// left it so.
bool deleteFollows(const void* parent, int column, const TableDef& child, const QString& childColumn)
{
    for (const TableDef* d : allTables()) {
        if (storedIdentity(*d) != parent)
            continue;
        for (const TableDef::Relation& r : d->relations()) {
            const TableDef* c = resolve(r.child);
            if (r.onDelete != Rule::None && c && storedIdentity(*c) == storedIdentity(child) && r.link.size() == 1
                && r.link.front().first == column
                && r.link.front().second.compare(childColumn, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Every table that names rows of `parent` by `column` through a value check,
// whose rows the parent's delete follows, and that has such an index; each
// stored table once.
const std::vector<Namer>& namersOf(const TableDef& parent, int column)
{
    static std::mutex lock;
    static std::unordered_map<const void*, std::unordered_map<int, std::vector<Namer>>> cache;
    const void* identity = storedIdentity(parent);
    std::lock_guard g(lock);
    auto& byColumn = cache[identity];
    if (auto it = byColumn.find(column); it != byColumn.end())
        return it->second;
    std::vector<Namer>& out = byColumn[column];
    QSet<QString> seen;
    for (const TableDef* t : allTables()) {
        if (t->aliasOf())
            continue;
        for (const TableDef::Check& check : t->checks()) {
            const TableDef* p = nullptr;
            int pcol = -1;
            if (check.kind != CheckDecl::Kind::InTable || !parentOf(check, p, pcol) || storedIdentity(*p) != identity
                || pcol != column)
                continue;
            const QString& childColumn = t->columns()[check.column].name;
            const QString name = QString(t->stored() + QLatin1Char('.') + childColumn).toCaseFolded();
            if (seen.contains(name) || !deleteFollows(identity, column, *t, childColumn))
                continue;
            for (const TableDef::Key& k : t->keys()) {
                if (k.columns.front() != check.column || seen.contains(name))
                    continue;
                seen.insert(name);
                QByteArray text =
                    "SELECT 1 FROM " + sql::quoted(t->stored()) + " WHERE " + schema::keyTerm(*t, k, 0) + "=?1";
                // An optional key is searched only where its condition is named.
                if (k.opt)
                    text += " AND " + schema::optCondition(*t, k);
                out.push_back({t, text + " LIMIT 1"});
            }
        }
    }
    return out;
}

// Whether a stored row names `value` as the parent's number: a row written
// again with it carries over what an older program may have left, whether
// or not the parent is there.
Status namedByAStoredRow(ThreadContext& ctx, const TableDef& parent, int column, const FieldValue& value, bool& named)
{
    named = false;
    for (const Namer& n : namersOf(parent, column)) {
        Status s;
        Connection* c = ctx.connection(n.table, &s);
        if (!c)
            return s;
        Stmt st = c->prepare(n.sql, &s);
        if (!st)
            return s;
        if (s = sql::bindValue(st.get(), 1, parent.columns()[column], value); !s)
            return s;
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW) {
            named = true;
            return Status::ok();
        }
        if (rc != SQLITE_DONE)
            return sqlStatus(*c, *n.table, rc);
    }
    return Status::ok();
}

// A parent number the writing transaction found missing: passed when a row
// of this transaction or a stored row names it (a number carried over), else
// refused, saying what the file can tell of why it is missing.
Status missingParent(ThreadContext& ctx, Connection& oc, const TableDef& om, int ocol, const TableDef::Check& check,
                     const FieldValue& v)
{
    Connection::FactKey fact;
    if (factKey(storedIdentity(om), ocol, {v}, fact) && oc.carried.count(fact))
        return Status::ok();
    bool named = false;
    if (Status s = namedByAStoredRow(ctx, om, ocol, v, named); !s || named)
        return s;
    FileErrors::Absence why = FileErrors::Absence::Unknown;
    for (int k = 0; k < int(om.keys().size()) && v.isInteger(); ++k)
        if (isNeverReused(om.keys()[k]) && om.keys()[k].columns.front() == ocol) {
            if (Status s = absence(oc, om, k, v.integer(), why); !s)
                return s;
            break;
        }
    return FileErrors::parentAbsent(why, check.table, v.toDisplay());
}

// Notes the parent numbers a row named before it is updated or deleted, on
// the connection of each parent (see Connection::carried).
void noteCarried(ThreadContext& ctx, const TableDef& m, const void* stored, const void* rec)
{
    for (const TableDef::Check& check : m.checks()) {
        if (check.kind != CheckDecl::Kind::InTable || !check.noneAllowed)
            continue;
        const TableDef::Column& col = m.columns()[check.column];
        if (sql::isBlank(col, stored) || (rec && sql::fieldValue(col, rec) == sql::fieldValue(col, stored)))
            continue;
        const TableDef* p = nullptr;
        int pcol = -1;
        Connection::FactKey fact;
        if (!parentOf(check, p, pcol) || !factKey(storedIdentity(*p), pcol, {sql::fieldValue(col, stored)}, fact))
            continue;
        if (Connection* pc = ctx.connection(p); pc && pc->inTransaction())
            pc->carried.insert(fact);
    }
}

Status checkValue(ThreadContext& ctx, const TableDef& m, const TableDef::Check& check, const void* rec,
                  const void* stored)
{
    const TableDef::Column& col = m.columns()[check.column];
    if (check.noneAllowed
        && (sql::isBlank(col, rec) || (stored && sql::fieldValue(col, rec) == sql::fieldValue(col, stored))))
        return Status::ok();
    // Named only for a message: a posting checks thousands of values that pass.
    const auto name = [&] { return check.shownAs.isEmpty() ? m.fieldMessageName(check.column) : check.shownAs; };
    const FieldValue v = sql::fieldValue(col, rec);
    switch (check.kind) {
    case CheckDecl::Kind::InList: {
        if (isText(col.kind)) {
            // A blank is in no list; the stored words compare with case.
            const QString text = v.text();
            if (!text.isEmpty())
                for (const FieldValue& allowed : check.values)
                    if (allowed.isText() && allowed.text() == text)
                        return Status::ok();
        } else if (col.kind == FieldKind::Decimal) {
            for (const FieldValue& allowed : check.values)
                if (allowed.isInteger() && v.decimal() == Decimal::fromWhole(allowed.integer()))
                    return Status::ok();
        } else {
            for (const FieldValue& allowed : check.values)
                if (allowed.isInteger() && allowed.integer() == v.integer())
                    return Status::ok();
        }
        return FileErrors::valueNotInList(name(), check.words);
    }
    case CheckDecl::Kind::AtLeast: {
        const FieldValue& bound = check.values.front();
        bool ok;
        if (col.kind == FieldKind::Decimal)
            ok = v.decimal() >= (bound.isDecimal() ? bound.decimal() : Decimal::fromWhole(bound.integer()));
        else
            ok = v.integer() >= bound.integer();
        return ok ? Status::ok() : FileErrors::valueTooLow(name(), bound.toDisplay());
    }
    case CheckDecl::Kind::InTable: {
        const TableDef* other = resolve(check.table);
        if (!other)
            return FileErrors::unknownName(m.label(), QStringLiteral("declared table %1").arg(check.table));
        const TableDef& om = other->main();
        const int ocol = om.columnIndex(check.tableField);
        if (ocol < 0)
            return FileErrors::unknownName(om.label(), QStringLiteral("field %1").arg(check.tableField));
        // A blank value is not in an OPT key, so it is found in no table.
        for (const TableDef::Key& k : om.keys())
            if (k.opt && k.columns.front() == ocol && sql::isBlank(col, rec))
                return FileErrors::valueNotInTable(name(), check.table);
        Connection* oc = ctx.connection(&om);
        Connection::FactKey fact;
        const bool cacheable = oc && oc->inTransaction() && factKey(storedIdentity(om), ocol, {v}, fact);
        if (cacheable && oc->found.count(fact))
            return Status::ok();
        std::vector<int64_t> ids;
        if (Status s = idsWhere(ctx, om, {ocol}, {v}, ids, true); !s)
            return s;
        if (ids.empty())
            return check.noneAllowed && oc ? missingParent(ctx, *oc, om, ocol, check, v)
                                           : FileErrors::valueNotInTable(name(), check.table);
        if (cacheable)
            oc->found.emplace(fact, 1);
        return Status::ok();
    }
    }
    return Status::ok();
}

} // namespace

Status highestNumberUsed(Connection& c, const TableDef& m, int keyIndex, int64_t& highest)
{
    highest = 0;
    if (keyIndex < 0 || keyIndex >= int(m.keys().size()) || !keepsNumbersUsed(c, m.keys()[keyIndex]))
        return Status::ok();
    return usedHighest(c, m, usedNumberName(m, m.keys()[keyIndex]), highest);
}

// Why no row of `m` has `number` by its never-reused key `keyIndex`, as far
// as the file can tell: a station deleted it (kept among the numbers
// deleted), or it was never given (above every number the file holds as
// given: its highest row, the highest deleted, which is all an older
// program keeps of its deletes, and where the record of numbers deleted
// began), or it is not known (at or below them, and for a key whose deletes
// are not kept).
Status absence(Connection& c, const TableDef& m, int keyIndex, int64_t number, FileErrors::Absence& why)
{
    why = FileErrors::Absence::Unknown;
    if (keyIndex < 0 || keyIndex >= int(m.keys().size()))
        return Status::ok();
    const TableDef::Key& key = m.keys()[keyIndex];
    if (!schema::keepsDeletedNumbers(m, key))
        return Status::ok();
    const QByteArray name = usedNumberName(m, key);
    if (keepsNumbersDeleted(c)) {
        int64_t deleted = 0;
        if (Status s = answerOf(c, m,
                                "SELECT 1 FROM " + sql::quoted(QString::fromLatin1(schema::kNumbersDeleted))
                                    + " WHERE \"Name\"=?1 AND \"Number\"=?2",
                                &name, &number, deleted);
            !s)
            return s;
        if (deleted) {
            why = FileErrors::Absence::Deleted;
            return Status::ok();
        }
    }
    int64_t given = 0;
    if (Status s = answerOf(c, m,
                            "SELECT max(" + sql::quoted(m.columns()[key.columns.back()].name) + ") FROM "
                                + sql::quoted(m.stored()),
                            nullptr, nullptr, given);
        !s)
        return s;
    if (keepsRowIdsUsed(c))
        for (const QByteArray& kept : {name, schema::keptAboveName(m, key)}) {
            int64_t highest = 0;
            if (Status s = usedHighest(c, m, kept, highest); !s)
                return s;
            given = std::max(given, highest);
        }
    why = number <= given ? FileErrors::Absence::Unknown : FileErrors::Absence::NeverThere;
    return Status::ok();
}

bool readById(ThreadContext& ctx, const TableDef& t, int64_t id, void* rec, Status* error)
{
    Status s;
    Connection* c = ctx.connection(&t, &s);
    if (!c) {
        if (error)
            *error = s;
        return false;
    }
    Stmt st = c->prepare(c->statements(t).selectById, &s);
    if (!st) {
        if (error)
            *error = s;
        return false;
    }
    sqlite3_bind_int64(st.get(), 1, id);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        sql::readRow(st.get(), t, rec);
        return true;
    }
    if (rc != SQLITE_DONE && error)
        *error = sqlStatus(*c, t, rc);
    return false;
}

Status idsWhere(ThreadContext& ctx, const TableDef& t, const std::vector<int>& columns,
                const std::vector<FieldValue>& values, std::vector<int64_t>& ids, bool firstOnly)
{
    Status s;
    Connection* c = ctx.connection(&t, &s);
    if (!c)
        return s;
    const TableDef& m = t.main();
    QByteArray text = "SELECT \"zRowId\" FROM " + sql::quoted(m.stored());
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += (i ? " AND " : " WHERE ") + sql::quoted(m.columns()[columns[i]].name) + "=?";
    text += firstOnly ? " LIMIT 1" : " ORDER BY \"zRowId\"";
    Stmt st = c->prepare(text, &s);
    if (!st)
        return s;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (Status b = sql::bindValue(st.get(), int(i) + 1, m.columns()[columns[i]], values[i]); !b)
            return b;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st.get(), 0));
    return rc == SQLITE_DONE ? Status::ok() : sqlStatus(*c, m, rc);
}

Status validate(ThreadContext& ctx, const TableDef& t, const void* rec, const void* stored)
{
    const TableDef& m = t.main();
    for (const TableDef::Check& check : m.checks())
        if (Status s = checkValue(ctx, m, check, rec, stored); !s)
            return s;
    return Status::ok();
}

Status insert(ThreadContext& ctx, const TableDef& t, void* rec)
{
    // A row of its own needs no savepoint: if what follows it fails, the row
    // is deleted again.
    WriteTransaction tx(ctx, t, WriteTransaction::Light{});
    if (!tx)
        return tx.status();
    Connection& c = *ctx.connection(&t);
    const TableDef& m = t.main();
    const ErasedHooks& h = t.hooks();
    RecordMeta& meta = t.ops().meta(rec);
    const RecordMeta before = meta;
    auto fail = [&](Status s) {
        meta = before;
        return s;
    };

    uint64_t numbered = 0;
    if (Status s = assignNumbers(c, m, rec, numbered); !s)
        return fail(s);
    if (Status s = validate(ctx, t, rec); !s)
        return fail(s);
    if (h.beforeInsert)
        if (Status s = h.beforeInsert(tx, rec); !s)
            return fail(s);
    applyStamps(ctx, t, rec, true);
    trimTexts(m, rec);

    Status s;
    {
        int64_t id = 0;
        if (s = rowIdForInsert(c, m, id); !s)
            return fail(s);
        // The statement is reset before any hook runs: a hook may write this
        // table too.
        Stmt st = c.prepare(id ? c.statements(m).insertWithId : c.statements(m).insert, &s);
        if (!st)
            return fail(s);
        if (s = bindRecord(st.get(), m, rec); !s)
            return fail(s);
        if (id)
            sqlite3_bind_int64(st.get(), int(m.columns().size()) + 1, id);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return fail(duplicateFor(c, m, rec, 0));
        if (rc != SQLITE_DONE)
            return fail(sqlStatus(c, m, rc));
    }
    meta = RecordMeta{sqlite3_last_insert_rowid(c.db()), 0};
    noteNumbers(c, m, rec, numbered);
    tx.setUndo([&c, &m, id = meta.id] {
        Stmt undo = c.prepare(c.statements(m).deleteById);
        if (undo) {
            sqlite3_bind_int64(undo.get(), 1, id);
            sqlite3_step(undo.get());
        }
    });

    if (h.afterInsert)
        if (s = h.afterInsert(tx, rec); !s)
            return fail(s);
    tx.notice(t.notice());
    if (s = tx.commit(); !s)
        return fail(s);
    return s;
}

// Without update hooks the UPDATE statement is the only write, all or
// nothing by itself, so it needs no savepoint of its own.
WriteTransaction updateGuard(ThreadContext& ctx, const TableDef& t)
{
    if (t.hooks().beforeUpdate || t.hooks().afterUpdate)
        return WriteTransaction(ctx, t);
    return WriteTransaction(ctx, t, WriteTransaction::Light{});
}

Status update(ThreadContext& ctx, const TableDef& t, void* rec, const void* asStored)
{
    WriteTransaction tx = updateGuard(ctx, t);
    if (!tx)
        return tx.status();
    Connection& c = *ctx.connection(&t);
    const TableDef& m = t.main();
    const ErasedHooks& h = t.hooks();
    RecordMeta& meta = t.ops().meta(rec);
    const RecordMeta before = meta;
    auto fail = [&](Status s) {
        meta = before;
        return s;
    };
    if (meta.id == 0)
        return FileErrors::notRead(m.stored());
    c.forgetFacts();

    // The stored row: the caller's copy as it read it, when no hook needs the
    // row itself (the UPDATE's version condition still refuses a row that
    // moved on), else read again.
    std::optional<AnyRecord> read;
    const void* stored = nullptr;
    Status s;
    const bool trustCopy = asStored && asStored != rec && !h.beforeUpdate && !h.afterUpdate
                           && t.ops().meta(const_cast<void*>(asStored)) == meta;
    if (trustCopy) {
        stored = asStored;
    } else {
        read.emplace(t);
        if (!readById(ctx, t, meta.id, read->get(), &s))
            return s.isOk() ? FileErrors::recordGone(m.stored()) : s;
        if (t.ops().meta(read->get()).version != meta.version)
            return FileErrors::recordChanged(m.stored());
        stored = read->get();
    }

    if (s = validate(ctx, t, rec, stored); !s)
        return fail(s);
    if (h.beforeUpdate)
        if (s = h.beforeUpdate(tx, stored, rec); !s)
            return fail(s);
    applyStamps(ctx, t, rec, false);
    trimTexts(m, rec);

    {
        // Only the columns that differ from the stored row are written, so
        // SQLite maintains only the indexes that hold them.
        std::vector<int> changed;
        for (int i = 0; i < int(m.columns().size()); ++i) {
            const TableDef::Column& col = m.columns()[i];
            if (!sql::sameField(col, rec, stored))
                changed.push_back(i);
        }
        Stmt st = c.prepare(updateStatement(c, m, changed), &s);
        if (!st)
            return fail(s);
        int place = 0;
        for (int i : changed)
            if (s = sql::bindField(st.get(), ++place, m, i, rec); !s)
                return fail(s);
        sqlite3_bind_int64(st.get(), place + 1, meta.id);
        sqlite3_bind_int64(st.get(), place + 2, meta.version);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return fail(duplicateFor(c, m, rec, meta.id));
        if (rc != SQLITE_DONE)
            return fail(sqlStatus(c, m, rc));
        if (sqlite3_changes(c.db()) != 1) {
            AnyRecord gone(t);
            if (trustCopy && !readById(ctx, t, meta.id, gone.get(), &s))
                return fail(s.isOk() ? FileErrors::recordGone(m.stored()) : s);
            return fail(FileErrors::recordChanged(m.stored()));
        }
    }
    meta.version += 1;
    noteCarried(ctx, m, stored, rec);

    if (h.afterUpdate)
        if (s = h.afterUpdate(tx, stored, rec); !s)
            return fail(s);
    tx.notice(t.notice());
    if (s = tx.commit(); !s)
        return fail(s);
    return s;
}

// The stored row a delete acts on, refused when it was never read, is gone,
// or was changed by somebody else since it was read.
Status readUnchanged(ThreadContext& ctx, const TableDef& t, const RecordMeta& meta, AnyRecord& stored)
{
    const TableDef& m = t.main();
    if (meta.id == 0)
        return FileErrors::notRead(m.stored());
    Status s;
    if (!readById(ctx, t, meta.id, stored.get(), &s))
        return s.isOk() ? FileErrors::recordGone(m.stored()) : s;
    if (t.ops().meta(stored.get()).version != meta.version)
        return FileErrors::recordChanged(m.stored());
    return Status::ok();
}

Status remove(ThreadContext& ctx, const TableDef& t, const void* rec)
{
    WriteTransaction tx(ctx, t);
    if (!tx)
        return tx.status();
    Connection& c = *ctx.connection(&t);
    const TableDef& m = t.main();
    const ErasedHooks& h = t.hooks();
    const RecordMeta meta = t.ops().meta(const_cast<void*>(rec));
    AnyRecord stored(t);
    Status s = readUnchanged(ctx, t, meta, stored);
    if (!s)
        return s;

    if (h.beforeDelete)
        if (s = h.beforeDelete(tx, stored.get()); !s)
            return s;
    c.forgetFacts();
    {
        Stmt st = c.prepare(c.statements(m).deleteById, &s);
        if (!st)
            return s;
        sqlite3_bind_int64(st.get(), 1, meta.id);
        if (const int rc = sqlite3_step(st.get()); rc != SQLITE_DONE)
            return sqlStatus(c, m, rc);
    }
    if (s = noteDeletedRowId(c, m, meta.id); !s)
        return s;
    if (s = noteDeletedNumbers(c, m, stored.get()); !s)
        return s;
    noteCarried(ctx, m, stored.get(), nullptr);
    if (h.afterDelete)
        if (s = h.afterDelete(tx, stored.get()); !s)
            return s;
    tx.notice(t.notice());
    return tx.commit();
}

const std::vector<TableDef::Relation>& effectiveRelations(const TableDef& t)
{
    static std::mutex lock;
    static std::unordered_map<const TableDef*, std::vector<TableDef::Relation>> cache;
    std::lock_guard g(lock);
    auto it = cache.find(&t);
    if (it != cache.end())
        return it->second;
    std::vector<TableDef::Relation> out = t.relations();
    const std::size_t own = out.size();
    for (const TableDef* other : allTables()) {
        if (other == &t || other->aliasOf() || other->stored().compare(t.stored(), Qt::CaseInsensitive) != 0)
            continue;
        for (const TableDef::Relation& r : other->relations()) {
            TableDef::Relation x = r;
            x.onDelete = r.onDelete == Rule::Restrict ? Rule::Restrict : Rule::None;
            x.onUpdate = r.onUpdate == Rule::Restrict ? Rule::Restrict : Rule::None;
            for (std::size_t i = 0; i < own; ++i)
                if (sameLinkTarget(out[i], r)) {
                    if (out[i].onDelete != Rule::None)
                        x.onDelete = Rule::None;
                    if (out[i].onUpdate != Rule::None)
                        x.onUpdate = Rule::None;
                }
            if (x.onDelete != Rule::None || x.onUpdate != Rule::None)
                out.push_back(std::move(x));
        }
    }
    return cache.emplace(&t, std::move(out)).first->second;
}

Status relateRemove(ThreadContext& ctx, const TableDef& t, const void* rec)
{
    WriteTransaction tx(ctx, t);
    if (!tx)
        return tx.status();
    const TableDef& m = t.main();
    const RecordMeta meta = t.ops().meta(const_cast<void*>(rec));
    AnyRecord stored(t);
    Status s = readUnchanged(ctx, t, meta, stored);
    if (!s)
        return s;

    // Rules in the order they were added: a restrict met after a cascade
    // returns with the cascaded children removed, and this guard puts them back.
    for (const TableDef::Relation& rel : effectiveRelations(t)) {
        if (rel.onDelete == Rule::None)
            continue;
        Linked link;
        if (s = linkOf(t, rel, stored.get(), link); !s)
            return s;
        std::vector<int64_t> ids;
        if (s = idsWhere(ctx, *link.child, link.childColumns, link.values, ids, rel.onDelete == Rule::Restrict); !s)
            return s;
        const bool sameTable = link.child->main().stored() == m.stored();
        if (sameTable)
            std::erase(ids, meta.id);
        if (rel.onDelete == Rule::Restrict) {
            if (!ids.empty())
                return FileErrors::restrictDelete(link.child->main().stored());
            continue;
        }
        for (int64_t id : ids) {
            AnyRecord child(*link.child);
            if (!readById(ctx, *link.child, id, child.get(), &s)) {
                if (!s)
                    return s;
                continue; // already gone through an earlier cascade
            }
            if (s = relateRemove(ctx, *link.child, child.get()); !s)
                return s;
        }
    }
    // Hooks of the children may have changed the record meanwhile.
    if (!readById(ctx, t, meta.id, stored.get(), &s))
        return s.isOk() ? tx.commit() : s;
    if (s = remove(ctx, t, stored.get()); !s)
        return s;
    return tx.commit();
}

// A row that another writer changed since it was read as `asRead`: the
// record takes the other writer's value of every field it left as read, and
// the stored version. False when both changed one field to different values.
bool mergeChanges(const TableDef& t, void* rec, const void* asRead, const void* stored)
{
    for (const TableDef::Column& col : t.main().columns()) {
        const FieldValue mine = sql::fieldValue(col, rec);
        const FieldValue base = sql::fieldValue(col, asRead);
        const FieldValue theirs = sql::fieldValue(col, stored);
        if (mine == base)
            sql::setFieldValue(col, rec, theirs);
        else if (!(theirs == base) && !(theirs == mine))
            return false;
    }
    t.ops().meta(rec).version = t.ops().meta(const_cast<void*>(stored)).version;
    return true;
}

Status relateUpdate(ThreadContext& ctx, const TableDef& t, void* rec, const void* asRead)
{
    WriteTransaction tx(ctx, t);
    if (!tx)
        return tx.status();
    const TableDef& m = t.main();
    const RecordMeta meta = t.ops().meta(rec);
    if (meta.id == 0)
        return FileErrors::notRead(m.stored());
    AnyRecord stored(t);
    Status s;
    if (!readById(ctx, t, meta.id, stored.get(), &s))
        return s.isOk() ? FileErrors::recordGone(m.stored()) : s;
    if (t.ops().meta(stored.get()).version != meta.version && !(asRead && mergeChanges(t, rec, asRead, stored.get())))
        return FileErrors::recordChanged(m.stored());

    struct Cascade {
        Linked link;
        std::vector<FieldValue> newValues;
        std::vector<int64_t> ids;
    };
    std::vector<Cascade> cascades;
    for (const TableDef::Relation& rel : effectiveRelations(t)) {
        if (rel.onUpdate == Rule::None)
            continue;
        bool changed = false;
        std::vector<FieldValue> newValues;
        for (const auto& link : rel.link) {
            const TableDef::Column& col = m.columns()[link.first];
            newValues.push_back(sql::fieldValue(col, rec));
            changed = changed || !(newValues.back() == sql::fieldValue(col, stored.get()));
        }
        if (!changed)
            continue;
        Cascade cascade;
        if (s = linkOf(t, rel, stored.get(), cascade.link); !s)
            return s;
        if (s = idsWhere(ctx, *cascade.link.child, cascade.link.childColumns, cascade.link.values, cascade.ids,
                         rel.onUpdate == Rule::Restrict);
            !s)
            return s;
        if (cascade.link.child->main().stored() == m.stored())
            std::erase(cascade.ids, meta.id);
        if (cascade.ids.empty())
            continue;
        if (rel.onUpdate == Rule::Restrict) {
            for (const auto& link : rel.link)
                sql::setFieldValue(m.columns()[link.first], rec,
                                   sql::fieldValue(m.columns()[link.first], stored.get()));
            return FileErrors::restrictUpdate(cascade.link.child->main().stored());
        }
        cascade.newValues = std::move(newValues);
        cascades.push_back(std::move(cascade));
    }
    // The record first, so that children checked against it find its new value.
    if (s = update(ctx, t, rec, stored.get()); !s)
        return s;
    auto fail = [&](Status failure) {
        t.ops().meta(rec) = meta;
        return failure;
    };
    for (Cascade& cascade : cascades) {
        const TableDef& child = *cascade.link.child;
        for (int64_t id : cascade.ids) {
            AnyRecord cr(child);
            if (!readById(ctx, child, id, cr.get(), &s)) {
                if (!s)
                    return fail(s);
                continue;
            }
            for (std::size_t i = 0; i < cascade.link.childColumns.size(); ++i)
                sql::setFieldValue(child.main().columns()[cascade.link.childColumns[i]], cr.get(),
                                   cascade.newValues[i]);
            if (s = relateUpdate(ctx, child, cr.get()); !s)
                return fail(s);
        }
    }
    if (s = tx.commit(); !s)
        return fail(s);
    return s;
}

} // namespace zarn::engine

/*
 * Turns a typed table declaration into the engine's resolved form. The check builders fill
 * CheckDecl values, and TableDef::build resolves every field, key, check, stamp and relation name
 * to a column position, expanding array fields into numbered columns. Any name it cannot resolve,
 * or an impossible size, ends the process with a message on stderr. An alias copies the columns,
 * keys and checks of the declaration it names but still resolves its own relations. The lookups
 * compare names without regard to case.
 */
#include "dictionary/TableDecl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zarn {

namespace {

// A declaration that names an unknown field or key is a programming error
// found the first time the table is used; it must not limp on.
[[noreturn]] void badDeclaration(const QString& table, const QString& what)
{
    // Writing to stderr before aborting leaves the table and the faulty name visible even though
    // no dialog can be shown.
    std::fprintf(stderr, "zarn: table %s: %s\n", qUtf8Printable(table), qUtf8Printable(what));
    std::abort();
}

QString latin(const char* s)
{
    // A null pointer gives an empty QString, so an unset optional name reads as empty; for
    // example, an unset sideFile makes isSideFile() false.
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

CheckDecl inList(const char* field, std::initializer_list<FieldValue> values, std::initializer_list<const char*> words,
                 const char* shownAs)
{
    CheckDecl c;
    c.kind = CheckDecl::Kind::InList;
    c.field = field;
    c.values = values;
    for (const char* w : words)
        c.words << QString::fromUtf8(w);
    c.shownAs = shownAs;
    return c;
}

CheckDecl mustExist(const char* field, const char* table, const char* tableField, const char* shownAs)
{
    CheckDecl c;
    c.kind = CheckDecl::Kind::InTable;
    c.field = field;
    c.table = table;
    c.tableField = tableField;
    c.shownAs = shownAs;
    return c;
}

CheckDecl parentOrNone(const char* field, const char* table, const char* tableField)
{
    // Leaves shownAs null, so refusals use the default "<messagePrefix>:<field>" name.
    CheckDecl c = mustExist(field, table, tableField);
    c.noneAllowed = true;
    return c;
}

CheckDecl atLeast(const char* field, FieldValue bound, const char* shownAs)
{
    CheckDecl c;
    c.kind = CheckDecl::Kind::AtLeast;
    c.field = field;
    // The bound is kept as the only element of values.
    c.values = {std::move(bound)};
    c.shownAs = shownAs;
    return c;
}

void TableDef::build(const Raw& raw)
{
    m_label = latin(raw.label);
    m_stored = latin(raw.stored);
    m_prefix = latin(raw.prefix);
    m_sideFile = latin(raw.sideFile);
    m_since = raw.since;
    // A null pointer and an empty string both fail here, because latin() maps null to empty.
    if (m_label.isEmpty() || m_stored.isEmpty())
        badDeclaration(m_label, QStringLiteral("a declaration needs a label and a stored name"));

    // Calling aliasOf() builds the other declaration first through its function-local static, if
    // it was not built yet. This declaration's own fields, keys, checks, stamps and notice are
    // ignored, and its sideFile is replaced by the other's.
    if (raw.aliasOf) {
        // An alias has the other declaration's layout, keys and checks, and no
        // stamps, notice or hooks of its own.
        const TableDef& other = raw.aliasOf();
        m_aliasOf = &other;
        m_messagePrefix = other.m_messagePrefix;
        m_sideFile = other.m_sideFile;
        m_columns = other.m_columns;
        m_keys = other.m_keys;
        m_checks = other.m_checks;
        m_hooks = ErasedHooks{};
        if (m_prefix.isEmpty())
            m_prefix = other.m_prefix;
    } else {
        // With no messagePrefix given, messages use the prefix: "MAT" gives "MAT:ShortName".
        m_messagePrefix = raw.messagePrefix ? latin(raw.messagePrefix) : m_prefix;
        for (const FieldDecl& f : *raw.fields) {
            for (int i = 0; i < f.dim; ++i) {
                // An array field of dim 40 named AccessRights becomes columns AccessRights_1 to
                // AccessRights_40. Element i sits at offset + i * stride, so the third int32_t
                // element lies 8 bytes past the first.
                Column c{f.dim == 1 ? f.name : QStringLiteral("%1_%2").arg(f.name).arg(i + 1),
                         f.kind,
                         f.size,
                         f.precision,
                         f.scale,
                         f.offset + i * f.stride,
                         f.since,
                         false};
                // columnIndex ignores case, so "Notes" and "notes" collide here. A plain field
                // named "X_1" also collides with the first column of an array field X.
                if (columnIndex(c.name) >= 0)
                    badDeclaration(m_label, QStringLiteral("field %1 declared twice").arg(c.name));
                // Precision must be 1 to 18 and scale from 0 up to both Decimal::kMaxScale and the
                // precision: Dec{13,2} passes, Dec{2,3} aborts.
                if (f.kind == FieldKind::Decimal
                    && (f.precision < 1 || f.precision > 18 || f.scale < 0 || f.scale > Decimal::kMaxScale
                        || f.scale > f.precision))
                    badDeclaration(m_label, QStringLiteral("field %1 has an impossible DECIMAL size").arg(c.name));
                m_columns.push_back(c);
            }
        }
        for (const KeyDecl& k : *raw.keys) {
            // A primary key is recorded as unique even when the declaration does not say so.
            Key key{latin(k.name),   {},           {}, k.primary, k.unique || k.primary, k.opt, k.autoNumber,
                    k.caseSensitive, k.neverReused};
            for (const KeyPart& part : k.fields) {
                const int col = columnIndex(latin(part.field));
                if (col < 0)
                    badDeclaration(m_label,
                                   QStringLiteral("key %1 names unknown field %2").arg(key.name, latin(part.field)));
                key.columns.push_back(col);
                key.descending.push_back(part.order == Order::Descending);
                // The flag sits on the column, so a text column used by both a case-sensitive key
                // and a case-ignoring key is still marked nocase.
                if (isText(m_columns[col].kind) && !k.caseSensitive)
                    m_columns[col].nocase = true;
            }
            if (key.columns.empty())
                badDeclaration(m_label, QStringLiteral("key %1 has no components").arg(key.name));
            if (key.autoNumber) {
                // Only the last component is numbered. Whole-number kinds pass, Date and Time
                // included.
                const FieldKind last = m_columns[key.columns.back()].kind;
                if (isText(last) || last == FieldKind::Real || last == FieldKind::Blob || last == FieldKind::Decimal)
                    badDeclaration(m_label,
                                   QStringLiteral("key %1 numbers a field that is not a whole number").arg(key.name));
            }
            // Keeping the highest deleted number is allowed only for an auto-numbered key of a
            // single component.
            if (key.neverReused && (!key.autoNumber || key.columns.size() != 1))
                badDeclaration(m_label, QStringLiteral("key %1 keeps numbers it does not give").arg(key.name));
            m_keys.push_back(std::move(key));
        }
        for (const CheckDecl& c : *raw.checks) {
            const int col = columnIndex(latin(c.field));
            if (col < 0)
                badDeclaration(m_label, QStringLiteral("a check names unknown field %1").arg(latin(c.field)));
            m_checks.push_back(Check{c.kind, col, c.values, c.words, latin(c.table), latin(c.tableField),
                                     c.shownAs ? latin(c.shownAs) : QString(), c.noneAllowed});
        }
        // Checks run in record order, whatever order they were written in.
        std::stable_sort(m_checks.begin(), m_checks.end(),
                         [](const Check& a, const Check& b) { return a.column < b.column; });

        const StampDecl& s = *raw.stamps;
        // A null name gives -1, which means the table has no such stamp.
        auto stampColumn = [this](const char* name) {
            if (!name)
                return -1;
            const int col = columnIndex(latin(name));
            if (col < 0)
                badDeclaration(m_label, QStringLiteral("a stamp names unknown field %1").arg(latin(name)));
            return col;
        };
        m_stamps = Stamps{stampColumn(s.createdDate),
                          stampColumn(s.createdTime),
                          stampColumn(s.modifiedDate),
                          stampColumn(s.modifiedTime),
                          s.switchable,
                          s.modifiedOnInsert};
        m_notice = latin(raw.notice);
    }

    // Relations are resolved for aliases too, against the columns copied from the aliased
    // declaration.
    for (const RelationDecl& r : *raw.relations) {
        Relation rel{latin(r.child), latin(r.childKey), {}, r.onUpdate, r.onDelete};
        for (const auto& [parent, child] : r.link) {
            const int col = columnIndex(latin(parent));
            if (col < 0)
                badDeclaration(m_label,
                               QStringLiteral("relation to %1 names unknown field %2").arg(rel.child, latin(parent)));
            rel.link.emplace_back(col, latin(child));
        }
        // A relation with no linking fields aborts, because no child could be matched to a parent.
        if (rel.link.empty())
            badDeclaration(m_label, QStringLiteral("relation to %1 has no linking fields").arg(rel.child));
        m_relations.push_back(std::move(rel));
    }
}

// A linear search, which is fine for the few dozen columns a table has.
int TableDef::columnIndex(QStringView name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TableDef::keyIndex(QStringView name) const
{
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TableDef::keyIndex(const KeyRef& ref) const
{
    // The stored position is used only when the key name found there matches exactly, case
    // included. Any other case falls back to a case-ignoring search by name, which returns -1 when
    // nothing matches.
    if (ref.index >= 0 && ref.index < int(m_keys.size()) && m_keys[ref.index].name == QLatin1String(ref.name))
        return ref.index;
    return keyIndex(QString::fromUtf8(ref.name));
}

QString TableDef::fieldMessageName(int column) const
{
    // Searches the checks of main(), so an alias reports the shownAs of the declaration it
    // aliases. The first check on the column with a non-empty shownAs wins.
    for (const Check& c : main().m_checks)
        if (c.column == column && !c.shownAs.isEmpty())
            return c.shownAs;
    return m_messagePrefix + QLatin1Char(':') + m_columns[column].name;
}

QString TableDef::keyMessageName(int key) const
{
    // Uses the same pattern as fields, for example "MAT:CodeKey"; shownAs never applies to keys.
    return m_messagePrefix + QLatin1Char(':') + m_keys[key].name;
}

} // namespace zarn

#pragma once

// How to declare a table
// ----------------------
// One declaration per table, in dictionary/tables/<Label>.h/.cpp. The record is
// a plain struct whose members mirror the fields, plus the hidden row identity:
//
//     struct Matter {
//         int32_t JobCode{};
//         QString ShortName;
//         Decimal TotalValue{0, 2};
//         std::array<int32_t, 40> AccessRights{};       // an array is n columns
//         RecordMeta zRow;                               // row id and version; never set by hand
//
//         static constexpr KeyRef CodeKey{"CodeKey", 0}; // keys by name and position
//         static const TableDef& table();                // the one declaration
//     };
//
// The .cpp builds the declaration in a free function (inside the struct's own
// scope a member such as `Matter::Matter` would hide the type) and keeps it in
// a function-local static, so nothing runs before main():
//
//     namespace {
//     TableDecl<Matter> declaration()
//     {
//         return {.label = "Matter", .stored = "Matter", .prefix = "MAT",
//             .fields = {field(&Matter::JobCode, "JobCode", Long{}),
//                        field(&Matter::ShortName, "ShortName", Text{30}),
//                        field(&Matter::TotalValue, "TotalValue", Dec{13, 2}),
//                        field(&Matter::Notes, "Notes", Memo{10000}, {.since = 9})},
//             .keys = {{.name = "CodeKey", .fields = {"JobCode"}, .primary = true, .autoNumber = true},
//                      {.name = "ShortnameKey", .fields = {"ShortName"}, .unique = true, .opt = true}},
//             .defaults = [](Matter& r) { r.BillingMethod = QStringLiteral("T"); },
//             .checks = {inList("BillingMethod", {"T", "F", "P", "S"}, {"Time Costed", ...})},
//             .relations = {{.child = "Documents", .childKey = "JobKey",
//                            .link = {{"JobCode", "JobCode"}}, .onDelete = Rule::Restrict}},
//             .stamps = {.createdDate = "CreatedDate", .createdTime = "CreatedTime", ...},
//             .notice = "Matter"};
//     }
//     } // namespace
//
//     const TableDef& Matter::table()
//     {
//         static const TableDef def{declaration()};
//         return def;
//     }
//
// Then add the .cpp to dictionary/tables/CMakeLists.txt and the table to the
// list in dictionary/tables/AllTables.cpp; the schema, the record binding, the
// checks and the rules all derive from the declaration.
//
// Rules of the declaration:
// - Fields: stored names are the column names (compared without regard to
//   case; write each once, in one spelling). A GROUP adds no column: leave it
//   out. Types: Byte uint8_t, Short int16_t, UShort uint16_t, Long int32_t,
//   ULong uint32_t, Text{n} and Memo{n} QString (at most n characters, stored
//   without trailing blanks; a longer value is refused, never cut), Dec{p,s}
//   Decimal (INTEGER units at scale s; past p digits is refused), Date and
//   Time int32_t (day number, hundredths + 1), Real double, Blob QByteArray.
//   std::array<E, n> of one of these is n columns Name_1 .. Name_n.
//   `since` is the data-file version the field appeared in (for conversion).
// - Keys in registration order; `KeyRef` constants in the struct name them
//   with their position. primary implies unique. opt leaves rows whose
//   components are all blank or zero out of the key (a partial index). Text
//   components ignore case (ZARN_NOCASE) unless caseSensitive. A component may
//   be {"Field", Order::Descending}. autoNumber numbers the last component on
//   insert when it is 0: highest + 1 among rows with the same earlier
//   components, taken inside the saving transaction. neverReused (a key of
//   one component) also keeps the highest number deleted, so a new row never
//   takes the number of a deleted one that a list or a link may still name.
// - defaults fill a new record (FileManager::prime()).
// - checks run in record order before every insert and update; the first
//   failure stops the write with the message the check names.
// - relations name the child by its label (resolved at first use) and the
//   linking fields parent = child. Restrict refuses, cascade deletes (or
//   re-links) the children through the child's own relation manager, so the
//   child's hooks and rules run on cascades too. Restricts of every full
//   declaration of one stored table apply whichever of them deletes. Name the
//   main declaration, not an alias, as the child when its hooks must run.
// - An alias (.aliasOf = &Other::table) shares the other declaration's
//   fields, keys, defaults and checks and has no stamps, notice or hooks.
// - Stamps: created date/time on insert, modified date/time on update (and on
//   insert when modifiedOnInsert), skipped while the context's SuppressStamps
//   is set if switchable.
// - notice: the table word posted (after COMMIT) for every insert, update and
//   delete through this declaration.
// - Hooks see the typed record; before-hooks may change it and refuse the
//   write with a failed Status; after-hooks run inside the same transaction
//   and may write other records. A failed hook fails the write. An insert
//   inside an open transaction takes no savepoint (bulk inserts stay fast):
//   its row is taken out again when a hook refuses, but when a hook had
//   written something else before it refused, the whole transaction fails.
//   So check first, then write. beforeUpdate/afterUpdate also receive the
//   stored record as it was (so a hook can see a changed link, e.g. an item
//   moved to another matter). Hooks reach the transaction: tx.context() for
//   reads and writes of other tables, tx.markMatter() so that a matter's totals
//   are recomputed once just before COMMIT, tx.afterCommit() for work that
//   must only happen once the change is durable (process-wide lists), and
//   higher layers only through dictionary/Services.h. Hooks run for writes of
//   the declaration they belong to, cascaded deletes and updates included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "dictionary/FieldValue.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class WriteTransaction;
class TableDef;
class ThreadContext;
class FileManagerBase;
class RelationManagerBase;
template <class T>
class FileManager;
template <class T>
class RelationManager;

// Field types of the declaration (the record file format's type words).
struct Byte {};
struct Short {};
struct UShort {};
struct Long {};
struct ULong {};
struct Text {
    int size = 0;
};
struct Dec {
    int precision = 0;
    int scale = 0;
};
struct Date {};
struct Time {};
struct Memo {
    int size = 0;
};
struct Real {};
struct Blob {};

enum class FieldKind : uint8_t { Byte, Short, UShort, Long, ULong, Text, Decimal, Date, Time, Memo, Real, Blob };

constexpr bool isText(FieldKind k)
{
    return k == FieldKind::Text || k == FieldKind::Memo;
}

// The identity of a stored row, kept in every record the engine hands out:
// the row id and the row version read. Updates and deletes use it to find the
// row and to refuse a change made meanwhile by somebody else.
struct RecordMeta {
    int64_t id = 0;
    int64_t version = 0;
    friend bool operator==(const RecordMeta&, const RecordMeta&) = default;
};

// A key of a declaration, by its name and its position in the declaration.
struct KeyRef {
    const char* name;
    int index;
};

struct FieldOptions {
    int since = 1; // data-file version the field appeared in
};

// One column (an array field is declared once and becomes n columns).
struct FieldDecl {
    QString name;
    FieldKind kind = FieldKind::Long;
    int size = 0;      // Text, Memo: characters
    int precision = 0; // Dec
    int scale = 0;     // Dec
    int dim = 1;       // array elements
    std::ptrdiff_t offset = 0;
    std::ptrdiff_t stride = 0; // distance between array elements
    int since = 1;
};

namespace detail {

template <class Type>
struct MemberOf;
template <>
struct MemberOf<Byte> {
    using type = uint8_t;
    static constexpr FieldKind kind = FieldKind::Byte;
};
template <>
struct MemberOf<Short> {
    using type = int16_t;
    static constexpr FieldKind kind = FieldKind::Short;
};
template <>
struct MemberOf<UShort> {
    using type = uint16_t;
    static constexpr FieldKind kind = FieldKind::UShort;
};
template <>
struct MemberOf<Long> {
    using type = int32_t;
    static constexpr FieldKind kind = FieldKind::Long;
};
template <>
struct MemberOf<ULong> {
    using type = uint32_t;
    static constexpr FieldKind kind = FieldKind::ULong;
};
template <>
struct MemberOf<Text> {
    using type = QString;
    static constexpr FieldKind kind = FieldKind::Text;
};
template <>
struct MemberOf<Dec> {
    using type = Decimal;
    static constexpr FieldKind kind = FieldKind::Decimal;
};
template <>
struct MemberOf<Date> {
    using type = int32_t;
    static constexpr FieldKind kind = FieldKind::Date;
};
template <>
struct MemberOf<Time> {
    using type = int32_t;
    static constexpr FieldKind kind = FieldKind::Time;
};
template <>
struct MemberOf<Memo> {
    using type = QString;
    static constexpr FieldKind kind = FieldKind::Memo;
};
template <>
struct MemberOf<Real> {
    using type = double;
    static constexpr FieldKind kind = FieldKind::Real;
};
template <>
struct MemberOf<Blob> {
    using type = QByteArray;
    static constexpr FieldKind kind = FieldKind::Blob;
};

template <class M>
struct ArrayOf {
    using element = M;
    static constexpr int size = 1;
};
template <class E, std::size_t N>
struct ArrayOf<std::array<E, N>> {
    using element = E;
    static constexpr int size = int(N);
};

// A default-made record to measure member offsets on, one per record type.
template <class C>
const C& probe()
{
    static const C p{};
    return p;
}

template <class Type>
void sizeOf(const Type&, FieldDecl&)
{}
inline void sizeOf(const Text& t, FieldDecl& f)
{
    f.size = t.size;
}
inline void sizeOf(const Memo& m, FieldDecl& f)
{
    f.size = m.size;
}
inline void sizeOf(const Dec& d, FieldDecl& f)
{
    f.precision = d.precision;
    f.scale = d.scale;
}

} // namespace detail

template <class C, class M, class Type>
FieldDecl field(M C::*member, const char* name, Type type, FieldOptions options = {})
{
    using Element = typename detail::ArrayOf<M>::element;
    static_assert(std::is_same_v<Element, typename detail::MemberOf<Type>::type>,
                  "the member's C++ type does not match the declared field type");
    const C& p = detail::probe<C>();
    FieldDecl f;
    f.name = QString::fromUtf8(name);
    f.kind = detail::MemberOf<Type>::kind;
    detail::sizeOf(type, f);
    f.dim = detail::ArrayOf<M>::size;
    f.offset = reinterpret_cast<const char*>(&(p.*member)) - reinterpret_cast<const char*>(&p);
    f.stride = sizeof(Element);
    f.since = options.since;
    return f;
}

enum class Order { Ascending, Descending };

struct KeyPart {
    KeyPart(const char* f) : field(f) {} // NOLINT: a plain name is an ascending component
    KeyPart(const char* f, Order o) : field(f), order(o) {}
    const char* field;
    Order order = Order::Ascending;
};

struct KeyDecl {
    const char* name = nullptr;
    std::vector<KeyPart> fields{};
    bool primary = false;
    bool unique = false;
    bool opt = false;
    bool autoNumber = false;
    bool caseSensitive = false;
    bool neverReused = false;
};

// A value check. Build one with inList(), mustExist(), atLeast() below.
struct CheckDecl {
    enum class Kind { InList, InTable, AtLeast };
    Kind kind = Kind::InList;
    const char* field = nullptr;
    std::vector<FieldValue> values;   // InList: the admitted values; AtLeast: the bound
    QStringList words;                // InList: display words, in message order
    const char* table = nullptr;      // InTable: label of the table looked in
    const char* tableField = nullptr; // InTable: the field of that table looked up
    const char* shownAs = nullptr;    // name in messages; default "<messagePrefix>:<field>"
    bool noneAllowed = false;         // InTable: 0 or blank names no row and passes
};

// The value must be one of `values` (texts compared with case, trailing blanks
// removed; a blank text is in no list). The message lists `words` quoted.
CheckDecl inList(const char* field, std::initializer_list<FieldValue> values, std::initializer_list<const char*> words,
                 const char* shownAs = nullptr);
// The value must be the `tableField` of an existing record of `table` (a label).
CheckDecl mustExist(const char* field, const char* table, const char* tableField, const char* shownAs = nullptr);
// A link to a parent that may be left empty (a matter number where 0 is "no
// matter"): a value other than 0 or blank must be the `tableField` of an
// existing record of `table`, looked up inside the writing transaction, so a
// row is never written naming a parent another station deleted meanwhile. An
// update that keeps the value it had is not checked again (the parent's
// delete is restricted by the row). The refusal names the table and the value.
CheckDecl parentOrNone(const char* field, const char* table, const char* tableField);
// The value must be at least `bound` ("must be higher than <bound>").
CheckDecl atLeast(const char* field, FieldValue bound, const char* shownAs = nullptr);

enum class Rule { None, Restrict, Cascade };

struct RelationDecl {
    const char* child = nullptr;                             // label of the child declaration
    const char* childKey = nullptr;                          // the child's key that walks the children
    std::vector<std::pair<const char*, const char*>> link{}; // parent field = child field
    Rule onUpdate = Rule::None;
    Rule onDelete = Rule::None;
};

struct StampDecl {
    const char* createdDate = nullptr;
    const char* createdTime = nullptr;
    const char* modifiedDate = nullptr;
    const char* modifiedTime = nullptr;
    bool switchable = true;        // skipped while SuppressStamps is set
    bool modifiedOnInsert = false; // the modified pair is also set by an insert
};

template <class T>
struct TableDecl {
    const char* label = nullptr;         // `Matter`: the name code and messages use
    const char* stored = nullptr;        // the SQLite table ("Firm" for Contact and Person)
    const char* prefix = nullptr;        // "MAT"
    const char* messagePrefix = nullptr; // prefix of field and key names in messages; default prefix
    const TableDef& (*aliasOf)() = nullptr;
    const char* sideFile = nullptr; // a table in a file of its own ("History.dat")
    int since = 1;                  // data-file version the table appeared in
    std::vector<FieldDecl> fields{};
    std::vector<KeyDecl> keys{};
    std::function<void(T&)> defaults{};
    std::vector<CheckDecl> checks{};
    std::vector<RelationDecl> relations{};
    StampDecl stamps{};
    const char* notice = nullptr;
    std::function<Status(WriteTransaction&, T&)> beforeInsert{};
    std::function<Status(WriteTransaction&, const T& stored, T& rec)> beforeUpdate{};
    std::function<Status(WriteTransaction&, const T&)> beforeDelete{};
    std::function<Status(WriteTransaction&, const T&)> afterInsert{};
    std::function<Status(WriteTransaction&, const T& stored, const T& rec)> afterUpdate{};
    std::function<Status(WriteTransaction&, const T&)> afterDelete{};
};

// ---------------------------------------------------------------------------
// The engine's view of a declaration: the same facts with names resolved to
// positions and the typed parts erased. Made once per declaration.

struct RecordOps {
    void* (*create)() = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*copy)(void* dst, const void* src) = nullptr;
    RecordMeta& (*meta)(void*) = nullptr;
    FileManagerBase* (*makeFile)(ThreadContext&, const TableDef&) = nullptr;
    RelationManagerBase* (*makeRelate)(ThreadContext&, const TableDef&) = nullptr;
};

struct ErasedHooks {
    std::function<void(void*)> defaults;
    std::function<Status(WriteTransaction&, void*)> beforeInsert;
    std::function<Status(WriteTransaction&, const void*, void*)> beforeUpdate;
    std::function<Status(WriteTransaction&, const void*)> beforeDelete;
    std::function<Status(WriteTransaction&, const void*)> afterInsert;
    std::function<Status(WriteTransaction&, const void*, const void*)> afterUpdate;
    std::function<Status(WriteTransaction&, const void*)> afterDelete;
};

class TableDef {
public:
    // A column as stored: one per field, n per array field.
    struct Column {
        QString name; // "ShortName", "AccessRights_1"
        FieldKind kind;
        int size;
        int precision;
        int scale;
        std::ptrdiff_t offset;
        int since;
        bool nocase; // a text component of a case-ignoring key
    };
    struct Key {
        QString name; // "CodeKey"
        std::vector<int> columns;
        std::vector<bool> descending;
        bool primary, unique, opt, autoNumber, caseSensitive;
        bool neverReused = false;
    };
    struct Check {
        CheckDecl::Kind kind;
        int column;
        std::vector<FieldValue> values;
        QStringList words;
        QString table; // InTable: label
        QString tableField;
        QString shownAs;
        bool noneAllowed = false;
    };
    struct Relation {
        QString child; // label
        QString childKey;
        std::vector<std::pair<int, QString>> link; // parent column, child field
        Rule onUpdate, onDelete;
    };
    struct Stamps {
        int createdDate = -1, createdTime = -1, modifiedDate = -1, modifiedTime = -1;
        bool switchable = true, modifiedOnInsert = false;
    };

    template <class T>
    explicit TableDef(const TableDecl<T>& decl);
    TableDef(const TableDef&) = delete;
    TableDef& operator=(const TableDef&) = delete;

    const QString& label() const { return m_label; }
    const QString& stored() const { return m_stored; }
    const QString& prefix() const { return m_prefix; }
    const QString& messagePrefix() const { return m_messagePrefix; }
    const TableDef* aliasOf() const { return m_aliasOf; }
    // The declaration whose defaults and checks apply (itself, or the aliased one).
    const TableDef& main() const { return m_aliasOf ? *m_aliasOf : *this; }
    bool isSideFile() const { return !m_sideFile.isEmpty(); }
    const QString& sideFile() const { return m_sideFile; }
    int since() const { return m_since; }

    const std::vector<Column>& columns() const { return m_columns; }
    int columnIndex(QStringView name) const; // without regard to case; -1 when unknown
    const std::vector<Key>& keys() const { return m_keys; }
    int keyIndex(QStringView name) const;
    int keyIndex(const KeyRef& ref) const; // -1 when the name is not a key of this table
    const std::vector<Check>& checks() const { return m_checks; }
    const std::vector<Relation>& relations() const { return m_relations; }
    const Stamps& stamps() const { return m_stamps; }
    const QString& notice() const { return m_notice; }
    const ErasedHooks& hooks() const { return m_hooks; }
    const RecordOps& ops() const { return m_ops; }
    std::type_index type() const { return m_type; }

    // "Mat:BillingMethod", "Mat:ShortnameKey"
    QString fieldMessageName(int column) const;
    QString keyMessageName(int key) const;

private:
    struct Raw {
        const char* label;
        const char* stored;
        const char* prefix;
        const char* messagePrefix;
        const TableDef& (*aliasOf)();
        const char* sideFile;
        int since;
        const std::vector<FieldDecl>* fields;
        const std::vector<KeyDecl>* keys;
        const std::vector<CheckDecl>* checks;
        const std::vector<RelationDecl>* relations;
        const StampDecl* stamps;
        const char* notice;
    };
    void build(const Raw& raw);

    QString m_label, m_stored, m_prefix, m_messagePrefix, m_sideFile, m_notice;
    const TableDef* m_aliasOf = nullptr;
    int m_since = 1;
    std::vector<Column> m_columns;
    std::vector<Key> m_keys;
    std::vector<Check> m_checks;
    std::vector<Relation> m_relations;
    Stamps m_stamps;
    ErasedHooks m_hooks;
    RecordOps m_ops;
    std::type_index m_type;
};

} // namespace zarn

#include "dictionary/FileManager.h"
#include "dictionary/RelationManager.h"

namespace zarn {

template <class T>
TableDef::TableDef(const TableDecl<T>& d) : m_type(typeid(T))
{
    static_assert(std::is_same_v<decltype(T::zRow), RecordMeta>, "a record needs a `RecordMeta zRow` member");
    m_ops.create = []() -> void* { return new T(); };
    m_ops.destroy = [](void* r) { delete static_cast<T*>(r); };
    m_ops.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    m_ops.meta = [](void* r) -> RecordMeta& { return static_cast<T*>(r)->zRow; };
    m_ops.makeFile = [](ThreadContext& c, const TableDef& t) -> FileManagerBase* { return new FileManager<T>(c, t); };
    m_ops.makeRelate = [](ThreadContext& c, const TableDef& t) -> RelationManagerBase* {
        return new RelationManager<T>(c, t);
    };
    if (d.defaults)
        m_hooks.defaults = [f = d.defaults](void* r) { f(*static_cast<T*>(r)); };
    if (d.beforeInsert)
        m_hooks.beforeInsert = [f = d.beforeInsert](WriteTransaction& tx, void* r) {
            return f(tx, *static_cast<T*>(r));
        };
    if (d.beforeUpdate)
        m_hooks.beforeUpdate = [f = d.beforeUpdate](WriteTransaction& tx, const void* s, void* r) {
            return f(tx, *static_cast<const T*>(s), *static_cast<T*>(r));
        };
    if (d.beforeDelete)
        m_hooks.beforeDelete = [f = d.beforeDelete](WriteTransaction& tx, const void* r) {
            return f(tx, *static_cast<const T*>(r));
        };
    if (d.afterInsert)
        m_hooks.afterInsert = [f = d.afterInsert](WriteTransaction& tx, const void* r) {
            return f(tx, *static_cast<const T*>(r));
        };
    if (d.afterUpdate)
        m_hooks.afterUpdate = [f = d.afterUpdate](WriteTransaction& tx, const void* s, const void* r) {
            return f(tx, *static_cast<const T*>(s), *static_cast<const T*>(r));
        };
    if (d.afterDelete)
        m_hooks.afterDelete = [f = d.afterDelete](WriteTransaction& tx, const void* r) {
            return f(tx, *static_cast<const T*>(r));
        };
    build(Raw{d.label, d.stored, d.prefix, d.messagePrefix, d.aliasOf, d.sideFile, d.since, &d.fields, &d.keys,
              &d.checks, &d.relations, &d.stamps, d.notice});
}

} // namespace zarn

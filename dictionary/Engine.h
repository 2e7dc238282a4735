#pragma once

// Internal to the dictionary: the reads and the write pipeline that the file
// managers, relation managers and change sets share.

#include <cstdint>
#include <memory>
#include <vector>

#include "dictionary/FieldValue.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class Connection;
class ThreadContext;

namespace engine {

// A record of any declaration, owned.
class AnyRecord {
public:
    explicit AnyRecord(const TableDef& t) : m_table(&t), m_rec(t.ops().create()) {}
    AnyRecord(const TableDef& t, const void* from) : AnyRecord(t) { t.ops().copy(m_rec, from); }
    ~AnyRecord()
    {
        if (m_rec)
            m_table->ops().destroy(m_rec);
    }
    AnyRecord(AnyRecord&& o) noexcept : m_table(o.m_table), m_rec(o.m_rec) { o.m_rec = nullptr; }
    AnyRecord(const AnyRecord& o) : AnyRecord(*o.m_table, o.m_rec) {}
    AnyRecord& operator=(const AnyRecord&) = delete;
    AnyRecord& operator=(AnyRecord&&) = delete;
    void* get() const { return m_rec; }
    const TableDef& table() const { return *m_table; }

private:
    const TableDef* m_table;
    void* m_rec;
};

// The highest number a never-reused key (KeyDecl::neverReused) gave to a row
// since deleted, as far as it is above the rows there; 0 for other keys.
Status highestNumberUsed(Connection& c, const TableDef& m, int keyIndex, int64_t& highest);
// Why no row has `number` by the never-reused key `keyIndex` of `m`, as far
// as the file can tell (Unknown for a key whose deletes the file does not
// keep: schema::keepsDeletedNumbers).
Status absence(Connection& c, const TableDef& m, int keyIndex, int64_t number, FileErrors::Absence& why);

// Reads the row with this id; false when it is not there (or on a failure, in `error`).
bool readById(ThreadContext& ctx, const TableDef& t, int64_t id, void* rec, Status* error);
// Ids of the rows whose `columns` equal `values`.
Status idsWhere(ThreadContext& ctx, const TableDef& t, const std::vector<int>& columns,
                const std::vector<FieldValue>& values, std::vector<int64_t>& ids, bool firstOnly = false);

Status insert(ThreadContext& ctx, const TableDef& t, void* rec);
// `asStored`, when given, is the row as the caller read it (its identity
// equal to rec's): it spares reading the row again where no hook needs it.
Status update(ThreadContext& ctx, const TableDef& t, void* rec, const void* asStored = nullptr);
Status remove(ThreadContext& ctx, const TableDef& t, const void* rec);

// With `asRead` (the record as it was read), a row another writer changed
// since is refused only when both changed one field; the rest is merged.
Status relateUpdate(ThreadContext& ctx, const TableDef& t, void* rec, const void* asRead = nullptr);
Status relateRemove(ThreadContext& ctx, const TableDef& t, const void* rec);

// The relations applied when `t` deletes or changes a record: its own, and the
// restricts of the other declarations of the same stored table that it lacks.
const std::vector<TableDef::Relation>& effectiveRelations(const TableDef& t);

// The declaration's checks on `rec`; `stored` is the row an update replaces
// (nullptr for an insert).
Status validate(ThreadContext& ctx, const TableDef& t, const void* rec, const void* stored = nullptr);

} // namespace engine
} // namespace zarn

#pragma once

#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The type-free part of Relate:<Label>: writes that apply the declaration's
// relation rules. Each write runs in a guard of its own (a savepoint inside
// the caller's transaction), so a delete refused by a restrict met after a
// cascade leaves the cascaded children in place.
class RelationManagerBase {
public:
    RelationManagerBase(ThreadContext& ctx, const TableDef& table);
    virtual ~RelationManagerBase();
    RelationManagerBase(const RelationManagerBase&) = delete;
    RelationManagerBase& operator=(const RelationManagerBase&) = delete;

    const TableDef& table() const { return m_table; }

    [[nodiscard]] Status insertRecord(void* rec);
    // On a restrict the linking fields of `rec` are set back to their stored values.
    [[nodiscard]] Status updateRecord(void* rec);
    [[nodiscard]] Status removeRecord(const void* rec);

protected:
    ThreadContext& m_ctx;
    const TableDef& m_table;
};

template <class T>
class RelationManager : public RelationManagerBase {
public:
    using RelationManagerBase::RelationManagerBase;

    static RelationManager& checked(RelationManagerBase& b);

    [[nodiscard]] Status insert(T& rec) { return insertRecord(&rec); }
    [[nodiscard]] Status update(T& rec) { return updateRecord(&rec); }
    [[nodiscard]] Status update(const T& before, T& after)
    {
        after.zRow = before.zRow;
        return updateRecord(&after);
    }
    // Restricts refuse, cascades remove the children (through their own rules
    // and hooks), then the record goes.
    [[nodiscard]] Status remove(const T& rec) { return removeRecord(&rec); }
};

void checkRecordType(const RelationManagerBase& b, std::type_index wanted);

template <class T>
RelationManager<T>& RelationManager<T>::checked(RelationManagerBase& b)
{
    checkRecordType(b, typeid(T));
    return static_cast<RelationManager<T>&>(b);
}

} // namespace zarn

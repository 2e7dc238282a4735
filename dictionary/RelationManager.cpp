/*
 * Hands each type-free write to the engine with the thread context and table declaration the
 * manager was built with, so the engine applies the relation rules.
 */
#include "dictionary/RelationManager.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary/Engine.h"

namespace zarn {

RelationManagerBase::RelationManagerBase(ThreadContext& ctx, const TableDef& table) : m_ctx(ctx), m_table(table) {}

RelationManagerBase::~RelationManagerBase() = default;

// A table used with another record type prints its label and aborts, rather than letting `checked`
// cast to the wrong type.
void checkRecordType(const RelationManagerBase& b, std::type_index wanted)
{
    if (b.table().type() != wanted) {
        std::fprintf(stderr, "zarn: table %s used with another record type\n", qUtf8Printable(b.table().label()));
        std::abort();
    }
}

Status RelationManagerBase::insertRecord(void* rec)
{
    return engine::insert(m_ctx, m_table, rec);
}

Status RelationManagerBase::updateRecord(void* rec)
{
    return engine::relateUpdate(m_ctx, m_table, rec);
}

Status RelationManagerBase::removeRecord(const void* rec)
{
    return engine::relateRemove(m_ctx, m_table, rec);
}

} // namespace zarn

/*
 * Keeps each pending change as a private copy of its record, made through the table's own create,
 * copy and destroy operations. apply writes them in the order they were added, inside a nested
 * transaction. A child's linking fields are filled from its parent's working copy just before the
 * child is written. The pending copies are replaced by the written ones only after that nested
 * transaction commits.
 */
#include "dictionary/ChangeSet.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary/Connection.h"
#include "dictionary/Engine.h"
#include "dictionary/FileErrors.h"
#include "dictionary/WriteTransaction.h"

namespace zarn {

std::shared_ptr<void> ChangeSet::copyOf(const TableDef& t, const void* rec)
{
    // The record type is known only to the table, so a copy is built by its create and copy
    // operations rather than by a C++ copy.
    void* r = t.ops().create();
    t.ops().copy(r, rec);
    auto destroy = t.ops().destroy;
    // The deleter captures the table's destroy function, so the untyped pointer is freed the way
    // it was made.
    return std::shared_ptr<void>(r, [destroy](void* p) { destroy(p); });
}

ChangeSet::Ref ChangeSet::add(Op op, const TableDef& table, const void* rec, Ref parent, Link link)
{
    m_entries.push_back(Entry{op, &table, copyOf(table, rec), nullptr, parent.m_index, std::move(link)});
    Ref r;
    // A Ref is the entry's position in m_entries, so a parent Ref always names an entry added
    // earlier.
    r.m_index = int(m_entries.size()) - 1;
    return r;
}

void* ChangeSet::recordAt(Ref r, std::type_index type)
{
    // An index out of range, or a record type other than the entry's table type, is a programming
    // error and stops the process.
    if (r.m_index < 0 || r.m_index >= int(m_entries.size()) || m_entries[r.m_index].table->type() != type) {
        std::fprintf(stderr, "zarn: a change set was asked for a record it does not hold\n");
        std::abort();
    }
    return m_entries[r.m_index].rec.get();
}

Status ChangeSet::apply(WriteTransaction& tx)
{
    // A transaction that already failed is not written to; its status is returned.
    if (!tx)
        return tx.status();
    ThreadContext& ctx = tx.context();
    // A second WriteTransaction on the same context gives the set a savepoint of its own, so a
    // failure rolls back only what this set wrote.
    WriteTransaction guard(ctx);
    if (!guard)
        return guard.status();

    // Every check runs before any write, so a failed check leaves the file untouched.
    for (const auto& check : m_checks)
        if (Status s = check(ctx); !s)
            return s;

    // Work on copies, so that a failure leaves the pending records untouched.
    std::vector<std::shared_ptr<void>> work;
    work.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        work.push_back(copyOf(*e.table, e.rec.get()));
        void* rec = work.back().get();
        const TableDef& t = *e.table;
        // The parent's entry was written earlier in this loop, so its working copy holds the
        // values the engine left in it, which are copied into the child's linking fields.
        if (e.parent >= 0) {
            const Entry& p = m_entries[e.parent];
            const void* parentRec = work[e.parent].get();
            for (const auto& [parentField, childField] : e.link) {
                const int pc = p.table->columnIndex(parentField);
                const int cc = t.columnIndex(childField);
                if (pc < 0 || cc < 0)
                    return FileErrors::unknownName(t.label(),
                                                   QStringLiteral("link %1 = %2").arg(parentField, childField));
                sql::setFieldValue(t.columns()[cc], rec, sql::fieldValue(p.table->columns()[pc], parentRec));
            }
        }
        Status s;
        switch (e.op) {
        case Op::Insert: s = engine::insert(ctx, t, rec); break;
        case Op::Update: s = engine::relateUpdate(ctx, t, rec, e.asRead.get()); break;
        case Op::Remove: s = engine::relateRemove(ctx, t, rec); break;
        }
        if (!s)
            return s;
    }
    if (Status s = guard.commit(); !s)
        return s;
    // Only after the commit do the pending records take the written copies; record<T>() then reads
    // them.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].rec = work[i];
    return Status::ok();
}

} // namespace zarn

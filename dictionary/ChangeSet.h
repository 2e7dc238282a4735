#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
class WriteTransaction;

// The changes a form or an in-place edit collects while the user works:
// inserts, updates and deletes of any tables, kept in the order made and
// written together in one short transaction at Save/OK. Cancel discards them.
//
//     ChangeSet changes;
//     auto m = changes.insert(matter);                             // number not known yet
//     changes.insert(contactRow, m, {{"JobCode", "JobCode"}});     // gets the matter's number
//     WriteTransaction tx(ctx);
//     if (Status s = changes.apply(tx); !s) return s;               // rolled back with tx
//     if (Status s = tx.commit(); !s) return s;
//     int32_t code = changes.record<Matter>(m).JobCode;           // the number it got
//
// Updates and deletes go through the relation managers, so the rules apply.
// A failed apply leaves the pending records as they were, so the user can
// correct the cause and save again.
class ChangeSet {
public:
    class Ref {
    public:
        bool isValid() const { return m_index >= 0; }

    private:
        friend class ChangeSet;
        int m_index = -1;
    };
    using Link = std::vector<std::pair<QString, QString>>; // parent field = child field

    template <class T>
    Ref insert(const T& rec)
    {
        return add(Op::Insert, T::table(), &rec, Ref(), {});
    }
    // A child of a pending parent: the linking fields are copied from the
    // parent once it is inserted (its auto-number included).
    template <class T>
    Ref insert(const T& rec, Ref parent, Link link)
    {
        return add(Op::Insert, T::table(), &rec, parent, std::move(link));
    }
    template <class T>
    Ref update(const T& rec)
    {
        return add(Op::Update, T::table(), &rec, Ref(), {});
    }
    // `rec` changed from `asRead`: when another writer changed the row since,
    // the fields left as read take that writer's values, and only a field
    // both changed refuses the save.
    template <class T>
    Ref update(const T& asRead, const T& rec)
    {
        Ref r = add(Op::Update, T::table(), &rec, Ref(), {});
        m_entries.back().asRead = copyOf(T::table(), &asRead);
        return r;
    }
    // An update that takes linking fields from a pending insert once it is
    // inserted (an existing child pointed at a new parent).
    template <class T>
    Ref update(const T& rec, Ref parent, Link link)
    {
        return add(Op::Update, T::table(), &rec, parent, std::move(link));
    }
    template <class T>
    Ref remove(const T& rec)
    {
        return add(Op::Remove, T::table(), &rec, Ref(), {});
    }

    // The pending record of an entry, to change before apply or to read after it.
    template <class T>
    T& record(Ref r)
    {
        return *static_cast<T*>(recordAt(r, typeid(T)));
    }

    // A condition the file must still meet when the set is written: run
    // inside the transaction before the first write, its failure refusing
    // the whole set. For what was read before the transaction began and may
    // have gone since.
    void require(std::function<Status(ThreadContext&)> check) { m_checks.push_back(std::move(check)); }

    bool isEmpty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    void clear()
    {
        m_entries.clear();
        m_checks.clear();
    }

    // Writes every change in order inside `tx` (a savepoint of its own); the
    // first failure stops and is returned with nothing of the set written.
    [[nodiscard]] Status apply(WriteTransaction& tx);

private:
    enum class Op { Insert, Update, Remove };
    struct Entry {
        Op op;
        const TableDef* table;
        std::shared_ptr<void> rec;
        std::shared_ptr<void> asRead;
        int parent = -1;
        Link link;
    };
    Ref add(Op op, const TableDef& table, const void* rec, Ref parent, Link link);
    static std::shared_ptr<void> copyOf(const TableDef& t, const void* rec);
    void* recordAt(Ref r, std::type_index type);

    std::vector<Entry> m_entries;
    std::vector<std::function<Status(ThreadContext&)>> m_checks;
};

} // namespace zarn

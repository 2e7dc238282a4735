#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "dictionary/ChangeSet.h"
#include "dictionary/FileManager.h"
#include "dictionary/Filter.h"
#include "framework/list/RecordBuffer.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// A record read from a source, with its level when the source is a tree.
struct SourceRecord {
    RecordBuffer record;
    int32_t level = 0;
};

// Where a list's records come from: a table, a table walked as a tree, or a
// queue (a vector of records the window holds). A list reads its source in
// chunks, each chunk a short read that leaves no statement open, so the
// list can show the first rows at once and append the rest on later turns
// of the event loop.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual const RecordType& recordType() const = 0;
    // The table read; null for a queue.
    virtual const TableDef* table() const { return nullptr; }
    virtual bool isTree() const { return false; }

    // The record's id: the value of its key field.
    virtual int32_t recordId(const void* rec) const = 0;
    virtual void setRecordId(void* rec, int32_t id) const = 0;

    // Starts reading every record that passes `filter`, in the order of the
    // table's key `orderKey` (-1: the list's own key).
    virtual Status start(const Filter& filter, int orderKey) = 0;
    // Appends at most `rows` records; false when none was left.
    virtual bool readChunk(std::vector<SourceRecord>& out, int rows) = 0;
    virtual bool atEnd() const = 0;
    // The failure that ended the last read early (a lock, a bad filter).
    virtual Status lastError() const { return Status::ok(); }
    // About how many records the read started last holds; -1 when unknown.
    virtual int64_t expectedCount() { return -1; }

    // One record by its id; NotFound when it is not there.
    virtual Status fetch(int32_t id, int32_t sub, RecordBuffer& into) = 0;
    // Whether the stored record is one `filter` selects; a source that does
    // not filter passes every record.
    virtual Status passes(int32_t id, int32_t sub, const Filter& filter, bool& yes)
    {
        yes = true;
        return Status::ok();
    }
    // A new record: the table's defaults, or a copy of `rec` as it stands
    // (without its identity) when duplicating.
    virtual void prime(RecordBuffer& rec, bool duplicate) = 0;

    // A table adds the write to `changes`, which the list applies in one
    // short transaction; writing the same record again replaces the pending
    // one. A queue changes its vector at once.
    virtual Status write(ChangeSet& changes, RecordBuffer& rec, bool insert) = 0;
    virtual Status remove(ChangeSet& changes, const RecordBuffer& rec) = 0;
    // After `changes` was applied: the written record as stored (its number, its version).
    virtual void readBack(ChangeSet& changes, RecordBuffer& rec) {}
    // The pending write is gone (written or discarded).
    virtual void forgetPending() {}

    // Whether `rec` still equals the copy taken before an edit; a queue's
    // record always counts as changed.
    virtual bool unchanged(const void* rec, const void* copy) const { return false; }
    // The key that reads the table in the order of `column` (its first
    // component, a key that leaves no rows out); -1 when there is none.
    virtual int keyForColumn(int column) const { return -1; }
    // The key the last start() reads in.
    virtual int orderKey() const { return -1; }
};

// A table read in key order, one page (one SELECT, keyset on the key and the
// row id) per chunk; or, once setHierarchy() was called, walked as a tree:
// each record followed by its children, each level read through the
// hierarchy key with the parent's id as its prefix.
class TableSourceBase : public RecordSource {
public:
    TableSourceBase(ThreadContext& ctx, const TableDef& table, const KeyRef& primaryKey, const QString& keyField);

    const TableDef* table() const override { return &m_table; }
    bool isTree() const override { return m_treeKey >= 0; }
    int32_t recordId(const void* rec) const override;
    void setRecordId(void* rec, int32_t id) const override;
    Status start(const Filter& filter, int orderKey) override;
    bool readChunk(std::vector<SourceRecord>& out, int rows) override;
    bool atEnd() const override;
    Status lastError() const override { return m_error; }
    int64_t expectedCount() override;
    Status fetch(int32_t id, int32_t sub, RecordBuffer& into) override;
    Status passes(int32_t id, int32_t sub, const Filter& filter, bool& yes) override;
    void prime(RecordBuffer& rec, bool duplicate) override;
    bool unchanged(const void* rec, const void* copy) const override;
    int keyForColumn(int column) const override;
    int orderKey() const override { return m_orderKey; }

    // Walks the table as a tree through `key`, whose first component is the
    // parent field; the top level is the records whose parent is `startId`.
    void setHierarchy(const KeyRef& key, const QString& parentField, int32_t startId = 0);
    void setStartId(int32_t startId) { m_startId = startId; }

    ThreadContext& context() const { return m_ctx; }
    int keyColumn() const { return m_keyColumn; }

protected:
    FileManagerBase& fileManager() const;

private:
    struct TreeLevel {
        RangeCursor cursor;
        std::vector<RecordBuffer> page;
        std::size_t next = 0;
        int32_t depth = 1;
        int32_t parent = 0; // the id whose children this level holds
    };
    KeyRef keyRef(int key) const;
    bool readPage(RangeCursor& cursor, std::vector<RecordBuffer>& page, int rows);

    ThreadContext& m_ctx;
    const TableDef& m_table;
    int m_primaryKey = -1;
    int m_keyColumn = -1;
    std::vector<QByteArray> m_keyNames;
    Filter m_filter;
    int m_orderKey = -1;
    RangeCursor m_cursor;
    Status m_error;
    // The tree walk.
    int m_treeKey = -1;
    int32_t m_startId = 0;
    std::vector<TreeLevel> m_levels;
};

template <class T>
class TableSource final : public TableSourceBase {
public:
    TableSource(ThreadContext& ctx, const KeyRef& primaryKey, const QString& keyField)
        : TableSourceBase(ctx, T::table(), primaryKey, keyField)
    {}

    const RecordType& recordType() const override { return RecordType::of<T>(); }

    Status write(ChangeSet& changes, RecordBuffer& rec, bool insert) override
    {
        const T& r = rec.as<T>();
        if (m_pending.isValid())
            changes.record<T>(m_pending) = r;
        else
            m_pending = insert ? changes.insert(r) : changes.update(r);
        return Status::ok();
    }
    Status remove(ChangeSet& changes, const RecordBuffer& rec) override
    {
        m_pending = changes.remove(rec.as<T>());
        return Status::ok();
    }
    void readBack(ChangeSet& changes, RecordBuffer& rec) override
    {
        if (m_pending.isValid())
            rec.as<T>() = changes.record<T>(m_pending);
    }
    void forgetPending() override { m_pending = ChangeSet::Ref(); }

private:
    ChangeSet::Ref m_pending;
};

// A queue of the window: the records live in `source` and are changed there.
// A new record gets the next free id when it is written with id 0.
template <class T>
class QueueSource final : public RecordSource {
public:
    QueueSource(std::vector<T>& source, int32_t T::*idField) : m_source(source), m_id(idField) {}

    const RecordType& recordType() const override { return RecordType::of<T>(); }
    int32_t recordId(const void* rec) const override { return static_cast<const T*>(rec)->*m_id; }
    void setRecordId(void* rec, int32_t id) const override { static_cast<T*>(rec)->*m_id = id; }

    Status start(const Filter&, int) override
    {
        m_next = 0;
        return Status::ok();
    }
    bool readChunk(std::vector<SourceRecord>& out, int rows) override
    {
        const std::size_t end = std::min(m_source.size(), m_next + std::size_t(std::max(rows, 1)));
        const bool any = m_next < end;
        for (; m_next < end; ++m_next) {
            SourceRecord r{RecordBuffer(recordType()), 0};
            r.record.assign(&m_source[m_next]);
            out.push_back(std::move(r));
        }
        return any;
    }
    bool atEnd() const override { return m_next >= m_source.size(); }
    int64_t expectedCount() override { return int64_t(m_source.size()); }

    Status fetch(int32_t id, int32_t, RecordBuffer& into) override
    {
        const T* found = find(id);
        if (!found)
            return Status::fail(Status::Code::NotFound, {}, {});
        into.assign(found);
        return Status::ok();
    }
    void prime(RecordBuffer& rec, bool) override { rec.clear(); }

    Status write(ChangeSet&, RecordBuffer& rec, bool insert) override
    {
        T& r = rec.as<T>();
        if (insert) {
            if (r.*m_id == 0) {
                int32_t highest = 0;
                for (const T& e : m_source)
                    highest = std::max(highest, e.*m_id);
                r.*m_id = highest + 1;
            }
            m_source.push_back(r);
            return Status::ok();
        }
        if (T* found = find(r.*m_id)) {
            *found = r;
            return Status::ok();
        }
        return Status::fail(Status::Code::NotFound, {}, {});
    }
    Status remove(ChangeSet&, const RecordBuffer& rec) override
    {
        const int32_t id = rec.as<T>().*m_id;
        auto it = std::find_if(m_source.begin(), m_source.end(), [&](const T& e) { return e.*m_id == id; });
        if (it == m_source.end())
            return Status::fail(Status::Code::NotFound, {}, {});
        const std::size_t at = std::size_t(it - m_source.begin());
        m_source.erase(it);
        if (at < m_next)
            --m_next;
        return Status::ok();
    }

private:
    T* find(int32_t id)
    {
        for (T& e : m_source)
            if (e.*m_id == id)
                return &e;
        return nullptr;
    }

    std::vector<T>& m_source;
    int32_t T::*m_id;
    std::size_t m_next = 0;
};

} // namespace zarn

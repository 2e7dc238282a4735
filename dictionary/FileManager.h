#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dictionary/Filter.h"
#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Where a key walk has got to; the rows are read a page at a time (keyset on
// the key's components and the row id), and no statement stays open between
// pages.
struct RangeCursor {
    int key = -1; // -1: every record, in the order they were added
    KeyValues prefix;
    Filter filter;
    bool started = false;
    bool done = false;
    KeyValues last; // key components of the last row read
    int64_t lastId = 0;
    int pageRows = 500;
    Status error; // why the walk could not start (an unknown key)
};

// The type-free part of a table's file manager (Access:<Label>). Records are
// passed as pointers to the declaration's record type.
class FileManagerBase {
public:
    FileManagerBase(ThreadContext& ctx, const TableDef& table);
    virtual ~FileManagerBase();
    FileManagerBase(const FileManagerBase&) = delete;
    FileManagerBase& operator=(const FileManagerBase&) = delete;

    const TableDef& table() const { return m_table; }
    ThreadContext& context() const { return m_ctx; }
    // The failure of the last read (Locked, IoError); Ok after a read that worked,
    // whether or not it found a record.
    const Status& lastError() const { return m_lastError; }

    void primeInto(void* rec) const;
    bool fetchInto(const KeyRef& key, const KeyValues& values, void* rec);
    bool fetchByIdInto(int64_t rowId, void* rec);
    [[nodiscard]] Status insertRecord(void* rec);
    // `asRead`: the record as read, unchanged (see engine::update).
    [[nodiscard]] Status updateRecord(void* rec, const void* asRead = nullptr);
    [[nodiscard]] Status removeRecord(const void* rec);
    int64_t countRows(const KeyRef* key, const KeyValues& prefix, const Filter& filter);
    // SUM of each named Decimal or whole-number column over the rows the key
    // prefix and the filter select, in one statement. Decimals come back at
    // their column's scale; a sum too large for 64 bits, an unknown field or a
    // text field fails with lastError() set and answers nothing.
    std::optional<std::vector<Decimal>> sumRows(const QStringList& fields, const KeyRef* key, const KeyValues& prefix,
                                                const Filter& filter);
    // Sums per value of a whole-number column, in one statement: for each
    // group, SUM of each term's field over the group's rows that meet the
    // term's condition (every row when it has none). Only rows that meet
    // `filter` count; a group without such rows is absent.
    struct SumTerm {
        QString field;
        Filter when = {};
    };
    std::optional<std::map<int64_t, std::vector<Decimal>>> groupSums(const QString& groupField,
                                                                     const std::vector<SumTerm>& terms,
                                                                     const Filter& filter = {});
    // The number an insert would give the key's auto-numbered component now.
    int64_t nextNumber(const KeyRef& key, const KeyValues& leading = {});
    // The refusal of a write naming row `number` of a never-reused key that
    // no row has, the row named as the window shows it (`shownAs`, or the
    // number when blank): what the file can tell of why it is missing.
    [[nodiscard]] Status absentRefusal(const KeyRef& key, int64_t number, const QString& shownAs);

    // Reads the next page of a walk into `out` through `emplace`, which makes
    // a new default record at the end of `out` and answers its address. False
    // at the end of the walk or when the read failed (lastError() tells).
    bool readPage(RangeCursor& cursor, void* out, void* (*emplace)(void* out));
    // Every page of a walk; the read's failure, if any.
    [[nodiscard]] Status readAllPages(RangeCursor cursor, void* out, void* (*emplace)(void* out));
    RangeCursor startRange(const KeyRef& key, KeyValues prefix, Filter filter);
    RangeCursor startWalk(Filter filter);

protected:
    ThreadContext& m_ctx;
    const TableDef& m_table;
    Status m_lastError;
};

// Access:<Label> of one context: reads and writes of one table, with the
// declaration's defaults, checks, stamps, hooks and notices, but without the
// relation rules (those are RelationManager's).
template <class T>
class FileManager : public FileManagerBase {
public:
    using FileManagerBase::FileManagerBase;

    static FileManager& checked(FileManagerBase& b);

private:
    static void* emplace(void* out) { return &static_cast<std::vector<T>*>(out)->emplace_back(); }
    Status readInto(std::vector<T>& out, RangeCursor cursor)
    {
        out.clear();
        Status s = readAllPages(std::move(cursor), &out, &emplace);
        if (!s)
            out.clear();
        return s;
    }

public:
    // A new record with the declaration's defaults; its auto-number is taken on insert.
    T prime() const
    {
        T r{};
        primeInto(&r);
        return r;
    }
    // The first record in key order whose leading components equal `values` in
    // `out`, or nullopt when there is none. A read that failed leaves `out`
    // empty and answers the failure: "could not read" is not "no record".
    //     std::optional<Matter> m;
    //     if (Status s = fm.fetch(m, Matter::JobCodeKey, {job}); !s)
    //         return s;
    [[nodiscard]] Status fetch(std::optional<T>& out, const KeyRef& key, const KeyValues& values)
    {
        out.reset();
        T r{};
        if (fetchInto(key, values, &r))
            out = std::move(r);
        return lastError();
    }
    // Fills in the auto-number and the row identity of `rec`.
    [[nodiscard]] Status insert(T& rec) { return insertRecord(&rec); }
    // `rec` as read and changed; refused with Changed when the stored row moved on.
    [[nodiscard]] Status update(T& rec) { return updateRecord(&rec); }
    // `before` as read and left unchanged, `after` the changed copy.
    [[nodiscard]] Status update(const T& before, T& after)
    {
        after.zRow = before.zRow;
        return updateRecord(&after, &before);
    }
    [[nodiscard]] Status remove(const T& rec) { return removeRecord(&rec); }

    // The records of a key in key order, limited to those whose leading key
    // components equal `prefix` and that pass `filter`, in place of `out`'s
    // contents. A read that failed (Locked, IoError) leaves `out` empty and
    // answers the failure, which the caller reports or refuses with: "could
    // not read" is not "no rows".
    //     std::vector<Matter> same;
    //     if (Status s = fm.read(same, Matter::ShortnameKey, {name}); !s)
    //         return s;
    [[nodiscard]] Status read(std::vector<T>& out, const KeyRef& key, KeyValues prefix = {}, Filter filter = {})
    {
        return readInto(out, startRange(key, std::move(prefix), std::move(filter)));
    }
    // Every record (of a table without keys, say), in the order they were added.
    [[nodiscard]] Status readAll(std::vector<T>& out, Filter filter = {})
    {
        return readInto(out, startWalk(std::move(filter)));
    }
    // The first `most` records of read() (a batch of a long walk).
    [[nodiscard]] Status readSome(std::vector<T>& out, int most, const KeyRef& key, KeyValues prefix = {},
                                  Filter filter = {})
    {
        RangeCursor cursor = startRange(key, std::move(prefix), std::move(filter));
        cursor.pageRows = std::max(most, 1);
        out.clear();
        readPage(cursor, &out, &emplace);
        if (!lastError())
            out.clear();
        return lastError();
    }
    // The first record of read() in `out`, or nullopt when there is none.
    [[nodiscard]] Status readFirst(std::optional<T>& out, const KeyRef& key, KeyValues prefix = {}, Filter filter = {})
    {
        std::vector<T> one;
        const Status s = readSome(one, 1, key, std::move(prefix), std::move(filter));
        out.reset();
        if (!one.empty())
            out = std::move(one.front());
        return s;
    }
    // The number of records that pass `filter` in `out`; a read that failed
    // answers the failure and leaves `out` 0, which is then no count at all.
    [[nodiscard]] Status count(int64_t& out, const Filter& filter = {})
    {
        out = countRows(nullptr, {}, filter);
        return lastError();
    }
    // The number of records of read() with the same arguments.
    [[nodiscard]] Status count(int64_t& out, const KeyRef& key, const KeyValues& prefix, const Filter& filter = {})
    {
        out = countRows(&key, prefix, filter);
        return lastError();
    }
    // The sum of each field over the records of read() (see sumRows), in
    // `out`; a read that failed leaves `out` empty and answers the failure.
    [[nodiscard]] Status sums(std::vector<Decimal>& out, const QStringList& fields, const KeyRef& key,
                              const KeyValues& prefix, const Filter& filter = {})
    {
        std::optional<std::vector<Decimal>> s = sumRows(fields, &key, prefix, filter);
        out = s ? std::move(*s) : std::vector<Decimal>{};
        return lastError();
    }
};

// Made for the declaration of its record type only (Person is not Contact).
void checkRecordType(const FileManagerBase& b, std::type_index wanted);

template <class T>
FileManager<T>& FileManager<T>::checked(FileManagerBase& b)
{
    checkRecordType(b, typeid(T));
    return static_cast<FileManager<T>&>(b);
}

} // namespace zarn

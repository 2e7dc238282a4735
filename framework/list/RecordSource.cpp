/*
 * Implements the table-backed source. TableSourceBase resolves its keys and key field on the
 * table's main definition when it is built, then reads through the thread's FileManagerBase one
 * page at a time. start() opens either one key-ordered cursor or, once a hierarchy key is set, the
 * top level of a tree walk. readChunk() drains that state across calls. File-manager failures are
 * kept in m_error; a Status that tests false is a failure.
 */
#include "framework/list/RecordSource.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary/ThreadContext.h"

namespace zarn {

namespace {

// A key or field that a list names but its table lacks stops the program, after the name is
// printed.
[[noreturn]] void badList(const TableDef& table, const QString& what)
{
    std::fprintf(stderr, "zarn: a list over %s names %s\n", qUtf8Printable(table.label()), qUtf8Printable(what));
    std::abort();
}

// Where FileManagerBase::readPage puts the records of a page.
struct PageSink {
    std::vector<RecordBuffer>* page;
    const RecordType* type;
};

// Called by the file manager for each record of a page: appends a new record of the source's type
// and hands back its storage to be filled.
void* emplaceRecord(void* out)
{
    auto* sink = static_cast<PageSink*>(out);
    sink->page->emplace_back(*sink->type);
    return sink->page->back().get();
}

} // namespace

TableSourceBase::TableSourceBase(ThreadContext& ctx, const TableDef& table, const KeyRef& primaryKey,
                                 const QString& keyField)
    : m_ctx(ctx), m_table(table)
{
    const TableDef& m = table.main();
    m_primaryKey = m.keyIndex(primaryKey);
    if (m_primaryKey < 0)
        badList(table, QStringLiteral("key %1").arg(QString::fromUtf8(primaryKey.name)));
    m_keyColumn = m.columnIndex(keyField);
    if (m_keyColumn < 0)
        badList(table, QStringLiteral("field %1").arg(keyField));
    // Key names are kept as owned bytes, so the pointers that keyRef hands out live as long as the
    // source.
    for (const TableDef::Key& k : m.keys())
        m_keyNames.push_back(k.name.toUtf8());
    m_orderKey = m_primaryKey;
}

FileManagerBase& TableSourceBase::fileManager() const
{
    return m_ctx.fileFor(m_table);
}

KeyRef TableSourceBase::keyRef(int key) const
{
    return KeyRef{m_keyNames[std::size_t(key)].constData(), key};
}

int32_t TableSourceBase::recordId(const void* rec) const
{
    return static_cast<int32_t>(readColumn(m_table.main().columns()[std::size_t(m_keyColumn)], rec).integer());
}

void TableSourceBase::setRecordId(void* rec, int32_t id) const
{
    writeColumn(m_table.main().columns()[std::size_t(m_keyColumn)], rec, id);
}

void TableSourceBase::setHierarchy(const KeyRef& key, const QString& parentField, int32_t startId)
{
    const TableDef& m = m_table.main();
    m_treeKey = m.keyIndex(key);
    if (m_treeKey < 0)
        badList(m_table, QStringLiteral("key %1").arg(QString::fromUtf8(key.name)));
    // The parent field must be the key's first component, so a range started with a parent id as
    // its prefix reads that parent's children.
    if (m.keys()[std::size_t(m_treeKey)].columns.front() != m.columnIndex(parentField))
        badList(m_table, QStringLiteral("a hierarchy key that does not start with %1").arg(parentField));
    m_startId = startId;
}

Status TableSourceBase::start(const Filter& filter, int orderKey)
{
    m_filter = filter;
    m_error = Status::ok();
    FileManagerBase& fm = fileManager();
    if (isTree()) {
        m_levels.clear();
        TreeLevel top;
        top.cursor = fm.startRange(keyRef(m_treeKey), {m_startId}, filter);
        top.parent = m_startId;
        m_levels.push_back(std::move(top));
    } else {
        // An order key out of range, such as -1, falls back to the primary key. A tree ignores
        // orderKey and reads through the hierarchy key.
        m_orderKey = orderKey >= 0 && orderKey < int(m_keyNames.size()) ? orderKey : m_primaryKey;
        m_cursor = fm.startRange(keyRef(m_orderKey), {}, filter);
    }
    if (!fm.lastError())
        m_error = fm.lastError();
    return m_error;
}

int64_t TableSourceBase::expectedCount()
{
    // A tree's levels are read through the same filter; the whole table bounds them.
    const int64_t n = fileManager().countRows(nullptr, {}, m_filter);
    return fileManager().lastError() ? n : -1;
}

bool TableSourceBase::readPage(RangeCursor& cursor, std::vector<RecordBuffer>& page, int rows)
{
    // A request for fewer than one row still reads one. The result is false when the page came
    // back empty.
    cursor.pageRows = std::max(rows, 1);
    PageSink sink{&page, &recordType()};
    FileManagerBase& fm = fileManager();
    const bool any = fm.readPage(cursor, &sink, &emplaceRecord);
    if (!fm.lastError())
        m_error = fm.lastError();
    return any && !page.empty();
}

bool TableSourceBase::readChunk(std::vector<SourceRecord>& out, int rows)
{
    if (!isTree()) {
        if (m_cursor.done)
            return false;
        std::vector<RecordBuffer> page;
        if (!readPage(m_cursor, page, rows))
            return false;
        for (RecordBuffer& r : page)
            out.push_back(SourceRecord{std::move(r), 0});
        return true;
    }

    // Depth first: each record is followed by its children, then by its next
    // sibling. Every level reads a page at a time, so nothing stays open.
    int added = 0;
    while (added < rows && !m_levels.empty()) {
        TreeLevel& level = m_levels.back();
        // A level whose page is used up reads its next page, or is dropped once its cursor is
        // done. A failed read that sets an error ends the whole walk; an empty page without an
        // error drops only that level.
        if (level.next >= level.page.size()) {
            if (level.cursor.done) {
                m_levels.pop_back();
                continue;
            }
            level.page.clear();
            level.next = 0;
            if (!readPage(level.cursor, level.page, rows)) {
                if (!m_error) {
                    m_levels.clear();
                    break;
                }
                m_levels.pop_back();
            }
            continue;
        }
        // The top level has depth 1, so a top record A reads as level 1 and its child B as level
        // 2.
        SourceRecord r{std::move(level.page[level.next++]), level.depth};
        const int32_t id = recordId(r.record.get());
        const int32_t depth = level.depth;
        out.push_back(std::move(r));
        ++added;
        // A record that names one of its own ancestors as its parent would
        // make the walk endless; its children are not followed again.
        const bool onPath =
            std::any_of(m_levels.begin(), m_levels.end(), [id](const TreeLevel& l) { return l.parent == id; });
        if (onPath)
            continue;
        // The children's level goes on top of the stack, so the next pass reads A's children
        // before A's next sibling. The stack is kept between calls, so a walk stopped at `rows`
        // resumes there.
        TreeLevel children;
        children.cursor = fileManager().startRange(keyRef(m_treeKey), {id}, m_filter);
        children.depth = depth + 1;
        children.parent = id;
        m_levels.push_back(std::move(children));
    }
    return added > 0;
}

bool TableSourceBase::atEnd() const
{
    return isTree() ? m_levels.empty() : m_cursor.done;
}

Status TableSourceBase::fetch(int32_t id, int32_t, RecordBuffer& into)
{
    // A buffer that is empty or of another type is rebuilt first, and the sub id is not used. A
    // lookup that finds nothing without an error is NotFound.
    if (into.isNull() || into.type() != &recordType())
        into = RecordBuffer(recordType());
    FileManagerBase& fm = fileManager();
    if (fm.fetchInto(keyRef(m_primaryKey), {id}, into.get()))
        return Status::ok();
    if (!fm.lastError())
        return fm.lastError();
    return Status::fail(Status::Code::NotFound, {}, {});
}

Status TableSourceBase::passes(int32_t id, int32_t, const Filter& filter, bool& yes)
{
    // An empty filter passes without a read. Otherwise the record passes when the count of rows
    // with its id under the filter is above zero. On a failed count the error is returned and yes
    // stays true.
    yes = true;
    if (filter.isEmpty())
        return Status::ok();
    FileManagerBase& fm = fileManager();
    const KeyRef key = keyRef(m_primaryKey);
    const int64_t n = fm.countRows(&key, {id}, filter);
    if (!fm.lastError())
        return fm.lastError();
    yes = n > 0;
    return Status::ok();
}

void TableSourceBase::prime(RecordBuffer& rec, bool duplicate)
{
    if (rec.isNull() || rec.type() != &recordType())
        rec = RecordBuffer(recordType());
    if (duplicate) {
        // A copy of the selected record that is not yet stored anywhere.
        m_table.main().ops().meta(rec.get()) = RecordMeta{};
        setRecordId(rec.get(), 0);
        return;
    }
    rec.clear();
    fileManager().primeInto(rec.get());
}

bool TableSourceBase::unchanged(const void* rec, const void* copy) const
{
    // Compares through readColumn, so texts that differ only in trailing blanks count as
    // unchanged.
    for (const TableDef::Column& c : m_table.main().columns())
        if (!(readColumn(c, rec) == readColumn(c, copy)))
            return false;
    return true;
}

int TableSourceBase::keyForColumn(int column) const
{
    // The first key in declaration order that is not optional and starts with the column wins. A
    // tree never offers one.
    if (isTree() || column < 0)
        return -1;
    const std::vector<TableDef::Key>& keys = m_table.main().keys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].opt && keys[i].columns.front() == column)
            return int(i);
    return -1;
}

} // namespace zarn

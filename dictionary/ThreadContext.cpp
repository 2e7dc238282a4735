/*
 * Holds a context's state in a Private: a data-file connection opened on first use, side-file
 * connections keyed by path, and one file manager and one relation manager per table, each made on
 * first request through the table's ops. connection() chooses the side file or the data file. The
 * data file comes from a borrowed handle, then the name fixed at construction, then the bound
 * name, checked in that order. The connections stay open until close(), which refuses while any of
 * them is in a transaction.
 */
#include "dictionary/ThreadContext.h"

#include <atomic>
#include <unordered_map>

#include <QHash>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableNames.h"

namespace zarn {

namespace {

// Atomic, so contexts built on different threads get distinct ids.
std::atomic<int> g_nextContextId{1};

} // namespace

struct ThreadContext::Private {
    QString fixedDataFile;
    QString dataFile;
    sqlite3* borrowed = nullptr;
    int id = g_nextContextId++;
    // Managers go before the connections they use.
    std::unique_ptr<Connection> data;
    // Keyed by path, so side tables that share a file share one connection.
    QHash<QString, std::shared_ptr<Connection>> sides;
    std::unordered_map<const TableDef*, std::unique_ptr<FileManagerBase>> files;
    std::unordered_map<const TableDef*, std::unique_ptr<RelationManagerBase>> relates;
};

ThreadContext::ThreadContext() : d(std::make_unique<Private>()) {}

ThreadContext::ThreadContext(const QString& dataFile) : d(std::make_unique<Private>())
{
    d->fixedDataFile = dataFile;
}

ThreadContext::ThreadContext(const QString& dataFile, sqlite3* borrowed) : d(std::make_unique<Private>())
{
    d->fixedDataFile = dataFile;
    d->borrowed = borrowed;
}

ThreadContext::~ThreadContext()
{
    // Relation managers are destroyed first, then file managers, and both go before the
    // connections destroyed with the Private.
    d->relates.clear();
    d->files.clear();
}

FileManagerBase& ThreadContext::fileFor(const TableDef& table)
{
    // operator[] inserts an empty slot on the first lookup, and makeFile fills it only that once.
    auto& slot = d->files[&table];
    if (!slot)
        slot.reset(table.ops().makeFile(*this, table));
    return *slot;
}

RelationManagerBase& ThreadContext::relateFor(const TableDef& table)
{
    auto& slot = d->relates[&table];
    if (!slot)
        slot.reset(table.ops().makeRelate(*this, table));
    return *slot;
}

Connection* ThreadContext::connection(const TableDef* table, Status* error)
{
    Status failure;
    if (table && table->isSideFile()) {
        const QString path = TableLocation(*table);
        // An empty path means no location was set for this table, so the error names the table's
        // stored name.
        if (path.isEmpty()) {
            if (error)
                *error = FileErrors::notOpen(table->stored());
            return nullptr;
        }
        auto it = d->sides.constFind(path);
        if (it != d->sides.constEnd())
            return it->get();
        std::unique_ptr<Connection> c = Connection::open(path, Connection::Kind::SideFile, failure);
        if (!c) {
            if (error)
                *error = failure;
            return nullptr;
        }
        Connection* raw = c.get();
        // The raw pointer returned stays valid until close() or destruction clears the map.
        d->sides.insert(path, std::shared_ptr<Connection>(std::move(c)));
        return raw;
    }
    if (d->data)
        return d->data.get();
    if (d->borrowed) {
        d->data = Connection::borrow(d->borrowed, d->fixedDataFile);
        d->dataFile = d->fixedDataFile;
        return d->data.get();
    }
    // A name fixed at construction wins. Otherwise the bound name is read only now, so rebinding
    // later does not move a context that is already open.
    const QString path = d->fixedDataFile.isEmpty() ? boundDataFile() : d->fixedDataFile;
    if (path.isEmpty()) {
        if (error)
            *error = FileErrors::notOpen(table ? table->stored() : QStringLiteral("data file"));
        return nullptr;
    }
    d->data = Connection::open(path, Connection::Kind::DataFile, failure);
    if (!d->data) {
        if (error)
            *error = failure;
        return nullptr;
    }
    // Records the path actually opened, so dataFile() keeps reporting it after the binding
    // changes.
    d->dataFile = path;
    return d->data.get();
}

QString ThreadContext::dataFile() const
{
    if (d->data)
        return d->dataFile;
    return d->fixedDataFile.isEmpty() ? boundDataFile() : d->fixedDataFile;
}

bool ThreadContext::close()
{
    // Returns before closing anything, so a refused close leaves every connection as it was.
    if (d->data && d->data->inTransaction())
        return false;
    for (const auto& c : std::as_const(d->sides))
        if (c->inTransaction())
            return false;
    d->data.reset();
    d->sides.clear();
    return true;
}

bool ThreadContext::inWriteTransaction() const
{
    // A broken connection, or a frame left failed by a BEGIN or check that did not succeed, counts
    // as no open write transaction.
    if (!d->data || d->data->broken)
        return false;
    for (const Connection::Frame& f : d->data->frames)
        if (f.failed)
            return false;
    return d->data->inTransaction();
}

int ThreadContext::threadId() const
{
    return d->id;
}

} // namespace zarn

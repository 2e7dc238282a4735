#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "dictionary/TableDecl.h"

struct sqlite3;

namespace zarn {

class Connection;
class FileManagerBase;
class RelationManagerBase;
template <class T>
class FileManager;
template <class T>
class RelationManager;

// The request handed to a form and the answer it leaves, as the Parts number them.
enum class Request : uint8_t { None = 0, Insert = 1, Change = 2, Delete = 3, Select = 4, Process = 5, View = 6 };
enum class Response : uint8_t { None = 0, Completed = 1, Cancelled = 2 };

// What the original kept per thread: its own connection to the data file (and
// to each side file it uses), the request/response pair of its forms, the
// SuppressStamps switch, and a file manager and a relation manager per table,
// made on first use. Each window owns one; a worker thread makes its own. A
// context is used by one thread at a time.
//
// The data file is the one named by SetTableNames when the context first
// reaches a table of it (or the one given to the constructor); the context
// keeps that file until it is destroyed or close() is called.
class ThreadContext {
public:
    ThreadContext();
    explicit ThreadContext(const QString& dataFile);
    // A context on a connection to `dataFile` opened elsewhere, which it
    // uses as it is and leaves open (the conversion's, inside its steps).
    ThreadContext(const QString& dataFile, sqlite3* borrowed);
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    template <class T>
    FileManager<T>& file(); // Access:<Label>
    template <class T>
    RelationManager<T>& relate(); // Relate:<Label>

    FileManagerBase& fileFor(const TableDef& table);
    RelationManagerBase& relateFor(const TableDef& table);

    // The connection of the file holding `table` (the data file for null),
    // opened, and the file's missing tables made, on first use; null with
    // `error` set when it cannot be opened.
    Connection* connection(const TableDef* table, Status* error = nullptr);
    // The data file in use (or to be used on first access).
    QString dataFile() const;
    // Closes every connection, so that the next access opens the files named
    // then; false (and nothing closed) while a write transaction is open.
    bool close();
    // Whether a WriteTransaction is open on the data file's connection. A
    // guard whose BEGIN failed (a lock that did not clear) does not count.
    bool inWriteTransaction() const;

    // Number that identifies this context in table-changed notices.
    int threadId() const;

    Request GlobalRequest = Request::None;
    Response GlobalResponse = Response::None;
    // While set, the stamps declared switchable are left as the writer set them.
    bool SuppressStamps = false;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zarn

#include "dictionary/FileManager.h"
#include "dictionary/RelationManager.h"

namespace zarn {

template <class T>
FileManager<T>& ThreadContext::file()
{
    return static_cast<FileManager<T>&>(FileManager<T>::checked(fileFor(T::table())));
}

template <class T>
RelationManager<T>& ThreadContext::relate()
{
    return static_cast<RelationManager<T>&>(RelationManager<T>::checked(relateFor(T::table())));
}

} // namespace zarn

#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class Connection;
class TableDef;
class ThreadContext;

// A scoped write transaction on one file of a context (the data file unless
// a side-file table is named).
//
//     WriteTransaction tx(ctx);                  // BEGIN IMMEDIATE
//     if (Status s = ctx.file<Matter>().insert(m); !s) return s;
//     return tx.commit();                        // leaving scope without commit rolls back
//
// A guard made while another is open on the same connection is a SAVEPOINT:
// leaving it without commit rolls back to the savepoint only, and the outer
// guard decides. Every write of a file manager runs inside such a guard of its
// own, so a write with its hooks and cascades is all or nothing.
//
// When BEGIN finds the file locked past the busy wait, status() is Locked and
// every write on the connection is refused with it until the guard is gone.
//
// Just before the outermost COMMIT the matters marked by hooks are recomputed
// once each (invoice totals, then work totals) through Services; after a
// successful COMMIT the table-changed notices go out, each word once, and the
// after-commit actions run in the order they were added. A rollback drops the
// marks, notices and actions of what it undid.
//
// While the outermost transaction is open, messages shown on its thread wait
// and appear once it has ended (platform/Prompt.h): the lock is never held
// while a message box is open.
class WriteTransaction {
public:
    explicit WriteTransaction(ThreadContext& ctx);
    WriteTransaction(ThreadContext& ctx, const TableDef& table);
    // For the engine's single-row writes: inside an open transaction no
    // savepoint is made; a failure is undone by `undo` (set once the row is
    // written) when nothing else was written meanwhile, and otherwise fails the
    // whole transaction.
    struct Light {};
    WriteTransaction(ThreadContext& ctx, const TableDef& table, Light);
    void setUndo(std::function<void()> undo);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    const Status& status() const { return m_status; }
    explicit operator bool() const { return m_status.isOk(); }
    bool isNested() const { return m_depth > 0; }
    bool isOpen() const { return m_open; }

    [[nodiscard]] Status commit();
    void rollback();

    ThreadContext& context() const { return m_ctx; }

    // A matter whose totals are recomputed once, just before COMMIT.
    enum class Totals : uint8_t { Work = 1, Invoices = 2, Both = 3 };
    void markMatter(int32_t jobCode, Totals which);
    // Posted to TableNotices after COMMIT.
    void notice(const QString& word);
    // Runs after COMMIT, for work that must only follow a durable change.
    void afterCommit(std::function<void()> action);

private:
    void begin(bool light);
    void endHold();

    ThreadContext& m_ctx;
    Connection* m_conn = nullptr;
    QString m_what; // the table (or file) failures name
    Status m_status;
    int m_depth = 0;
    bool m_open = false;
    bool m_light = false;
    bool m_holding = false;      // the thread's messages wait until the outermost transaction ends
    int64_t m_changes = 0;       // rows changed on the connection when a light guard began
    int64_t m_undoneChanges = 0; // ... and once its own row was written
    std::function<void()> m_undo;
};

} // namespace zarn

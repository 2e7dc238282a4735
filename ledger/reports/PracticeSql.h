#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QString>

#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "platform/Decimal.h"

namespace zarn {

// One read-only query of the practice reports on a context's data file:
// integer parameters ?1.. bound in order, rows stepped with next(). ok()
// tells afterwards whether every row was read (false when the file could not
// be opened, the statement not prepared or a step failed).
class SqlRows {
public:
    SqlRows(ThreadContext& ctx, const QByteArray& sql, std::initializer_list<int64_t> params)
    {
        Connection* c = ctx.connection(nullptr);
        if (!c) {
            m_failed = true;
            return;
        }
        m_stmt.emplace(c->prepare(sql));
        if (!*m_stmt) {
            m_failed = true;
            return;
        }
        int i = 1;
        for (int64_t p : params)
            sqlite3_bind_int64(m_stmt->get(), i++, p);
    }

    bool next()
    {
        if (m_failed || m_done)
            return false;
        const int rc = sqlite3_step(m_stmt->get());
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        m_failed = rc != SQLITE_DONE;
        return false;
    }
    bool ok() const { return !m_failed; }

    int32_t integer(int i) const { return sqlite3_column_int(m_stmt->get(), i); }
    int64_t int64(int i) const { return sqlite3_column_int64(m_stmt->get(), i); }
    // A money column, stored in cents.
    Decimal amount(int i) const { return Decimal(sqlite3_column_int64(m_stmt->get(), i), 2); }
    bool isNull(int i) const { return sqlite3_column_type(m_stmt->get(), i) == SQLITE_NULL; }
    QString text(int i) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt->get(), i));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt->get(), i)) : QString();
    }

private:
    std::optional<Stmt> m_stmt;
    bool m_failed = false;
    bool m_done = false;
};

} // namespace zarn

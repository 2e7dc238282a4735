#pragma once

#include <cstdint>
#include <initializer_list>

#include <QString>
#include <QStringView>

#include "dictionary/JoinedRead.h"
#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// One read-only query of the practice reports on a context's data file, its
// tables and columns named by their declarations (see JoinedRead): integer
// parameters ?1.. bound in order, rows stepped with next(). ok() tells
// afterwards whether every row was read (false when a name is unknown, the
// file could not be read or a step failed).
class SqlRows {
public:
    SqlRows(ThreadContext& ctx, QStringView sql, std::initializer_list<int64_t> params) : m_q(ctx, sql)
    {
        int i = 1;
        for (int64_t p : params)
            m_q.bind(i++, p);
    }

    bool next() { return m_q.next(); }
    bool ok() const { return m_q.status().isOk(); }

    int32_t integer(int i) const { return m_q.integer(i); }
    int64_t int64(int i) const { return m_q.int64(i); }
    // A money column straight from a declared field, at its scale.
    Decimal amount(int i) const { return m_q.decimal(i); }
    // A sum or other expression of money fields, at the scale of `field` ("Invoice.InvoiceTotal").
    Decimal amount(int i, QStringView field) const { return m_q.decimal(i, JoinedRead::scaleOf(field)); }
    bool isNull(int i) const { return m_q.isNull(i); }
    QString text(int i) const { return m_q.text(i); }

private:
    JoinedRead m_q;
};

} // namespace zarn

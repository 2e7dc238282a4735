#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "dictionary/Connection.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class TableDef;
class ThreadContext;

// A read of several tables joined, or of one table grouped, where one SQL
// statement does what a read per row would do many times over. Tables and
// columns are named by their declarations, so a renamed or mistyped field
// fails the read instead of reading nothing:
//
//   {Label alias} or {Label}    the declared table (by label), stored name quoted
//   {alias.Field} {Label.Field} its declared column, stored name quoted
//   {rows alias.Key}            the rows the key holds (an optional key's
//                               condition), so that its index can be used
//
// Parameters ?1.. are bound by type; a result column straight from a declared
// column is read at its declared scale (`decimal(i)`), an expression at the
// scale the caller names.
//
//     JoinedRead q(ctx, u"SELECT {a.ReceiptCode}, {a.Amount}, {m.ShortName} FROM {ReceiptAllocation a} "
//                       u"LEFT JOIN {Invoice v} ON {v.InvoiceCode} = {a.InvoiceCode} "
//                       u"LEFT JOIN {Matter m} ON {m.JobCode} = {v.JobCode} WHERE {a.ReceiptCode} = ?1");
//     q.bind(1, receipt);
//     while (q.next())
//         use(q.integer(0), q.decimal(1), q.text(2));
//     if (!q.status())
//         return q.status(); // "could not read" is not "no rows"
//
// The statement is the connection's cached one: it is reset when the read
// goes. Each thread translates a template once.
class JoinedRead {
public:
    JoinedRead(ThreadContext& ctx, QStringView sql);
    JoinedRead(const JoinedRead&) = delete;
    JoinedRead& operator=(const JoinedRead&) = delete;

    void bind(int at, int64_t value);
    void bind(int at, int32_t value) { bind(at, int64_t(value)); }
    void bind(int at, const QString& value);

    // The next row; false at the end or on a failure (then status() says which).
    bool next();
    const Status& status() const { return m_status; }

    bool isNull(int column) const;
    int32_t integer(int column) const;
    int64_t int64(int column) const;
    QString text(int column) const;
    // A column straight from a declared Dec field, at its scale.
    Decimal decimal(int column) const;
    // An expression of money or quantity columns, at `scale`.
    Decimal decimal(int column, int scale) const;

    // The declared scale of a Dec field named "Label.Field", for an
    // expression of it (a sum); -1 when it names no declared Dec field.
    static int scaleOf(QStringView labelDotField);

    // The SQL the template stands for; empty (status() failed) when a name is unknown.
    static QByteArray translate(QStringView sql, Status& error);

private:
    sqlite3_stmt* st() const { return m_stmt ? m_stmt->get() : nullptr; }

    std::optional<Stmt> m_stmt;
    QString m_path;
    Status m_status;
    bool m_done = false;
    mutable std::vector<int> m_scales; // per result column; -2 until looked up, -1 not a declared Dec
};

} // namespace zarn

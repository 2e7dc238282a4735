#include "ledger/posting/JournalSums.h"

#include "dictionary/Connection.h"
#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"

namespace zarn {

namespace {

// Binds the range to ?1 from, ?2 to, ?3 closed left out, ?4 class, ?5
// year-end closing entries left out.
void bindRange(JoinedRead& q, const JournalSumRange& range)
{
    q.bind(1, range.from);
    q.bind(2, range.to);
    q.bind(3, range.excludeClosed ? 1 : 0);
    q.bind(4, range.accountClass.trimmed());
    q.bind(5, range.excludeYearEnd ? 1 : 0);
}

// Rows of journal id, account, date, amount, side, description, link type
// and link code; a null side (an entry without items) stays null.
std::optional<std::vector<PeriodItem>> readItems(JoinedRead& q)
{
    std::vector<PeriodItem> out;
    while (q.next()) {
        PeriodItem& p = out.emplace_back();
        p.JournalId = q.integer(0);
        p.AccountCode = q.integer(1);
        p.Date = q.integer(2);
        if (!q.isNull(3))
            p.Amount = q.decimal(3);
        if (!q.isNull(4))
            p.DebitCredit = q.text(4).trimmed();
        p.Description = q.text(5);
        p.LinkType = uint8_t(q.integer(6));
        p.LinkCode = q.integer(7);
    }
    if (!q.status())
        return std::nullopt;
    return out;
}

// The dates are one range on the column, open where 0, so that SQLite can
// step through each account's dates in the account key. That key is
// optional and leaves undated items out; a period from a date holds none,
// and saying so lets SQLite use it.
QString itemsInRange(const JournalSumRange& range)
{
    return QStringLiteral(
               " WHERE {i.Date} BETWEEN iif(?1 = 0, -2147483648, ?1) AND iif(?2 = 0, 2147483647, ?2)"
               " AND (?3 = 0 OR {i.Closed} = 0)"
               " AND (?4 = '' OR {i.AccountCode} IN (SELECT {a.AccountCode} FROM {Account a} WHERE {a.AccountClass} = "
               "?4))"
               " AND (?5 = 0 OR NOT EXISTS (SELECT 1 FROM {Journal y} WHERE {y.JournalId} = {i.JournalId} AND "
               "{y.LinkType} = 7))")
           + (range.from > 0 ? QStringLiteral(" AND {i.Date} <> 0") : QString());
}

} // namespace

std::optional<std::unordered_map<int32_t, Decimal>> SumJournalItemsByAccount(ThreadContext& ctx,
                                                                             const JournalSumRange& range)
{
    // One class's sums start from its accounts, so that each reads only its
    // own items through the account index rather than every item.
    const QString sum = QStringLiteral(
        "SELECT {i.AccountCode}, SUM(CASE WHEN {i.DebitCredit} = 'CR' THEN -{i.Amount} ELSE {i.Amount} END) ");
    JoinedRead q(ctx, range.accountClass.trimmed().isEmpty()
                          ? QString(sum + u"FROM {JournalItem i}" + itemsInRange(range) + u" GROUP BY {i.AccountCode}")
                          : QString(sum
                                    + u"FROM {Account c} JOIN {JournalItem i} ON {i.AccountCode} = {c.AccountCode} "
                                      u"AND {rows i.AccountKey}"
                                    + itemsInRange(range) + u" AND {c.AccountClass} = ?4 GROUP BY {i.AccountCode}"));
    bindRange(q, range);
    static const int scale = JoinedRead::scaleOf(u"JournalItem.Amount");
    std::unordered_map<int32_t, Decimal> out;
    while (q.next())
        out.emplace(q.integer(0), q.decimal(1, scale));
    if (!q.status())
        return std::nullopt;
    return out;
}

std::optional<std::vector<PeriodItem>> ReadPeriodItems(ThreadContext& ctx, const JournalSumRange& range)
{
    JoinedRead q(ctx, QString(u"SELECT {i.JournalId}, {i.AccountCode}, {i.Date}, {i.Amount}, {i.DebitCredit}, "
                              u"{j.Description}, {j.LinkType}, {j.LINKCODE} "
                              u"FROM {JournalItem i} LEFT JOIN {Journal j} ON {j.JournalId} = {i.JournalId}"
                              + itemsInRange(range) + u" ORDER BY {i.AccountCode}, {i.Date}, {i.JournalId}"));
    bindRange(q, range);
    return readItems(q);
}

std::optional<std::vector<PeriodItem>> ReadJournalLines(ThreadContext& ctx, int32_t from, int32_t to)
{
    JoinedRead q(ctx, u"SELECT {j.JournalId}, {i.AccountCode}, {j.Date}, {i.Amount}, {i.DebitCredit}, "
                      u"{j.Description}, {j.LinkType}, {j.LINKCODE} "
                      u"FROM {Journal j} LEFT JOIN {JournalItem i} ON {i.JournalId} = {j.JournalId} "
                      u"WHERE {j.Date} >= ?1 AND (?2 = 0 OR {j.Date} <= ?2) "
                      u"ORDER BY {j.Date}, {j.JournalId}, i.\"zRowId\"");
    q.bind(1, from);
    q.bind(2, to);
    return readItems(q);
}

bool WithReadSnapshot(ThreadContext& ctx, const std::function<void()>& body)
{
    Connection* c = ctx.connection(nullptr);
    if (!c)
        return false;
    // Inside a caller's write transaction its own view is already one snapshot.
    if (c->inTransaction() || !sqlite3_get_autocommit(c->db())) {
        body();
        return true;
    }
    if (c->exec("BEGIN DEFERRED") != SQLITE_OK)
        return false;
    body();
    c->exec("COMMIT");
    return true;
}

} // namespace zarn

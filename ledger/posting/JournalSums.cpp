#include "ledger/posting/JournalSums.h"

#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"

namespace zarn {

namespace {

// Binds the range to ?1 from, ?2 to, ?3 closed left out, ?4 class, ?5
// year-end closing entries left out.
void bindRange(sqlite3_stmt* s, const JournalSumRange& range)
{
    sqlite3_bind_int(s, 5, range.excludeYearEnd ? 1 : 0);
    sqlite3_bind_int(s, 1, range.from);
    sqlite3_bind_int(s, 2, range.to);
    sqlite3_bind_int(s, 3, range.excludeClosed ? 1 : 0);
    const QByteArray cls = range.accountClass.trimmed().toUtf8();
    sqlite3_bind_text(s, 4, cls.constData(), int(cls.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* s, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

// Rows of journal id, account, date, amount, side, description, link type
// and link code; a null side (an entry without items) stays null.
std::optional<std::vector<PeriodItem>> readItems(sqlite3_stmt* s)
{
    std::vector<PeriodItem> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        PeriodItem p;
        p.JournalId = sqlite3_column_int(s, 0);
        p.AccountCode = sqlite3_column_int(s, 1);
        p.Date = sqlite3_column_int(s, 2);
        p.Amount = Decimal(sqlite3_column_int64(s, 3), 2);
        if (sqlite3_column_type(s, 4) != SQLITE_NULL)
            p.DebitCredit = columnText(s, 4).trimmed();
        p.Description = columnText(s, 5);
        p.LinkType = uint8_t(sqlite3_column_int(s, 6));
        p.LinkCode = sqlite3_column_int(s, 7);
        out.push_back(std::move(p));
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

constexpr const char* kWhere = R"( WHERE (?1 = 0 OR i."Date" >= ?1) AND (?2 = 0 OR i."Date" <= ?2)
    AND (?3 = 0 OR i."Closed" = 0)
    AND (?4 = '' OR i."AccountCode" IN (SELECT "AccountCode" FROM "Account" WHERE "AccountClass" = ?4))
    AND (?5 = 0 OR NOT EXISTS (SELECT 1 FROM "Journal" y WHERE y."JournalId" = i."JournalId" AND y."LinkType" = 7)))";

} // namespace

std::optional<std::unordered_map<int32_t, Decimal>> SumJournalItemsByAccount(ThreadContext& ctx,
                                                                             const JournalSumRange& range)
{
    Connection* c = ctx.connection(nullptr);
    if (!c)
        return std::nullopt;
    const QByteArray sql = QByteArray(R"(SELECT i."AccountCode",
        SUM(CASE WHEN i."DebitCredit" = 'CR' THEN -i."Amount" ELSE i."Amount" END) FROM "JournalItem" i)")
                           + kWhere + R"( GROUP BY i."AccountCode")";
    Stmt s = c->prepare(sql);
    if (!s)
        return std::nullopt;
    bindRange(s.get(), range);
    std::unordered_map<int32_t, Decimal> out;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        out.emplace(sqlite3_column_int(s.get(), 0), Decimal(sqlite3_column_int64(s.get(), 1), 2));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

std::optional<std::vector<PeriodItem>> ReadPeriodItems(ThreadContext& ctx, const JournalSumRange& range)
{
    Connection* c = ctx.connection(nullptr);
    if (!c)
        return std::nullopt;
    const QByteArray sql = QByteArray(R"(SELECT i."JournalId", i."AccountCode", i."Date", i."Amount", i."DebitCredit",
        j."Description", j."LinkType", j."LINKCODE"
        FROM "JournalItem" i LEFT JOIN "Journal" j ON j."JournalId" = i."JournalId")")
                           + kWhere + R"( ORDER BY i."AccountCode", i."Date", i."JournalId")";
    Stmt s = c->prepare(sql);
    if (!s)
        return std::nullopt;
    bindRange(s.get(), range);
    return readItems(s.get());
}

std::optional<std::vector<PeriodItem>> ReadJournalLines(ThreadContext& ctx, int32_t from, int32_t to)
{
    Connection* c = ctx.connection(nullptr);
    if (!c)
        return std::nullopt;
    Stmt s = c->prepare(R"(SELECT j."JournalId", i."AccountCode", j."Date", i."Amount", i."DebitCredit",
        j."Description", j."LinkType", j."LINKCODE"
        FROM "Journal" j LEFT JOIN "JournalItem" i ON i."JournalId" = j."JournalId"
        WHERE j."Date" >= ?1 AND (?2 = 0 OR j."Date" <= ?2)
        ORDER BY j."Date", j."JournalId", i."zRowId")");
    if (!s)
        return std::nullopt;
    sqlite3_bind_int(s.get(), 1, from);
    sqlite3_bind_int(s.get(), 2, to);
    return readItems(s.get());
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

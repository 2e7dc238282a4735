#include "ledger/posting/JournalLines.h"

#include <algorithm>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

QString columnText(sqlite3_stmt* s, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

// Items of one entry in label order, after its heading.
void sortItems(std::vector<JournalDisplayRow>& rows, std::size_t first)
{
    std::stable_sort(rows.begin() + std::ptrdiff_t(first), rows.end(),
                     [](const JournalDisplayRow& a, const JournalDisplayRow& b) {
                         return a.ACCOUNTNUMBER < b.ACCOUNTNUMBER;
                     });
}

} // namespace

uint32_t journalOrigins(bool invoices, bool generalJournal, bool receiveMoney, bool spendMoney, bool receipts)
{
    uint32_t bits = 0;
    if (invoices)
        bits |= 1u << 1;
    if (receipts)
        bits |= 1u << 2;
    if (spendMoney)
        bits |= (1u << 3) | (1u << 5);
    if (receiveMoney)
        bits |= 1u << 4;
    if (generalJournal)
        bits |= (1u << 6) | (1u << 7);
    return bits;
}

std::optional<std::vector<JournalDisplayRow>> readJournalChunk(ThreadContext& ctx, JournalChunkQuery& q, int entries,
                                                               Status* error)
{
    Status failed;
    Connection* c = ctx.connection(nullptr, &failed);
    const auto fail = [&](const Status& s) -> std::optional<std::vector<JournalDisplayRow>> {
        if (error)
            *error = s;
        return std::nullopt;
    };
    if (!c)
        return fail(failed);
    Stmt s = c->prepare(R"(WITH j AS (
            SELECT "JournalId", "Date", "Description", "LinkType", "LINKCODE" FROM "Journal"
            WHERE "Date" >= ?1 AND (?2 = 0 OR "Date" <= ?2) AND ("Date", "JournalId") > (?3, ?4)
              AND ("LinkType" NOT BETWEEN 1 AND 7 OR ((?5 >> "LinkType") & 1) = 1)
            ORDER BY "Date", "JournalId" LIMIT ?6)
        SELECT j."JournalId", j."Date", j."Description", j."LinkType", j."LINKCODE",
               i."AccountCode", i."Amount", i."DebitCredit", a."AccountCode", a."AccountClass", a."AccountNumber",
               a."AccountName"
        FROM j LEFT JOIN "JournalItem" i ON i."JournalId" = j."JournalId"
               LEFT JOIN "Account" a ON a."AccountCode" = i."AccountCode"
        ORDER BY j."Date", j."JournalId", i."zRowId")");
    if (!s)
        return fail(FileErrors::ioError(QStringLiteral("Journal"), c->lastErrorText()));
    sqlite3_bind_int(s.get(), 1, q.from);
    sqlite3_bind_int(s.get(), 2, q.to);
    sqlite3_bind_int(s.get(), 3, q.afterDate);
    sqlite3_bind_int(s.get(), 4, q.afterId);
    sqlite3_bind_int64(s.get(), 5, q.linkTypes);
    sqlite3_bind_int(s.get(), 6, entries);

    const Picture datePicture(u"@d17");
    std::vector<JournalDisplayRow> rows;
    std::size_t itemsFrom = 0;
    int32_t current = 0;
    bool any = false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        JournalDisplayRow base;
        base.JOURNALID = sqlite3_column_int(s.get(), 0);
        base.DATE = sqlite3_column_int(s.get(), 1);
        base.LINKTYPE = uint8_t(sqlite3_column_int(s.get(), 3));
        base.LINKCODE = sqlite3_column_int(s.get(), 4);
        if (!any || base.JOURNALID != current) {
            if (any)
                sortItems(rows, itemsFrom);
            any = true;
            current = base.JOURNALID;
            JournalDisplayRow heading = base;
            heading.heading = true;
            heading.DESCRIPTION =
                datePicture.format(int64_t(base.DATE)).trimmed() + QLatin1Char(' ') + columnText(s.get(), 2);
            rows.push_back(heading);
            itemsFrom = rows.size();
            q.afterDate = base.DATE;
            q.afterId = base.JOURNALID;
        }
        if (sqlite3_column_type(s.get(), 5) == SQLITE_NULL)
            continue; // an entry without items
        JournalDisplayRow item = base;
        QString name;
        if (sqlite3_column_type(s.get(), 8) != SQLITE_NULL) {
            Account a;
            a.AccountClass = columnText(s.get(), 9);
            a.AccountNumber = columnText(s.get(), 10);
            item.ACCOUNTNUMBER = accountLabel(a);
            name = columnText(s.get(), 11);
        } else {
            item.ACCOUNTNUMBER = QStringLiteral("0-0000");
            name = QStringLiteral("Not Set");
        }
        item.DESCRIPTION = QStringLiteral("    ") + item.ACCOUNTNUMBER + QLatin1Char(' ') + name;
        const Decimal amount(sqlite3_column_int64(s.get(), 6), 2);
        const QString side = columnText(s.get(), 7).trimmed();
        if (side == QLatin1String("CR"))
            item.CREDITAMOUNT = amount;
        else if (side == QLatin1String("DR"))
            item.DEBITAMOUNT = amount;
        else
            item.DESCRIPTION = QStringLiteral("*BAD ITEM* ") + item.DESCRIPTION;
        rows.push_back(item);
    }
    if (any)
        sortItems(rows, itemsFrom);
    if (rc != SQLITE_DONE)
        return fail(FileErrors::ioError(QStringLiteral("Journal"), c->lastErrorText()));
    return rows;
}

} // namespace zarn

/*
 * Reads the journal for display one chunk of entries at a time, each entry as a heading row with
 * its items below in label order. journalOrigins builds the link-type mask the query filters on.
 * readJournalChunk runs one joined read, turns the result into rows, and advances the caller's
 * JournalChunkQuery so the next call continues after the last entry returned.
 */
#include "ledger/posting/JournalLines.h"

#include <algorithm>

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// Items of one entry in label order, after its heading.
void sortItems(std::vector<JournalDisplayRow>& rows, std::size_t first)
{
    // Only rows from first to the end are sorted, so this must run once an entry's items are
    // complete and before the next heading is pushed.
    std::stable_sort(rows.begin() + std::ptrdiff_t(first), rows.end(),
                     [](const JournalDisplayRow& a, const JournalDisplayRow& b) {
                         return a.ACCOUNTNUMBER < b.ACCOUNTNUMBER;
                     });
}

} // namespace

uint32_t journalOrigins(bool invoices, bool generalJournal, bool receiveMoney, bool spendMoney, bool receipts)
{
    // Bit n stands for link type n, as the query tests with (mask >> LinkType) & 1. Spend money
    // covers types 3 and 5, general journal 6 and 7, and bit 0 is never set.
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
    const auto fail = [&](const Status& s) -> std::optional<std::vector<JournalDisplayRow>> {
        // The status goes to error only when the caller gives one; either way no rows are
        // returned.
        if (error)
            *error = s;
        return std::nullopt;
    };
    // The chunk's entries first (the CTE shares the entries' alias), then
    // their items and accounts. The keyset comes first: SQLite starts the
    // date index's range at the first bound it meets, so each chunk begins
    // where the last ended rather than at the first date.
    JoinedRead r(ctx, u"WITH j AS (SELECT {j.JournalId}, {j.Date}, {j.Description}, {j.LinkType}, {j.LINKCODE} "
                      u"FROM {Journal j} WHERE ({j.Date}, {j.JournalId}) > (?3, ?4) "
                      u"AND {j.Date} >= ?1 AND (?2 = 0 OR {j.Date} <= ?2) "
                      u"AND ({j.LinkType} NOT BETWEEN 1 AND 7 OR ((?5 >> {j.LinkType}) & 1) = 1) "
                      u"ORDER BY {j.Date}, {j.JournalId} LIMIT ?6) "
                      u"SELECT {j.JournalId}, {j.Date}, {j.Description}, {j.LinkType}, {j.LINKCODE}, "
                      u"{i.AccountCode}, {i.Amount}, {i.DebitCredit}, {a.AccountCode}, {a.AccountClass}, "
                      u"{a.AccountNumber}, {a.AccountName} "
                      u"FROM j LEFT JOIN {JournalItem i} ON {i.JournalId} = {j.JournalId} "
                      u"LEFT JOIN {Account a} ON {a.AccountCode} = {i.AccountCode} "
                      u"ORDER BY {j.Date}, {j.JournalId}, i.\"zRowId\"");
    r.bind(1, q.from);
    r.bind(2, q.to);
    r.bind(3, q.afterDate);
    r.bind(4, q.afterId);
    r.bind(5, int64_t(q.linkTypes));
    r.bind(6, entries);

    const Picture datePicture(u"@d17");
    std::vector<JournalDisplayRow> rows;
    std::size_t itemsFrom = 0;
    int32_t current = 0;
    bool any = false;
    while (r.next()) {
        JournalDisplayRow base;
        base.JOURNALID = r.integer(0);
        base.DATE = r.integer(1);
        base.LINKTYPE = uint8_t(r.integer(3));
        base.LINKCODE = r.integer(4);
        // A new journal id starts an entry: the previous entry's items are sorted, a heading is
        // pushed, and the keyset moves to this entry so the next chunk starts after it.
        if (!any || base.JOURNALID != current) {
            if (any)
                sortItems(rows, itemsFrom);
            any = true;
            current = base.JOURNALID;
            JournalDisplayRow heading = base;
            heading.heading = true;
            heading.DESCRIPTION = datePicture.format(int64_t(base.DATE)).trimmed() + QLatin1Char(' ') + r.text(2);
            rows.push_back(heading);
            itemsFrom = rows.size();
            q.afterDate = base.DATE;
            q.afterId = base.JOURNALID;
        }
        if (r.isNull(5))
            continue; // an entry without items
        JournalDisplayRow item = base;
        QString name;
        // A null account code means the item's account was not found; the item still shows, under
        // 0-0000 Not Set.
        if (!r.isNull(8)) {
            Account a;
            a.AccountClass = r.text(9);
            a.AccountNumber = r.text(10);
            item.ACCOUNTNUMBER = accountLabel(a);
            name = r.text(11);
        } else {
            item.ACCOUNTNUMBER = QStringLiteral("0-0000");
            name = QStringLiteral("Not Set");
        }
        item.DESCRIPTION = QStringLiteral("    ") + item.ACCOUNTNUMBER + QLatin1Char(' ') + name;
        const Decimal amount = r.decimal(6);
        const QString side = r.text(7).trimmed();
        // A side that is neither CR nor DR leaves both amounts zero and marks the description
        // instead.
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
    // The read's status is checked only after the loop, once every returned row has been handled.
    if (!r.status())
        return fail(r.status());
    return rows;
}

} // namespace zarn

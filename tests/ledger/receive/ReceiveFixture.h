#pragma once

#include <sqlite3.h>

#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {

// The ledger fixture with the running balances checked against the journal
// items summed in SQL, and the lines of one posted entry.
class MoneyInFixture : public LedgerFixture {
protected:
    int64_t sql(const QString& query, int64_t bind = 0)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file->path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        int64_t value = 0;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            if (query.contains(QLatin1Char('?')))
                sqlite3_bind_int64(st, 1, bind);
            if (sqlite3_step(st) == SQLITE_ROW)
                value = sqlite3_column_int64(st, 0);
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }

    // Every account's running balance is what its journal items add up to
    // (the default chart starts at zero).
    void expectBalancesMatchSQL()
    {
        for (const Account& a : test::rowsOf(ctx->file<Account>(), Account::AccountKey)) {
            const int64_t posted =
                sql(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN \"DebitCredit\" = 'DR' THEN \"Amount\" ELSE "
                                   "-\"Amount\" END), 0) FROM \"JournalItem\" WHERE \"AccountCode\" = ?"),
                    a.AccountCode);
            EXPECT_EQ(signedBalance(a).units(), posted) << "account " << a.AccountCode;
        }
    }

    // The lines of the entry of (link type, code): account, signed amount (debit positive).
    std::vector<std::pair<int32_t, Decimal>> lines(uint8_t linkType, int32_t code)
    {
        std::vector<std::pair<int32_t, Decimal>> out;
        const auto j = test::fetched(ctx->file<Journal>(), Journal::LinkKey, {linkType, code});
        if (!j)
            return out;
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {j->JournalId}))
            out.emplace_back(i.AccountCode, i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount);
        return out;
    }
};

} // namespace zarn::test

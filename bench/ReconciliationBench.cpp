// The reconciliation of a bank account with 50,000 items never reconciled:
// the time from the open window's reload until every row and the calculated
// balance are in, beside one plain SQL JOIN of the same items with their
// journals and the expenditure or income behind them. Makes its own data
// file in a temporary folder; prints the ratio.

#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"

using namespace zarn;

namespace {

constexpr int32_t kBank = 4, kConsultancy = 14, kTelephone = 30;
constexpr int kItems = 50000;

// The bank account's unreconciled items with what the window shows of them,
// found by the account and then sorted: CROSS JOIN keeps SQLite from walking
// every journal by date instead.
const char* const kJoinSql =
    "SELECT i.\"JournalId\", i.\"Amount\", i.\"DebitCredit\", j.\"Date\", j.\"Description\", "
    "j.\"LinkType\", j.\"LINKCODE\", e.\"ChequeNo\", e.\"Payee\", e.\"Note\", n.\"Payee\", n.\"Note\" "
    "FROM \"JournalItem\" i CROSS JOIN \"Journal\" j ON j.\"JournalId\" = i.\"JournalId\" "
    "LEFT JOIN \"Expenditure\" e ON j.\"LinkType\" = 3 AND e.\"EXPENDITURECODE\" = j.\"LINKCODE\" "
    "LEFT JOIN \"Income\" n ON j.\"LinkType\" = 4 AND n.\"IncomeCode\" = j.\"LINKCODE\" "
    "WHERE i.\"AccountCode\" = ?1 AND i.\"ReconciledDate\" = 0 ORDER BY j.\"Date\"";

// The window's reload on `bank` of `path` beside the JOIN; the exit code.
int measure(const QString& path, int32_t bank)
{
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerReconciliationWindow(desktop.tm);
    auto* w = desktop.open<EditAccountReconciliation>("EditAccountReconciliation", {QString::number(bank)});
    if (!w)
        return 1;
    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kJoinSql, {bank});
    // The window's reload brings every row and the balance in one call: its
    // first screen is its full load.
    int rows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5, [&] { rows = bench::plainSelect(db, kJoinSql, {bank}); }, [&] { w->reload(); }, [] {});
    std::printf("Account Reconciliation: %zu rows, calculated %s; JOIN %d rows, %.4f s\n", w->rows().size(),
                qPrintable(w->calculated().toText()), selected, t.select);
    std::printf("reload: %.4f s\n", t.fullLoad);
    bench::printRatio("bank reconciliation, 50,000 unreconciled items",
                      {t.fullLoad, static_cast<long long>(w->rows().size())}, {t.select, rows}, 3);
    return bench::exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The large practice's busy bank account, else one made here.
    QString path = bench::sharedPractice();
    const int32_t bank = bench::busyLedgerOf(path).bank;
    if (bank)
        return measure(path, bank);
    path = dir.filePath(QStringLiteral("Bench.ZRN"));
    if (!CreateDataFile(path, uint8_t(CreateMode::NewFile))) {
        std::printf("the data file could not be made\n");
        return 1;
    }
    SetTableNames(true, path);
    std::printf("posting %d bank items...\n", kItems);
    {
        ThreadContext ctx;
        WriteTransaction tx(ctx);
        const int32_t first = DateTime::fromYmd(2020, 1, 1);
        for (int n = 0; n < kItems; ++n) {
            const Decimal amount(int64_t(100 + n % 5000), 2);
            const bool in = n % 3 != 0;
            const PostingQueue bank{{kBank, amount}}, other{{in ? kConsultancy : kTelephone, amount}};
            if (MakeJournalEntry(ctx, QStringLiteral("Bench"), JournalLink::GeneralJournal, 0, first + n % 1500,
                                 in ? bank : other, in ? other : bank)
                == 0)
                return 1;
        }
        if (!tx.commit())
            return 1;
    }
    return measure(path, kBank);
}

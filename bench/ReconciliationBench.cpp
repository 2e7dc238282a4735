// The reconciliation of a bank account with 50,000 items never reconciled:
// the time from the open window's reload until every row and the calculated
// balance are in, beside one plain SQL JOIN of the same items with their
// journals and the expenditure or income behind them. Makes its own data
// file in a temporary folder; prints the ratio.

#include <cstdio>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"

using namespace zarn;
using bench::best;

namespace {

constexpr int32_t kBank = 4, kConsultancy = 14, kTelephone = 30;
constexpr int kItems = 50000;

int plainJoin(sqlite3* db)
{
    const char* sql =
        "SELECT i.\"JournalId\", i.\"Amount\", i.\"DebitCredit\", j.\"Date\", j.\"Description\", "
        "j.\"LinkType\", j.\"LINKCODE\", e.\"ChequeNo\", e.\"Payee\", e.\"Note\", n.\"Payee\", n.\"Note\" "
        "FROM \"JournalItem\" i JOIN \"Journal\" j ON j.\"JournalId\" = i.\"JournalId\" "
        "LEFT JOIN \"Expenditure\" e ON j.\"LinkType\" = 3 AND e.\"EXPENDITURECODE\" = j.\"LINKCODE\" "
        "LEFT JOIN \"Income\" n ON j.\"LinkType\" = 4 AND n.\"IncomeCode\" = j.\"LINKCODE\" "
        "WHERE i.\"AccountCode\" = ?1 AND i.\"ReconciledDate\" = 0 ORDER BY j.\"Date\"";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::printf("SELECT failed: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    sqlite3_bind_int(st, 1, kBank);
    std::vector<QString> texts;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW && ++rows)
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    sqlite3_finalize(st);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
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
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    tm.setMdiArea(&area);
    registerReconciliationWindow(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    if (tm.StartProcedureByName(QStringLiteral("EditAccountReconciliation"), {QString::number(kBank)})
        != StartResult::Opened) {
        std::printf("Account Reconciliation did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    auto* w = qobject_cast<EditAccountReconciliation*>(area.subWindowList().last()->widget());
    if (!w)
        return 1;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const int selected = plainJoin(db);
    double join = 1e9, reload = 1e9;
    for (int round = 0; round < 5; ++round) {
        join = std::min(join, best(
                                  1, [] {}, [&] { plainJoin(db); }));
        reload = std::min(reload, best(
                                      1, [] {}, [&] { w->reload(); }));
    }
    sqlite3_close(db);
    std::printf("Account Reconciliation: %zu rows, calculated %s; JOIN %d rows, %.4f s\n", w->rows().size(),
                qPrintable(w->calculated().toText()), selected, join);
    std::printf("reload: %.4f s, %.2f times the JOIN (goal within 3)\n", reload, reload / join);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}

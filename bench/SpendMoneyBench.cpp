// "Spend Money" over the ten years of a made practice: the time from the
// list's reload until the first screen of rows is in, and until every row is
// in, each beside a plain SELECT of the same payments joined to their work
// items, matters and accounts. Run by hand with a data file, or without one
// to make a standard practice in a temporary folder; prints the ratios.

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "billing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/spend/EditSpendMoney.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::best;
using bench::seconds;

namespace {

// The payments of the range with what their rows show, every column read;
// the number of rows, -1 when the statement failed.
int plainSelect(sqlite3* db, int32_t from, int32_t to)
{
    const char* sql = "SELECT e.*, w.\"JobCode\", w.\"InvoiceCode\", m.\"ShortName\", a.\"AccountClass\", "
                      "a.\"AccountNumber\", a.\"AccountName\" FROM \"Expenditure\" e "
                      "LEFT JOIN \"WorkItem\" w ON w.\"WORKITEMCODE\" = e.\"WORKITEMCODE\" "
                      "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = w.\"JobCode\" "
                      "LEFT JOIN \"Account\" a ON a.\"AccountCode\" = e.\"ExpenseAccountCode\" "
                      "WHERE e.\"Date\" BETWEEN ?1 AND ?2 ORDER BY e.\"EXPENDITURECODE\"";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::printf("SELECT failed: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    sqlite3_bind_int(st, 1, from);
    sqlite3_bind_int(st, 2, to);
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
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("Bench.ZRN"));
    installPricingServices(services());
    if (argc <= 1) {
        std::printf("making a standard practice...\n");
        PracticeMaker maker(PracticeSize::standard());
        if (Status s = maker.build(path); !s) {
            std::printf("make-practice failed: %s\n", qPrintable(s.message));
            return 1;
        }
    }
    SetTableNames(true, path);
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    tm.setMdiArea(&area);
    registerSpendMoneyWindow(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    if (tm.StartProcedureByName(QStringLiteral("EditSpendMoney"), {QString(), QString(), QString()})
        != StartResult::Opened) {
        std::printf("Spend Money did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    auto* w = qobject_cast<EditSpendMoney*>(area.subWindowList().last()->widget());
    if (!w)
        return 1;
    const int32_t from = DateTime::fromYmd(2015, 1, 1);
    const int32_t to = DateTime::fromYmd(2024, 12, 31);
    w->setShowWhat(5);
    w->setRange(from, to);
    w->list().finishLoading();

    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Taking turns, so a busy machine slows each side alike.
    const int selected = plainSelect(db, from, to);
    if (selected < 0)
        return 1;
    double select = 1e9, firstScreen = 1e9, fullLoad = 1e9;
    for (int round = 0; round < 5; ++round) {
        select = std::min(select, best(
                                      1, [] {}, [&] { plainSelect(db, from, to); }));
        firstScreen = std::min(firstScreen, best(
                                                1, [] {}, [&] { w->list().Reset(true); }));
        w->list().finishLoading();
        fullLoad = std::min(fullLoad, best(
                                          1, [] {},
                                          [&] {
                                              w->list().Reset(true);
                                              w->list().finishLoading();
                                          }));
    }
    sqlite3_close(db);
    std::printf("Spend Money: %zu rows; SELECT %d rows, %.4f s\n", w->list().rows().size(), selected, select);
    std::printf("first screen: %.4f s, %.3f of the SELECT (goal under 0.1)\n", firstScreen, firstScreen / select);
    std::printf("full load: %.4f s, %.2f times the SELECT (goal within 3)\n", fullLoad, fullLoad / select);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}

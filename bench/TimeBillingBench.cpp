// A matter's "Time and Billing" window with "Show Invoiced Items" on a matter
// of 3,000 work items: the time from the list's reload until the first
// screen of rows is in, and until every row and the totals are in, each
// beside a plain SELECT of the same rows with their SUM. Makes a small
// practice in a temporary folder and adds the matter's items; prints the ratios.

#include <cstdio>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "billing/pricing/PricingServices.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::best;

namespace {

constexpr int kItems = 3000;

// A matter of its own with kItems work items, a tenth of them invoiced and a
// macro in every tenth text; answers its code, 0 when it could not be written.
int32_t addBusyMatter()
{
    ThreadContext ctx;
    std::vector<Person> people;
    if (!ctx.file<Person>().readAll(people))
        return 0;
    const int32_t firm = people.empty() ? 0 : people.front().ContactCode;
    WriteTransaction tx(ctx);
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("BUSY1");
    m.Matter = QStringLiteral("Busy v Matter");
    m.FirmCode = firm;
    m.RatePerHour = Decimal(30000, 2);
    if (!ctx.file<Matter>().insert(m))
        return 0;
    const int32_t start = DateTime::fromYmd(2020, 1, 1);
    for (int i = 0; i < kItems; ++i) {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = m.JobCode;
        w.ItemType = i % 7 == 0 ? 2 : 1;
        w.ItemDate = start + i / 3;
        w.ItemTime = 1 + (i % 48) * 180000;
        w.QuantityType = w.ItemType == 2 ? QStringLiteral("F") : QStringLiteral("H");
        w.Quantity = Decimal(150, 2);
        w.Price = Decimal(45000, 2);
        w.GST = Decimal(4500, 2);
        w.PriceIncGST = Decimal(49500, 2);
        w.InvoiceCode = i % 10 == 0 ? 1 + i / 100 : 0;
        w.AdditionalText =
            i % 10 == 5 ? QStringLiteral("Attend {SAL} on the brief") : QStringLiteral("Perusing the brief");
        if (!ctx.file<WorkItems>().insert(w))
            return 0;
    }
    return tx.commit() ? m.JobCode : 0;
}

// The matter's items, every column read, and their sums; the number of rows, -1 on failure.
int plainSelect(sqlite3* db, int32_t job)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM \"WorkItem\" WHERE \"JobCode\" = ?1 ORDER BY \"WORKITEMCODE\"", -1, &st,
                           nullptr)
        != SQLITE_OK)
        return -1;
    sqlite3_bind_int(st, 1, job);
    std::vector<QString> texts;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW && ++rows)
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT SUM(\"Price\"), SUM(\"PriceIncGST\") FROM \"WorkItem\" WHERE \"JobCode\" = ?1",
                           -1, &st, nullptr)
        != SQLITE_OK)
        return -1;
    sqlite3_bind_int(st, 1, job);
    sqlite3_step(st);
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
    installPricingServices(services());
    PracticeMaker maker(PracticeSize::tiny());
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return 1;
    }
    SetTableNames(true, path);
    const int32_t job = addBusyMatter();
    if (job == 0) {
        std::printf("the matter's items could not be written\n");
        return 1;
    }
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    tm.setMdiArea(&area);
    registerTimeBillingWindows(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    if (tm.StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(job), QString()})
        != StartResult::Opened) {
        std::printf("Time and Billing did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    auto* w = qobject_cast<EditMatterTimeAndBilling*>(area.subWindowList().last()->widget());
    if (!w)
        return 1;
    w->showAllBox()->setChecked(true);
    w->list().finishLoading();

    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const int selected = plainSelect(db, job);
    if (selected < 0)
        return 1;
    double select = 1e9, firstScreen = 1e9, fullLoad = 1e9;
    // Taking turns, so a busy machine slows each side alike.
    for (int round = 0; round < 5; ++round) {
        select = std::min(select, best(
                                      1, [] {}, [&] { plainSelect(db, job); }));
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
    std::printf("Time and Billing: %zu rows, Ex GST %s, hours %s; SELECT %d rows, %.4f s\n", w->list().rows().size(),
                qPrintable(w->wipTotalField()->text()), qPrintable(w->hoursTotalField()->text()), selected, select);
    std::printf("first screen: %.4f s, %.3f of the SELECT (goal under 0.1)\n", firstScreen, firstScreen / select);
    std::printf("full load: %.4f s, %.2f times the SELECT (goal within 3)\n", fullLoad, fullLoad / select);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}

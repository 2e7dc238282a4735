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
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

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

// The matter's items in the list's order (it opens sorted by date), then their sums.
const char* const kRowsSql = "SELECT * FROM \"WorkItem\" WHERE \"JobCode\" = ?1 ORDER BY \"ItemDate\", \"zRowId\"";
const char* const kSumSql = "SELECT SUM(\"Price\"), SUM(\"PriceIncGST\") FROM \"WorkItem\" WHERE \"JobCode\" = ?1";

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    installPricingServices(services());
    // The large practice's busiest matter, else one made here.
    QString path = bench::sharedPractice();
    int32_t job = bench::busyLedgerOf(path).matter;
    if (job) {
        SetTableNames(true, path);
    } else {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        if (!bench::makePractice(path, PracticeSize::tiny()))
            return 1;
        SetTableNames(true, path);
        job = addBusyMatter();
        if (job == 0) {
            std::printf("the matter's items could not be written\n");
            return 1;
        }
    }
    bench::Desktop desktop;
    registerTimeBillingWindows(desktop.tm);
    auto* w = desktop.open<EditMatterTimeAndBilling>("EditMatterTimeAndBilling", {QString::number(job), QString()});
    if (!w)
        return 1;
    w->showAllBox()->setChecked(true);
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kRowsSql, {job});
    if (selected < 0 || bench::plainSelect(db, kSumSql, {job}) < 0)
        return 1;
    int rows = 0;
    std::size_t firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5,
        [&] {
            rows = bench::plainSelect(db, kRowsSql, {job});
            bench::plainSelect(db, kSumSql, {job});
        },
        [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().rows().size();
            w->list().finishLoading();
        });
    std::printf("Time and Billing: %zu rows, Ex GST %s, hours %s; SELECT %d rows, %.4f s\n", w->list().rows().size(),
                qPrintable(w->wipTotalField()->text()), qPrintable(w->hoursTotalField()->text()), selected, t.select);
    // Grouped by invoice, the list holds its rows until all are in: its
    // first screen is its whole load, held to the whole load's aim.
    bench::printListRatios("time and billing, busiest matter", t, rows, firstRows, bench::records(w->list().rows()), 3);
    return bench::exitCode();
}

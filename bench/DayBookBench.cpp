// The "Day Book" over the ten years of a made practice: the time from the
// list's reload until the first screen of rows is in, and until every row
// and the totals are in, each beside a plain SELECT of the same time entries
// joined to their matters with the SUM of their prices. Run by hand with a
// data file, or without one to make a standard practice in a temporary
// folder; prints the ratios.

#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/daybook/DayBookWindows.h"
#include "billing/daybook/EditDayBook.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The unbilled time entries of the range with their matters, in the list's
// order (by date), then their totals.
const char* const kRowsSql = "SELECT w.*, m.\"ShortName\", m.\"GSTType\" FROM \"WorkItem\" w "
                             "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = w.\"JobCode\" "
                             "WHERE w.\"ItemDate\" BETWEEN ?1 AND ?2 AND w.\"ItemType\" = 1 AND w.\"InvoiceCode\" = 0 "
                             "ORDER BY w.\"ItemDate\", w.\"zRowId\"";
const char* const kSumSql = "SELECT SUM(\"Price\"), SUM(\"PriceIncGST\") FROM \"WorkItem\" "
                            "WHERE \"ItemDate\" BETWEEN ?1 AND ?2 AND \"ItemType\" = 1 AND \"InvoiceCode\" = 0";

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    installPricingServices(services());
    const QString path = bench::practiceFile(argc, argv, dir);
    if (path.isEmpty())
        return 1;
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerDayBookWindows(desktop.tm);
    auto* w = desktop.open<EditDayBook>("EditDayBook", {0, 0});
    if (!w)
        return 1;
    const int32_t from = DateTime::fromYmd(2015, 1, 1);
    const int32_t to = DateTime::fromYmd(2024, 12, 31);
    w->setShowWhat(5);
    w->setRange(from, to);
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kRowsSql, {from, to});
    if (selected < 0 || bench::plainSelect(db, kSumSql, {from, to}) < 0)
        return 1;
    int rows = 0;
    std::size_t firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5,
        [&] {
            rows = bench::plainSelect(db, kRowsSql, {from, to});
            bench::plainSelect(db, kSumSql, {from, to});
        },
        [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().rows().size();
            w->list().finishLoading();
        });
    std::printf("Day Book: %zu rows (%s, %s hours); SELECT %d rows, %.4f s\n", w->list().rows().size(),
                qPrintable(w->wipTotal()->text()), qPrintable(w->hoursTotal()->text()), selected, t.select);
    bench::printListRatios("day book, ten years", t, rows, firstRows, bench::records(w->list().rows()));
    return bench::exitCode();
}

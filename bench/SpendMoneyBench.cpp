// "Spend Money" over the ten years of a made practice: the time from the
// list's reload until the first screen of rows is in, and until every row is
// in, each beside a plain SELECT of the same payments joined to their work
// items, matters and accounts. Run by hand with a data file, or without one
// to make a standard practice in a temporary folder; prints the ratios.

#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "ledger/spend/EditSpendMoney.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The payments of the range with what their rows show, in the list's order:
// it opens sorted by date, which its date key gives without a sort.
const char* const kSql = "SELECT e.*, w.\"JobCode\", w.\"InvoiceCode\", m.\"ShortName\", a.\"AccountClass\", "
                         "a.\"AccountNumber\", a.\"AccountName\" FROM \"Expenditure\" e "
                         "LEFT JOIN \"WorkItem\" w ON w.\"WORKITEMCODE\" = e.\"WORKITEMCODE\" "
                         "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = w.\"JobCode\" "
                         "LEFT JOIN \"Account\" a ON a.\"AccountCode\" = e.\"ExpenseAccountCode\" "
                         "WHERE e.\"Date\" BETWEEN ?1 AND ?2 "
                         "ORDER BY e.\"Date\", e.\"EXPENDITURECODE\", e.\"zRowId\"";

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
    registerSpendMoneyWindow(desktop.tm);
    auto* w = desktop.open<EditSpendMoney>("EditSpendMoney", {QString(), QString(), QString()});
    if (!w)
        return 1;
    const int32_t from = DateTime::fromYmd(2015, 1, 1);
    const int32_t to = DateTime::fromYmd(2024, 12, 31);
    w->setShowWhat(5);
    w->setRange(from, to);
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kSql, {from, to});
    if (selected < 0)
        return 1;
    int rows = 0;
    std::size_t firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5,
        [&] {
            rows = bench::plainSelect(db, kSql, {from, to});
        },
        [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().rows().size();
            w->list().finishLoading();
        });
    std::printf("Spend Money: %zu rows; SELECT %d rows, %.4f s\n", w->list().rows().size(), selected, t.select);
    bench::printListRatios("spend money, ten years", t, rows, firstRows, bench::records(w->list().rows()));
    return bench::exitCode();
}

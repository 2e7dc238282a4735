// A list window over the work items of a made practice (100,000 of them by
// default): how soon the first rows show and how long the whole load takes,
// each beside a plain SELECT of the same columns in the same order, and the
// cost of sorting in memory and grouping once every row is in. Run by hand:
//
//     zarn_bench_list [practice.ZRN] [--load-only]
//
// Without a file, a practice is made first in a temporary folder (which
// takes a while); make one with make-practice to run again on the same
// data. --load-only runs nothing but full loads, for a profiler.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "tools/make-practice/PracticeMaker.h"

namespace {

using namespace zarn;
using bench::best;
using bench::timed;

constexpr int kWorkItems = 100000;

class WorkWindow final : public AppWindowManager {
public:
    WorkWindow() : AppWindowManager(QStringLiteral("EditWorkBench"))
    {
        view = new QTableView(this);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(view);
        list.InitFile<WorkItems>(*this, WorkItems::CodeKey, QStringLiteral("WORKITEMCODE"), true,
                                 QStringLiteral("AdditionalText"));
        list.SetQueueFields();
        list.SetControls({.list = view});
        list.AddColumn(1,
                       {.FIELDNAME = "WKI:ItemDate", .FIELDDESC = "Date", .PICTURESTR = "@d17", .field = "ItemDate"});
        list.AddColumn(2, {.FIELDNAME = "WKI:FEEEARNER", .FIELDDESC = "Fee Earner", .field = "FEEEARNER"});
        list.AddColumn(3, {.FIELDNAME = "WKI:Quantity",
                           .FIELDDESC = "Quantity",
                           .PICTURESTR = "@n-10.2",
                           .field = "Quantity"});
        list.AddColumn(4, {.FIELDNAME = "WKI:Price", .FIELDDESC = "Price", .PICTURESTR = "@n-14.2", .field = "Price"});
        list.AddColumn(5, {.FIELDNAME = "WKI:AdditionalText",
                           .FIELDDESC = "Text",
                           .field = "AdditionalText",
                           .text = true});
        list.AddSummaryColumn(QStringLiteral("WKI:Price"), SummaryColumn::Operation::Sum);
        resize(900, 600);
    }

    EditListClass list;
    QTableView* view;
};

// The yardstick: the same columns in key order, every row read into a vector.
// `order` names the key: the work item's code, or the date the list opens sorted by.
int readWorkItems(sqlite3* db, const char* order = "\"WORKITEMCODE\"")
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT \"WORKITEMCODE\", \"ItemDate\", \"FEEEARNER\", \"Quantity\", \"Price\", "
                                      "\"AdditionalText\" FROM \"WorkItem\" ORDER BY ")
                           + order;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    std::vector<std::tuple<int, int, QString, qint64, qint64, QString>> read;
    while (sqlite3_step(st) == SQLITE_ROW)
        read.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                          sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 5))));
    sqlite3_finalize(st);
    return int(read.size());
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);

    QString path;
    bool loadOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--load-only")
            loadOnly = true;
        else
            path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    }
    QTemporaryDir made;
    if (path.isEmpty())
        path = bench::sharedPractice();
    if (path.isEmpty()) {
        path = made.filePath(QStringLiteral("ListBench.ZRN"));
        std::printf("making a practice of %d work items ...\n", kWorkItems);
        if (!bench::makePractice(path, PracticeSize{kWorkItems / 40, kWorkItems / 10, kWorkItems}))
            return 1;
    }
    SetTableNames(true, path);

    std::unique_ptr<WorkWindow> w;
    const auto freshWindow = [&w] {
        w = std::make_unique<WorkWindow>();
        w->show();
    };
    const auto load = [&w] {
        w->list.Reset(true);
        w->list.finishLoading();
    };
    if (loadOnly) {
        std::printf("full load: %.3f s\n", best(10, freshWindow, load));
        w.reset();
        SetTableNames(false, QString());
        return 0;
    }

    // The SELECT, the first screen and the full load take turns, so a busy
    // machine slows each alike; the fastest run of each counts.
    const bench::ReadOnlyDb db(path);
    int selected = 0, inListOrder = 0;
    std::size_t firstRows = 0;
    double select = 1e9, byDate = 1e9, firstScreen = 1e9, fullLoad = 1e9;
    for (int run = 0; run < 7; ++run) {
        select = std::min(select, timed([&] { selected = readWorkItems(db); }));
        byDate = std::min(byDate, timed([&] { inListOrder = readWorkItems(db, "\"ItemDate\", \"zRowId\""); }));
        firstScreen = std::min(firstScreen, best(1, freshWindow, [&w] { w->list.Reset(true); }));
        firstRows = w->list.rows().size();
        fullLoad = std::min(fullLoad, best(1, freshWindow, load));
    }
    const std::size_t listed = w->list.rows().size();
    const long long records = bench::records(w->list.rows());
    int column = 4;
    const double sort = best(
        3, [] {},
        [&] {
            w->list.SetSortDirection(column);
            w->list.ApplySort(column);
            column = column == 4 ? 3 : 4;
        });
    const double group = best(
        3, [] {},
        [&] {
            w->list.GroupBy(2);
            w->list.GroupBy(-1);
        });
    w.reset();

    // The list opens sorted by its date key, so the SELECT it is measured by reads in that order.
    std::printf("plain SELECT: %d rows, %.3f s in key order, %.3f s in the list's order\n", selected, select, byDate);
    std::printf("first screen %.4f s; full load %zu rows, %.3f s\n", firstScreen, listed, fullLoad);
    bench::printRatio("work item list, first screen", {firstScreen, static_cast<long long>(firstRows)},
                      {byDate, inListOrder}, 0.1, bench::Amounts::Unlike);
    bench::printRatio("work item list, full load", {fullLoad, records}, {byDate, inListOrder}, 3);
    std::printf("sort in memory: %.3f s; group by fee earner and back: %.3f s\n", sort, group);
    SetTableNames(false, QString());
    return bench::exitCode();
}

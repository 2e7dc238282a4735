// A list window over 100,000 work items: how soon the first rows show, how
// long the whole load takes (the goal is under two seconds), and the cost of
// sorting in memory and grouping once every row is in. The data file is
// filled through the file managers before the runs. Run by hand.

#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"

namespace {

using namespace zarn;

constexpr int kRows = 100000;
constexpr int kMatters = 200;

struct DataFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ListBench.ZRN"));

    DataFile()
    {
        schema::createDataFile(path);
        ThreadContext ctx(path);
        WriteTransaction tx(ctx);
        for (int i = 0; i < kMatters; ++i) {
            Matter m = ctx.file<Matter>().prime();
            m.ShortName = QStringLiteral("Matter %1").arg(i);
            (void)ctx.file<Matter>().insert(m);
        }
        const QString earners[] = {QStringLiteral("JS"), QStringLiteral("AB"), QStringLiteral("KL"), QStringLiteral("MN")};
        for (int i = 0; i < kRows; ++i) {
            WorkItems w = ctx.file<WorkItems>().prime();
            w.JobCode = 1 + i % kMatters;
            w.ItemType = 1;
            w.ItemDate = 80000 + (i * 7) % 3650;
            w.ItemTime = 1 + (i * 6000) % 8640000;
            w.FEEEARNER = earners[i % 4];
            w.Quantity = Decimal(150, 2);
            w.QuantityType = QStringLiteral("H");
            w.Price = Decimal(45000 + (i * 13) % 1000, 2);
            w.AdditionalText = QStringLiteral("Attend conference with client about item %1").arg(i);
            (void)ctx.file<WorkItems>().insert(w);
        }
        (void)tx.commit();
    }
};

DataFile& dataFile()
{
    static DataFile f;
    return f;
}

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
        list.AddColumn(1, {.FIELDNAME = "WKI:ItemDate", .FIELDDESC = "Date", .PICTURESTR = "@d17", .field = "ItemDate"});
        list.AddColumn(2, {.FIELDNAME = "WKI:FEEEARNER", .FIELDDESC = "Fee Earner", .field = "FEEEARNER"});
        list.AddColumn(3, {.FIELDNAME = "WKI:Quantity", .FIELDDESC = "Quantity", .PICTURESTR = "@n-10.2", .field = "Quantity"});
        list.AddColumn(4, {.FIELDNAME = "WKI:Price", .FIELDDESC = "Price", .PICTURESTR = "@n-14.2", .field = "Price"});
        list.AddColumn(5, {.FIELDNAME = "WKI:AdditionalText", .FIELDDESC = "Text", .field = "AdditionalText", .text = true});
        list.AddSummaryColumn(QStringLiteral("WKI:Price"), SummaryColumn::Operation::Sum);
        resize(900, 600);
    }

    EditListClass list;
    QTableView* view;
};

// Each run starts from a window of its own; the first chunk is read inside Reset.
std::unique_ptr<WorkWindow> loadedWindow()
{
    auto w = std::make_unique<WorkWindow>();
    w->show();
    w->list.Reset(true);
    w->list.finishLoading();
    return w;
}

void BM_FirstChunk(benchmark::State& state)
{
    SetTableNames(true, dataFile().path);
    // The window is open before the clock starts: only the reload counts.
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<WorkWindow>();
        w->show();
        state.ResumeTiming();
        w->list.Reset(true);
        benchmark::DoNotOptimize(w->list.rows().size());
        state.PauseTiming();
        w->list.finishLoading();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstChunk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullLoad(benchmark::State& state)
{
    SetTableNames(true, dataFile().path);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<WorkWindow>();
        w->show();
        state.ResumeTiming();
        w->list.Reset(true);
        w->list.finishLoading();
        if (w->list.rows().size() != std::size_t(kRows))
            state.SkipWithError("not every row was loaded");
        benchmark::DoNotOptimize(w->list.rows().size());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: a plain SELECT of the same columns in key order, every row
// read into a vector. Compare BM_FirstChunk and BM_FullLoad with it.
void BM_PlainSelect(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dataFile().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT \"WORKITEMCODE\", \"ItemDate\", \"FEEEARNER\", \"Quantity\", \"Price\", "
                           "\"AdditionalText\" FROM \"WorkItem\" ORDER BY \"WORKITEMCODE\"",
                           -1, &st, nullptr);
        std::vector<std::tuple<int, int, QString, qint64, qint64, QString>> rows;
        rows.reserve(kRows);
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                              sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4),
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 5))));
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows.size());
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

// Price has no key: the loaded rows are reordered in memory.
void BM_SortInMemory(benchmark::State& state)
{
    SetTableNames(true, dataFile().path);
    auto w = loadedWindow();
    int column = 4;
    for (auto _ : state) {
        w->list.SetSortDirection(column);
        w->list.ApplySort(column);
        column = column == 4 ? 3 : 4;
    }
}
BENCHMARK(BM_SortInMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupWithTotals(benchmark::State& state)
{
    SetTableNames(true, dataFile().path);
    auto w = loadedWindow();
    for (auto _ : state) {
        w->list.GroupBy(2);
        w->list.GroupBy(-1);
    }
}
BENCHMARK(BM_GroupWithTotals)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows read their settings; keep the user's own out of it.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetTableNames(false, QString());
    return 0;
}

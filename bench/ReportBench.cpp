// Report layer: laying out a long list report, reading one page back for the
// preview, and writing pages as PDF.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "framework/report/PageModel.h"
#include "framework/report/PageRenderer.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/report/ReportLayout.h"

namespace {

using namespace zarn;

// Builds a paginated list report of `rows` detail rows under a fixed header, detail and footer
// area, with a footer item showing the page number and count.
PageModel listReport(int rows)
{
    PageSetup setup;
    setup.header = {500, 500, 7250, 833};
    setup.detail = {500, 1350, 7250, 9750};
    setup.footer = {500, 11000, 7250, 302};
    ReportLayout layout(setup);
    ReportItem number =
        ReportItem::makeText({0, 60, 7250, 177}, QStringLiteral("Page {page} of {pages}"), {}, Align::Right);
    // The footer text holds the {page} and {pages} placeholders, and pageFields is set on that
    // item.
    number.pageFields = true;
    layout.setPageFooter(ReportBand{302, {number}});
    ReportBand row;
    row.height = 200;
    // Eight cells 900 apart, each 880 wide: cell c starts at 10 + c * 900, so cell 7 spans 6310 to
    // 7190, inside the detail width of 7250; only that last cell is aligned Decimal.
    for (int c = 0; c < 8; ++c)
        row.items.push_back(ReportItem::makeText({10.0 + c * 900, 28, 880, 180}, {}, {.size = 8},
                                                 c == 7 ? Align::Decimal : Align::Left, 200));
    // One const shape is shared by every row, so each add() differs only in its texts.
    auto shape = std::make_shared<const ReportBand>(row);
    QStringList texts;
    for (int c = 0; c < 7; ++c)
        texts << QStringLiteral("column %1").arg(c);
    // Each row copies the seven fixed texts and appends a decimal value; row 3 gets "3.25".
    for (int r = 0; r < rows; ++r) {
        QStringList t = texts;
        t << QStringLiteral("%1.25").arg(r);
        layout.add(shape, std::move(t));
    }
    return layout.finish();
}

void BM_LayoutListReport(benchmark::State& state)
{
    for (auto _ : state) {
        // The whole layout is rebuilt each iteration; passing pageCount() to DoNotOptimize keeps
        // the result in use.
        PageModel m = listReport(int(state.range(0)));
        benchmark::DoNotOptimize(m.pageCount());
    }
}
BENCHMARK(BM_LayoutListReport)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ItemsOfOnePage(benchmark::State& state)
{
    // The model is built once before the loop, so only itemsOf() is timed.
    const PageModel m = listReport(100000);
    int page = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.itemsOf(page).size());
        // Pages are visited 0, 37, 74 and so on, wrapping modulo the page count, so successive
        // reads hop across the model.
        page = (page + 37) % m.pageCount();
    }
}
BENCHMARK(BM_ItemsOfOnePage)->Unit(benchmark::kMicrosecond);

void BM_WritePdf(benchmark::State& state)
{
    // With Arg(100) this lays out 4800 rows before timing starts.
    const PageModel m = listReport(int(state.range(0)) * 48);
    QTemporaryDir dir;
    for (auto _ : state) {
        // Every iteration writes to the same file name in the temporary folder.
        const Status s = PdfReportWriter().write(m, dir.filePath(QStringLiteral("bench.pdf")));
        benchmark::DoNotOptimize(s.isOk());
    }
}
BENCHMARK(BM_WritePdf)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is chosen only when no platform is set, so one given in the environment takes
    // precedence.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for measuring and painting
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

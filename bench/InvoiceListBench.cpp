// The practice's invoice list ("All Invoices", "Outstanding Only" off) of a
// made practice: the time from the list's reload until the first screen of
// rows is in, and until every row and the totals are, beside a plain SELECT
// of the same rows joined to their matters and solicitors. Run by hand
// (the number of matters as argument); prints both ratios.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/invoices/windows/EditInvoices.h"
#include "billing/invoices/windows/InvoiceWindows.h"
#include "dictionary/TableNames.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// Every invoice with its matter and solicitor.
const char* const kSql = "SELECT i.*, m.\"ShortName\", f.\"ContactName\" FROM \"Invoice\" i "
                         "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = i.\"JobCode\" "
                         "LEFT JOIN \"Firm\" f ON f.\"ContactCode\" = m.\"FirmCode\" ORDER BY i.\"InvoiceCode\"";

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    const int matters = argc > 1 ? std::atoi(argv[1]) : 3000;
    QTemporaryDir dir;
    QString path = bench::sharedPractice();
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        std::printf("making a practice of %d matters...\n", matters);
        if (!bench::makePractice(path, PracticeSize{matters, matters * 2, matters * 30}))
            return 1;
    }
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerInvoiceWindows(desktop.tm);
    auto* w = desktop.open<EditInvoices>("EditInvoices", {0, 0});
    if (!w)
        return 1;
    w->setShow(EditInvoices::AllInvoices);
    w->setOutstandingOnly(false);
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    int rows = 0;
    std::size_t firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        3, [&] { rows = bench::plainSelect(db, kSql); }, [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().rows().size();
            w->list().finishLoading();
        });
    std::printf("invoice list: %d invoices; first screen %.4f s, all rows and totals %.3f s; SELECT %.3f s\n", rows,
                t.firstScreen, t.fullLoad, t.select);
    bench::printListRatios("invoice list, all invoices", t, rows, firstRows, bench::records(w->list().rows()));
    return bench::exitCode();
}

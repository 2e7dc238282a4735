// The register of all matters ("All Documents", "All Matters" ticked) over a
// made practice of 50,000 register entries: the time from the list's reload
// (the window already open, painting not counted) until every row is in,
// beside a plain SELECT of the same rows with their matters' short names. The
// register orders by its own sort, so its first screen is the whole list.
// Run by hand (the number of entries as argument); prints the ratio.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/TableNames.h"
#include "documents/registers/DocumentRegister.h"
#include "framework/list/ListRowModel.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// Every entry with its matter's short name.
const char* const kSql = "SELECT d.*, m.\"ShortName\" FROM \"Documents\" d "
                         "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = d.\"JobCode\" ORDER BY d.\"DOCUMENTID\"";

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    QString path = bench::sharedPractice();
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        std::printf("making a practice of %d register entries...\n", entries);
        PracticeSize size{500, 1000, 2000};
        size.documents = entries;
        if (!bench::makePractice(path, size))
            return 1;
    }
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerDocumentRegisterWindows(desktop.tm);
    auto* w = desktop.open<DocumentRegister>("EditDocuments", {});
    if (!w)
        return 1;
    w->statusFilter()->setCurrentIndex(w->statusFilter()->findData(2));
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    int rows = 0, firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        3, [&] { rows = bench::plainSelect(db, kSql); }, [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().model()->rowCount();
            w->list().finishLoading();
        });
    std::printf("document register: %d entries (%d rows after the reload call, %d when loaded); first screen "
                "%.4f s, all rows %.3f s; SELECT %.3f s\n",
                rows, firstRows, w->list().model()->rowCount(), t.firstScreen, t.fullLoad, t.select);
    bench::printRatio("document register, all entries, full load", {t.fullLoad, bench::records(w->list().rows())},
                      {t.select, rows}, 3);
    return bench::exitCode();
}

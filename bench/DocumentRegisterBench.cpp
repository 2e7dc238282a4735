// The register of all matters ("All Documents", "All Matters" ticked) over a
// made practice of 50,000 register entries: the time from the list's reload
// (the window already open, painting not counted) until the rows of the first
// screen are in, and until every row is, beside a plain SELECT of the same
// rows with their matters' short names. Run by hand (the number of entries as
// argument); prints both ratios.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "dictionary/TableNames.h"
#include "documents/registers/DocumentRegister.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::seconds;

namespace {

double plainSelect(const QString& path, int64_t* rows)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT d.*, m.\"ShortName\" FROM \"Documents\" d "
                           "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = d.\"JobCode\" ORDER BY d.\"DOCUMENTID\"",
                           -1, &st, nullptr);
        std::vector<QString> texts;
        *rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++*rows;
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
        sqlite3_finalize(st);
        fastest = std::min(fastest, seconds(std::chrono::steady_clock::now() - t0));
    }
    sqlite3_close(db);
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a practice of %d register entries...\n", entries);
    PracticeSize size{500, 1000, 2000};
    size.documents = entries;
    PracticeMaker maker(size);
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return 1;
    }
    SetTableNames(true, path);
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    tm.setMdiArea(&area);
    registerDocumentRegisterWindows(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    if (tm.StartProcedureByName(QStringLiteral("EditDocuments"), {}) != StartResult::Opened)
        return 1;
    QCoreApplication::processEvents();
    auto* w = qobject_cast<DocumentRegister*>(area.subWindowList().last()->widget());
    if (!w)
        return 1;
    w->statusFilter()->setCurrentIndex(w->statusFilter()->findData(2));
    w->list().finishLoading();

    double first = 1e9, all = 1e9;
    int firstRows = 0;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        w->list().Reset(true);
        first = std::min(first, seconds(std::chrono::steady_clock::now() - t0));
        firstRows = w->list().model()->rowCount();
        w->list().finishLoading();
        all = std::min(all, seconds(std::chrono::steady_clock::now() - t0));
    }
    int64_t rows = 0;
    const double select = plainSelect(path, &rows);
    std::printf("document register: %lld entries (%d rows after the reload call, %d when loaded); first screen "
                "%.4f s, all rows %.3f s; SELECT %.3f s\n",
                static_cast<long long>(rows), firstRows, w->list().model()->rowCount(), first, all, select);
    std::printf("ratios: first screen %.3f, full load %.2f\n", first / select, all / select);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}

// The practice's invoice list ("All Invoices", "Outstanding Only" off) of a
// made practice: the time from the list's reload until the first screen of
// rows is in, and until every row and the totals are, beside a plain SELECT
// of the same rows joined to their matters and solicitors. Run by hand
// (the number of matters as argument); prints both ratios.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "billing/invoices/windows/EditInvoices.h"
#include "billing/invoices/windows/InvoiceWindows.h"
#include "dictionary/TableNames.h"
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
                           "SELECT i.*, m.\"ShortName\", f.\"ContactName\" FROM \"Invoice\" i "
                           "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = i.\"JobCode\" "
                           "LEFT JOIN \"Firm\" f ON f.\"ContactCode\" = m.\"FirmCode\" ORDER BY i.\"InvoiceCode\"",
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
    const int matters = argc > 1 ? std::atoi(argv[1]) : 3000;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a practice of %d matters...\n", matters);
    PracticeMaker maker({matters, matters * 2, matters * 30});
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
    registerInvoiceWindows(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    if (tm.StartProcedureByName(QStringLiteral("EditInvoices"), {0, 0}) != StartResult::Opened)
        return 1;
    QCoreApplication::processEvents();
    auto* w = qobject_cast<EditInvoices*>(area.subWindowList().last()->widget());
    if (!w)
        return 1;
    w->setShow(EditInvoices::AllInvoices);
    w->setOutstandingOnly(false);
    w->list().finishLoading();

    double first = 1e9, all = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        w->list().Reset(true);
        first = std::min(first, seconds(std::chrono::steady_clock::now() - t0));
        w->list().finishLoading();
        all = std::min(all, seconds(std::chrono::steady_clock::now() - t0));
    }
    int64_t rows = 0;
    const double select = plainSelect(path, &rows);
    std::printf("invoice list: %lld invoices; first screen %.4f s, all rows and totals %.3f s; SELECT %.3f s\n",
                static_cast<long long>(rows), first, all, select);
    std::printf("ratios: first screen %.3f, full load %.2f\n", first / select, all / select);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}

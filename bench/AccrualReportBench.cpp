// The trial balance, balance sheet and general ledger detail over a made
// practice of ten years: data collection and page layout, each beside the
// aggregate SQL that gives the same figures; prints the ratios.

#include <chrono>
#include <cstdio>
#include <functional>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

double timed(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double rawSql(const QString& path, const char* sql, int32_t from, int32_t to)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_bind_int(s, 1, from);
    sqlite3_bind_int(s, 2, to);
    long rows = 0;
    const double t = timed([&] {
        while (sqlite3_step(s) == SQLITE_ROW)
            ++rows;
    });
    sqlite3_finalize(s);
    sqlite3_close(db);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // Laying pages out measures text, which needs the fonts of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
    // With a folder after the file, every report of the last year is also saved there as PDF, to look at.
    const QString pdfFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir made;
    if (path.isEmpty()) {
        path = made.filePath(QStringLiteral("AccrualBench.ZRN"));
        std::printf("making a practice of ten years ...\n");
        PracticeMaker maker(PracticeSize::standard());
        if (Status s = maker.build(path); !s) {
            std::printf("make-practice failed: %s\n", qPrintable(s.message));
            return 1;
        }
    }
    SetTableNames(true, path);
    ThreadContext ctx(path);
    const int32_t from = DateTime::fromYmd(2015, 1, 1), to = DateTime::fromYmd(2024, 12, 31);
    const char* grouped = R"(SELECT "AccountCode", SUM(CASE WHEN "DebitCredit"='CR' THEN -"Amount" ELSE "Amount" END)
                             FROM "JournalItem" WHERE "Date" <= ?2 OR ?1 < 0 GROUP BY "AccountCode")";
    const char* items = R"(SELECT i."AccountCode", i."Date", i."Amount", i."DebitCredit", j."Description"
                           FROM "JournalItem" i LEFT JOIN "Journal" j ON j."JournalId" = i."JournalId"
                           WHERE i."Date" BETWEEN ?1 AND ?2 ORDER BY i."AccountCode", i."Date")";
    struct Case {
        const char* name;
        AccrualReport report;
        const char* sql;
        int sums; // grouped reads the report needs for the same figures
    };
    FirmLines firm;
    if (const auto sys = ctx.file<System>().fetch(System::BarristerKey, {}))
        firm = firmLines(*sys, DateTime::today(), DateTime::clockNow());
    if (!pdfFolder.isEmpty())
        for (const AccrualReportInfo& info : accrualReports()) {
            ReportOptions o;
            o.DATEFROM = DateTime::fromYmd(2024, 7, 1);
            o.DATETO = DateTime::fromYmd(2024, 9, 30);
            const auto pages = layoutAccrualReport(collectAccrualReport(ctx, info.report, o), firm);
            if (Status s = PdfReportWriter().write(*pages, pdfFolder + QLatin1Char('/') + info.procedure
                                                               + QStringLiteral(".pdf"));
                !s)
                std::printf("%s: %s\n", qPrintable(info.procedure), qPrintable(s.message));
        }
    for (const Case& c : {Case{"trial balance", AccrualReport::TrialBalance, grouped, 1},
                          Case{"balance sheet", AccrualReport::BalanceSheet, grouped, 1},
                          Case{"general ledger detail", AccrualReport::LedgerDetail, items, 1}}) {
        ReportOptions o;
        o.DATEFROM = from;
        o.DATETO = to;
        (void)collectAccrualReport(ctx, c.report, o); // warm the cache alike
        AccrualReportData data;
        const double collect = timed([&] { data = collectAccrualReport(ctx, c.report, o); });
        int pages = 0;
        const double layout = timed([&] { pages = layoutAccrualReport(data, firm)->pageCount(); });
        double raw = rawSql(path, c.sql, from, to);
        raw = std::min(raw, rawSql(path, c.sql, from, to));
        if (c.report == AccrualReport::LedgerDetail)
            raw += rawSql(path, grouped, from, to) * 2; // opening and ending balances
        std::printf("%s: collect %.3f s, + layout %.3f s (%d pages, %zu lines); SQL %.3f s; ratios %.2f / %.2f\n",
                    c.name, collect, collect + layout, pages, data.lines.size(), raw, collect / raw,
                    (collect + layout) / raw);
    }
    return 0;
}

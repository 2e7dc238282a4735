// The trial balance, balance sheet and general ledger detail over a made
// practice of ten years: data collection and page layout, each beside the
// aggregate SQL that gives the same figures; prints the ratios.

#include <cstdio>
#include <cstdlib>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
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

// One run of `sql` stepped to its end on `db`, a connection kept open and
// warm for the whole run, as the report's own is; `rows` counts what it read.
double rawSql(sqlite3* db, const char* sql, int32_t from, int32_t to, long long& rows)
{
    int read = 0;
    const double t = bench::timed([&] { read = bench::plainSelect(db, sql, {from, to}, bench::Read::StepOnly); });
    if (read < 0)
        std::exit(1);
    rows += read;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // Laying pages out measures text, which needs the fonts of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With a folder after the file, every report of the last year is also saved there as PDF, to look at.
    const QString pdfFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir made;
    const QString path = bench::practiceFile(argc, argv, made);
    if (path.isEmpty())
        return 1;
    SetTableNames(true, path);
    ThreadContext ctx(path);
    const bench::ReadOnlyDb db(path);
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
    std::optional<System> sys;
    if (ctx.file<System>().fetch(sys, System::BarristerKey, {}) && sys)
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
        // Both sides warmed alike, then the best of as many runs on each, in turns.
        long long rows = 0;
        const auto sql = [&] {
            rows = 0;
            double t = rawSql(db, c.sql, from, to, rows);
            if (c.report == AccrualReport::LedgerDetail)
                t += rawSql(db, grouped, from, to, rows) * 2; // opening and ending balances
            return t;
        };
        (void)collectAccrualReport(ctx, c.report, o);
        (void)sql();
        AccrualReportData data;
        double collect = 1e9, raw = 1e9;
        for (int run = 0; run < 3; ++run) {
            collect = std::min(collect, bench::timed([&] { data = collectAccrualReport(ctx, c.report, o); }));
            raw = std::min(raw, sql());
        }
        int pages = 0;
        const double layout = bench::best(
            2, [] {}, [&] { pages = layoutAccrualReport(data, firm)->pageCount(); });
        std::printf("%s: collect %.3f s, + layout %.3f s (%d pages, %zu lines); SQL %.3f s; collection alone %.2f\n",
                    c.name, collect, collect + layout, pages, data.lines.size(), raw, collect / raw);
        // Report lines beside rows read: unlike things, each of them there.
        bench::printRatio(c.name, {collect + layout, static_cast<long long>(data.lines.size())}, {raw, rows}, 3,
                          bench::Amounts::Unlike);
    }
    return bench::exitCode();
}

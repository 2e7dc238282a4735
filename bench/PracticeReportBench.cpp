// The snapshot over one financial year and over ten years, the unbilled work
// report over every unbilled item and the aged debtors report over every
// invoice of a made practice, each beside the SQL giving the same figures in
// the same run; prints the ratios. The reports are timed from their options
// to laid-out pages, the snapshot until its rows are loaded. The unbilled work
// report is also timed as the user meets it: its first run after the file
// opens, from OK in its options until its preview is shown, each sample in a
// process of its own (this program run again), beside its statement run the
// same way; its peak memory is printed beside the ratio.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchDesktop.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/reports/PracticeReports.h"
#include "billing/reports/SnapShot.h"
#include "billing/reports/windows/PracticeReportRun.h"
#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/preview/ReportRun.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The fastest of three runs of statements stepped to their end, on the
// context's own connection (it knows the data file's collation), and the
// rows they read.
bench::Side rawSql(ThreadContext& ctx, std::initializer_list<const char*> sqls, int32_t from, int32_t to,
                   bench::Read read = bench::Read::StepOnly)
{
    sqlite3* db = ctx.connection(nullptr)->db();
    long long rows = 0;
    const double t = bench::best(
        3, [&] { rows = 0; },
        [&] {
            for (const char* sql : sqls) {
                const int n = bench::plainSelect(db, sql, {from, to}, read);
                if (n < 0)
                    std::exit(1);
                rows += n;
            }
        });
    return {t, rows};
}

// What the report made (rows, pages) beside the rows the SQL read: unlike things.
void report(const char* what, bench::Side ours, bench::Side sql)
{
    std::printf("%-34s %8.3f s   SQL %8.3f s\n", what, ours.seconds, sql.seconds);
    bench::printRatio(what, ours, sql, 3, bench::Amounts::Unlike);
}

// The grouped sums the snapshot shows, per month, without its rows.
const std::initializer_list<const char*> kSnapShotSql = {
    R"(SELECT "Date" / 30, COUNT(*) FROM "Matter" WHERE "Date" BETWEEN ?1 AND ?2 GROUP BY 1)",
    R"(SELECT w."ItemDate" / 30, SUM(CASE WHEN w."InvoiceCode" > 0 THEN w."PRICECHARGED" + w."GSTCHARGED"
        ELSE w."Price" + CASE WHEN m."GSTType" <> 2 THEN w."GST" ELSE 0 END END)
        FROM "WorkItem" w LEFT JOIN "Matter" m ON m."JobCode" = w."JobCode"
        WHERE w."ItemDate" BETWEEN ?1 AND ?2 AND w."ItemType" = 1 GROUP BY 1)",
    R"(SELECT "InvoiceDate" / 30, SUM("InvoiceTotal" + "GST") FROM "Invoice" WHERE "InvoiceDate" BETWEEN ?1 AND ?2 GROUP BY 1)",
    R"(SELECT "Date" / 30, SUM("Amount" + "GST") FROM "Expenditure" WHERE "Date" BETWEEN ?1 AND ?2
        AND "ExpenditureClass" IN ('Expense', 'Matter Expense', 'Capital') GROUP BY 1)",
    R"(SELECT "IncomeDate" / 30, "IncomeClass", SUM("Amount" + "GST") FROM "Income" WHERE "IncomeDate" BETWEEN ?1 AND ?2
        GROUP BY 1, 2)",
};

// Every unbilled item in code order with its matter and client, their texts
// read out, as the report reads them: the table's rows in code order off
// CodeKey, the invoice code tested on each row.
constexpr const char* kUnbilledSql =
    R"(SELECT w."JobCode", w."ItemDate", w."Quantity", w."QuantityType", w."Price", w."PriceIncGST",
    w."AdditionalText", m."JobCode" IS NOT NULL, m."Matter", m."Active", m."BillingMethod", f."ContactName"
    FROM "WorkItem" w INDEXED BY "WorkItem_CodeKey"
    LEFT JOIN "Matter" m ON m."JobCode" = w."JobCode"
    LEFT JOIN "Firm" f ON f."ContactCode" = m."FirmCode"
    WHERE w."InvoiceCode" = 0 ORDER BY w."WORKITEMCODE")";

// One sample of a first run, made in a process of its own.
struct FirstRun {
    double seconds = 0;
    long long work = 0;
    long long peakKb = 0;  // the process's peak
    long long startKb = 0; // resident before the run
};

const char* const kFirstRun = "--first-run";

// In the child: the file opened as the program opens it, then one run timed,
// the report ("report": from OK to its preview shown) or its statement
// ("statement"), and "first-run SECONDS WORK PEAK_KB START_KB" printed.
int firstRunChild(const QString& path, const char* what)
{
    SetTableNames(true, path);
    ThreadContext ctx(path);
    if (!ctx.connection(nullptr))
        return 1;
    FirstRun r;
    r.startKb = bench::memoryKilobytes("VmRSS");
    if (std::strcmp(what, "statement") == 0) {
        sqlite3* db = ctx.connection(nullptr)->db();
        int rows = 0;
        r.seconds = bench::timed([&] { rows = bench::plainSelect(db, kUnbilledSql, {}, bench::Read::Texts); });
        if (rows < 0)
            return 1;
        r.work = rows;
    } else {
        // The frame is up and drawn before the user picks the report.
        bench::Desktop desktop;
        QCoreApplication::processEvents();
        r.startKb = bench::memoryKilobytes("VmRSS");
        r.seconds = bench::timed([&] {
            if (runUnbilledWork([](UnbilledOptions&) { return true; }) != StartResult::Opened)
                return;
            QCoreApplication::processEvents(); // the preview drawn
            if (ThreadPrintPreviewClass* preview = lastReportPreview(); preview && preview->isVisible())
                r.work = preview->report()->pageCount();
        });
    }
    r.peakKb = bench::memoryKilobytes("VmHWM");
    std::printf("first-run %.6f %lld %lld %lld\n", r.seconds, r.work, r.peakKb, r.startKb);
    return 0;
}

// Runs this program again for one first run of `what` on `path`; nothing
// done (work 0) when the child failed or printed no sample.
FirstRun firstRunSample(const QString& path, const char* what)
{
    const QList<QByteArray> f =
        bench::childSample({path, QString::fromLatin1(kFirstRun), QString::fromLatin1(what)}, "first-run");
    FirstRun r;
    if (f.isEmpty()) {
        std::printf("  the %s's first run failed\n", what);
        return r;
    }
    r.seconds = f.value(1).toDouble();
    r.work = f.value(2).toLongLong();
    r.peakKb = f.value(3).toLongLong();
    r.startKb = f.value(4).toLongLong();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // Laying pages out measures text, which needs the fonts of a GUI
    // application; the report's run shows its windows.
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir made;
    const QString path = bench::practiceFile(argc, argv, made);
    if (path.isEmpty())
        return 1;
    if (argc > 3 && std::strcmp(argv[2], kFirstRun) == 0)
        return firstRunChild(path, argv[3]);

    // The unbilled work report's first run after the file opens, as the user
    // meets it, beside its statement's first run: three samples of each, in
    // turns, each in a fresh process, the fastest of each side compared.
    {
        FirstRun firstReport{1e9, 0, 0}, firstStatement{1e9, 0, 0};
        for (int sample = 0; sample < 3; ++sample) {
            const FirstRun s = firstRunSample(path, "statement");
            const FirstRun r = firstRunSample(path, "report");
            std::printf("  first run %d: report %.3f s (%lld pages, %lld MB before, peak %lld MB), statement %.3f s "
                        "(%lld rows, %lld MB before, peak %lld MB)\n",
                        sample + 1, r.seconds, r.work, r.startKb / 1024, r.peakKb / 1024, s.seconds, s.work,
                        s.startKb / 1024, s.peakKb / 1024);
            for (auto [side, got] : {std::pair{&firstReport, r}, std::pair{&firstStatement, s}}) {
                if (got.work <= 0) // a failed sample leaves its side with nothing done
                    side->work = -1;
                else if (side->work >= 0 && got.seconds < side->seconds)
                    side->seconds = got.seconds, side->work = got.work;
                side->peakKb = std::max(side->peakKb, got.peakKb);
                side->startKb = std::max(side->startKb, got.startKb);
            }
        }
        std::printf("unbilled work, first run, OK to preview: peak memory %lld MB (%lld MB before the run), "
                    "its statement's %lld MB (%lld MB before)\n",
                    firstReport.peakKb / 1024, firstReport.startKb / 1024, firstStatement.peakKb / 1024,
                    firstStatement.startKb / 1024);
        report("unbilled work, first run, OK to preview", {firstReport.seconds, firstReport.work},
               {firstStatement.seconds, firstStatement.work});
    }
    SetTableNames(true, path);
    ThreadContext ctx(path);
    const int32_t last = DateTime::fromYmd(2024, 12, 31);

    for (const auto& [what, years] :
         {std::pair{"snapshot, one financial year", 1}, std::pair{"snapshot, ten years", 10}}) {
        SnapShotOptions o;
        o.StartDate = DateTime::fromYmd(2024 - years, 7, 1);
        o.EndDate = DateTime::fromYmd(2024, 6, 30);
        std::size_t rows = 0;
        const double ours = bench::best(
            3, [] {},
            [&] {
                SnapShotOptions copy = o;
                rows = loadSnapShot(ctx, copy).value_or(std::vector<SnapShotRow>{}).size();
            });
        report(what, {ours, static_cast<long long>(rows)}, rawSql(ctx, kSnapShotSql, o.StartDate, o.EndDate));
        std::printf("  %zu rows\n", rows);
    }

    FirmLines firm;
    int pages = 0;
    double ours = bench::best(
        3, [] {}, [&] { pages = layoutUnbilledWork(collectUnbilledWork(ctx, UnbilledOptions{}), firm)->pageCount(); });
    const bench::Side unbilledSql = rawSql(ctx, {kUnbilledSql}, 0, last, bench::Read::Texts);
    report("unbilled work, with detail", {ours, pages}, unbilledSql);
    std::printf("  %d pages\n", pages);

    // Every outstanding invoice with the matter, solicitor and correspondent
    // the detail shows, their texts read out, as the report reads them.
    const bench::Side agedSql =
        rawSql(ctx, {R"(SELECT v."InvoiceCode", v."InvoiceDate", v."InvoiceTotal" + v."GST" - v."AmountPaid",
                  m."ShortName", f."ContactCode", f."ContactName", f."Phone", f."Fax", v."AmountPaid",
                  p."ContactName", p."Phone", p."Fax", p."Email"
                  FROM "Invoice" v LEFT JOIN "Matter" m ON m."JobCode" = v."JobCode"
                  LEFT JOIN "Firm" f ON f."ContactCode" = m."FirmCode"
                  LEFT JOIN "Firm" p ON p."ContactCode" = (SELECT mc."PERSONCODE" FROM "MatterContact" mc
                      WHERE mc."JobCode" = v."JobCode" AND mc."Type" = 0 ORDER BY mc."Order" LIMIT 1)
                  WHERE v."InvoiceTotal" + v."GST" - v."AmountPaid" > 0 ORDER BY v."zRowId")"},
               0, last, bench::Read::Texts);
    std::size_t invoices = 0;
    ours = bench::best(
        3, [] {}, [&] { invoices = collectAgedDebtors(ctx, last, QStringLiteral("Total"), true).invoices.size(); });
    report("aged debtors, collection only", {ours, static_cast<long long>(invoices)}, agedSql);
    ours = bench::best(
        3, [] {},
        [&] {
            pages = layoutAgedDebtors(collectAgedDebtors(ctx, last, QStringLiteral("Total"), true), firm)->pageCount();
        });
    report("aged debtors, with detail", {ours, pages}, agedSql);
    std::printf("  %d pages\n", pages);
    return bench::exitCode();
}

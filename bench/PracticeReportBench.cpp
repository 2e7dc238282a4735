// The snapshot over one financial year and over ten years, the unbilled work
// report over every unbilled item and the aged debtors report over every
// invoice of a made practice, each beside the SQL giving the same figures in
// the same run; prints the ratios. The reports are timed from their options
// to laid-out pages, the snapshot until its rows are loaded; the unbilled work
// report also as the user waits for it, from OK in its options until its
// preview is shown.

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchDesktop.h"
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
    // Every unbilled item in code order with its matter and client, their
    // texts read out, as the report reads them: the table's rows in code
    // order off CodeKey, the invoice code tested on each row.
    const bench::Side unbilledSql =
        rawSql(ctx, {R"(SELECT w."JobCode", w."ItemDate", w."Quantity", w."QuantityType", w."Price", w."PriceIncGST",
                      w."AdditionalText", m."JobCode" IS NOT NULL, m."Matter", m."Active", m."BillingMethod",
                      f."ContactName"
                      FROM "WorkItem" w INDEXED BY "WorkItem_CodeKey"
                      LEFT JOIN "Matter" m ON m."JobCode" = w."JobCode"
                      LEFT JOIN "Firm" f ON f."ContactCode" = m."FirmCode"
                      WHERE w."InvoiceCode" = 0 ORDER BY w."WORKITEMCODE")"},
               0, last, bench::Read::Texts);
    report("unbilled work, with detail", {ours, pages}, unbilledSql);
    std::printf("  %d pages\n", pages);

    // As the user waits: OK in the options (their defaults: with detail), the
    // collection on the run's worker, the layout, until the preview is shown.
    bench::Desktop desktop;
    int shown = 0;
    ours = bench::best(
        3,
        [&] {
            desktop.area.closeAllSubWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        },
        [&] {
            shown = 0;
            if (runUnbilledWork([](UnbilledOptions&) { return true; }) != StartResult::Opened)
                return;
            QCoreApplication::processEvents(); // the preview drawn
            if (ThreadPrintPreviewClass* preview = lastReportPreview(); preview && preview->isVisible())
                shown = preview->report()->pageCount();
        });
    report("unbilled work, OK to preview", {ours, shown}, unbilledSql);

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

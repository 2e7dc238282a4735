// Recomputing the totals of every matter of a large practice through the
// pricing routines, beside one UPDATE that computes the same four totals in
// SQL over the same data. Both start from zeroed totals, as after a
// conversion, so both write every matter; the routines are timed once more on
// totals that are already right (they then only read). Run by hand; prints
// the like-for-like routine/SQL ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "costing/pricing/MatterTotals.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::seconds;

namespace {

// The four totals as the routines define them, for every matter at once:
// each table grouped by matter once, then every matter written.
constexpr const char* kSqlTotals = R"(
UPDATE "Matter" SET "TotalValue" = t.total, "UNBILLEDVALUE" = t.unbilled, "InvoicedValue" = t.invoiced,
                    "ReceivedValue" = t.received
FROM (SELECT m."JobCode" AS job, COALESCE(w.total, 0) AS total, COALESCE(w.unbilled, 0) AS unbilled,
             COALESCE(v.invoiced, 0) AS invoiced, COALESCE(v.paid, 0) + COALESCE(a.allocated, 0) AS received
      FROM "Matter" m
      LEFT JOIN (SELECT i."JobCode" AS job,
                        SUM(i."Price" + CASE WHEN mm."GSTType" <> 2 OR (i."ItemType" = 2
                            AND mm."ONCHARGEDISBURSEMENTGST" <> 0) THEN i."GST" ELSE 0 END) AS total,
                        SUM(CASE WHEN i."InvoiceCode" = 0 THEN i."Price" + CASE WHEN mm."GSTType" <> 2
                            THEN i."GST" ELSE 0 END ELSE 0 END) AS unbilled
                 FROM "WorkItem" i JOIN "Matter" mm ON mm."JobCode" = i."JobCode" GROUP BY i."JobCode") w
             ON w.job = m."JobCode"
      LEFT JOIN (SELECT "JobCode" AS job, SUM("InvoiceTotal" + "GST") AS invoiced, SUM("AmountPaid") AS paid
                 FROM "Invoice" GROUP BY "JobCode") v ON v.job = m."JobCode"
      LEFT JOIN (SELECT "JobCode" AS job, SUM("Amount") AS allocated FROM "ReceiptAllocation" GROUP BY "JobCode") a
             ON a.job = m."JobCode") t
WHERE "Matter"."JobCode" = t.job
)";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int matters = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 500000;
    QTemporaryDir dir;
    QString path = argc > 1 ? QString() : bench::sharedPracticeCopy(dir);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        std::printf("making a practice of %d matters and %d work items...\n", matters, items);
        if (!bench::makePractice(path, PracticeSize{matters, matters * 2, items}))
            return 1;
    }
    installPricingServices(services());

    ThreadContext ctx(path);
    sqlite3* db = ctx.connection(nullptr)->db();
    const auto zeroTotals = [db] {
        return sqlite3_exec(
                   db, R"(UPDATE "Matter" SET "TotalValue"=0, "UNBILLEDVALUE"=0, "InvoicedValue"=0, "ReceivedValue"=0)",
                   nullptr, nullptr, nullptr)
               == SQLITE_OK;
    };
    const auto timeRoutines = [&ctx](double& took) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Status s = recalcAllMatterTotals(ctx, {}); !s) {
            std::printf("recalculation failed: %s\n", qPrintable(s.message));
            return false;
        }
        took = seconds(std::chrono::steady_clock::now() - t0);
        return true;
    };

    // Each side runs a few times on freshly zeroed totals and keeps its best
    // time, so that other work on the machine weighs less.
    // The matters holding totals once a side has run from zeroed totals.
    const auto withTotals = [db] {
        return bench::plainSelect(db, R"(SELECT 1 FROM "Matter" WHERE "TotalValue" <> 0 OR "UNBILLEDVALUE" <> 0
                                         OR "InvoicedValue" <> 0 OR "ReceivedValue" <> 0)",
                                  {}, bench::Read::StepOnly);
    };
    int routinesWrote = 0, sqlWrote = 0;
    constexpr int kRuns = 3;
    double routines = 1e9;
    double routinesReading = 1e9;
    double sql = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        double took = 0;
        if (!zeroTotals() || !timeRoutines(took))
            return 1;
        routines = std::min(routines, took);
        routinesWrote = withTotals();
        if (!timeRoutines(took))
            return 1;
        routinesReading = std::min(routinesReading, took);

        if (!zeroTotals())
            return 1;
        const auto t1 = std::chrono::steady_clock::now();
        char* error = nullptr;
        if (sqlite3_exec(db, kSqlTotals, nullptr, nullptr, &error) != SQLITE_OK) {
            std::printf("SQL failed: %s\n", error);
            sqlite3_free(error);
            return 1;
        }
        sql = std::min(sql, seconds(std::chrono::steady_clock::now() - t1));
        sqlWrote = withTotals();
    }
    ctx.close();

    std::printf("best of %d, from zeroed totals: routines %.3f s, one UPDATE %.3f s\n", kRuns, routines, sql);
    bench::printRatio("matter totals of every matter", {routines, routinesWrote}, {sql, sqlWrote}, 2);
    std::printf("totals already right: routines %.3f s (reading only)\n", routinesReading);
    return bench::exitCode();
}

// Recomputing the totals of every matter of a large practice through the
// pricing routines, beside one UPDATE that computes the same four totals in
// SQL over the same data. Run by hand; prints the routine/SQL ratio.

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "billing/pricing/MatterTotals.h"
#include "billing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The four totals as the routines define them, for every matter at once.
constexpr const char* kSqlTotals = R"(
UPDATE "Matter" SET
  "TotalValue" = (SELECT COALESCE(SUM("Price" + CASE WHEN "Matter"."GSTType" <> 2
                        OR ("ItemType" = 2 AND "Matter"."ONCHARGEDISBURSEMENTGST" <> 0) THEN "GST" ELSE 0 END), 0)
                  FROM "WorkItem" WHERE "WorkItem"."JobCode" = "Matter"."JobCode"),
  "UNBILLEDVALUE" = (SELECT COALESCE(SUM("Price" + CASE WHEN "Matter"."GSTType" <> 2 THEN "GST" ELSE 0 END), 0)
                  FROM "WorkItem" WHERE "WorkItem"."JobCode" = "Matter"."JobCode" AND "InvoiceCode" = 0),
  "InvoicedValue" = (SELECT COALESCE(SUM("InvoiceTotal" + "GST"), 0)
                  FROM "Invoice" WHERE "Invoice"."JobCode" = "Matter"."JobCode"),
  "ReceivedValue" = (SELECT COALESCE(SUM("AmountPaid"), 0) FROM "Invoice" WHERE "Invoice"."JobCode" = "Matter"."JobCode")
                  + (SELECT COALESCE(SUM("Amount"), 0) FROM "ReceiptAllocation"
                     WHERE "ReceiptAllocation"."JobCode" = "Matter"."JobCode")
)";

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int matters = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 500000;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a practice of %d matters and %d work items...\n", matters, items);
    PracticeMaker maker({matters, matters * 2, items});
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return 1;
    }
    installPricingServices(services());

    ThreadContext ctx(path);
    const auto t0 = std::chrono::steady_clock::now();
    if (Status s = recalcAllMatterTotals(ctx, {}); !s) {
        std::printf("recalculation failed: %s\n", qPrintable(s.message));
        return 1;
    }
    const double routines = seconds(std::chrono::steady_clock::now() - t0);
    ctx.close();

    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const auto t1 = std::chrono::steady_clock::now();
    char* error = nullptr;
    if (sqlite3_exec(db, kSqlTotals, nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("SQL failed: %s\n", error);
        return 1;
    }
    const double sql = seconds(std::chrono::steady_clock::now() - t1);
    sqlite3_close(db);

    std::printf("routines %.3f s, one UPDATE %.3f s, ratio %.2f (aim: within 2)\n", routines, sql, routines / sql);
    return 0;
}

// Saving an invoice of 3,000 work items, timed from Save (checks done) until
// the commit returns, beside raw prepared SQLite statements making the same
// writes (the invoice, 3,000 item updates, the journal and its items, the
// account balances, the matter's totals) in one transaction. Then that
// invoice's internal layout written to PDF, from the start of layout until
// the file is closed, per page. Run by hand; prints the times and the ratio.

#include <cstdio>
#include <optional>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/invoices/InvoiceLayout.h"
#include "billing/invoices/InvoicePreparation.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The number of time entries addWork inserts; also the count in the first printed line.
constexpr int kItems = 3000;

// What addWork leaves for both savers: the matter's JobCode and each item's WORKITEMCODE in
// insertion order. rawSave pairs its i-th value row with items[i], so that order matters.
struct Setup {
    int32_t job = 0;
    std::vector<int32_t> items;
};

// A matter with 3,000 unbilled time entries in the file at `path`.
Setup addWork(const QString& path)
{
    // One context and one WriteTransaction cover the matter and all 3,000 inserts, which land
    // together at the commit below.
    ThreadContext ctx(path);
    Setup s;
    WriteTransaction tx(ctx);
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("BENCH");
    m.Matter = QStringLiteral("Bench v Mark");
    m.BillingMethod = QStringLiteral("T");
    std::optional<Contact> firm;
    // The first Contact by CodeKey, when one exists, becomes the matter's firm; otherwise FirmCode
    // keeps its primed value.
    if (ctx.file<Contact>().readFirst(firm, Contact::CodeKey) && firm)
        m.FirmCode = firm->ContactCode;
    (void)ctx.file<Matter>().insert(m);
    // Read only after the insert, so it holds whatever code the insert left on m.
    s.job = m.JobCode;
    for (int i = 0; i < kItems; ++i) {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = s.job;
        w.ItemType = 1;
        // Dates cycle through 300 days from the start date, so item 450 falls on day 150.
        w.ItemDate = DateTime::fromYmd(2024, 1, 1) + i % 300;
        w.QuantityType = QStringLiteral("H");
        w.Quantity = Decimal(100, 2);
        // Prices rise by one cent an item and GST by one cent every ten items. For example, item
        // 25 has a price of 100.25 and GST of 10.02.
        w.Price = Decimal(int64_t(10000 + i), 2);
        w.GST = Decimal(int64_t(1000 + i / 10), 2);
        w.PriceIncGST = w.Price + w.GST;
        w.AdditionalText = QStringLiteral("Perusing and considering documents, item %1").arg(i);
        (void)ctx.file<WorkItems>().insert(w);
        // Taken after the insert, as with the matter's code.
        s.items.push_back(w.WORKITEMCODE);
    }
    (void)tx.commit();
    return s;
}

// The matter's items an invoice of the file at `path` holds.
long long billed(const QString& path, const Setup& s)
{
    // This counts the matter's rows that carry a nonzero InvoiceCode. After a full save that
    // should equal kItems, and main passes it as each side's work count.
    const bench::ReadOnlyDb db(path);
    return bench::plainSelect(db, R"(SELECT 1 FROM "WorkItem" WHERE "JobCode" = ?1 AND "InvoiceCode" <> 0)", {s.job},
                              bench::Read::StepOnly);
}

// Reading the matter, priming the invoice and loading the items happen before the timer, so only
// saveInvoice is measured. The print data, when asked for, is collected after the timer stops.
double engineSave(const QString& path, const Setup& s, std::optional<InvoicePrint>* printed)
{
    ThreadContext ctx(path);
    InvoiceDraft d;
    std::optional<Matter> m;
    if (!ctx.file<Matter>().fetch(m, Matter::CodeKey, {s.job}) || !m) {
        std::fprintf(stderr, "the matter could not be read\n");
        return 0;
    }
    d.matter = *m;
    d.invoice = primeInvoice(ctx, d.matter, 30);
    d.expectedNumber = d.invoice.InvoiceCode;
    LoadInvoiceItems(ctx, s.items, d);
    InvoiceSaveResult r;
    // The first argument to best is 1, so there is a single timed run, and the preparation step is
    // empty.
    const double t = bench::best(
        1, [] {}, [&] { r = saveInvoice(ctx, d); });
    // A failed save is only reported; its time is still returned and counted.
    if (r.outcome != InvoiceSaveResult::Outcome::Saved)
        std::fprintf(stderr, "the save failed\n");
    if (printed)
        *printed = collectInvoicePrint(ctx, r.invoiceCode, {}, {});
    return t;
}

// On failure this prints the SQL and SQLite's message, then frees that message; the caller carries
// on either way.
void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err);
        sqlite3_free(err);
    }
}

// On failure this prints the error and returns the statement handle, which may be null.
sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    return st;
}

// The step result is ignored. Reset keeps the bindings, so callers rebind only the values that
// change.
void run(sqlite3_stmt* st)
{
    sqlite3_step(st);
    sqlite3_reset(st);
}

// The same writes through prepared statements; the item values were read
// beforehand, as the form has them.
double rawSave(const QString& path, const Setup& s)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    bench::programDurability(db);
    // Rows come in the order of s.items, and an id with no row is skipped. That would shift the
    // index pairing used in the update loop.
    std::vector<std::pair<int64_t, int64_t>> values; // price, gst in cents
    // These reads and the totals below happen before the timer, matching the engine side, whose
    // form already holds the values.
    sqlite3_stmt* read = prepare(db, "SELECT \"Price\", \"GST\" FROM \"WorkItem\" WHERE \"WORKITEMCODE\" = ?");
    for (int32_t id : s.items) {
        sqlite3_bind_int(read, 1, id);
        if (sqlite3_step(read) == SQLITE_ROW)
            values.emplace_back(sqlite3_column_int64(read, 0), sqlite3_column_int64(read, 1));
        sqlite3_reset(read);
    }
    sqlite3_finalize(read);
    int64_t total = 0, gst = 0;
    for (const auto& [p, g] : values) {
        total += p;
        gst += g;
    }
    const double t = bench::best(
        1, [] {},
        [&] {
            // IMMEDIATE takes the write lock at BEGIN, so nothing inside the timed block waits on
            // it later.
            exec(db, "BEGIN IMMEDIATE");
            // The invoice code is computed inside the INSERT as one more than the current maximum,
            // or 1 in an empty table.
            sqlite3_stmt* inv = prepare(db, "INSERT INTO \"Invoice\" (\"InvoiceCode\", \"JobCode\", \"InvoiceDate\", "
                                            "\"InvoiceTotal\", \"GST\", \"AmountOutstanding\") VALUES ((SELECT "
                                            "COALESCE(MAX(\"InvoiceCode\"), 0) + 1 FROM \"Invoice\"), ?, ?, ?, ?, ?)");
            sqlite3_bind_int(inv, 1, s.job);
            sqlite3_bind_int(inv, 2, DateTime::fromYmd(2024, 12, 1));
            sqlite3_bind_int64(inv, 3, total);
            sqlite3_bind_int64(inv, 4, gst);
            sqlite3_bind_int64(inv, 5, total + gst);
            run(inv);
            sqlite3_finalize(inv);
            // The new row's rowid becomes the InvoiceCode written onto every item.
            const int64_t code = sqlite3_last_insert_rowid(db);
            sqlite3_stmt* up = prepare(db, "UPDATE \"WorkItem\" SET \"GSTCHARGED\" = ?, \"PRICECHARGED\" = ?, "
                                           "\"PRICEINCGSTCHARGED\" = ?, \"InvoiceCode\" = ?, \"INVOICEORDER\" = ?, "
                                           "\"zRowVersion\" = \"zRowVersion\" + 1 WHERE \"WORKITEMCODE\" = ?");
            for (std::size_t i = 0; i < values.size(); ++i) {
                sqlite3_bind_int64(up, 1, values[i].second);
                sqlite3_bind_int64(up, 2, values[i].first);
                sqlite3_bind_int64(up, 3, values[i].first + values[i].second);
                sqlite3_bind_int64(up, 4, code);
                // Invoice order starts at 2: item 0 gets 2 and item 2999 gets 3001.
                sqlite3_bind_int64(up, 5, int64_t(i) + 2);
                sqlite3_bind_int(up, 6, s.items[i]);
                run(up);
            }
            sqlite3_finalize(up);
            exec(db,
                 "INSERT INTO \"Journal\" (\"JournalId\", \"Description\", \"LinkType\", \"LINKCODE\") VALUES ((SELECT "
                 "COALESCE(MAX(\"JournalId\"), 0) + 1 FROM \"Journal\"), 'Consultancy', 1, 1)");
            sqlite3_stmt* item =
                prepare(db, "INSERT INTO \"JournalItem\" (\"JournalId\", \"AccountCode\", \"Amount\", "
                            "\"DebitCredit\") VALUES ((SELECT MAX(\"JournalId\") FROM \"Journal\"), ?, ?, ?)");
            sqlite3_stmt* bal = prepare(db, "UPDATE \"Account\" SET \"OpeningBalance\" = \"OpeningBalance\" + ? WHERE "
                                            "\"AccountCode\" = ?");
            // Signed amounts, debits positive. With a total of 100.00 and GST of 10.00, the lines
            // are 110.00 DR, 100.00 CR and 10.00 CR, which net to zero.
            const std::pair<int, int64_t> lines[] = {{9, total + gst}, {14, -total}, {47, -gst}};
            for (const auto& [account, amount] : lines) {
                sqlite3_bind_int(item, 1, account);
                // The item stores the magnitude and puts the sign in DebitCredit. The balance
                // update below takes the signed amount.
                sqlite3_bind_int64(item, 2, amount < 0 ? -amount : amount);
                sqlite3_bind_text(item, 3, amount < 0 ? "CR" : "DR", -1, SQLITE_STATIC);
                run(item);
                sqlite3_bind_int64(bal, 1, amount);
                sqlite3_bind_int(bal, 2, account);
                run(bal);
            }
            sqlite3_finalize(item);
            sqlite3_finalize(bal);
            // ?1 appears three times and is bound once, below.
            sqlite3_stmt* totals = prepare(
                db,
                "UPDATE \"Matter\" SET \"InvoicedValue\" = (SELECT COALESCE(SUM(\"InvoiceTotal\" + \"GST\"), 0) FROM "
                "\"Invoice\" WHERE \"JobCode\" = ?1), \"UNBILLEDVALUE\" = (SELECT COALESCE(SUM(\"Price\" + \"GST\"), "
                "0) "
                "FROM \"WorkItem\" WHERE \"JobCode\" = ?1 AND \"InvoiceCode\" = 0) WHERE \"JobCode\" = ?1");
            sqlite3_bind_int(totals, 1, s.job);
            run(totals);
            sqlite3_finalize(totals);
            exec(db, "COMMIT");
        });
    sqlite3_close(db);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts for the layout, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The layout needs fonts, so a GUI application is created, running offscreen unless a platform
    // is already set.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // The practice and its work items are made once. Every run copies this base, so each save
    // starts from the same unbilled items.
    QString base = dir.filePath(QStringLiteral("Bench.ZRN"));
    if (!bench::makePractice(base, PracticeSize::tiny()))
        return 1;
    installPricingServices(services());
    const Setup setup = addWork(base);

    // Starting at 1e9 lets std::min keep the fastest of the three runs.
    double engine = 1e9, raw = 1e9;
    long long engineBilled = 0, rawBilled = 0;
    std::optional<InvoicePrint> printed;
    for (int run = 0; run < 3; ++run) {
        const QString a = dir.filePath(QStringLiteral("engine%1.ZRN").arg(run));
        const QString b = dir.filePath(QStringLiteral("raw%1.ZRN").arg(run));
        QFile::copy(base, a);
        QFile::copy(base, b);
        // Print data is collected only in run 0; later runs pass nullptr.
        engine = std::min(engine, engineSave(a, setup, run == 0 ? &printed : nullptr));
        raw = std::min(raw, rawSave(b, setup));
        // Only the last run's counts survive the loop.
        engineBilled = billed(a, setup);
        rawBilled = billed(b, setup);
    }
    std::printf("invoice of %d items: save %.3f s, raw statements %.3f s\n", kItems, engine, raw);
    bench::printRatio("invoice save, 3,000 items", {engine, engineBilled}, {raw, rawBilled}, 3);

    // This is empty when run 0's matter could not be read.
    if (printed) {
        const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
        std::shared_ptr<const PageModel> laid;
        // Layout and PDF writing are timed together, best of three; laid keeps the last layout for
        // the page count.
        const double t = bench::best(
            3, [] {},
            [&] {
                laid = layoutInvoice(*printed);
                (void)PdfReportWriter().write(*laid, pdf);
            });
        // The per-page figure divides by at least 1, so a zero-page layout still prints.
        std::printf("PDF of %d pages: %.3f s, %.4f s a page\n", laid->pageCount(), t,
                    t / std::max(1, laid->pageCount()));
    }
    return bench::exitCode();
}

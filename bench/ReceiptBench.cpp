// Two receipt lists, each beside one plain SQL query returning the same rows
// in the same run: the receipt form's firm option for a firm of 500 matters
// (each with two outstanding invoices), timed from choosing the option until
// its invoice list is loaded; and the "Receipts and Credits" tab of a matter
// with 1,000 receipts, timed from its reload call until every row is loaded
// (window open, painting not counted). Run by hand; prints the times and the
// ratios.

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sqlite3.h>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "billing/receipts/Receipts.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// Matters of the bench firm that each get two outstanding invoices; `addData` makes one matter
// more, at index kMatters, for the receipts.
constexpr int kMatters = 500;
// Receipts made on that extra matter, each paying one of its own invoices in full.
constexpr int kReceipts = 1000;

// Codes `addData` hands back: the bench firm, the first matter of that firm (the receipt draft's
// matter) and the matter holding the receipts.
struct Setup {
    int32_t firm = 0;
    int32_t firstMatter = 0;
    int32_t receiptMatter = 0;
};

// Inserts an invoice on `job` with nothing paid, so all of total plus GST is outstanding; `i`
// spreads the dates and amounts, e.g. i = 15 gives date 46015, due 46045, total 100.15, GST 10.01,
// outstanding 110.16.
Invoice owing(ThreadContext& ctx, int32_t job, int i)
{
    Invoice inv = ctx.file<Invoice>().prime();
    inv.JobCode = job;
    inv.InvoiceDate = 46000 + i % 300;
    inv.DueDate = inv.InvoiceDate + 30;
    inv.InvoiceTotal = Decimal(int64_t(10000 + i), 2);
    inv.GST = Decimal(int64_t(1000 + i / 10), 2);
    inv.AmountOutstanding = inv.InvoiceTotal + inv.GST;
    (void)ctx.file<Invoice>().insert(inv);
    return inv;
}

// Adds one firm and kMatters + 1 matters, all of that firm; matters 0 to kMatters - 1 get two
// owing invoices each, and the last gets kReceipts paid invoices and nothing owing.
Setup addData(ThreadContext& ctx)
{
    Setup s;
    Contact firm = ctx.file<Contact>().prime();
    firm.ContactName = QStringLiteral("Bench & Mark Solicitors");
    (void)ctx.file<Contact>().insert(firm);
    s.firm = firm.ContactCode;
    // Matters, invoices, receipts and allocations go in one transaction, committed after the loop;
    // the firm is inserted before it.
    WriteTransaction tx(ctx);
    for (int i = 0; i <= kMatters; ++i) {
        Matter m = ctx.file<Matter>().prime();
        m.ShortName = QStringLiteral("BENCH%1").arg(i);
        m.Matter = QStringLiteral("Bench v Mark (%1)").arg(i);
        m.FirmCode = s.firm;
        m.Active = 1;
        (void)ctx.file<Matter>().insert(m);
        // The extra pass past the firm option's matters builds the receipt matter.
        if (i == kMatters) {
            // The matter of the receipts: each pays one of its invoices.
            s.receiptMatter = m.JobCode;
            for (int r = 0; r < kReceipts; ++r) {
                Invoice inv = owing(ctx, m.JobCode, r);
                Income inc = ctx.file<Income>().prime();
                inc.IncomeClass = QStringLiteral("Receipt");
                inc.IncomeType = QStringLiteral("Cheque");
                inc.FirmCode = s.firm;
                inc.IncomeDate = inv.InvoiceDate + 20;
                inc.Amount = inv.InvoiceTotal;
                inc.GST = inv.GST;
                (void)ctx.file<Income>().insert(inc);
                ReceiptAllocation a = ctx.file<ReceiptAllocation>().prime();
                a.ReceiptCode = inc.IncomeCode;
                a.InvoiceCode = inv.InvoiceCode;
                // The allocation covers total plus GST, so the invoice's outstanding amount drops
                // to zero and the firm option's query leaves it out.
                a.Amount = inv.InvoiceTotal + inv.GST;
                (void)ctx.file<ReceiptAllocation>().insert(a);
                inv.AmountPaid = a.Amount;
                inv.AmountOutstanding = Decimal{0, 2};
                (void)ctx.file<Invoice>().update(inv);
            }
            // Leaving here skips the two owing invoices below, so the receipt matter adds no rows
            // to the firm option.
            break;
        }
        // Set on the first pass only, so it holds matter 0's code.
        if (!s.firstMatter)
            s.firstMatter = m.JobCode;
        // Indexes 2i and 2i + 1 keep the two invoices apart: matter 3 gets totals of 100.06 and
        // 100.07.
        owing(ctx, m.JobCode, 2 * i);
        owing(ctx, m.JobCode, 2 * i + 1);
    }
    (void)tx.commit();
    return s;
}

// Runs `query` with one bound number and steps through every row.
int plainRows(sqlite3* db, const char* query, int32_t bind)
{
    // Returns -1 when the statement cannot be prepared, else the row count.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) != SQLITE_OK) {
        std::printf("SQL failed: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    sqlite3_bind_int(st, 1, bind);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Reading each column as text makes the plain side pay for the conversions a list pays
        // when it reads its rows.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the window below opens with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    // A tiny practice is the base; `addData` puts the benchmark's own rows on top of it.
    if (!bench::makePractice(path, PracticeSize::tiny()))
        return 1;
    installPricingServices(services());
    // The current user is given every right before any window or draft is opened.
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    ThreadContext ctx(path);
    const Setup s = addData(ctx);
    // The context's own connection: it knows the data file's collation.
    sqlite3* db = ctx.connection(nullptr)->db();

    // The draft is on matter 0; its firm is the bench firm, which the plain query binds.
    ReceiptDraft d;
    if (!openReceiptDraft(ctx, s.firstMatter, d))
        return 1;
    std::size_t listed = 0;
    // The untimed setup switches showWhat to 2, so each timed run switches back to 1 and loads
    // that list afresh.
    const double firmOption = bench::best(
        5,
        [&] {
            d.showWhat = 2;
            LoadAllocationList(ctx, d);
        },
        [&] {
            d.showWhat = 1;
            LoadAllocationList(ctx, d);
            listed = d.entries.size();
        });
    int plainListed = 0;
    const double firmPlain = bench::best(
        5, [] {},
        [&] {
            // Outstanding invoices of the bench firm's matters; with the rows added here that is
            // 500 × 2 = 1,000, since the receipt matter's invoices are all paid.
            plainListed = plainRows(db, R"(SELECT v."InvoiceCode", v."InvoiceDate", v."InvoiceTotal" + v."GST",
                v."InvoiceTotal" + v."GST" - v."AmountPaid", m."ShortName"
            FROM "Invoice" v JOIN "Matter" m ON m."JobCode" = v."JobCode"
            WHERE m."FirmCode" = ?1 AND v."InvoiceTotal" + v."GST" > v."AmountPaid" ORDER BY v."InvoiceCode")",
                                    s.firm);
        });
    std::printf("firm option, %d matters: %zu invoices in %.4f s, plain SQL %d in %.4f s\n", kMatters, listed,
                firmOption, plainListed, firmPlain);
    // Compares the list's entries with the rows the query returned; 3 is passed to printRatio as
    // its limit.
    bench::printRatio("receipt form, firm option", {firmOption, static_cast<long long>(listed)},
                      {firmPlain, plainListed}, 3);

    // The tab on a window of its own, as the time and billing window holds it.
    // The large practice's busiest matter when there is one, else the matter made here.
    const bench::BusyLedger busy = bench::busyLedgerOf(bench::sharedPractice());
    // A second context is opened only when the large practice has a busiest matter; otherwise the
    // tab uses `ctx` and the receipt matter.
    std::optional<ThreadContext> shared;
    if (busy.matter)
        shared.emplace(bench::sharedPractice());
    ThreadContext& tabCtx = shared ? *shared : ctx;
    const int32_t tabMatter = busy.matter ? busy.matter : s.receiptMatter;
    // Rebound so the plain query reads the same file as the tab.
    db = tabCtx.connection(nullptr)->db();
    AppWindowManager window(QStringLiteral("EditMatterTimeAndBilling"), tabCtx);
    // Created with the window as its parent, so Qt deletes it with the window.
    auto* shown = new MatterReceiptsTab(window, tabMatter, &window);
    MatterReceiptsTab& tab = *shown;
    (new QVBoxLayout(&window))->addWidget(shown);
    // Init runs before show and windowOpened after it; the events processed next let the first
    // paint happen before any timing, so painting is not counted.
    window.Init();
    window.resize(1000, 600);
    window.show();
    window.windowOpened();
    app.processEvents();
    // ZARN_BENCH_ROUNDS sets the number of rounds when it is positive; 20 otherwise.
    const int rounds =
        qEnvironmentVariableIntValue("ZARN_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("ZARN_BENCH_ROUNDS") : 20;
    // Only the reload is timed; the window stays open across rounds.
    const double tabTime = bench::best(
        rounds, [] {}, [&] { tab.reload(); });
    int plainReceipts = 0;
    const double tabPlain = bench::best(
        rounds, [] {},
        [&] {
            // Each receipt with its allocations and what they name: the
            // invoice's matter, or the matter or solicitor holding a credit.
            plainReceipts =
                plainRows(db, R"(SELECT i."IncomeCode", i."IncomeDate", i."Amount" + i."GST", i."IncomeType", i."Note",
                a."AllocationCode", a."InvoiceCode", a."Amount", m."ShortName", cm."ShortName", cf."ContactName"
            FROM "Income" i LEFT JOIN "ReceiptAllocation" a ON a."ReceiptCode" = i."IncomeCode"
            LEFT JOIN "Invoice" v ON a."InvoiceCode" > 0 AND v."InvoiceCode" = a."InvoiceCode"
            LEFT JOIN "Matter" m ON m."JobCode" = v."JobCode"
            LEFT JOIN "Matter" cm ON a."InvoiceCode" <= 0 AND a."JobCode" > 0 AND cm."JobCode" = a."JobCode"
            LEFT JOIN "Firm" cf ON a."InvoiceCode" <= 0 AND a."JobCode" <= 0 AND a."FirmCode" > 0
                AND cf."ContactCode" = a."FirmCode"
            WHERE i."IncomeCode" IN (
                SELECT a."ReceiptCode" FROM "ReceiptAllocation" a JOIN "Invoice" v ON v."InvoiceCode" = a."InvoiceCode"
                    WHERE v."JobCode" = ?1
                UNION SELECT a."ReceiptCode" FROM "ReceiptAllocation" a WHERE a."JobCode" = ?1
                UNION SELECT a."ReceiptCode" FROM "ReceiptAllocation" a WHERE a."FirmCode" <> 0 AND a."FirmCode" =
                    (SELECT m."FirmCode" FROM "Matter" m WHERE m."JobCode" = ?1))
            ORDER BY i."IncomeCode", m."ShortName", a."InvoiceCode", a."AllocationCode")",
                          tabMatter);
        });
    // The tab's row count is read after the last timed reload.
    std::printf("receipts tab, %d receipts: %d rows in %.4f s, plain SQL %d rows in %.4f s\n", kReceipts,
                int(tab.list().rows().size()), tabTime, plainReceipts, tabPlain);
    bench::printRatio("receipts tab, 1,000 receipts", {tabTime, bench::records(tab.list().rows())},
                      {tabPlain, plainReceipts}, 3);
    // The window is closed before the exit code is returned.
    window.Kill();
    return bench::exitCode();
}

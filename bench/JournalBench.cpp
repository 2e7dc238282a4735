// The journal rebuild and the general journal window over a made practice.
// UpdateJournal (every expenditure, invoice and income record posted again)
// is timed from the call until its commit returns, beside raw prepared
// statements writing the same entries, items and balances in one
// transaction; it runs over a tiny practice as well, so the cost per record
// of the two sizes shows whether it grows linearly. The "General Journal"
// window over an open range is timed from the list's reload until the first
// chunk is in and until every row is in, beside a plain SELECT of the same
// rows. Run by hand with a data file, or without one to make a standard
// practice in a temporary folder; prints the ratios. The practice's manual
// entries are removed first: a rebuild refuses a journal that holds them.

#include <cstdio>
#include <map>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "ledger/journal/EditGeneralJournal.h"
#include "ledger/journal/JournalWindows.h"
#include "ledger/posting/JournalRebuild.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::best;

namespace {

// Removes the entries no record can post again, through the engine. A made
// practice closes its financial years and reconciles its bank statements,
// which the rebuild rightly refuses to post over; the benchmark's own copy
// has those marks cleared first, as no window of the program can.
bool removeManualEntries(ThreadContext& ctx)
{
    if (sqlite3_exec(ctx.connection(nullptr)->db(), R"(UPDATE "JournalItem" SET "Closed" = 0, "ReconciledDate" = 0
                                         WHERE "Closed" <> 0 OR "ReconciledDate" <> 0;
                                         UPDATE "Journal" SET "Closed" = 0 WHERE "Closed" <> 0)",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    std::vector<Journal> journals;
    if (!ctx.file<Journal>().readAll(journals))
        return false;
    std::vector<int32_t> ids;
    for (const Journal& j : journals)
        if (j.LinkType < 1 || j.LinkType > 4)
            ids.push_back(j.JournalId);
    WriteTransaction tx(ctx);
    for (int32_t id : ids)
        if (!RemoveJournalEntry(ctx, JournalLink::JournalId, id))
            return false;
    return tx.commit().isOk();
}

struct Rows {
    std::vector<std::vector<sqlite3_int64>> journals; // id, date, link type, link code
    std::vector<QByteArray> descriptions;
    std::vector<std::vector<sqlite3_int64>> items; // journal, account, amount, date
    std::vector<QByteArray> sides;
};

Rows readRows(sqlite3* db)
{
    Rows r;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT "JournalId", "Date", "LinkType", "LINKCODE", "Description" FROM "Journal")", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        r.journals.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                              sqlite3_column_int64(st, 3)});
        r.descriptions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)));
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, R"(SELECT "JournalId", "AccountCode", "Amount", "Date", "DebitCredit" FROM "JournalItem")",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        r.items.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                           sqlite3_column_int64(st, 3)});
        r.sides.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)));
    }
    sqlite3_finalize(st);
    return r;
}

// The same work through prepared statements: the records the rebuild posts
// from and the journal's sums by account read as it reads them, the journal
// emptied and written again, and each account's balance moved once by what
// the new items add less what the old ones did. The rows written are those the
// rebuild wrote, read beforehand: making them from the records is the posting
// rules, which any client would need as well.
void rawWrite(sqlite3* db, const Rows& r)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const char* records : {R"(SELECT * FROM "Invoice")",
                                R"(SELECT m."JobCode", m."Matter" FROM "Matter" m
                                   WHERE m."JobCode" IN (SELECT "JobCode" FROM "Invoice"))",
                                R"(SELECT * FROM "Expenditure")", R"(SELECT * FROM "Income")"})
        bench::plainSelect(db, records);
    std::map<sqlite3_int64, sqlite3_int64> moves;
    sqlite3_stmt* sums = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT "AccountCode", SUM(CASE WHEN "DebitCredit" = 'CR' THEN -"Amount"
                              ELSE "Amount" END) FROM "JournalItem" GROUP BY "AccountCode")",
                       -1, &sums, nullptr);
    while (sqlite3_step(sums) == SQLITE_ROW)
        moves[sqlite3_column_int64(sums, 0)] -= sqlite3_column_int64(sums, 1);
    sqlite3_finalize(sums);
    sqlite3_exec(db, R"(DELETE FROM "JournalItem"; DELETE FROM "Journal")", nullptr, nullptr, nullptr);
    sqlite3_stmt *j = nullptr, *i = nullptr, *a = nullptr;
    sqlite3_prepare_v2(
        db,
        R"(INSERT INTO "Journal" ("JournalId", "Date", "LinkType", "LINKCODE", "Description") VALUES (?, ?, ?, ?, ?))",
        -1, &j, nullptr);
    sqlite3_prepare_v2(
        db,
        R"(INSERT INTO "JournalItem" ("JournalId", "AccountCode", "Amount", "Date", "DebitCredit") VALUES (?, ?, ?, ?, ?))",
        -1, &i, nullptr);
    sqlite3_prepare_v2(db, R"(UPDATE "Account" SET "OpeningBalance" = "OpeningBalance" + ? WHERE "AccountCode" = ?)",
                       -1, &a, nullptr);
    for (std::size_t n = 0; n < r.journals.size(); ++n) {
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_int64(j, c + 1, r.journals[n][std::size_t(c)]);
        sqlite3_bind_text(j, 5, r.descriptions[n].constData(), -1, SQLITE_STATIC);
        sqlite3_step(j);
        sqlite3_reset(j);
    }
    for (std::size_t n = 0; n < r.items.size(); ++n) {
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_int64(i, c + 1, r.items[n][std::size_t(c)]);
        sqlite3_bind_text(i, 5, r.sides[n].constData(), -1, SQLITE_STATIC);
        sqlite3_step(i);
        sqlite3_reset(i);
        moves[r.items[n][1]] += r.sides[n] == "CR" ? -r.items[n][2] : r.items[n][2];
    }
    for (const auto& [account, move] : moves) {
        sqlite3_bind_int64(a, 1, move);
        sqlite3_bind_int64(a, 2, account);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(j);
    sqlite3_finalize(i);
    sqlite3_finalize(a);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Times the rebuild of one file beside the raw writes; false when it failed.
bool rebuild(const QString& path, const char* what)
{
    SetTableNames(true, path);
    ThreadContext ctx(path);
    if (!removeManualEntries(ctx)) {
        std::printf("%s: the manual entries could not be removed\n", what);
        return false;
    }
    JournalRebuild last;
    double engine = 1e9, raw = 1e9;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bench::programDurability(db);
    for (int round = 0; round < 3; ++round) {
        engine = std::min(engine, best(
                                      1, [] {}, [&] { last = UpdateJournal(ctx); }));
        if (!last.status) {
            std::printf("%s: UpdateJournal refused: %s\n", what, qPrintable(last.status.message));
            return false;
        }
        const Rows rows = readRows(db);
        raw = std::min(raw, best(
                                1, [] {}, [&] { rawWrite(db, rows); }));
    }
    // The entries the raw statements left in the journal.
    const int written = bench::plainSelect(db, R"(SELECT 1 FROM "Journal")", {}, bench::Read::StepOnly);
    sqlite3_close(db);
    std::printf("%s UpdateJournal: %d entries posted (%d refused) in %.4f s, %.1f us a record; raw statements %.4f s\n",
                what, last.posted, last.refused, engine, engine * 1e6 / std::max(1, last.posted + last.refused), raw);
    bench::printRatio((std::string("journal rebuild, ") + what).c_str(), {engine, last.posted}, {raw, written}, 2);
    return true;
}

// Every entry with its items and their accounts, in the window's order.
const char* const kSelectSql = R"(SELECT j."JournalId", j."Date", j."Description", j."LinkType", j."LINKCODE",
    i."AccountCode", i."Amount", i."DebitCredit", a."AccountClass", a."AccountNumber", a."AccountName"
    FROM "Journal" j LEFT JOIN "JournalItem" i ON i."JournalId" = j."JournalId"
    LEFT JOIN "Account" a ON a."AccountCode" = i."AccountCode" ORDER BY j."Date", j."JournalId")";

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    installPricingServices(services());
    QString path = bench::practiceFile(argc, argv, dir, true);
    QString tiny = dir.filePath(QStringLiteral("Tiny.ZRN"));
    if (path.isEmpty() || !bench::makePractice(tiny, PracticeSize::tiny()) || !rebuild(tiny, "tiny")
        || !rebuild(path, "practice"))
        return 1;

    // The window over every entry of the file.
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerJournalWindows(desktop.tm);
    auto* w = desktop.open<EditGeneralJournal>("EditGeneralJournal");
    if (!w)
        return 1;
    w->setRange(0, 0);
    w->model().finishLoading();
    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kSelectSql);
    if (selected < 0)
        return 1;
    JournalChunkQuery all;
    int rows = 0, firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5, [&] { rows = bench::plainSelect(db, kSelectSql); }, [&] { w->model().reload(all); },
        [&] {
            firstRows = w->model().rowCount();
            w->model().finishLoading();
        });
    // The SELECT gives a row an item; the window adds a heading an entry.
    long long items = 0;
    for (int r = 0; r < w->model().rowCount(); ++r)
        items += !w->model().row(r).heading;
    std::printf("General Journal: %d rows; SELECT %d rows, %.4f s\n", w->model().rowCount(), selected, t.select);
    bench::printListRatios("general journal window", t, rows, firstRows, items);
    return bench::exitCode();
}

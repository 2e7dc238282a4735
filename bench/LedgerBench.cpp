// The journal engine beside raw prepared SQLite statements writing the same
// rows into the same schema: 1,000, 10,000 and 100,000 two-line entries in
// one transaction (a journal and two items an entry, each account's balance
// written once at the end), and 10,000 with a transaction per entry as the
// windows post (two balance updates an entry). Then the account
// tree of every class over 180,000 journal items beside one grouped SUM.
// Run by hand; prints the times and the engine/raw ratios. With entry counts
// as arguments ("10000") only those one-transaction postings run, the engine
// side alone with "--engine" (for a profiler).

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/PlainSelect.h"
#include "dictionary/Connection.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "ledger/posting/AccountTree.h"
#include "ledger/posting/MakeJournalEntry.h"

using namespace zarn;
using bench::timed;

namespace {

constexpr int kDetails = 40; // detail accounts, eight per class
constexpr int32_t kFirstDay = 78000;

// A data file with a header per class and eight detail accounts under each.
QString makeFile(QTemporaryDir& dir, const QString& name)
{
    static int made = 0; // a fresh file for every run
    const QString path = dir.filePath(QString::number(++made) + QLatin1Char('-') + name);
    if (!schema::createDataFile(path).isOk()) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        std::exit(1);
    }
    ThreadContext ctx(path);
    WriteTransaction tx(ctx);
    for (int c = 1; c <= 5; ++c) {
        Account h = ctx.file<Account>().prime();
        h.AccountCode = c;
        h.AccountClass = QString::number(c);
        h.AccountNumber = QStringLiteral("0000");
        h.AccountType = 1;
        h.AccountName = QStringLiteral("Header");
        h.Active = 1;
        (void)ctx.file<Account>().insert(h);
    }
    for (int i = 0; i < kDetails; ++i) {
        Account a = ctx.file<Account>().prime();
        a.AccountCode = 100 + i;
        a.PARENTCODE = 1 + i % 5;
        a.AccountClass = QString::number(1 + i % 5);
        a.AccountNumber = QStringLiteral("%1").arg(1000 + i * 10, 4, 10, QLatin1Char('0'));
        a.AccountType = 2;
        a.AccountName = QStringLiteral("Detail %1").arg(i);
        a.Active = 1;
        (void)ctx.file<Account>().insert(a);
    }
    (void)tx.commit();
    return path;
}

int32_t debitOf(int i)
{
    return 100 + i % kDetails;
}
int32_t creditOf(int i)
{
    return 100 + (i + 7) % kDetails;
}
Decimal amountOf(int i)
{
    return Decimal(int64_t(1000 + i % 50000), 2);
}

// The entries a run left in its file.
long long entriesIn(sqlite3* db)
{
    return bench::plainSelect(db, R"(SELECT 1 FROM "Journal")", {}, bench::Read::StepOnly);
}

bench::Side engineRun(QTemporaryDir& dir, int entries, bool transactionPerEntry, bool batched = true)
{
    const QString path =
        makeFile(dir, QStringLiteral("engine-%1-%2-%3.ZRN").arg(entries).arg(transactionPerEntry).arg(batched));
    ThreadContext ctx(path);
    // The connection is opened (its schema checked) before the timer, as the
    // raw side opens its database before its own.
    if (!ctx.connection(nullptr)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    const double t = timed([&] {
        std::unique_ptr<WriteTransaction> tx;
        std::unique_ptr<PostingBatch> batch;
        for (int i = 0; i < entries; ++i) {
            if (!tx) {
                tx = std::make_unique<WriteTransaction>(ctx);
                // Many entries in one transaction post as the journal
                // rebuild does: each account's balance written once.
                if (!transactionPerEntry && batched)
                    batch = std::make_unique<PostingBatch>(ctx);
            }
            const Decimal amount = amountOf(i);
            if (MakeJournalEntry(ctx, QStringLiteral("Bench"), JournalLink::GeneralJournal, 0, kFirstDay + i % 3650,
                                 {{debitOf(i), amount}}, {{creditOf(i), amount}})
                == 0) {
                std::fprintf(stderr, "posting %d refused\n", i);
                std::exit(1);
            }
            if (transactionPerEntry) {
                (void)tx->commit();
                tx.reset();
            }
        }
        if (batch && !batch->finish()) {
            std::fprintf(stderr, "balances not written\n");
            std::exit(1);
        }
        batch.reset();
        if (tx)
            (void)tx->commit();
    });
    return {t, entriesIn(ctx.connection(nullptr)->db())};
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

void step(sqlite3_stmt* s)
{
    if (sqlite3_step(s) != SQLITE_DONE && sqlite3_errcode(sqlite3_db_handle(s)) != SQLITE_ROW) {
        std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(sqlite3_db_handle(s)));
        std::exit(1);
    }
    sqlite3_reset(s);
}

// The same rows through raw statements: each line writes its item; with a
// transaction per entry each line also reads and writes its account's
// balance, and within one transaction each account's balance is read and
// written once at the end, as the engine's batch does.
bench::Side rawRun(QTemporaryDir& dir, int entries, bool transactionPerEntry)
{
    const QString path = makeFile(dir, QStringLiteral("raw-%1-%2.ZRN").arg(entries).arg(transactionPerEntry));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* journal =
        prepare(db, R"(INSERT INTO "Journal" ("JournalId","Date","Description","LINKCODE","LinkType")
                                           VALUES (?,?,?,?,6))");
    sqlite3_stmt* item =
        prepare(db, R"(INSERT INTO "JournalItem" ("JournalId","AccountCode","Amount","DebitCredit","Date")
                                        VALUES (?,?,?,?,?))");
    sqlite3_stmt* read =
        prepare(db, R"(SELECT "OpeningBalance","OpeningBalanceDebitCredit" FROM "Account" WHERE "AccountCode"=?)");
    sqlite3_stmt* write = prepare(db, R"(UPDATE "Account" SET "OpeningBalance"=?,"OpeningBalanceDebitCredit"=?,
                                         "zRowVersion"="zRowVersion"+1 WHERE "AccountCode"=?)");
    auto move = [&](int32_t account, int64_t cents) {
        sqlite3_bind_int(read, 1, account);
        int64_t balance = 0;
        if (sqlite3_step(read) == SQLITE_ROW) {
            balance = sqlite3_column_int64(read, 0);
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 1))) == "CR")
                balance = -balance;
        }
        sqlite3_reset(read);
        balance += cents;
        sqlite3_bind_int64(write, 1, balance < 0 ? -balance : balance);
        sqlite3_bind_text(write, 2, balance < 0 ? "CR" : "DR", 2, SQLITE_STATIC);
        sqlite3_bind_int(write, 3, account);
        step(write);
    };
    std::map<int32_t, int64_t> moved;
    auto line = [&](int id, int32_t account, int64_t cents, const char* side, int32_t date) {
        sqlite3_bind_int(item, 1, id);
        sqlite3_bind_int(item, 2, account);
        sqlite3_bind_int64(item, 3, cents);
        sqlite3_bind_text(item, 4, side, 2, SQLITE_STATIC);
        sqlite3_bind_int(item, 5, date);
        step(item);
        const int64_t signedCents = side[0] == 'C' ? -cents : cents;
        if (transactionPerEntry)
            move(account, signedCents);
        else
            moved[account] += signedCents;
    };
    const double t = timed([&] {
        bool open = false;
        for (int i = 0; i < entries; ++i) {
            if (!open) {
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                open = true;
            }
            const int id = i + 1;
            const int32_t date = kFirstDay + i % 3650;
            sqlite3_bind_int(journal, 1, id);
            sqlite3_bind_int(journal, 2, date);
            sqlite3_bind_text(journal, 3, "Bench", -1, SQLITE_STATIC);
            sqlite3_bind_int(journal, 4, id);
            step(journal);
            const int64_t cents = amountOf(i).units();
            line(id, debitOf(i), cents, "DR", date);
            line(id, creditOf(i), cents, "CR", date);
            if (transactionPerEntry) {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                open = false;
            }
        }
        for (const auto& [account, cents] : moved)
            move(account, cents);
        if (open)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    for (sqlite3_stmt* s : {journal, item, read, write})
        sqlite3_finalize(s);
    const long long written = entriesIn(db);
    sqlite3_close(db);
    return {t, written};
}

// 90,000 two-line entries (180,000 items) written raw, then the tree of
// every class beside one grouped sum over the same items.
void treeRun(QTemporaryDir& dir)
{
    const QString path = makeFile(dir, QStringLiteral("tree.ZRN"));
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* journal =
            prepare(db, R"(INSERT INTO "Journal" ("JournalId","Date","LINKCODE","LinkType") VALUES (?,?,?,6))");
        sqlite3_stmt* item =
            prepare(db, R"(INSERT INTO "JournalItem" ("JournalId","AccountCode","Amount","DebitCredit","Date")
                                            VALUES (?,?,?,?,?))");
        for (int i = 0; i < 90000; ++i) {
            const int32_t date = kFirstDay + i % 3650;
            sqlite3_bind_int(journal, 1, i + 1);
            sqlite3_bind_int(journal, 2, date);
            sqlite3_bind_int(journal, 3, i + 1);
            step(journal);
            for (int side = 0; side < 2; ++side) {
                sqlite3_bind_int(item, 1, i + 1);
                sqlite3_bind_int(item, 2, side ? creditOf(i) : debitOf(i));
                sqlite3_bind_int64(item, 3, amountOf(i).units());
                sqlite3_bind_text(item, 4, side ? "CR" : "DR", 2, SQLITE_STATIC);
                sqlite3_bind_int(item, 5, date);
                step(item);
            }
        }
        sqlite3_finalize(journal);
        sqlite3_finalize(item);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ThreadContext ctx(path);
    std::vector<AccountTreeRow> tree;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* sum =
        prepare(db, R"(SELECT "AccountCode", SUM(CASE WHEN "DebitCredit"='CR' THEN -"Amount" ELSE "Amount" END)
                                       FROM "JournalItem" GROUP BY "AccountCode")");
    int groups = 0;
    // Each side five times in turns, the first warming the cache and the
    // fastest counting, so one busy moment of the machine does not decide.
    double engine = 1e9, raw = 1e9;
    for (int round = 0; round < 5; ++round) {
        // Every class in turn, as the balance sheet and trial balance load them.
        engine = std::min(engine, timed([&] {
                              const AccountTreeSums shared(ctx);
                              for (int c = 1; c <= 5; ++c)
                                  LoadAccountTree(ctx, c, tree, 0, 0, false, false, nullptr, c == 1);
                          }));
        raw = std::min(raw, timed([&] {
                           groups = 0;
                           while (sqlite3_step(sum) == SQLITE_ROW)
                               ++groups;
                           sqlite3_reset(sum);
                       }));
    }
    sqlite3_finalize(sum);
    sqlite3_close(db);
    std::printf("account tree, 5 classes, 180,000 items: %.3f s (%zu rows); grouped SUM %.3f s (%d accounts)\n", engine,
                tree.size(), raw, groups);
    // Tree rows beside summed accounts: unlike things, both there.
    bench::printRatio("account tree", {engine, static_cast<long long>(tree.size())}, {raw, groups}, 2,
                      bench::Amounts::Unlike);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    struct Run {
        int entries;
        bool perEntry;
    };
    std::vector<Run> runs;
    bool engineOnly = false;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--engine"))
            engineOnly = true;
        else if (a.toInt() > 0)
            runs.push_back({a.toInt(), false});
    }
    const bool all = runs.empty();
    if (all)
        runs = {{1000, false}, {10000, false}, {100000, false}, {10000, true}};
    for (const Run& r : runs) {
        // The shorter runs are taken several times in turns, the fastest of
        // each side counting, so one busy moment of the machine does not
        // decide the ratio: 1,000 entries take a hundredth of a second.
        const int rounds = r.entries <= 1000 ? 15 : r.entries <= 10000 ? 3 : 1;
        double engine = 1e9, raw = 1e9;
        long long posted = 0, written = 0;
        for (int round = 0; round < rounds; ++round) {
            const bench::Side e = engineRun(dir, r.entries, r.perEntry);
            engine = std::min(engine, e.seconds);
            posted = e.work;
            if (!engineOnly) {
                const bench::Side w = rawRun(dir, r.entries, r.perEntry);
                raw = std::min(raw, w.seconds);
                written = w.work;
            }
        }
        if (engineOnly) {
            std::printf("%6d entries: engine %.3f s\n", r.entries, engine);
            continue;
        }
        std::printf("%6d entries, %s: engine %.3f s (%.1f us an entry), raw %.3f s\n", r.entries,
                    r.perEntry ? "a transaction each" : "one transaction", engine, engine * 1e6 / r.entries, raw);
        bench::printRatio(qPrintable(QStringLiteral("posting %1 entries, %2")
                                         .arg(r.entries)
                                         .arg(r.perEntry ? QStringLiteral("a transaction each")
                                                         : QStringLiteral("one transaction"))),
                          {engine, posted}, {raw, written}, 2);
    }
    if (all)
        treeRun(dir);
    return bench::exitCode();
}

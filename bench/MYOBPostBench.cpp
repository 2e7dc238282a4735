// "Post to MYOB software" over the last year of a large made practice (15,000
// matters, 450,000 work items, with the ledger's journals): every journal
// entry of the year, all kinds, at version 16, timed from the tagged ids to
// the seven files written and the entries marked, beside the plain SQL that
// reads the same records (the year's entries joined to their invoices and
// work items, receipts and allocations, expenses, income, journal items,
// accounts and contacts) and one UPDATE of the marks, in the same run;
// prints the ratio (goal within 3).
//
//   zarn_bench_myob_post [FILE]    (without FILE the practice ZARN_BENCH_PRACTICE
//                                   names, else a large practice made first)

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "exchange/myob/PostToMYOB.h"
#include "platform/Prompt.h"

using namespace zarn;

namespace {

// Remembers the post, sends no e-mail, and keeps quiet about the rest.
class Answers final : public Prompt {
public:
    int message(const PromptMessage& m) override
    {
        if (m.title == QLatin1String("Post Complete"))
            return Button::Yes;
        if (m.buttons & Button::No)
            return Button::No;
        return Button::Ok;
    }
    QString chooseFile(const FileChoice&) override { return {}; }
};

// The records the run reads, as anyone would join them by hand; ?1 and ?2
// are the year's first and last day.
const char* const kReads[] = {
    R"(SELECT "JournalId", "Date", "Description", "LINKCODE", "LinkType", "ExportedDate", "zRowVersion"
       FROM "Journal" WHERE "Date" BETWEEN ?1 AND ?2)",
    R"(SELECT v.*, m."ShortName", m."FirmCode", c.*, w.* FROM "Journal" j
       JOIN "Invoice" v ON v."InvoiceCode" = j."LINKCODE" JOIN "Matter" m ON m."JobCode" = v."JobCode"
       JOIN "Firm" c ON c."ContactCode" = m."FirmCode" LEFT JOIN "WorkItem" w ON w."InvoiceCode" = v."InvoiceCode"
       WHERE j."LinkType" = 1 AND j."Date" BETWEEN ?1 AND ?2 ORDER BY v."InvoiceCode", w."ItemDate")",
    R"(SELECT i.*, c.*, b.*, a.*, v."InvoiceDate", v."JobCode" FROM "Journal" j
       JOIN "Income" i ON i."IncomeCode" = j."LINKCODE" LEFT JOIN "Firm" c ON c."ContactCode" = i."FirmCode"
       LEFT JOIN "Account" b ON b."AccountCode" = i."BankAccountCode"
       LEFT JOIN "ReceiptAllocation" a ON a."ReceiptCode" = i."IncomeCode"
       LEFT JOIN "Invoice" v ON v."InvoiceCode" = a."InvoiceCode"
       WHERE j."LinkType" = 2 AND j."Date" BETWEEN ?1 AND ?2 ORDER BY i."IncomeCode", a."AllocationCode")",
    R"(SELECT e.*, b.*, x.* FROM "Journal" j JOIN "Expenditure" e ON e."EXPENDITURECODE" = j."LINKCODE"
       JOIN "Account" b ON b."AccountCode" = e."BankAccountCode" JOIN "Account" x ON x."AccountCode" = e."ExpenseAccountCode"
       WHERE j."LinkType" IN (3, 5) AND j."Date" BETWEEN ?1 AND ?2)",
    R"(SELECT i.*, b.*, x.* FROM "Journal" j JOIN "Income" i ON i."IncomeCode" = j."LINKCODE"
       JOIN "Account" b ON b."AccountCode" = i."BankAccountCode" JOIN "Account" x ON x."AccountCode" = i."IncomeAccountCode"
       WHERE j."LinkType" = 4 AND j."Date" BETWEEN ?1 AND ?2)",
    R"(SELECT l.*, a.* FROM "Journal" j JOIN "JournalItem" l ON l."JournalId" = j."JournalId"
       JOIN "Account" a ON a."AccountCode" = l."AccountCode"
       WHERE j."LinkType" IN (6, 7) AND j."Date" BETWEEN ?1 AND ?2 ORDER BY l."JournalId", l."AccountCode")",
    R"(SELECT * FROM "Account" ORDER BY "AccountClass", "AccountNumber")",
};

int32_t scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int32_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

bool exec(sqlite3* db, const QByteArray& sql)
{
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    std::printf("SQL failed: %s\n", sqlite3_errmsg(db));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    // A copy of the named file or of the practice scripts/bench.sh made at the
    // size it was asked for (the post marks its entries); else a large
    // practice made here (which takes minutes).
    if (argc > 1 || !bench::sharedPractice().isEmpty()) {
        path = bench::practiceFile(argc, argv, made, true);
    } else {
        path = made.filePath(QStringLiteral("Large.ZRN"));
        std::printf("making a large practice...\n");
        if (!bench::makePractice(path, PracticeSize::large()))
            return 1;
    }
    installPrompt(std::make_unique<Answers>());
    SetTableNames(true, path);
    ThreadContext ctx(path);
    sqlite3* db = ctx.connection(nullptr)->db();

    // The last year: the twelve months up to the newest entry.
    const int32_t last = scalar(db, R"(SELECT MAX("Date") FROM "Journal")");
    const int32_t first = last - 364;
    std::vector<int32_t> ids;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, R"(SELECT "JournalId" FROM "Journal" WHERE "Date" BETWEEN ?1 AND ?2)", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, first);
        sqlite3_bind_int(st, 2, last);
        while (sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    const QByteArray range =
        " WHERE \"Date\" BETWEEN " + QByteArray::number(first) + " AND " + QByteArray::number(last);
    const auto unmark = [&] { exec(db, "UPDATE \"Journal\" SET \"ExportedDate\" = 0" + range); };

    QTemporaryDir out;
    PostToMYOBRequest rq;
    rq.JournalIds = ids;
    rq.Version = Decimal(1600, 2);
    rq.FormatName = QStringLiteral("MYOB Accounting Plus 16");
    rq.Folder = out.path();
    rq.Today = last + 1;

    int readRows = 0;
    int marked = 0, plainMarked = 0;
    int32_t kinds = 0;
    double sql = 1e9;
    double ours = 1e9;
    // In turns, so that a busy machine slows each side alike. The plain side
    // marks the entries the post marked (those of two contacts whose card
    // names meet are held back, unposted), so both do the same work.
    exec(db, R"(CREATE TEMP TABLE IF NOT EXISTS "BenchMarked"("JournalId" INTEGER PRIMARY KEY))");
    for (int round = 0; round < 3; ++round) {
        unmark();
        ours = std::min(ours, bench::timed([&] {
                            const PostToMYOBResult r = PostToMYOB(ctx, rq);
                            if (r.failed)
                                std::exit(1);
                            marked = r.marked;
                            kinds = r.kinds;
                        }));
        exec(db, R"(DELETE FROM temp."BenchMarked")");
        exec(db, R"(INSERT INTO temp."BenchMarked" SELECT "JournalId" FROM "Journal")" + range
                     + R"( AND "ExportedDate" <> 0)");
        unmark();
        sql = std::min(sql, bench::timed([&] {
                           readRows = 0;
                           exec(db, "BEGIN");
                           for (const char* read : kReads) {
                               const int rows = bench::plainSelect(db, read, {first, last}, bench::Read::Texts);
                               if (rows < 0)
                                   std::exit(1);
                               readRows += rows;
                           }
                           exec(db, "COMMIT");
                           exec(db, "UPDATE \"Journal\" SET \"ExportedDate\" = " + QByteArray::number(last + 1)
                                        + R"(, "zRowVersion" = "zRowVersion" + 1 WHERE "JournalId" IN (SELECT "JournalId"
                                             FROM temp."BenchMarked"))");
                       }));
        const QByteArray exported = "SELECT 1 FROM \"Journal\"" + range + " AND \"ExportedDate\" <> 0";
        plainMarked = bench::plainSelect(db, exported.constData(), {}, bench::Read::StepOnly);
    }
    unmark();
    std::printf("post to MYOB: %.3f s   plain SQL %.3f s\n", ours, sql);
    bench::printRatio("post to MYOB, a year of entries", {ours, marked}, {sql, plainMarked}, 3);
    std::printf("  %zu entries tagged, %d marked, files 0x%02x; the plain reads gave %d row(s)\n", ids.size(), marked,
                unsigned(kinds), readRows);
    return bench::exitCode();
}

// "Verify Data File" over a large made practice (15,000 matters, 450,000
// work items, with the ledger's journals), timed from VerifyDataFile's start
// until its report is laid out (not shown), beside the same checks as plain
// anti-join queries in the same run; prints the ratio (goal within 3).
//
//   zarn_bench_verify [FILE]    (without FILE the practice ZARN_BENCH_PRACTICE
//                                names, else a large practice made first)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "conversion/verify/VerifyDataFile.h"
#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/report/PageModel.h"
#include "framework/windows/ThreadManagerClass.h"

using namespace zarn;

namespace {

// The report's checks as anyone would write them by hand: each child table
// against its parent, the journal against its records, the records against
// the journal, and the accounts' balances against their journals.
const char* const kChecks[] = {
    R"(SELECT c."JobCode", c."AdditionalText" FROM "WorkItem" c WHERE NOT EXISTS (SELECT 1 FROM "Matter" p WHERE p."JobCode" = c."JobCode"))",
    R"(SELECT c."JobCode", c."Description" FROM "Tasks" c WHERE c."JobCode" <> 0 AND NOT EXISTS (SELECT 1 FROM "Matter" p WHERE p."JobCode" = c."JobCode"))",
    R"(SELECT c."JobCode", c."AdditionalText" FROM "Chronology" c WHERE NOT EXISTS (SELECT 1 FROM "Matter" p WHERE p."JobCode" = c."JobCode"))",
    R"(SELECT c."JobCode", c."InvoiceCode" FROM "Invoice" c WHERE NOT EXISTS (SELECT 1 FROM "Matter" p WHERE p."JobCode" = c."JobCode"))",
    R"(SELECT c."JobCode", c."AuthorityCode" FROM "MatterAuthority" c WHERE NOT EXISTS (SELECT 1 FROM "Matter" p WHERE p."JobCode" = c."JobCode"))",
    R"(SELECT c."FirmCode", c."ShortName" FROM "Matter" c WHERE NOT EXISTS (SELECT 1 FROM "Firm" p WHERE p."ContactCode" = c."FirmCode"))",
    R"(SELECT c."TopicCode", c."Authority" FROM "Authority" c WHERE NOT EXISTS (SELECT 1 FROM "Topic" p WHERE p."TopicCode" = c."TopicCode"))",
    R"(SELECT c."AuthorityCode", c."JobCode" FROM "MatterAuthority" c WHERE NOT EXISTS (SELECT 1 FROM "Authority" p WHERE p."AuthorityCode" = c."AuthorityCode"))",
    R"(SELECT c."ReceiptCode", c."InvoiceCode" FROM "ReceiptAllocation" c WHERE NOT EXISTS (SELECT 1 FROM "Income" p WHERE p."IncomeCode" = c."ReceiptCode"))",
    R"(SELECT c."InvoiceCode", c."AdditionalText" FROM "WorkItem" c WHERE c."InvoiceCode" <> 0 AND NOT EXISTS (SELECT 1 FROM "Invoice" p WHERE p."InvoiceCode" = c."InvoiceCode"))",
    R"(SELECT c."JournalId" FROM "JournalItem" c WHERE NOT EXISTS (SELECT 1 FROM "Journal" p WHERE p."JournalId" = c."JournalId"))",
    R"(SELECT c."AccountCode", c."JournalId" FROM "JournalItem" c WHERE NOT EXISTS (SELECT 1 FROM "Account" p WHERE p."AccountCode" = c."AccountCode"))",
    R"(SELECT j."LinkType", j."LINKCODE" FROM "Journal" j WHERE
        (j."LinkType" = 1 AND NOT EXISTS (SELECT 1 FROM "Invoice" t WHERE t."InvoiceCode" = j."LINKCODE")) OR
        (j."LinkType" IN (2, 4) AND NOT EXISTS (SELECT 1 FROM "Income" t WHERE t."IncomeCode" = j."LINKCODE")) OR
        (j."LinkType" = 3 AND NOT EXISTS (SELECT 1 FROM "Expenditure" t WHERE t."EXPENDITURECODE" = j."LINKCODE")))",
    R"(SELECT t."InvoiceCode" FROM "Invoice" t WHERE NOT EXISTS (SELECT 1 FROM "Journal" j WHERE j."LinkType" = 1 AND j."LINKCODE" = t."InvoiceCode"))",
    R"(SELECT t."IncomeCode" FROM "Income" t WHERE NOT EXISTS (SELECT 1 FROM "Journal" j WHERE j."LinkType" IN (2, 4) AND j."LINKCODE" = t."IncomeCode"))",
    R"(SELECT t."EXPENDITURECODE" FROM "Expenditure" t WHERE NOT EXISTS (SELECT 1 FROM "Journal" j WHERE j."LinkType" = 3 AND j."LINKCODE" = t."EXPENDITURECODE"))",
    R"(SELECT a."AccountCode" FROM "Account" a LEFT JOIN (SELECT "AccountCode" AS code,
        SUM(CASE WHEN "DebitCredit" = 'CR' THEN -"Amount" ELSE "Amount" END) AS total FROM "JournalItem" GROUP BY 1) s
        ON s.code = a."AccountCode" WHERE CASE WHEN a."OpeningBalanceDebitCredit" = 'CR' THEN -a."OpeningBalance"
        ELSE a."OpeningBalance" END <> COALESCE(s.total, 0))",
};

// The tables the checks walk.
const char* const kChecked[] = {"WorkItem",        "Tasks",   "Chronology", "Invoice",
                                "MatterAuthority", "Matter",  "Authority",  "ReceiptAllocation",
                                "JournalItem",     "Journal", "Income",     "Expenditure",
                                "Account"};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    // The named file or the practice scripts/bench.sh made at the size it was
    // asked for; else a large practice made here (which takes minutes).
    if (argc > 1 || !bench::sharedPractice().isEmpty()) {
        path = bench::practiceFile(argc, argv, made);
    } else {
        path = made.filePath(QStringLiteral("Large.ZRN"));
        std::printf("making a large practice...\n");
        if (!bench::makePractice(path, PracticeSize::large()))
            return 1;
    }
    SetTableNames(true, path);
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    ThreadContext ctx(path);
    sqlite3* db = ctx.connection(nullptr)->db();

    int pages = 0;
    int findings = 0;
    double sql = 1e9;
    double ours = 1e9;
    // In turns, so that a busy machine slows each side alike.
    for (int round = 0; round < 3; ++round) {
        sql = std::min(sql, bench::timed([&] {
                           findings = 0;
                           for (const char* check : kChecks) {
                               const int rows = bench::plainSelect(db, check, {}, bench::Read::StepOnly);
                               if (rows < 0)
                                   std::exit(1);
                               findings += rows;
                           }
                       }));
        ours = std::min(ours, bench::timed([&] {
                            const StartResult r = VerifyDataFile([&](const std::shared_ptr<const PageModel>& laidOut) {
                                pages = laidOut->pageCount();
                                return false;
                            });
                            if (r != StartResult::Opened)
                                std::exit(1);
                        }));
    }
    // A sound file has no findings: the plain side's work is the rows its checks walked.
    long long checked = 0;
    for (const char* table : kChecked)
        checked +=
            bench::plainSelect(db, ("SELECT 1 FROM \"" + std::string(table) + "\"").c_str(), {}, bench::Read::StepOnly);
    std::printf("verify data file: %.3f s   anti-join SQL %.3f s\n", ours, sql);
    bench::printRatio("verify data file", {ours, pages}, {sql, checked}, 3, bench::Amounts::Unlike);
    std::printf("  %d page(s); the plain queries found %d row(s) in %lld checked\n", pages, findings, checked);
    return bench::exitCode();
}

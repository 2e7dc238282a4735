/*
 * Tests for VerifyDataFileChecks and layoutVerifyReport, run against temporary data files prepared
 * by VerifyFixture. Each test picks a file with use(), may alter it through sql(), runs the checks
 * on ctx, and inspects the VerifyResults lines, counts and status. Some tests then lay the results
 * out and read the page texts back through textsOf. The cases cover a consistent file, a file
 * seeded with one finding of each kind, an over-long text, a locked file and a cancelled run. The
 * seeded test fixes the order in which findings appear, so adding or reordering a check changes
 * its expected table.
 */
#include <QString>

#include "conversion/verify/VerifyChecks.h"
#include "conversion/verify/VerifyReportLayout.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Account.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/ReadRows.h"
#include "tests/conversion/verify/VerifyFixture.h"

namespace zarn::test {
namespace {

using VerifyChecksTest = VerifyFixture;

TEST_F(VerifyChecksTest, AConsistentPracticePrintsNoDetailLineAndNoWarningOrError)
{
    // A tiny practice file is expected to be internally consistent, so any line printed here means
    // a check reports something the sample data does not contain.
    use(TempDataFile::practice(TempDataFile::Size::Tiny));
    const VerifyResults r = VerifyDataFileChecks(*ctx);
    ASSERT_TRUE(r.status) << r.status.message.toStdString();
    // On failure the joined lines show exactly which findings were unexpectedly produced.
    EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join(QLatin1Char('\n')).toStdString();

    const auto pages = layoutVerifyReport(r, file->path());
    // With no findings the report fits on one page and holds only the title, the path and the two
    // zero counts, in that order.
    ASSERT_EQ(pages->pageCount(), 1);
    EXPECT_EQ(textsOf(*pages), (QStringList{QStringLiteral("Data Verification Report for Data File"), file->path(),
                                            QStringLiteral("Number of Warnings"), QStringLiteral("0"),
                                            QStringLiteral("Number of Errors"), QStringLiteral("0")}));
}

// One finding of every kind, and the links that must not be reported beside them.
TEST_F(VerifyChecksTest, ASeededFileGivesEachFindingInReportOrder)
{
    // Each broken link points at a code with no row, such as jobs 77 to 81, topic 90, authority
    // 603 or job 0, while the valid rows beside them (job 1, contact 1, topic 1, invoice 500,
    // income 12) must produce nothing.
    use(TempDataFile::withDefaults());
    // The default chart: 4 is the bank account, 14 consultancy fees, 21
    // insurance, 30 telephone.
    sql(R"(
        INSERT INTO "Firm"("ContactCode", "ContactName") VALUES (1, 'Blackstone Chambers');
        INSERT INTO "Matter"("JobCode", "ShortName", "FirmCode") VALUES (1, 'Smith v Jones', 1), (2, 'Estate of Brown', 5);
        INSERT INTO "Topic"("TopicCode", "TopicName") VALUES (1, 'Torts');
        INSERT INTO "Authority"("AuthorityCode", "Authority", "TopicCode")
            VALUES (601, 'Mabo v Queensland', 1), (602, 'Donoghue v Stevenson', 90);
        INSERT INTO "MatterAuthority"("JobCode", "AuthorityCode") VALUES (1, 601), (81, 601), (1, 603);
        INSERT INTO "Invoice"("InvoiceCode", "JobCode") VALUES (500, 1), (501, 80);
        INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "InvoiceCode", "AdditionalText")
            VALUES (1, 1, 500, 'Conference with client'), (2, 77, 0, 'Advice on appeal'), (3, 0, 0, 'Loose item'),
                   (4, 1, 92, 'Drafting pleadings');
        INSERT INTO "Tasks"("TaskCode", "JobCode", "Description")
            VALUES (1, 1, 'Brief counsel'), (2, 78, 'File defence'), (3, 0, 'Renew practising certificate');
        INSERT INTO "Chronology"("CHRONOLOGYCODE", "JobCode", "AdditionalText")
            VALUES (1, 1, 'Contract signed'), (2, 79, 'Hearing listed');
        INSERT INTO "Income"("IncomeCode") VALUES (12), (13), (14);
        INSERT INTO "ReceiptAllocation"("ReceiptCode", "AllocationCode", "InvoiceCode") VALUES (12, 1, 500), (91, 1, 502);
        INSERT INTO "Expenditure"("EXPENDITURECODE") VALUES (15), (16);
        INSERT INTO "Journal"("JournalId", "LinkType", "LINKCODE")
            VALUES (1, 1, 500), (2, 4, 12), (3, 2, 14), (4, 3, 16),
                   (5, 1, 503), (6, 2, 95), (7, 4, 96), (8, 3, 97),
                   (9, 6, 98), (10, 7, 99), (11, 6, 1);
        INSERT INTO "JournalItem"("JournalId", "AccountCode", "Amount", "DebitCredit")
            VALUES (9, 94, 1500, 'DR'), (93, 30, 2500, 'DR'), (11, 4, 100000, 'DR'), (11, 14, 100000, 'CR');
        UPDATE "Account" SET "OpeningBalance" = 2500, "OpeningBalanceDebitCredit" = 'DR' WHERE "AccountCode" = 30;
        UPDATE "Account" SET "OpeningBalance" = 100000, "OpeningBalanceDebitCredit" = 'CR' WHERE "AccountCode" = 14;
        UPDATE "Account" SET "OpeningBalance" = 50000, "OpeningBalanceDebitCredit" = 'DR' WHERE "AccountCode" = 21;
        UPDATE "Account" SET "OpeningBalance" = 200000, "OpeningBalanceDebitCredit" = 'DR' WHERE "AccountCode" = 4;
    )");
    // The bank account's class, number and name are read back because the warning line names them;
    // the ASSERT guards the dereference of the optional below.
    const std::optional<Account> bank = test::fetched(ctx->file<Account>(), Account::AccountKey, {4});
    ASSERT_TRUE(bank);

    struct Case {
        const char* finding;
        QString line;
    };
    // Entries are listed in the order the checks emit them, and the finding label only identifies
    // the entry in failure output through SCOPED_TRACE.
    const Case cases[] = {
        {"1: a work item of a deleted matter",
         "Error : WorkItem - Advice on appeal is orphaned. The id 77 does not exist in table Matter."},
        {"1: a work item of job 0",
         "Error : WorkItem - Loose item is orphaned. The id 0 does not exist in table Matter."},
        {"2: a task of a deleted matter (a general task is not)",
         "Error : Tasks - File defence is orphaned. The id 78 does not exist in table Matter."},
        {"3", "Error : Chronology - Hearing listed is orphaned. The id 79 does not exist in table Matter."},
        {"4", "Error : Invoice - 501 is orphaned. The id 80 does not exist in table Matter."},
        {"5", "Error : MatterAuthority - 601 is orphaned. The id 81 does not exist in table Matter."},
        {"6: a matter whose contact 5 is missing",
         "Error : Matter - Estate of Brown is orphaned. The id 5 does not exist in table Firm."},
        {"7", "Error : Authority - Donoghue v Stevenson is orphaned. The id 90 does not exist in table Topic."},
        {"8", "Error : MatterAuthority - 1 is orphaned. The id 603 does not exist in table Authority."},
        {"9", "Error : ReceiptAllocation - 502 is orphaned. The id 91 does not exist in table Income."},
        {"10: an item of a missing invoice (an unbilled one is not)",
         "Error : WorkItem - Drafting pleadings is orphaned. The id 92 does not exist in table Invoice."},
        {"11", "Error : JournalItem - 93 is orphaned. The id 93 does not exist in table Journal."},
        {"12", "Error : JournalItem - 9 is orphaned. The id 94 does not exist in table Account."},
        {"journal: type 1", "Error : Invoice record not found for Journal Entry. Invoice Number : 503"},
        {"journal: type 2", "Error : Receipt record not found for Journal Entry. Receipt Number : 95"},
        {"journal: type 4 (types 6 and 7 never)",
         "Error : Income record not found for Journal Entry. Income Number : 96"},
        {"journal: type 3", "Error : Expenditure record not found for Journal Entry. Expenditure Number : 97"},
        {"missing: invoice", "Error : Invoice : 501 does not have a journal entry."},
        {"missing: income 13 (12 is journalled as type 4, 14 as type 2)",
         "Error : Receipt : 13 does not have a journal entry."},
        {"missing: expense", "Error : Expenditure : 15 does not have a journal entry."},
        {"opening balance posted again (14's balance only equals its journal, 21's is not posted)",
         QStringLiteral("Warning : Account %1-%2 %3 has an opening balance of 1000.00 DR that Journal Entry 11 posts "
                        "again, so it may be counted twice.")
             .arg(bank->AccountClass, bank->AccountNumber, bank->AccountName)},
    };

    const VerifyResults r = VerifyDataFileChecks(*ctx);
    ASSERT_TRUE(r.status) << r.status.message.toStdString();
    // Comparing entry by entry pins both the text and the position of each finding; ASSERT_LT
    // stops the loop before it indexes past a list that is too short.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].finding);
        ASSERT_LT(qsizetype(i), r.lines.size());
        EXPECT_EQ(r.lines[qsizetype(i)], cases[i].line);
    }
    // The size check catches extra lines after the expected ones, which the loop alone would not
    // see.
    EXPECT_EQ(r.lines.size(), qsizetype(std::size(cases))) << r.lines.join(QLatin1Char('\n')).toStdString();
    // Twenty errors is every case except the last one, which is the single warning.
    EXPECT_EQ(r.errors, 20);
    EXPECT_EQ(r.warnings, 1);
    // Autocommit being on shows the checks left no read transaction open on the connection.
    EXPECT_TRUE(sqlite3_get_autocommit(ctx->connection(nullptr)->db()));

    const QStringList texts = textsOf(*layoutVerifyReport(r, file->path()));
    // The two counts are the last four texts of the laid-out report, after every finding line.
    EXPECT_EQ(texts.mid(texts.size() - 4), (QStringList{QStringLiteral("Number of Warnings"), QStringLiteral("1"),
                                                        QStringLiteral("Number of Errors"), QStringLiteral("20")}));
}

TEST_F(VerifyChecksTest, ALongWorkItemTextCutsTheWholeLineAt255)
{
    use(TempDataFile::withDefaults());
    // The prefix "Error : WorkItem - " is 19 characters, so the 255 cut keeps 236 of the 300 x's
    // and drops the whole " is orphaned..." tail.
    const QString text(300, QLatin1Char('x'));
    sql(QStringLiteral(R"(INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "AdditionalText") VALUES (1, 77, '%1'))")
            .arg(text)
            .toUtf8()
            .constData());
    const VerifyResults r = VerifyDataFileChecks(*ctx);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines[0], QString(QStringLiteral("Error : WorkItem - ") + text).left(255));
    // The page shows the whole line, over as many rows as it needs.
    const QStringList texts = textsOf(*layoutVerifyReport(r, file->path()));
    // The cut line still appears as a single text in the laid-out report.
    EXPECT_TRUE(texts.contains(r.lines[0]));
}

TEST_F(VerifyChecksTest, AFileThatCannotBeReadIsReportedNotPassed)
{
    use(TempDataFile::withDefaults());
    // Closing ctx's own connection lets HeldDataFile take the file, and the 50 ms busy timeout
    // makes the checks give up quickly rather than wait.
    ASSERT_TRUE(ctx->close());
    setBusyTimeout(50);
    HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());
    const VerifyResults r = VerifyDataFileChecks(*ctx);
    other.release();
    // The timeout is restored once the holder has released the file, so later work waits normally.
    setBusyTimeout(1000);
    EXPECT_FALSE(r.status);
    // A locked file must come back as a Locked failure rather than as an empty, passing run.
    EXPECT_EQ(r.status.code, Status::Code::Locked);
}

TEST_F(VerifyChecksTest, StoppedChecksGiveNoLinesAndEndTheirReadTransaction)
{
    use(TempDataFile::withDefaults());
    // This orphaned work item would give a line if the checks ran, so an empty list shows that the
    // cancel took effect.
    sql(R"(INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "AdditionalText") VALUES (1, 77, 'Advice'))");
    VerifyProgress progress;
    // Cancel is set before the call, so the checks stop at their first progress check.
    progress.cancel = true;
    const VerifyResults r = VerifyDataFileChecks(*ctx, &progress);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.status);
    EXPECT_TRUE(r.lines.isEmpty());
    // Even a stopped run still reaches the Done stage.
    EXPECT_EQ(progress.stage, VerifyProgress::Done);
    // Its read transaction has ended: an open one would hold the file's log.
    EXPECT_TRUE(sqlite3_get_autocommit(ctx->connection(nullptr)->db()));
}

} // namespace
} // namespace zarn::test

// The plans SQLite makes for what the lists, tabs and reports read from the
// large tables, on a made practice carrying its statistics as the program
// leaves them. Each case runs one path of the program (a list loading, a
// tab opening, a report collecting) while every connection notes the
// statements it runs with their arguments; then each statement's plan, for
// every set of arguments it ran with (each page of a walk has its own),
// must reach each large table through a key that leads with the column that
// picks the fewest rows, or read the table through where the case reads
// most of it. Averages over a whole table can make a column that matches
// most rows ("InvoiceCode = 0": unbilled work) look the more selective.
// A page (a statement with a LIMIT) must not sort in a temporary B-tree the
// part of its order after a column its filter holds to one value: that
// sorts every row after the page, page after page.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/AppWindows.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "billing/reports/PracticeReports.h"
#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/JournalSums.h"
#include "ledger/reports/AccrualReports.h"
#include "matters/lists/EditMatters.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

// The tables that grow with the practice's years of work.
const std::set<QString> kLargeTables{QStringLiteral("WorkItem"),
                                     QStringLiteral("Journal"),
                                     QStringLiteral("JournalItem"),
                                     QStringLiteral("Invoice"),
                                     QStringLiteral("Income"),
                                     QStringLiteral("Receipt"),
                                     QStringLiteral("ReceiptAllocation"),
                                     QStringLiteral("Expenditure"),
                                     QStringLiteral("Appointment"),
                                     QStringLiteral("Tasks"),
                                     QStringLiteral("Documents"),
                                     QStringLiteral("Chronology"),
                                     QStringLiteral("Emails"),
                                     QStringLiteral("Matter"),
                                     QStringLiteral("Firm"),
                                     QStringLiteral("MatterContact")};

// The statements read while noting is on, each run with its arguments in
// place: the keyset pages of a walk share one text, each with its own.
struct Noted {
    std::mutex mutex;
    bool on = false;
    std::set<std::string> runs;
} g_noted;

int noteStatement(unsigned type, void*, void* p, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const char* text = static_cast<const char*>(x);
    auto* st = static_cast<sqlite3_stmt*>(p);
    if (!text || (text[0] == '-' && text[1] == '-') || !sqlite3_stmt_readonly(st))
        return 0; // a trigger's statement, or a write
    std::lock_guard lock(g_noted.mutex);
    if (!g_noted.on)
        return 0;
    if (char* expanded = sqlite3_expanded_sql(st)) {
        g_noted.runs.emplace(expanded);
        sqlite3_free(expanded);
    }
    return 0;
}

// Every connection the process opens from now on notes its statements.
int traceConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &noteStatement, nullptr);
    return SQLITE_OK;
}

// How a plan reaches a table: a scan ("" for the column), or a search
// through an index whose leading column is `column`.
struct Access {
    QString table;
    QString column; // empty: a scan of the whole table (or of a whole index)
    QString detail;
};

// The tables a statement names, by alias and by name.
std::map<QString, QString> tablesByAlias(const QString& sql)
{
    static const QRegularExpression
        from(QStringLiteral(R"re(\b(?:FROM|JOIN)\s+"?([A-Za-z_]\w*)"?(?:\s+(?:AS\s+)?"?([A-Za-z_]\w*)"?)?)re"),
             QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> keywords{"WHERE", "LEFT",   "INNER", "CROSS",   "JOIN",    "ON",
                                        "ORDER", "GROUP",  "LIMIT", "INDEXED", "NATURAL", "USING",
                                        "UNION", "HAVING", "AND",   "OR",      "NOT"};
    std::map<QString, QString> out;
    for (auto it = from.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out[m.captured(1)] = m.captured(1);
        if (m.hasCaptured(2) && !keywords.contains(m.captured(2).toUpper()))
            out[m.captured(2)] = m.captured(1);
    }
    return out;
}

// The plan of `sql` on `db`, each large table's access; `sortLine` the
// plan's line that sorts for the ORDER BY, if any.
std::vector<Access> largeAccesses(sqlite3* db, const std::string& sql, QString& error, QString& sortLine)
{
    std::vector<Access> out;
    sqlite3_stmt* st = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return out;
    }
    const std::map<QString, QString> aliases = tablesByAlias(QString::fromStdString(sql));
    static const QRegularExpression line(QStringLiteral(
        R"re(^(SCAN|SEARCH) (\S+)(?: USING (?:(AUTOMATIC )?(?:COVERING )?INDEX ?(\S*)|INTEGER PRIMARY KEY))?(?: \((?:ANY\(|\()?(\w+))?)re"));
    // The index gives the order's first part and the rest is sorted.
    static const QRegularExpression sorts(
        QStringLiteral("^USE TEMP B-TREE FOR (RIGHT PART|LAST \\d+ TERMS) OF ORDER BY"));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString detail = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        if (sorts.match(detail).hasMatch())
            sortLine = detail;
        const QRegularExpressionMatch m = line.match(detail);
        if (!m.hasMatch())
            continue;
        const auto alias = aliases.find(m.captured(2));
        const QString index = m.captured(4);
        const QString table = !index.isEmpty() && !index.startsWith(QLatin1Char('('))
                                  ? index.section(QLatin1Char('_'), 0, 0)
                              : alias != aliases.end() ? alias->second
                                                       : m.captured(2);
        if (!kLargeTables.contains(table))
            continue;
        const bool search = m.captured(1) == QLatin1String("SEARCH") && m.captured(3).isEmpty();
        out.push_back({table, search ? m.captured(5) : QString(), detail});
    }
    sqlite3_finalize(st);
    return out;
}

// Whether the statement's WHERE holds the first column of its ORDER BY to
// one value: a walk whose index gives only that part of the order sorts the
// rest over every row of it, which is every row after the page.
bool leadsWithAConstant(const QString& sql)
{
    static const QRegularExpression first(QStringLiteral(R"(\bORDER BY\s+("[^"]+"|\w+))"));
    const QRegularExpressionMatch m = first.match(sql);
    if (!m.hasMatch())
        return false;
    const QRegularExpression held(
        QStringLiteral(R"((^|[\s(])%1(\s+COLLATE\s+\w+)?\s*=[^=])").arg(QRegularExpression::escape(m.captured(1))));
    return held.match(sql.left(m.capturedStart())).hasMatch();
}

// Whatever a window asks while it opens is answered as its default says.
class DefaultAnswers final : public Prompt {
public:
    int message(const PromptMessage& m) override { return m.defaultAnswer(); }
    QString chooseFile(const FileChoice&) override { return {}; }
};

class QueryPlanTest : public WindowFixture {
protected:
    static void SetUpTestSuite() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection)); }
    static void TearDownTestSuite() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&traceConnection)); }

    // Three hundred matters, 3000 work items, their invoices, receipts and
    // ledger: as on a practice of years, most work is unbilled, each invoice
    // holds a few items and each matter a small part of every table, so
    // "InvoiceCode = ?" averages fewer rows than "JobCode = ?". Its 6000
    // contacts fill a dozen pages of a walk.
    TempDataFile makeDataFile() override { return TempDataFile::practice(TempDataFile::Size::Spread); }
    void SetUp() override
    {
        m_previousPrompt = installPrompt(std::make_unique<DefaultAnswers>());
        WindowFixture::SetUp();
        area->resize(1600, 900);
        registerAppWindows(*tm);
        ctx = std::make_unique<ThreadContext>(file->path());
        Status s;
        Connection* c = ctx->connection(nullptr, &s);
        ASSERT_TRUE(c) << s.message.toStdString();
        db = c->db();
        ASSERT_EQ(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override
    {
        ctx.reset();
        WindowFixture::TearDown();
        installPrompt(std::move(m_previousPrompt));
    }

    // The window started by `name` with `args`, every list of it read to the end.
    template <class W = AppWindowManager>
    W* startLoaded(const QString& name, const QVariantList& args = {})
    {
        if (tm->StartProcedureByName(name, args) != StartResult::Opened) {
            ADD_FAILURE() << name.toStdString() << " did not open";
            return nullptr;
        }
        settle();
        W* found = nullptr;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* w = qobject_cast<W*>(sub->widget()))
                found = w;
        if (found)
            for (EditListClass* list : found->template findChildren<EditListClass*>())
                list->finishLoading();
        settle();
        return found;
    }

    // Closes what the case opened, so nothing it left reads during the next.
    void closeAll()
    {
        area->closeAllSubWindows();
        settle();
    }

    // The bank account with the most ledger items.
    int32_t bankAccount()
    {
        sqlite3_stmt* st = nullptr;
        int32_t code = 0;
        if (sqlite3_prepare_v2(db,
                               "SELECT i.AccountCode FROM JournalItem i JOIN Account a USING (AccountCode) "
                               "WHERE a.AccountType = 3 GROUP BY 1 ORDER BY count(*) DESC LIMIT 1",
                               -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            code = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return code;
    }

    // The matter with the most work, as a user would open.
    int32_t busiestMatter()
    {
        sqlite3_stmt* st = nullptr;
        int32_t job = 0;
        if (sqlite3_prepare_v2(db, "SELECT JobCode FROM WorkItem GROUP BY JobCode ORDER BY count(*) DESC LIMIT 1", -1,
                               &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            job = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return job;
    }

    std::unique_ptr<ThreadContext> ctx;
    sqlite3* db = nullptr;

private:
    std::unique_ptr<Prompt> m_previousPrompt;
};

TEST_F(QueryPlanTest, ListsTabsAndReportsReachTheLargeTablesThroughTheirMostSelectiveKey)
{
    struct Case {
        const char* path;
        // What the user does, the statements noted while it runs.
        std::function<void()> run;
        // Each large table the path reads, and the leading columns of the
        // keys it may be searched through ("*": the path reads most of the
        // table, so reading it through is the fair plan).
        std::map<QString, QStringList> keys;
    };
    const int32_t matter = busiestMatter();
    const int32_t bank = bankAccount();
    // A ledger report over the financial year to 30 June 2024.
    const auto collectYear = [&](AccrualReport report) {
        ReportOptions o;
        o.DATEFROM = DateTime::fromYmd(2023, 7, 1);
        o.DATETO = DateTime::fromYmd(2024, 6, 30);
        (void)collectAccrualReport(*ctx, report, o);
    };
    const std::vector<Case> cases{
        {"Matters, Only Matters with Uninvoiced Work ticked",
         [&] {
             if (auto* w = startLoaded<EditMatters>(QStringLiteral("EditMatters"))) {
                 w->setWipOnly(true);
                 w->list().finishLoading();
             }
         },
         {{"Matter", {"*"}}, {"Firm", {"ContactCode"}}, {"MatterContact", {"JobCode"}}, {"WorkItem", {"JobCode"}}}},
        {"Unbilled Work with detail, collected",
         [&] { (void)collectUnbilledWork(*ctx, UnbilledOptions{}); },
         {{"Matter", {"JobCode"}}, {"Firm", {"ContactCode"}}, {"WorkItem", {"*"}}}},
        {"Aged Debtors with detail, collected",
         [&] { (void)collectAgedDebtors(*ctx, DateTime::fromYmd(2024, 12, 31), QStringLiteral("Total"), true); },
         {{"Matter", {"JobCode"}},
          {"Firm", {"ContactCode"}},
          {"MatterContact", {"JobCode"}},
          {"Invoice", {"*"}},
          {"ReceiptAllocation", {"InvoiceCode"}},
          {"Income", {"IncomeCode"}}}},
        {"Solicitor Payment History, collected",
         [&] { (void)collectPaymentHistory(*ctx); },
         {{"Matter", {"JobCode"}},
          {"Firm", {"ContactCode"}},
          {"Invoice", {"*"}},
          {"ReceiptAllocation", {"InvoiceCode"}},
          {"Income", {"IncomeCode"}}}},
        {"Time and Billing of a matter, unbilled work shown",
         [&] { (void)startLoaded(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(matter)}); },
         {{"Matter", {"JobCode"}},
          {"Firm", {"ContactCode"}},
          {"WorkItem", {"JobCode", "WORKITEMCODE"}},
          {"Invoice", {"JobCode", "InvoiceCode"}},
          {"Income", {"IncomeCode"}},
          {"ReceiptAllocation", {"InvoiceCode", "JobCode", "FirmCode", "ReceiptCode"}}}},
        {"GST Statement for a quarter, collected",
         [&] {
             (void)collectGstStatement(*ctx, DateTime::fromYmd(2024, 4, 1), DateTime::fromYmd(2024, 6, 30),
                                       Decimal(10));
         },
         {{"Matter", {"JobCode"}},
          {"Firm", {"ContactCode"}},
          {"Invoice", {"InvoiceCode"}},
          {"ReceiptAllocation", {"ReceiptCode"}},
          {"Income", {"IncomeClass", "IncomeDate"}},
          {"Expenditure", {"ExpenditureClass", "Date"}}}},
        // Pages in invoice order: a third of a practice's invoices are
        // outstanding, so each page is found within a few rows of the order.
        {"Invoices outstanding",
         [&] { (void)startLoaded(QStringLiteral("EditInvoices")); },
         {{"Matter", {"JobCode"}}, {"Firm", {"ContactCode"}}, {"Invoice", {"*"}}}},
        {"Day Book for a month",
         [&] {
             (void)startLoaded(QStringLiteral("EditDayBook"), {QString::number(DateTime::fromYmd(2024, 5, 1)),
                                                               QString::number(DateTime::fromYmd(2024, 5, 31))});
         },
         {{"Matter", {"JobCode"}}, {"WorkItem", {"InvoiceCode", "ItemDate", "WORKITEMCODE"}}}},
        {"General Journal",
         [&] { (void)startLoaded(QStringLiteral("EditGeneralJournal")); },
         {{"Journal", {"Date", "JournalId"}}, {"JournalItem", {"JournalId"}}}},
        // The Diary keeps the user's whole diary, series from years back included.
        {"Diary", [&] { (void)startLoaded(QStringLiteral("Diary")); }, {{"Appointment", {"*"}}}},
        {"A matter's tasks",
         [&] { (void)startLoaded(QStringLiteral("EditMatterTasks"), {QString::number(matter)}); },
         {{"Matter", {"JobCode"}}, {"Tasks", {"JobCode", "TaskCode"}}}},
        {"A matter's documents",
         [&] { (void)startLoaded(QStringLiteral("EditMatterDocuments"), {QString::number(matter)}); },
         {{"Matter", {"JobCode"}}, {"Documents", {"JobCode", "DOCUMENTID"}}}},
        {"Spend Money, this month",
         [&] { (void)startLoaded(QStringLiteral("EditSpendMoney")); },
         {{"Firm", {"Active", "ContactCode"}},
          {"Matter", {"JobCode"}},
          {"Expenditure", {"Date", "EXPENDITURECODE"}},
          {"WorkItem", {"WORKITEMCODE"}}}},
        {"Receive Money, this month",
         [&] { (void)startLoaded(QStringLiteral("EditReceiveMoney")); },
         {{"Firm", {"Active", "ContactCode"}}, {"Income", {"IncomeDate", "IncomeCode"}}}},
        // Its payor box offers every contact, inactive ones first, as their
        // key orders them; the next receipt number is one step of its key.
        {"A new receipt of a matter, its form",
         [&] {
             whenShown<UpdateReceiptWindow>([](UpdateReceiptWindow& form) { form.TakeCancelled(); });
             (void)tm->StartProcedureByName(QStringLiteral("UpdateReceipt"),
                                            {QVariant(), int(Request::Insert), matter});
         },
         {{"Firm", {"*"}}, {"Matter", {"JobCode"}}, {"Invoice", {"JobCode"}}, {"Income", {"*"}}}},
        {"Trial Balance for a year, collected",
         [&] { collectYear(AccrualReport::TrialBalance); },
         {{"JournalItem", {"*"}}, {"Journal", {"JournalId"}}}},
        {"Ledger Detail for a year, collected",
         [&] { collectYear(AccrualReport::LedgerDetail); },
         {{"JournalItem", {"*"}},
          {"Journal", {"JournalId"}},
          {"Income", {"IncomeCode"}},
          {"Expenditure", {"EXPENDITURECODE"}}}},
        {"Profit and Loss for a year, collected",
         [&] { collectYear(AccrualReport::ProfitAndLoss); },
         {{"JournalItem", {"AccountCode"}}, {"Journal", {"JournalId"}}}},
        {"Account Reconciliation of the bank account",
         [&] { (void)startLoaded(QStringLiteral("EditAccountReconciliation"), {QString::number(bank)}); },
         {{"JournalItem", {"AccountCode", "JournalId"}},
          {"Journal", {"JournalId"}},
          {"Income", {"IncomeCode"}},
          {"Expenditure", {"EXPENDITURECODE"}}}},
        // The matters of every open task: a third of them on this practice.
        {"Tasks, all",
         [&] { (void)startLoaded(QStringLiteral("EditTasksAll")); },
         {{"Tasks", {"*"}}, {"Matter", {"*"}}}},
        {"Documents, all",
         [&] { (void)startLoaded(QStringLiteral("EditDocuments")); },
         {{"Matter", {"Active", "JobCode"}}, {"Documents", {"*"}}}},
        {"A matter's chronology",
         [&] { (void)startLoaded(QStringLiteral("EditMatterChronology"), {QString::number(matter)}); },
         {{"Matter", {"JobCode"}}, {"Chronology", {"JobCode"}}}},
        // Its opening balances read every earlier item; the year's items
        // are a part of the ledger, each account's found through its key.
        {"Ledger Detail for a year, the year's items",
         [&] {
             (void)ReadPeriodItems(*ctx, {DateTime::fromYmd(2023, 7, 1), DateTime::fromYmd(2024, 6, 30)});
         },
         {{"JournalItem", {"AccountCode"}}, {"Journal", {"JournalId"}}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        {
            std::lock_guard lock(g_noted.mutex);
            g_noted.runs.clear();
            g_noted.on = true;
        }
        c.run();
        closeAll();
        std::set<std::string> noted;
        {
            std::lock_guard lock(g_noted.mutex);
            g_noted.on = false;
            noted.swap(g_noted.runs);
        }
        static const QRegularExpression limited(QStringLiteral(R"(\bLIMIT\s+\d+\s*$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        int largeReads = 0;
        for (const std::string& run : noted) {
            QString error, sortLine;
            const std::vector<Access> accesses = largeAccesses(db, run, error, sortLine);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString() << " explaining " << run;
            EXPECT_FALSE(!accesses.empty() && !sortLine.isEmpty()
                         && limited.match(QString::fromStdString(run).trimmed()).hasMatch()
                         && leadsWithAConstant(QString::fromStdString(run)))
                << "a page of a large table sorts its order after a column held to one value ("
                << sortLine.toStdString() << "), so each page sorts every row after it:\n  " << run;
            for (const Access& a : accesses) {
                ++largeReads;
                const auto want = c.keys.find(a.table);
                if (want == c.keys.end()) {
                    ADD_FAILURE() << "reads " << a.table.toStdString() << ", which the case does not name ("
                                  << a.detail.toStdString() << "):\n  " << run;
                    continue;
                }
                if (want->second.contains(QStringLiteral("*")) || a.column == QLatin1String("rowid"))
                    continue;
                EXPECT_TRUE(want->second.contains(a.column))
                    << (a.column.isEmpty() ? "scans " : "searches ") << a.table.toStdString() << " ("
                    << a.detail.toStdString() << ") where a key leading with "
                    << want->second.join(QStringLiteral(" or ")).toStdString() << " picks the fewest rows:\n  " << run;
            }
        }
        EXPECT_GT(largeReads, 0) << "the path read none of the large tables it names";
    }
}

} // namespace
} // namespace zarn::test

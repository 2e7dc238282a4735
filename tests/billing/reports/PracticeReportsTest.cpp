/*
 * Tests the practice reports: the GST statement, aged debtors, payment history, unbilled work and
 * the snapshot. Most tests write rows into a fresh data file through the fixture's SQL helpers.
 * They then call a collect function to gather a report's data and check its figures, and often lay
 * that data out into pages to search the printed texts in print order. Two tests build report data
 * or options by hand with no database. The window test drives the real snapshot and report windows
 * through a thread manager. The last test checks each report's totals against direct SQL sums over
 * a generated practice.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTableWidget>
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "billing/reports/PracticeReports.h"
#include "billing/reports/SnapShot.h"
#include "billing/reports/windows/PracticeReportRun.h"
#include "billing/reports/windows/SnapShotWindow.h"
#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/preview/ReportRun.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

// Returns a day number, so tests can write dates such as today - 45 and d + 1 as plain integer
// arithmetic on consecutive days.
int32_t ymd(int y, int m, int d)
{
    return DateTime::fromYmd(y, m, d);
}

// A practice written row by row: two solicitors, matters of each billing
// kind, and whatever each test adds.
class PracticeReportsTest : public testing::Test {
protected:
    // Runs before each test on a new file. Firms 1 and 2 are solicitors and 3 is a client with no
    // matter. Matters 10 and 11 belong to Bell Chambers; 12, 13 and 14 belong to Abbott Legal.
    void SetUp() override
    {
        // The data file must exist before the context opens its path on the next line.
        file.emplace(TempDataFile::schemaWithSettings());
        ctx = std::make_unique<ThreadContext>(file->path());
        // Abbott Legal's phone is empty, which the aged debtors test relies on to show a client
        // line with no phone.
        sql(R"(INSERT INTO "Firm"("ContactCode", "ContactType", "ContactName", "Phone") VALUES
            (1, 1, 'Bell Chambers', '02 9000 0001'), (2, 1, 'Abbott Legal', ''), (3, 0, 'Carol Client', '02 5555'))");
        // Billing methods H, P and S are what the tests treat as ordinary, pro bono and
        // speculative; matter 11 is the only inactive one.
        sql(R"(INSERT INTO "Matter"("JobCode", "Matter", "ShortName", "FirmCode", "Date", "BillingMethod", "Active", "GSTType")
            VALUES (10, 'Smith v Jones', 'SMITH', 1, 0, 'H', 1, 0), (11, 'Brown Estate', 'BROWN', 1, 0, 'H', 0, 0),
                   (12, 'Pro Bono Matter', 'PRO', 2, 0, 'P', 1, 0), (13, 'Speculative Matter', 'SPECUL', 2, 0, 'S', 1, 0),
                   (14, 'Abbott Advice', 'ABBOTT', 2, 0, 'H', 1, 0))");
    }

    // A failed ASSERT here returns only from this helper, not from the calling test. The failure
    // is still recorded, so the test reports it but keeps running.
    void sql(const QString& text)
    {
        Connection* c = ctx->connection(nullptr);
        ASSERT_NE(c, nullptr);
        // On failure the message carries the database's error text and the whole statement, so a
        // bad insert shows what was sent.
        ASSERT_EQ(c->exec(text.toUtf8()), SQLITE_OK) << c->lastErrorText().toStdString() << "\n" << text.toStdString();
    }
    // Returns the first column of the first row, or -1 when the statement fails to prepare or
    // yields no row.
    int64_t scalar(const QString& text)
    {
        Stmt s = ctx->connection(nullptr)->prepare(text.toUtf8());
        EXPECT_TRUE(bool(s));
        if (!s || sqlite3_step(s.get()) != SQLITE_ROW)
            return -1;
        return sqlite3_column_int64(s.get(), 0);
    }
    // Inserts one Income row; class, type, payee and note are spliced straight into the SQL text
    // as quoted literals.
    void income(int code, const char* cls, int32_t date, int64_t amount, int64_t gst, const char* payee = "",
                const char* note = "", const char* type = "")
    {
        // Each arg call fills the lowest remaining place marker; the two-string call fills %2 with
        // the class and %3 with the type in one pass.
        sql(QStringLiteral(R"(INSERT INTO "Income"("IncomeCode", "IncomeClass", "IncomeType", "IncomeDate", "Payee",
            "Amount", "GST", "Note") VALUES (%1, '%2', '%3', %4, '%5', %6, %7, '%8'))")
                .arg(code)
                .arg(QLatin1String(cls), QLatin1String(type))
                .arg(date)
                .arg(QLatin1String(payee))
                .arg(amount)
                .arg(gst)
                .arg(QLatin1String(note)));
    }
    // Inserts one Expenditure row; a cheque number of 0 is what the tests use for "no cheque".
    void expense(int code, const char* cls, int32_t date, int64_t amount, int64_t gst, int cheque = 0,
                 const char* payee = "", const char* note = "")
    {
        sql(QStringLiteral(R"(INSERT INTO "Expenditure"("EXPENDITURECODE", "ExpenditureClass", "Date", "Amount", "GST",
            "ChequeNo", "Payee", "Note") VALUES (%1, '%2', %3, %4, %5, %6, '%7', '%8'))")
                .arg(code)
                .arg(QLatin1String(cls))
                .arg(date)
                .arg(amount)
                .arg(gst)
                .arg(cheque)
                .arg(QLatin1String(payee), QLatin1String(note)));
    }
    // Stores the outstanding amount as total plus GST minus paid. For example, invoice(1, 10, d,
    // 100000, 10000, 40000) leaves 70000, or $700.00.
    void invoice(int code, int job, int32_t date, int64_t total, int64_t gst, int64_t paid)
    {
        sql(QStringLiteral(R"(INSERT INTO "Invoice"("InvoiceCode", "JobCode", "InvoiceDate", "InvoiceTotal", "GST",
            "AmountPaid", "AmountOutstanding") VALUES (%1, %2, %3, %4, %5, %6, %7))")
                .arg(code)
                .arg(job)
                .arg(date)
                .arg(total)
                .arg(gst)
                .arg(paid)
                .arg(total + gst - paid));
    }
    // The allocation code reuses the invoice code, so two receipts against one invoice give two
    // rows with the same code, as in the payment history test.
    void allocate(int receipt, int invoiceCode, int64_t amount)
    {
        sql(QStringLiteral(R"(INSERT INTO "ReceiptAllocation"("ReceiptCode", "AllocationCode", "InvoiceCode", "Amount")
            VALUES (%1, %2, %3, %4))")
                .arg(receipt)
                .arg(invoiceCode)
                .arg(invoiceCode)
                .arg(amount));
    }
    // type 1 time, 2 disbursement.
    void work(int code, int job, int32_t date, int type, int64_t price, int64_t gst, int invoiceCode = 0,
              const char* text = "", int64_t quantity = 0, const char* qtype = "F")
    {
        // Markers %5, %6 and %7 each appear twice, and one arg call replaces every copy. The
        // charged price, GST and total therefore always equal the listed ones.
        sql(QStringLiteral(R"(INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "ItemDate", "ItemType", "Price", "GST",
            "PriceIncGST", "PRICECHARGED", "GSTCHARGED", "PRICEINCGSTCHARGED", "InvoiceCode", "AdditionalText",
            "Quantity", "QuantityType") VALUES (%1, %2, %3, %4, %5, %6, %7, %5, %6, %7, %8, '%9', %10, '%11'))")
                .arg(code)
                .arg(job)
                .arg(date)
                .arg(type)
                .arg(price)
                .arg(gst)
                .arg(price + gst)
                .arg(invoiceCode)
                .arg(QLatin1String(text))
                .arg(quantity)
                .arg(QLatin1String(qtype)));
    }

    // Held in an optional so that SetUp can build it, since the fixture is constructed before any
    // test data exists.
    std::optional<TempDataFile> file;
    // Declared after the file, so members are destroyed in reverse order and the context closes
    // before the temporary file is removed.
    std::unique_ptr<ThreadContext> ctx;
    // 10.00 with two decimal places, the 10% GST rate used by most tests.
    const Decimal rate10{1000, 2};
};

// Every text printed on every page.
QStringList pageTexts(const PageModel& pages)
{
    // Walks the pages in order and each page's items in order, keeping only text items. Index
    // comparisons on the result therefore compare print positions.
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p)
        for (const ReportItem& i : pages.itemsOf(p))
            if (i.kind == ReportItem::Kind::Text)
                out << i.text;
    return out;
}

// ---- GST statement ----

TEST_F(PracticeReportsTest, GstLinesAreClassifiedByTheGstTheyCarry)
{
    // Amounts are in cents; rate is the GST percentage the line is judged against.
    struct Case {
        int64_t amount, gst;
        Decimal rate;
        GstKind kind;
    } const cases[] = {
        {10000, 1000, rate10, GstKind::Full},      {10000, 500, rate10, GstKind::Mixed},
        {10000, 0, rate10, GstKind::Free},         {3333, 333, rate10, GstKind::Full}, // 36.66 / 11 = 3.3327 -> 3.33
        {10000, 1000, Decimal(0), GstKind::Mixed}, {10000, 0, Decimal(0), GstKind::Free},
    };
    // Streams the amount and GST into the failure message so a wrong case can be found among the
    // six.
    for (const Case& c : cases)
        EXPECT_EQ(classifyGst(money(c.amount), money(c.gst), c.rate), c.kind) << c.amount << " " << c.gst;
}

// One month, with lines of each kind, a class outside the statement and an entry outside the
// period. The test checks which lines are kept, how they total and how the labels fill.
TEST_F(PracticeReportsTest, GstStatementListsTheChosenClassesOfThePeriodAndFillsTheBas)
{
    const int32_t d = ymd(2024, 3, 10);
    // 160.00 carries 10.00 GST, but a fully taxed 160.00 would carry 160/11, about 14.55, so the
    // line is mixed.
    income(1, "Income", d, 15000, 1000, "Jones", "Mixed fee");   // mixed: total 160.00
    income(2, "Interest", d, 5000, 0);                           // not a GST class
    income(3, "Income", ymd(2024, 5, 1), 99900, 0);              // outside the period
    expense(1, "Capital", d, 10000, 1000, 0, "", "Desk");        // full rate
    expense(2, "Matter Expense", d, 5999, 0, 42, "Post Office"); // GST free, cut to 59
    expense(3, "Expense", d, 1000, 0);
    expense(4, "Drawings", d, 77700, 0); // not money spent on the business

    // The period runs from 1 to 31 March, so income 3 in May falls out; Interest and Drawings fall
    // out by class.
    const GstStatement s = collectGstStatement(*ctx, ymd(2024, 3, 1), ymd(2024, 3, 31), rate10);
    ASSERT_TRUE(s.messages.isEmpty());
    ASSERT_EQ(s.lines.size(), 4u);
    EXPECT_EQ(s.lines[0].kind, GstKind::Mixed);
    // Only income 1 counts: 150.00 plus 10.00 GST.
    EXPECT_EQ(s.incomeAll.total, money(16000));
    EXPECT_EQ(s.income[int(GstKind::Mixed)].gst, money(1000));
    // Capital 110.00, matter expense 59.99 and expense 10.00 make 179.99; drawings are left out.
    EXPECT_EQ(s.expenseAll.total, money(11000 + 5999 + 1000));
    // Cash is income less expenses, here 160.00 - 179.99, a negative 19.99.
    EXPECT_EQ(s.cash.total, money(16000 - 11000 - 5999 - 1000));
    // The expected values fit this reading: the mixed line's taxable part is its 10.00 GST times
    // 11, which is 110, leaving 50 GST free out of 160, and 110 / 11 gives the 10 of GST.
    EXPECT_EQ((std::vector<int64_t>{s.G1, s.G3, s.G5, s.G6, s.G8, s.G9}),
              (std::vector<int64_t>{160, 50, 50, 110, 110, 10}));
    EXPECT_EQ(s.G10, 110);
    EXPECT_EQ(s.G11, 69); // 59.99 + 10.00 cut to whole dollars
    EXPECT_EQ(s.G14, 69);
    EXPECT_EQ(s.G17, 110);
    EXPECT_EQ(s.G20, 10);

    // Descriptions: the account, then what the entry holds, in each one's form.
    EXPECT_EQ(s.lines[0].DESC, QStringLiteral("Acc: 0-0000 Not Set; Desc: Mixed fee; Payee: Jones;"));
    // Collects the expense lines' descriptions in statement order, skipping the income line.
    QStringList expenses;
    for (const GstLine& l : s.lines)
        if (!l.income)
            expenses << l.DESC;
    // Each form has its own separators: the capital entry has a note only, the plain expense has
    // neither note nor payee, and the matter expense shows cheque and payee.
    EXPECT_EQ(expenses,
              QStringList({QStringLiteral("Acc: 0-0000 Not Set; Desc:Desk"), QStringLiteral("Acc: 0-0000 Not Set"),
                           QStringLiteral("Acc: 0-0000 Not Set;Chq#:42;;Payee:Post Office;")}));

    // The mixed income line prints bold; the BAS labels print in whole dollars.
    const auto pages = layoutGstStatement(s, FirmLines{});
    // Looks on the first page for the mixed line's amount printed in a bold font.
    bool boldMixed = false;
    for (const ReportItem& i : pages->itemsOf(0))
        if (i.text == QStringLiteral("$160.00") && i.font.bold)
            boldMixed = true;
    EXPECT_TRUE(boldMixed);
    // The income section is expected to close with its own total line.
    EXPECT_TRUE(pageTexts(*pages).contains(QStringLiteral("Total for Income")));
}

// A receipt whose allocation names a matter must list that allocation in its description. At a 0%
// rate the same receipt must change kind and GST figures.
TEST_F(PracticeReportsTest, ReceiptsListTheirAllocationsAndARateOfZeroGivesNoGstPayable)
{
    const int32_t d = ymd(2024, 3, 10);
    // Invoice 7 on matter 10 is paid in full: 100.00 plus 10.00 GST, 110.00 paid.
    invoice(7, 10, d, 10000, 1000, 11000);
    income(1, "Receipt", d, 10000, 1000, "Smith Lawyers",
           "Payment in full of the March account for advice on the appeal, the conference with counsel and the "
           "settlement conference");
    // The whole 110.00 of receipt 1 goes to invoice 7.
    allocate(1, 7, 11000);
    // A one-day period, from d to d.
    GstStatement s = collectGstStatement(*ctx, d, d, rate10);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_TRUE(s.lines[0].DESC.contains(QStringLiteral("; Allocations: "))) << s.lines[0].DESC.toStdString();
    // The matter's short name from the fixture shows up through the allocation.
    EXPECT_TRUE(s.lines[0].DESC.contains(QStringLiteral("SMITH")));
    EXPECT_EQ(s.lines[0].kind, GstKind::Full);
    // Printed, a long description wraps: its allocations are never cut off.
    const QString printed = pageTexts(*layoutGstStatement(s, FirmLines{})).join(QLatin1Char(' '));
    EXPECT_TRUE(printed.contains(QStringLiteral("Allocations:"))) << printed.toStdString();
    // U+2026 is the ellipsis character that eliding a text would insert; none may appear in the
    // printed statement.
    EXPECT_FALSE(printed.contains(QChar(0x2026)));

    // Reassigns the statement with a zero rate; the receipt's 10.00 GST no longer matches any
    // rate, so it turns mixed.
    s = collectGstStatement(*ctx, d, d, Decimal(0));
    EXPECT_EQ(s.lines[0].kind, GstKind::Mixed);
    // Only the taxable part's division is undefined at 0%: the GST still counts.
    EXPECT_EQ(s.G3, 100);
    // With no rate, no GST counts as taxed, so G9 and G20 fall to zero.
    EXPECT_EQ(s.G9, 0);
    EXPECT_EQ(s.G20, 0);
}

// ---- Aged debtors and payment history ----

TEST_F(PracticeReportsTest, AgedDebtorsBandsOutstandingByAgeAndSorts)
{
    // Every invoice date below is counted back from this day. The expected bands show that 30 days
    // old is current, 31 starts 31-60, 90 is still 61-90 and 91 is 90+.
    const int32_t today = ymd(2024, 6, 30);
    invoice(1, 10, today - 45, 100000, 10000, 40000); // 700.00 in 31-60
    invoice(2, 10, today - 30, 1000, 0, 0);           // current
    invoice(3, 11, today - 31, 2000, 0, 0);           // 31-60
    invoice(4, 10, today - 90, 4000, 0, 0);           // 61-90
    invoice(5, 14, today - 91, 8000, 0, 0);           // 90+
    invoice(6, 14, today - 10, 5000, 500, 5500);      // paid: absent
    invoice(7, 99, today, 300, 0, 0);                 // matter missing
    invoice(8, 14, today + 5, 100, 0, 0);             // dated after today: current

    // Sorted by solicitor name, with per-invoice detail collected as well.
    AgedDebtorsData d = collectAgedDebtors(*ctx, today, QStringLiteral("Solicitor Name"), true);
    // Abbott, Bell and one entry for the missing matter; Carol Client has no matter, so no debtor.
    ASSERT_EQ(d.debtors.size(), 3u);
    EXPECT_EQ(d.debtors[0].Client, QStringLiteral("Abbott Legal"));
    // The phone is added on a new line only when it is not empty, as Abbott's line shows.
    EXPECT_EQ(d.debtors[1].Client, QStringLiteral("Bell Chambers\nPh: 02 9000 0001"));
    EXPECT_EQ(d.debtors[2].Client, QStringLiteral("Unknown Matter"));
    const AgedDebtor& bell = d.debtors[1];
    EXPECT_EQ(bell.AmountCurrent, money(1000));
    // Invoice 1's 700.00 plus invoice 3's 20.00. Invoice 3 is on inactive matter 11 and still
    // counts under Bell.
    EXPECT_EQ(bell.Amount31To60, money(72000));
    EXPECT_EQ(bell.Amount61To90, money(4000));
    EXPECT_EQ(d.debtors[0].Amount90Plus, money(8000));
    EXPECT_EQ(d.debtors[0].AmountCurrent, money(100));
    // The sum is 854.00 over every unpaid invoice, including the one on the missing matter and the
    // one dated after today.
    EXPECT_EQ(d.TOTALSUM, money(70000 + 1000 + 2000 + 4000 + 8000 + 300 + 100));
    // The four bands must split the grand total exactly, with nothing lost or counted twice.
    EXPECT_EQ(d.CURRENTSUM + d.AMOUNT31TO60SUM + d.AMOUNT61TO90SUM + d.AMOUNT90PLUSSUM, d.TOTALSUM);
    // Bell's invoices by band, then number; invoice 6 (paid) nowhere.
    QStringList bellInvoices;
    // Account numbers are the invoice code padded to eight digits; paid invoice 6 must be absent
    // from the detail.
    for (const AgedInvoice& a : d.invoices) {
        EXPECT_NE(a.Account, QStringLiteral("00000006"));
        if (a.ClientCode == QLatin1String("1"))
            bellInvoices << a.Account + QLatin1Char(' ') + a.AgedSection;
    }
    EXPECT_EQ(bellInvoices, QStringList({"00000002 Current", "00000001 31 to 60 days", "00000003 31 to 60 days",
                                         "00000004 61 to 90 days"}));

    // For each sort order, the solicitor expected first. Bell leads on totals (770.00 against
    // 81.00) and on the current band (10.00 against 1.00); only Abbott has anything over 90 days.
    struct Case {
        const char* order;
        const char* first;
    } const orders[] = {{"Total", "Bell"},    {"Current", "Bell"},   {"31 to 60", "Bell"},
                        {"61 to 90", "Bell"}, {"90 Plus", "Abbott"}, {"Solicitor Name", "Abbott"}};
    for (const Case& c : orders) {
        // Collected without detail, since only the debtor order is checked here.
        d = collectAgedDebtors(*ctx, today, QString::fromLatin1(c.order), false);
        EXPECT_TRUE(d.debtors[0].Client.startsWith(QLatin1String(c.first))) << c.order;
    }
    const QStringList texts = pageTexts(*layoutAgedDebtors(d, FirmLines{}));
    // Bell's whole debt, 10.00 + 720.00 + 40.00.
    EXPECT_TRUE(texts.contains(QStringLiteral("$770.00"))); // Bell's total

    // With detail each solicitor's invoices print under it, in their order.
    d = collectAgedDebtors(*ctx, today, QStringLiteral("Solicitor Name"), true);
    // Collected again with detail, since the loop above left d without it.
    const QStringList detail = pageTexts(*layoutAgedDebtors(d, FirmLines{}));
    QStringList printed;
    // Keeps the debtor headings and the eight-digit account numbers, cut to six characters so each
    // kind of line compares simply.
    for (const QString& t : detail)
        if (t.startsWith(QLatin1String("Abbott")) || t.startsWith(QLatin1String("Bell"))
            || t.startsWith(QLatin1String("Unknown")) || (t.size() == 8 && t.startsWith(QLatin1String("0000"))))
            printed << t.left(6);
    // Abbott's two invoices (5 and 8), Bell's four, then the missing matter's one, each group
    // printed under its heading.
    EXPECT_EQ(printed, QStringList({"Abbott", "000000", "000000", "Bell C", "000000", "000000", "000000", "000000",
                                    "Unknow", "000000"}));
    // Position of an exact invoice number in the printed texts, or -1 when it is not printed.
    const auto at = [&](const char* invoice) { return detail.indexOf(QString::fromLatin1(invoice)); };
    EXPECT_LT(at("00000002"), at("00000001"));
    EXPECT_LT(at("00000001"), at("00000003"));
    EXPECT_LT(at("00000003"), at("00000004"));
    // Position of the first text starting with the given words, or -1.
    const auto heading = [&](const char* start) {
        for (qsizetype i = 0; i < detail.size(); ++i)
            if (detail[i].startsWith(QLatin1String(start)))
                return i;
        return qsizetype(-1);
    };
    EXPECT_LT(heading("Bell"), at("00000002"));
    EXPECT_LT(at("00000004"), heading("Unknown"));

    // A matter whose client's details are too long for its column wraps
    // whole; nothing on the line is cut.
    sql(R"(INSERT INTO "Firm"("ContactCode", "ContactType", "ContactName", "Phone", "Fax", "Email") VALUES
        (20, 0, 'Margaret Jones-Worthington', '02 9123 4567', '02 9123 4568', 'margaret.jones-worthington@example.test'))");
    // Links the new contact to matter 10 as its first contact, so the matter's client line grows
    // past its column.
    sql(R"(INSERT INTO "MatterContact"("JobCode", "PERSONCODE", "Type", "Order") VALUES (10, 20, 0, 1))");
    d = collectAgedDebtors(*ctx, today, QStringLiteral("Solicitor Name"), true);
    const QStringList wrapped = pageTexts(*layoutAgedDebtors(d, FirmLines{}));
    // The whole client line must be one text, with phone, fax and email all present.
    EXPECT_TRUE(wrapped.contains(QStringLiteral("SMITH : Margaret Jones-Worthington Ph: 02 9123 4567 Fax: 02 9123 4568 "
                                                "Em: margaret.jones-worthington@example.test")))
        << wrapped.join(QLatin1Char('|')).toStdString();
    // No printed text may be elided.
    for (const QString& t : wrapped)
        EXPECT_FALSE(t.contains(QChar(0x2026))) << t.toStdString();
}

// Builds invoices paid in different ways: by one receipt, by a receipt finished by a write-off, in
// part, with no payment entry, by a write-off known only by type, and on a missing matter.
TEST_F(PracticeReportsTest, PaymentHistoryAveragesTheDaysOfPaidInvoicesWithAPaymentDate)
{
    // All invoices share one date, so each payment's day offset is its number of days to pay.
    const int32_t d = ymd(2024, 1, 1);
    invoice(1, 10, d, 10000, 0, 10000);
    income(1, "Receipt", d + 10, 10000, 0);
    allocate(1, 1, 10000);
    invoice(2, 10, d, 20000, 0, 20000); // paid partly by a receipt, finished by a write-off after 41 days
    income(2, "Receipt", d + 20, 15000, 0);
    allocate(2, 2, 15000);
    income(3, "Write Off", d + 41, 5000, 0);
    allocate(3, 2, 5000);
    invoice(3, 10, d, 30000, 0, 10000); // part paid
    income(4, "Receipt", d + 5, 10000, 0);
    allocate(4, 3, 10000);
    invoice(4, 11, d, 1000, 0, 1000); // paid with no entry found: no date, not averaged
    invoice(5, 14, d, 4000, 0, 4000); // a converted write-off, known by its type only
    income(5, "Other", d + 100, 4000, 0, "", "", "Write Off");
    allocate(5, 5, 4000);
    invoice(6, 99, d, 500, 0, 0); // matter missing: left out

    // Collected over the whole file, with no period.
    const PaymentHistoryData h = collectPaymentHistory(*ctx);
    // Abbott and Bell only; the invoice on missing matter 99 gives no row.
    ASSERT_EQ(h.rows.size(), 2u);
    const PaymentHistoryRow& abbott = h.rows[0];
    EXPECT_EQ(abbott.WrittenOff, 1);
    EXPECT_EQ(abbott.WrittenOffValue, money(4000));
    EXPECT_EQ(abbott.P91, 1);
    const PaymentHistoryRow& bell = h.rows[1];
    EXPECT_EQ(bell.Client, QStringLiteral("Bell Chambers"));
    // Bell's invoices on matters 10 and 11: 100.00 + 200.00 + 300.00 + 10.00.
    EXPECT_EQ(bell.Total, money(61000));
    // Invoices 1, 2 and 4 in full plus invoice 3's 100.00.
    EXPECT_EQ(bell.Paid, money(41000));
    EXPECT_EQ(bell.Unpaid, money(20000));
    EXPECT_EQ(bell.WrittenOff, 1);
    EXPECT_EQ(bell.WrittenOffValue, money(5000));
    // Invoices 1, 2 and 4 are fully paid; invoice 3 is not.
    EXPECT_EQ(bell.PaidCount, 3);
    // Invoice 1 paid in 10 days counts as current. Invoice 2, finished on day 41 by its write-off,
    // counts in 31-60.
    EXPECT_EQ(bell.Current, 1);
    EXPECT_EQ(bell.P31_60, 1);
    EXPECT_EQ(bell.P61_90 + bell.P91, 0);
    // Only invoices 1 and 2 have a payment date: (10 + 41) / 2 = 25.5 days, kept to two decimals
    // and printed as 25.50.
    EXPECT_EQ(bell.AverageDays, money(2550));
    EXPECT_TRUE(pageTexts(*layoutPaymentHistory(h, FirmLines{})).contains(QStringLiteral("25.50")));
}

// ---- Unbilled work ----

TEST_F(PracticeReportsTest, UnbilledWorkSumsEachMattersUnbilledItems)
{
    const int32_t d = ymd(2024, 2, 1);
    // Quantities are in hundredths: 250 with type H prints as 2.5 hours and 100 as 1 hour, as the
    // descriptions below show.
    work(1, 10, d, 1, 10000, 1000, 0, "Advice", 250, "H");
    work(2, 10, d + 1, 1, 5000, 500, 0, "Call", 100, "H");
    work(3, 10, d + 2, 2, 2500, 250, 0, "Filing fee");
    work(4, 10, d, 1, 99900, 0, 5);                  // invoiced
    work(5, 12, d, 1, 40000, 4000, 0, "", 300, "D"); // pro bono
    work(6, 13, d, 1, 1000, 100, 0, "", 100, "D");   // speculative
    work(7, 11, d, 1, 20000, 2000);                  // inactive matter
    work(8, 14, d, 1, 30000, 3000);

    UnbilledOptions o;
    // Default options keep pro bono and inactive matters, as the five matters below show.
    UnbilledWorkData u = collectUnbilledWork(*ctx, o);
    // Matters 10 to 14 each have unbilled work; invoiced item 4 adds nothing.
    ASSERT_EQ(u.matters.size(), 5u);
    const auto smith = std::find_if(u.matters.begin(), u.matters.end(),
                                    [](const UnbilledMatter& m) { return m.MatterCode == QLatin1String("10"); });
    ASSERT_NE(smith, u.matters.end());
    // Items 1 to 3 excluding GST: 100.00 + 50.00 + 25.00.
    EXPECT_EQ(smith->AmountEx, money(17500));
    // The same items with GST: 110.00 + 55.00 + 27.50.
    EXPECT_EQ(smith->Amount, money(19250));
    EXPECT_EQ(smith->Client, QStringLiteral("Bell Chambers"));
    QStringList descriptions;
    for (const UnbilledItem& i : u.items)
        if (i.MatterCode == QLatin1String("10") || i.MatterCode == QLatin1String("12")
            || i.MatterCode == QLatin1String("13"))
            descriptions << i.Description;
    // Items print in matter then date order; empty texts still get their quantity, as in " (3
    // days)", and one unit is singular.
    EXPECT_EQ(descriptions,
              QStringList({"Advice (2.5 hours)", "Call (1 hour)", "Filing fee", " (3 days)", " (1 day)"}));

    // With pro bono off, both matter 12 (P) and matter 13 (S) drop out, and active-only drops
    // matter 11, leaving matters 10 and 14.
    o.INCLUDEPROBONO = false;
    o.ACTIVEMATTERSONLY = true;
    o.SORTORDER = QStringLiteral("Amount");
    u = collectUnbilledWork(*ctx, o);
    // Only matters 10 and 14 remain.
    ASSERT_EQ(u.matters.size(), 2u);
    EXPECT_EQ(u.matters[0].Matter, QStringLiteral("Abbott Advice"));
    // Sorting by amount puts Abbott Advice's 330.00 ahead of Smith's 192.50; the total is theirs
    // alone.
    EXPECT_EQ(u.TOTALWIP, money(19250 + 33000));

    // Grouped by solicitor with detail: the group total is its matters', once.
    o = UnbilledOptions{};
    // Resets every option, then groups by solicitor.
    o.SORTORDER = QStringLiteral("Solicitor Name");
    u = collectUnbilledWork(*ctx, o);
    const QStringList texts = pageTexts(*layoutUnbilledWork(u, FirmLines{}));
    const qsizetype at = texts.indexOf(QStringLiteral("Total for Bell Chambers"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(texts.value(at + 1), QStringLiteral("$375.00")); // 175.00 + 200.00 (the inactive matter)
    // The total with GST for the same two matters: 192.50 + 220.00.
    EXPECT_EQ(texts.value(at + 2), QStringLiteral("$412.50"));
}

// Rows come in code order with matters mixed; the detail is by matter key,
// then date, rows of one day in code order, every missing matter under one entry.
TEST_F(PracticeReportsTest, UnbilledItemsComeByMatterThenDateKeepingTheOrderOfADay)
{
    // Rows are written in code order with matters and dates out of order, including two matters,
    // 98 and 99, that do not exist.
    const int32_t d = ymd(2024, 2, 1);
    work(1, 14, d + 5, 1, 100, 0, 0, "late 14");
    work(2, 10, d + 3, 1, 100, 0, 0, "b 10");
    work(3, 99, d + 1, 1, 100, 0, 0, "unknown one");
    work(4, 10, d + 1, 1, 100, 0, 0, "a 10");
    work(5, 14, d, 1, 100, 0, 0, "early 14");
    work(6, 10, d + 3, 1, 100, 0, 0, "c 10");
    work(7, 98, d, 1, 100, 0, 0, "unknown two");

    // Default options; the order of u.items is what is checked.
    const UnbilledWorkData u = collectUnbilledWork(*ctx, UnbilledOptions{});
    QStringList order;
    for (const UnbilledItem& i : u.items)
        order << i.MatterCode + QLatin1Char(' ') + i.Description;
    // Both missing matters share the code "Unknown Ma" and sort as one. Within it, item 7 (day d)
    // comes before item 3 (day d + 1) by date.
    EXPECT_EQ(order, QStringList({"10 a 10", "10 b 10", "10 c 10", "14 early 14", "14 late 14",
                                  "Unknown Ma unknown two", "Unknown Ma unknown one"}));
    // The missing matters gather into a single matter entry under the truncated code.
    const auto unknown = std::find_if(u.matters.begin(), u.matters.end(), [](const UnbilledMatter& m) {
        return m.MatterCode == QLatin1String("Unknown Ma");
    });
    ASSERT_NE(unknown, u.matters.end());
    EXPECT_EQ(unknown->Matter, QStringLiteral("Unknown Matter"));
    // Items 3 and 7 at 1.00 each.
    EXPECT_EQ(unknown->AmountEx, money(200));
}

// Work described alike is held once, however many items print it.
TEST_F(PracticeReportsTest, UnbilledItemsDescribedAlikeShareOneText)
{
    // Three items describe one hour of "Letter" and one describes two hours; matter 14's item
    // comes last, after matter 10's three.
    const int32_t d = ymd(2024, 2, 1);
    work(1, 10, d, 1, 100, 0, 0, "Letter", 100, "H");
    work(2, 14, d, 1, 100, 0, 0, "Letter", 100, "H");
    work(3, 10, d + 1, 1, 100, 0, 0, "Letter", 100, "H");
    work(4, 10, d + 2, 1, 100, 0, 0, "Letter", 200, "H");

    // No filters; the four items come back in matter then date order.
    const UnbilledWorkData u = collectUnbilledWork(*ctx, UnbilledOptions{});
    ASSERT_EQ(u.items.size(), 4u);
    const UnbilledItem& first = u.items.front();
    EXPECT_EQ(first.Description, QStringLiteral("Letter (1 hour)"));
    for (const UnbilledItem& i : u.items) {
        SCOPED_TRACE(i.Description.toStdString());
        // Equal descriptions must share one buffer and different ones must not: pointer equality
        // of the data has to match text equality in both directions.
        EXPECT_EQ(i.Description == first.Description, i.Description.constData() == first.Description.constData());
    }
    EXPECT_EQ(u.items[2].Description, QStringLiteral("Letter (2 hours)")); // matter 10, last by date
}

// A long report keeps one band per shape of line, each line only its texts:
// a band of its own per line is what made a large practice's report take
// hundreds of megabytes.
TEST(UnbilledWorkLayoutTest, LinesOfOneShapeShareOneBand)
{
    // Three matters of 150 items each, split between two solicitor names, built by hand with no
    // database.
    UnbilledWorkData d;
    for (int m = 0; m < 3; ++m) {
        UnbilledMatter matter;
        matter.MatterCode = QString::number(10 + m);
        matter.Matter = QStringLiteral("Matter %1").arg(m);
        matter.Client = QStringLiteral("Solicitor %1").arg(m % 2);
        // Each item's amounts grow with its index, so item i of every matter has the same amounts,
        // which the shared-text check below relies on.
        for (int i = 0; i < 150; ++i) {
            UnbilledItem item;
            item.MatterCode = matter.MatterCode;
            item.Date = ymd(2024, 1, 1) + i;
            item.Description = QStringLiteral("Item %1 of %2").arg(i).arg(m);
            item.Amount = money(110 * (i + 1));
            item.AmountEx = money(100 * (i + 1));
            matter.Amount += item.Amount;
            matter.AmountEx += item.AmountEx;
            d.items.push_back(item);
        }
        d.matters.push_back(matter);
    }
    // Lays the same data out under every sort order the report offers.
    for (const QString& order : unbilledSortOrders()) {
        SCOPED_TRACE(order.toStdString());
        d.options.SORTORDER = order;
        const auto pages = layoutUnbilledWork(d, FirmLines{});
        ASSERT_GT(pages->pageCount(), 5);
        // Counts distinct band objects apart from how many times bands are placed.
        std::set<const ReportBand*> bands;
        std::size_t placed = 0;
        for (int p = 0; p < pages->pageCount(); ++p)
            for (const PlacedBand& b : pages->bandsOf(p)) {
                bands.insert(b.band.get());
                ++placed;
            }
        // At least one placed band per line: 3 x 150 = 450.
        EXPECT_GE(placed, 450u);
        // However many lines, only a handful of distinct bands may exist.
        EXPECT_LE(bands.size(), 10u);
        // Lines of equal amounts share their texts too.
        std::map<QString, const PlacedBand*> fifth;
        for (int p = 0; p < pages->pageCount(); ++p)
            for (const PlacedBand& b : pages->bandsOf(p))
                if (b.texts.value(1).startsWith(QLatin1String("Item 5 of ")))
                    fifth[b.texts.value(1)] = &b;
        // One "Item 5" line per matter, keyed by its description.
        ASSERT_EQ(fifth.size(), 3u);
        // Item 5 of every matter has amounts of 6.60 and 6.00, so the text at index 3 must share
        // one buffer across all three lines.
        for (const auto& [text, b] : fifth)
            EXPECT_EQ(b->texts.value(3).constData(), fifth.begin()->second->texts.value(3).constData())
                << text.toStdString();
        // Each line still prints its own texts, in order.
        const QStringList texts = pageTexts(*pages);
        // Item 0 of matter 1 is followed by its amount excluding GST, then including it.
        const qsizetype first = texts.indexOf(QStringLiteral("Item 0 of 1"));
        ASSERT_GE(first, 0);
        EXPECT_EQ(texts.value(first + 1), QStringLiteral("$1.00"));
        EXPECT_EQ(texts.value(first + 2), QStringLiteral("$1.10"));
        QStringList ofOne, expected;
        for (const QString& t : texts)
            if (t.startsWith(QLatin1String("Item ")) && t.endsWith(QLatin1String(" of 1")))
                ofOne << t;
        // All 150 items of matter 1 must print, in index order.
        for (int i = 0; i < 150; ++i)
            expected << QStringLiteral("Item %1 of 1").arg(i);
        EXPECT_EQ(ofOne, expected);
    }
}

// ---- Snapshot ----

TEST(SnapShotPeriodsTest, PeriodsStartOnTheirFirstDayAndCarryTheirLabels)
{
    // From 15 March 2024, the default range runs from the start of the financial year on 1 July to
    // the end of the current month.
    const int32_t today = ymd(2024, 3, 15);
    SnapShotOptions o;
    o.StartDate = snapShotDefaultStart(today);
    o.EndDate = snapShotDefaultEnd(today);
    EXPECT_EQ(o.StartDate, ymd(2023, 7, 1));
    EXPECT_EQ(o.EndDate, ymd(2024, 3, 31));
    auto rows = snapShotPeriods(o);
    // Monthly periods, July to March inclusive: 9 rows.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.front().Period, QStringLiteral("Jul 23"));
    EXPECT_EQ(rows.back().Period, QStringLiteral("Mar 24"));
    EXPECT_EQ(rows.back().EndDate, ymd(2024, 3, 31));

    // Weeks are expected to start on Monday 11 March and end on Sunday, so the
    // Wednesday-to-Wednesday range spans two weeks.
    o.ItemType = QStringLiteral("Week");
    o.StartDate = ymd(2024, 3, 13); // a Wednesday
    o.EndDate = ymd(2024, 3, 20);   // the next Wednesday
    rows = snapShotPeriods(o);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].StartDate, ymd(2024, 3, 11));
    EXPECT_EQ(rows[0].EndDate, ymd(2024, 3, 17));
    EXPECT_EQ(rows[1].EndDate, ymd(2024, 3, 24));

    // A quarter is expected to start on the first day of its first month, so 1 February falls in
    // the quarter beginning in January.
    o.ItemType = QStringLiteral("Quarter");
    o.StartDate = ymd(2024, 2, 1);
    o.EndDate = ymd(2024, 5, 1);
    rows = snapShotPeriods(o);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Period, QStringLiteral("Qtr Jan 24"));
    EXPECT_EQ(rows[0].EndDate, ymd(2024, 3, 31));

    // Start after end gives no periods rather than failing.
    o.StartDate = ymd(2024, 5, 1);
    o.EndDate = ymd(2024, 3, 31);
    EXPECT_TRUE(snapShotPeriods(o).empty());
}

TEST_F(PracticeReportsTest, SnapShotCountsEachSourceIntoItsPeriod)
{
    // Invoice 1 is dated February and everything else early March, so each source lands in a known
    // period.
    const int32_t d = ymd(2024, 3, 5);
    invoice(1, 10, ymd(2024, 2, 1), 100000, 10000, 110000);
    work(1, 10, ymd(2024, 2, 1), 2, 20000, 2000, 1); // a disbursement on the invoice
    work(2, 10, d, 1, 30000, 3000);                  // unbilled time
    work(3, 12, d, 1, 10000, 1000);                  // pro bono
    income(1, "Receipt", d, 110000, 0);
    allocate(1, 1, 110000);
    income(2, "Other", d, 5000, 0);
    income(3, "Write Off", d, 2000, 0);
    income(4, "Personal", d, 99900, 0);
    expense(1, "Expense", d, 25000, 2500);
    expense(2, "Matter Expense", d, 2500, 0);
    expense(3, "Drawings", d, 99900, 0);

    // Options are passed to loadSnapShot, which moves the start date back to the first day of its
    // period, as checked below.
    SnapShotOptions o;
    o.StartDate = ymd(2024, 2, 10); // moves to 1 February
    o.EndDate = ymd(2024, 3, 31);
    // Amounts are expected without GST for this first run.
    o.ShowGSTInc = false;
    auto rows = loadSnapShot(*ctx, o);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    // The start date moved from 10 February to 1 February in the caller's options.
    EXPECT_EQ(o.StartDate, ymd(2024, 2, 1));
    const SnapShotRow& feb = (*rows)[0];
    const SnapShotRow& mar = (*rows)[1];
    EXPECT_EQ(feb.InvoicesPeriod, money(100000));
    // Unbilled time on matters 10 and 12: 300.00 + 100.00, excluding GST.
    EXPECT_EQ(mar.WIPPeriod, money(40000));
    EXPECT_EQ(mar.ReceiptsPeriod, money(110000));
    EXPECT_EQ(mar.IncomePeriod, money(5000));
    EXPECT_EQ(mar.WriteOffsPeriod, money(2000));
    // Expense 250.00 and matter expense 25.00, excluding GST; drawings are not counted.
    EXPECT_EQ(mar.ExpensesPeriod, money(27500));
    // Receipts plus other income less expenses; write-offs and personal income are left out.
    EXPECT_EQ(mar.CashFlowPeriod, money(110000 + 5000 - 27500));
    EXPECT_EQ(mar.InvoicesCum, money(100000));

    // Without disbursements the receipt gives up the share of the invoice's
    // disbursement; leaving out pro bono work keeps the work of a matter
    // that cannot be read.
    work(4, 99, d, 1, 5000, 500);
    // Adds 50.00 of work on missing matter 99 before excluding disbursements and pro bono.
    o.ExcludeDisbursements = true;
    o.ExcludeProBono = true;
    rows = loadSnapShot(*ctx, o);
    // The receipt drops from 1100.00 to 900.00, losing the invoice's 200.00 disbursement.
    EXPECT_EQ((*rows)[1].ReceiptsPeriod, money(90000));
    EXPECT_EQ((*rows)[0].InvoicesPeriod, money(80000));
    EXPECT_EQ((*rows)[1].ExpensesPeriod, money(25000));
    // Pro bono's 100.00 goes, the missing matter's 50.00 stays: 300.00 + 50.00.
    EXPECT_EQ((*rows)[1].WIPPeriod, money(35000));
    o.ShowGSTInc = true;
    rows = loadSnapShot(*ctx, o);
    // With GST included, receipts become 880.00 and work 385.00.
    EXPECT_EQ((*rows)[1].ReceiptsPeriod, money(88000));
    EXPECT_EQ((*rows)[1].WIPPeriod, money(38500));
}

TEST(PracticeReportsWindowTest, SnapShotOpensFromItsNameAndRemembersOnlyItsPeriodType)
{
    // The window test uses its own generated practice and no fixture.
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Tiny);
    // Removes stored settings so the window opens with defaults; they are removed again at the
    // end.
    QFile::remove(paths::iniFile());
    // Points table lookups at the test file; undone by SetTableNames(false, QString()) at the end.
    SetTableNames(true, f.path());
    // Grants every right so every window and report may open.
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    registerSnapShotWindow(tm);
    registerPracticeReports(tm);
    // Opens the snapshot by its registered name; settle is called after each step to let the
    // window finish opening.
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("SnapShot")), StartResult::Opened);
    settle();
    SnapShotWindow* w = nullptr;
    // Finds the opened window among all widgets; the last match wins.
    for (QWidget* x : QApplication::allWidgets())
        if (auto* s = qobject_cast<SnapShotWindow*>(x))
            w = s;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->rows().empty());
    // A year and more of months, listed and sorted by the list class.
    w->fromDate()->setDate(QDate(w->toDate()->date().year() - 1, 1, 1));
    ASSERT_GE(w->rows().size(), 13u);
    EXPECT_EQ(w->list().rows().size(), w->rows().size());
    // "Period" sorts by the first day of the period, not by its label's text.
    const auto firstDays = [w] {
        std::vector<int32_t> ids;
        for (const DisplayRow& r : w->list().rows())
            ids.push_back(r.recordId);
        return ids;
    };
    // Per the checks below, sorting column 1 with true gives descending first days and with false
    // ascending.
    w->list().SortQueue(1, true, false);
    const std::vector<int32_t> descending = firstDays();
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    w->list().SortQueue(1, false, false);
    const std::vector<int32_t> ascending = firstDays();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    // Index 2 of the period type box is quarterly, and the rows rebuild at once with "Qtr" labels.
    w->periodType()->setCurrentIndex(2); // quarterly
    EXPECT_TRUE(w->rows().front().Period.startsWith(QLatin1String("Qtr ")));
    // The list class prints and exports it under its own title.
    EXPECT_TRUE(w->list().GetTitle().startsWith(QLatin1String("Snap Shot between 1 Jan ")));
    EXPECT_TRUE(w->list().GetTitle().endsWith(QLatin1String(" grouped by Quarter")));
    w->list().SelectRow(1);
    // Column 4 of the selected row is expected to open the receive-money editor for write-offs,
    // starting from the period's first day.
    const auto start = w->detailStart(4);
    EXPECT_EQ(start.procedure, QStringLiteral("EditReceiveMoney"));
    EXPECT_EQ(start.args.value(0).toString(), QStringLiteral("Write Off"));
    EXPECT_EQ(start.args.value(1).toString().toInt(), w->rows().front().StartDate);
    w->window()->close();
    settle();

    // Opens the snapshot a second time to check what it remembered from the first run.
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("SnapShot")), StartResult::Opened);
    settle();
    for (QWidget* x : QApplication::allWidgets())
        if (auto* s = qobject_cast<SnapShotWindow*>(x))
            w = s;
    // The quarterly choice made before closing comes back.
    EXPECT_EQ(w->options().ItemType, QStringLiteral("Quarter"));
    EXPECT_TRUE(w->gstIncluded()->isChecked());
    w->window()->close();
    settle();

    UnbilledOptions asked;
    // The callback stands in for the options dialog: it sets the sort order, keeps a copy and
    // returns true to go on.
    EXPECT_EQ(runUnbilledWork([&asked](UnbilledOptions& o) {
                  o.SORTORDER = QStringLiteral("Amount");
                  asked = o;
                  return true;
              }),
              StartResult::Opened);
    settle();
    ASSERT_NE(lastReportPreview(), nullptr);
    EXPECT_EQ(lastReportPreview()->threadId(), QStringLiteral("Unbilled Work"));
    // Each report registers under its own window name.
    EXPECT_EQ(runAgedDebtors([](QString&, bool&) { return true; }), StartResult::Opened);
    settle();
    ASSERT_NE(lastReportPreview(), nullptr);
    EXPECT_EQ(lastReportPreview()->threadId(), QStringLiteral("Aged Debtors"));
    // Closes every top-level window before the thread manager is removed.
    for (QWidget* x : QApplication::topLevelWidgets())
        x->close();
    settle();
    // Removes the manager and clears the user so later tests start without them.
    installAppThreadManager(nullptr);
    GlobalSecurity().SetUser(0, {}, {}, {});

    // The windows the snapshot opens refresh on the notices of their normal windows.
    const std::pair<const char*, const char*> marks[] = {{"WIP", "Snap Shot - WIP"},
                                                         {"Invoice", "Snap Shot - WIP"},
                                                         {"Invoice", "Snap Shot - Invoices"},
                                                         {"Receipt", "Snap Shot - Invoices"},
                                                         {"Receipt", "Snap Shot - Receive Money"},
                                                         {"Income", "Snap Shot - Write Offs"},
                                                         {"Income", "Snap Shot - Other Income"},
                                                         {"Expenses", "Snap Shot - Spend Money"},
                                                         {"Disbursement", "Snap Shot - Spend Money"},
                                                         {"Expenses", "Snap Shot"}};
    // Streams the pair that failed into the message.
    for (const auto& [word, window] : marks)
        EXPECT_TRUE(
            AppThreadManagerClass::windowsShowing(QString::fromLatin1(word)).contains(QString::fromLatin1(window)))
            << word << " " << window;
    SetTableNames(false, QString());
    QFile::remove(paths::iniFile());
}

// ---- Invariants on a made practice ----

// On a practice with invoices, receipts and credits, so that each sum
// compared has something in it.
TEST(PracticeInvariantsTest, ReportsAgreeWithTheirTablesOfAMadePractice)
{
    // A small generated practice, so every sum compared below has rows in it.
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Small, true);
    ThreadContext ctx(f.path());
    Connection* c = ctx.connection(nullptr);
    ASSERT_NE(c, nullptr);
    // Returns the first column of the first row, or -1 when the statement fails or yields no row.
    const auto scalar = [c](const char* text) {
        Stmt s = c->prepare(QByteArray(text));
        EXPECT_TRUE(bool(s));
        return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
    };
    // Aged debts as of today, sorted by total, with detail.
    const AgedDebtorsData aged = collectAgedDebtors(ctx, DateTime::today(), QStringLiteral("Total"), true);
    EXPECT_FALSE(aged.TOTALSUM.isZero());
    // Aged debtors must total every invoice with a positive amount still owed, total plus GST less
    // paid.
    EXPECT_EQ(aged.TOTALSUM.units(),
              scalar(R"(SELECT COALESCE(SUM("InvoiceTotal" + "GST" - "AmountPaid"), 0) FROM "Invoice"
                       WHERE "InvoiceTotal" + "GST" - "AmountPaid" > 0)"));
    const UnbilledWorkData unbilled = collectUnbilledWork(ctx, UnbilledOptions{});
    EXPECT_FALSE(unbilled.TOTALWIP.isZero());
    // Unbilled work with default options must total the GST-inclusive price of every item not on
    // an invoice.
    EXPECT_EQ(unbilled.TOTALWIP.units(),
              scalar(R"(SELECT COALESCE(SUM("PriceIncGST"), 0) FROM "WorkItem" WHERE "InvoiceCode" = 0)"));
    // Two decimal places, so adding each matter's amount compares exactly with the report total.
    Decimal matters(0, 2);
    for (const UnbilledMatter& m : unbilled.matters)
        matters += m.Amount;
    EXPECT_EQ(matters, unbilled.TOTALWIP);

    // A range wide enough to cover the whole generated practice.
    SnapShotOptions o;
    o.StartDate = ymd(2000, 1, 1);
    o.EndDate = ymd(2030, 12, 31);
    // Default options, including GST, as the invoice check below compares against InvoiceTotal
    // plus GST.
    const auto rows = loadSnapShot(ctx, o);
    ASSERT_TRUE(rows && !rows->empty());
    Decimal wip(0, 2), invoices(0, 2), expenses(0, 2);
    for (const SnapShotRow& r : *rows) {
        wip += r.WIPPeriod;
        invoices += r.InvoicesPeriod;
        expenses += r.ExpensesPeriod;
    }
    // Each cumulative column's last value must equal the sum of its period values.
    EXPECT_EQ(rows->back().WIPCum, wip);
    EXPECT_FALSE(invoices.isZero());
    EXPECT_EQ(rows->back().InvoicesCum, invoices);
    EXPECT_EQ(rows->back().InvoicesCum.units(),
              scalar(R"(SELECT COALESCE(SUM("InvoiceTotal" + "GST"), 0) FROM "Invoice")"));
    EXPECT_EQ(rows->back().ExpensesCum, expenses);

    // The same wide range at a 10% rate.
    const GstStatement gst = collectGstStatement(ctx, ymd(2000, 1, 1), ymd(2030, 12, 31), Decimal(1000, 2));
    // Expense totals must cover exactly the Expense, Matter Expense and Capital classes, GST
    // included; income totals must cover Receipt, Income and Capital.
    EXPECT_EQ(gst.expenseAll.total.units(), scalar(R"(SELECT COALESCE(SUM("Amount" + "GST"), 0) FROM "Expenditure"
                       WHERE "ExpenditureClass" IN ('Expense', 'Matter Expense', 'Capital'))"));
    EXPECT_EQ(gst.incomeAll.total.units(), scalar(R"(SELECT COALESCE(SUM("Amount" + "GST"), 0) FROM "Income"
                       WHERE "IncomeClass" IN ('Receipt', 'Income', 'Capital'))"));
}

} // namespace
} // namespace zarn::test

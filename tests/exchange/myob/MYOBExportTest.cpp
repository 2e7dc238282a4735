/*
 * Tests the tab-separated import files that the export class writes. Golden tests compare whole
 * files byte for byte for two versions, and other tests check the header and row width of every
 * version group. Further tests cover how entries are split and named as they are queued, and how a
 * post replaces, undoes and recovers the files of an export folder. Each export test sets VERSION,
 * calls Init, queues entries with the Add operations, then calls ExportAll with a mask of kinds.
 * Failures are read back through the prompts recorder, and files through small helpers that split
 * them on CR LF.
 */
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "exchange/myob/MYOBExportClass.h"
#include "exchange/myob/MYOBExportFile.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "tests/common/Decimals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {
namespace {

// Mask with the low seven bits set, passed to ExportAll to ask for every kind. The ordering test
// expects all seven writers to run for it, one per name in kFiles.
constexpr int32_t kAll = 0x7F;
// The seven output names, in the order the ordering test expects ExportAll to write them. Tests
// loop over them to compare, count or pre-seed each file.
const QStringList kFiles = {"ACCOUNT.TXT",    "CUSTCARD.TXT",     "TBSALE.TXT", "RECEIVEPAY.TXT",
                            "SPENDMONEY.TXT", "RECEIVEMONEY.TXT", "GENERAL.TXT"};

// Serial date of a day in March 2007, so the entry dates and therefore the golden bytes never
// depend on the day the tests run.
int32_t march2007(int day)
{
    return DateTime::fromYmd(2007, 3, day);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty. The golden test asserts its expected file is
    // not empty, so a missing golden file fails rather than matching an empty output.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a file without their CR LF ends.
QList<QByteArray> linesOf(const QString& path)
{
    // Splitting on LF leaves one empty element after a final line end, which is dropped so that a
    // header-only file counts as one line. For example "H\r\nR\r\n" splits to "H\r", "R\r", "" and
    // ends as "H", "R".
    QList<QByteArray> lines = readBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Each kept line loses at most one trailing CR. Empty lines inside the file stay as empty
    // entries, which the queue-order test relies on to see where each invoice ends.
    for (QByteArray& l : lines)
        l.chop(l.endsWith('\r') ? 1 : 0);
    return lines;
}

qsizetype columnCount(const QByteArray& line)
{
    // One more than the tab count, so an empty line counts as one column and a header of n names
    // joined by n-1 tabs counts n.
    return line.count('\t') + 1;
}

// A folder of its own for the files of one test.
class MYOBFixture : public testing::Test {
protected:
    // Path of the fixture's temporary directory, created per test and removed with its contents
    // when the fixture is destroyed.
    QString folder() const { return dir.path(); }
    // The hidden folders of posts beside the export folder.
    QStringList besideFolder() const
    {
        // Looks in the parent of the export folder for entries named "." + folder name + "." +
        // anything, hidden ones included. For a folder /tmp/abc the pattern is ".abc.*" in /tmp.
        // Tests expect this to be empty after a post, so nothing a post stages is left beside the
        // folder.
        const QFileInfo info(folder());
        return QDir(info.absolutePath())
            .entryList({"." + info.fileName() + ".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Path of a name inside the test folder; the name may hold a subfolder, as "letters/notes.txt"
    // does.
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    // Fresh per test, so files from one test never reach another's file counts.
    QTemporaryDir dir;
};

// --------------------------------------------------------------------------
// The seven files of a small practice, byte for byte.

// The accounts come from a data file with the default chart and one expense
// account added; the entries are the examples the files are specified with:
// the receive-money and spend-money examples (the bank line queued last), an
// invoice with a split-GST item and a credit item, a receipt of two invoices
// and a general-journal entry with two debits queued after its credit.
class MYOBGoldenTest : public MYOBFixture, public testing::WithParamInterface<int> {
protected:
    // Points the tables at a temporary data file with default rows, adds one expense account, and
    // queues four accounts read back from the chart. The table names are reset only after the
    // ThreadContext scope has ended, so the context is closed before its file is let go.
    void fill(MYOBExportClass& x)
    {
        TempDataFile data = TempDataFile::withDefaults();
        SetTableNames(true, data.path());
        {
            ThreadContext ctx;
            // A primed row is filled in field by field and inserted. The values set here are what
            // the golden ACCOUNT.TXT holds for this account.
            Account rent = ctx.file<Account>().prime();
            rent.PARENTCODE = 13;
            rent.AccountClass = QStringLiteral("5");
            rent.AccountNumber = QStringLiteral("5200");
            rent.AccountType = 2;
            rent.AccountName = QStringLiteral("Rent");
            rent.Active = 1;
            // The insert and the commit must both succeed before the chart is read back, so that
            // allRows sees the new row.
            WriteTransaction tx(ctx);
            ASSERT_TRUE(ctx.file<Account>().insert(rent).isOk());
            ASSERT_TRUE(tx.commit().isOk());
            // The loop below matches each (class, number) pair against every row of the chart. It
            // queues them in an order unlike the file's, so the golden comparison proves the
            // writer sorts. A pair with no matching row queues nothing, which the count of four
            // below then catches.
            const std::vector<Account> chart = allRows(ctx.file<Account>());
            // Out of order on purpose: the file sorts by class and number.
            for (const auto& [cls, number] : {std::pair{"5", "5200"}, {"4", "1000"}, {"1", "1100"}, {"1", "1000"}})
                for (const Account& a : chart)
                    if (a.AccountClass == QLatin1String(cls) && a.AccountNumber == QLatin1String(number))
                        x.AddAccount(a.AccountType, a.AccountClass, a.AccountNumber, a.AccountName);
        }
        SetTableNames(false, QString());
        // One queued account per pair: 5200, 4/1000, 1/1100 and 1/1000.
        ASSERT_EQ(x.CountExportEntries(MYOBKind::Accounts), 4);

        // A card with code 0 and only a name. The card test shows a code of 0 gives a card with no
        // card id.
        x.AddCustomer(0, "Office Rentals", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
        // A card with a code and every address field. The accented contact name checks that the
        // Windows-1252 output holds such characters, since the golden test also expects no
        // unrepresentable characters.
        x.AddCustomer(12, "Harbour Legal Pty Ltd", "Level 4", "88 Phillip Street", "Sydney", "NSW", "2000",
                      "02 9231 0000", "02 9231 0001", "02 9231 0099", "02 9231 0002", "accounts@harbour.example",
                      QString::fromUtf8("Renée Chen"), "Ms Chen", "PO Box 12", {}, "Sydney", "NSW", "2001");

        // Invoice 12, dated 5 March and due 30 days later. Its three items below are queued out of
        // date order (4, 1 and 2 March).
        x.AddInvoice(12, march2007(5), march2007(5) + 30, 1, 1, 1, cents(110500), "Net 30", "Accounts Receivable",
                     "Harbour Legal Pty Ltd", {}, {}, "Zarn Invoice #00000012 Advice on appeal",
                     "Harbour Legal Pty Ltd");
        // A credit of -5000 with GST -500 is at the full rate, so the split test's rules keep it
        // as one GST line.
        x.AddInvoiceItem(12, march2007(4), 1, cents(-500), cents(100), cents(-5000), "Sales", "Credit for photocopying",
                         "Matter Expense", "GST", "10.0%");
        x.AddInvoiceItem(12, march2007(1), 1, cents(10000), cents(250), cents(100000), "Sales", "Advice on appeal",
                         "Consultancy", "GST", "10.0%");
        // GST of 500 on 10000 is half the rate, so per the split test this item becomes a GST line
        // of 5000 plus 500 and a FRE line of 5000.
        x.AddInvoiceItem(12, march2007(2), 1, cents(500), cents(0), cents(10000), "Sales", "Filing fees",
                         "Matter Expense", "GST", "10.0%");

        // Receipt 7, applied to invoice 12 and to invoice 9, which is not queued in this fill.
        x.AddReceipt(7, march2007(10), "Harbour Legal Pty Ltd", "ZARN Receipt #00000007 Part payment", "Cheque", "1",
                     "1100", "General Cheque Account");
        x.AddReceiptItem(7, 12, march2007(5), cents(100000));
        x.AddReceiptItem(7, 9, DateTime::fromYmd(2007, 2, 20), cents(15050));

        // Expense 41 gives cheque number 1234, so its cheque column holds 1234. Expense 42 gives 0
        // and takes the generated id instead. The two expenses queue their class-1 line in
        // opposite orders.
        x.AddExpense(41, 1234, march2007(12), "Office Rentals", "ZARN Expense;March rent", cents(500), cents(5000));
        x.AddExpenseItem(41, 0, cents(500), cents(5000), "5", "5200", "Rent");
        x.AddExpenseItem(41, 1, cents(500), cents(5000), "1", "1100", "General Cheque Account");
        x.AddExpense(42, 0, march2007(13), "Office Rentals", "ZARN Expense;Parking", cents(0), cents(2000));
        x.AddExpenseItem(42, 1, cents(0), cents(2000), "1", "1100", "General Cheque Account");
        x.AddExpenseItem(42, 0, cents(0), cents(2000), "5", "5200", "Rent");

        // Income 43: an income line of class 4 and a class-1 line, each with 1000 GST on 10000.
        x.AddIncome(43, march2007(14), "Court Refunds", "ZARN Income;Photocopy recovery", cents(1000), cents(10000));
        x.AddIncomeItem(43, 0, cents(1000), cents(10000), "4", "1000", "Consultancy Income");
        x.AddIncomeItem(43, 1, cents(1000), cents(10000), "1", "1100", "General Cheque Account");

        // The memo holds a euro sign, which Windows-1252 can hold, so the golden test's
        // unrepresentable count stays zero.
        x.AddGeneralJournal(123, march2007(15), QString::fromUtf8("Fee adjustment (€ invoice)"), {});
        // The second argument 0 marks a credit and 1 a debit, as the id test shows. The credit is
        // 133450 + 1000 GST = 134450, and the debits are 123450 + (10000 + 1000) = 134450, so the
        // entry balances.
        x.AddGeneralJournalItem(123, 0, cents(1000), cents(133450), "4", "1000");
        x.AddGeneralJournalItem(123, 1, cents(0), cents(123450), "1", "1100");
        x.AddGeneralJournalItem(123, 1, cents(1000), cents(10000), "5", "5200");
    }
};

// Runs once per version parameter and compares all seven files with the golden copies for that
// version.
TEST_P(MYOBGoldenTest, WritesTheSevenFilesByteForByte)
{
    MYOBExportClass x;
    // Versions are held in hundredths: a parameter of 10 gives Decimal(1000, 2), that is 10.00.
    x.VERSION = Decimal(GetParam() * 100, 2);
    // Init(0) makes the writers put a header line first; the automatic-import test shows Init(1)
    // leaves it out.
    x.Init(0);
    fill(x);
    // The prompts shown are printed on failure, so a refused post says why.
    ASSERT_EQ(x.ExportAll(folder(), kAll, 1), Level::Done) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    // Every character of the fill fits Windows-1252, so nothing may be replaced.
    EXPECT_EQ(x.unrepresentableCount(), 0);

    // The golden folder is a path macro from the build, with one subfolder per version such as
    // "v10/".
    const QString golden = QStringLiteral(ZARN_MYOB_GOLDEN "/v%1/").arg(GetParam());
    for (const QString& name : kFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray expected = readBytes(golden + name);
        // An empty golden file would make the comparison below meaningless, so it fails the test
        // first.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(readBytes(file(name)), expected);
    }
    // Nothing else is left in the folder, and the files are the owner's alone.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), kFiles.size());
    struct stat st {};
    // The card file is checked for mode 0600: read and write for the owner, nothing for group or
    // others.
    ASSERT_EQ(::stat(QFile::encodeName(file("CUSTCARD.TXT")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    x.Kill();
}

// Golden files exist for versions 10 and 16, the parameters of the test above.
INSTANTIATE_TEST_SUITE_P(Versions, MYOBGoldenTest, testing::Values(10, 16));

// --------------------------------------------------------------------------
// Every version group of every file: its header line, and an item row of as
// many columns.

// One entry of every kind, so every file has one item row.
void fillOneOfEach(MYOBExportClass& x)
{
    // Queues one entry of every kind so every file gets an item row after its header. The journal
    // has one debit line, and the expense and income each have a class-1 line and one other.
    x.AddAccount(2, "1", "1200", "Accounts Receivable");
    x.AddCustomer(5, "Smith & Co", "1 Main St", {}, "Perth", "WA", "6000", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                  {});
    x.AddInvoice(1, march2007(1), 0, 1, 1, 1, cents(11000), "Net 30", {}, "Smith & Co", {}, {}, "memo", "Smith & Co");
    x.AddInvoiceItem(1, march2007(1), 1, cents(1000), cents(100), cents(10000), "Sales", "work", "Consultancy", "GST",
                     "10.0%");
    x.AddReceipt(2, march2007(2), "Smith & Co", "memo", "Cheque", "1", "1100", "Bank");
    x.AddReceiptItem(2, 1, march2007(1), cents(11000));
    x.AddExpense(3, 0, march2007(3), "Payee", "memo", cents(100), cents(1000));
    x.AddExpenseItem(3, 1, cents(100), cents(1000), "1", "1100", "Bank");
    x.AddExpenseItem(3, 0, cents(100), cents(1000), "5", "1000", "Expense");
    x.AddIncome(4, march2007(4), "Payor", "memo", cents(100), cents(1000));
    x.AddIncomeItem(4, 1, cents(100), cents(1000), "1", "1100", "Bank");
    x.AddIncomeItem(4, 0, cents(100), cents(1000), "4", "1000", "Income");
    x.AddGeneralJournal(5, march2007(5), "memo", {});
    x.AddGeneralJournalItem(5, 1, cents(0), cents(1000), "1", "1100");
}

// Removes the first column of each given name; a name not present leaves the header as it was. For
// example, without("A\tB\tC", {"B"}) gives "A\tC". The header is taken by value, so the caller's
// string is unchanged.
QString without(QString header, const QStringList& names)
{
    QStringList cols = header.split('\t');
    for (const QString& n : names)
        cols.removeOne(n);
    return cols.join('\t');
}

// One version group of one file: the versions that share a header, and the header they must write.
struct HeaderCase {
    QString file;
    // In hundredths, so 1310 is version 13.1, matching the Decimal(version, 2) the run uses.
    QList<int> versions; // hundredths
    QString header;
    // Only TBSALE.TXT for version 6 gives a number here: its rows are 54 columns wide while its
    // header has 53, per the width table.
    int rowColumns; // 0: as many as the header
};

// Builds the expected header of each version group from a few full headers, deriving the others by
// cutting or removing columns.
QList<HeaderCase> headerCases()
{
    const QString gA = "Journal Number\tDate\tMemo\tGST [BAS] Reporting\tInclusive\tAccount Number\tDebit Ex-Tax "
                       "Amount\tDebit Inc-Tax Amount\tCredit Ex-Tax Amount\tCredit Inc-Tax Amount\tJob\tTax "
                       "Code\tNon-GST/LCT Amount\tGST Amount\tLCT Amount\tImport Duty Amount\tCurrency Code\tExchange "
                       "Rate\tAllocation Memo\tCategory";
    // gB keeps gA up to "Currency Code", so 16 of gA's 20 columns, the width the table gives for
    // version 12. gB plus the two allocation columns gives the 18 given for 13.5.
    const QString gB = gA.left(gA.indexOf("\tCurrency Code"));
    const QString iA = "Deposit Account\tID #\tDate\tCo./Last Name\tFirst Name\tMemo\tInclusive\tAllocation Account "
                       "#\tEx-Tax Amount\tInc-Tax Amount\tJob #\tTax Code\tNon GST/LCT Amount\tTax Amount\tLCT "
                       "Amount\tCurrency Code\tExchange Rate\tPayment Method\tDrawer/Account Name\tBSB\tAccount "
                       "Number\tCheque Number\tCard Number\tName on Card\tExpiry Date\tAuthorisation Number\tNotes";
    // Removing two columns from iA's 27 gives 25, the width given for RECEIVEMONEY version 12.
    const QString iC = without(iA, {"Currency Code", "Exchange Rate"});
    const QString sA = "Cheque Account\tCheque #\tDate\tInclusive\tCo./Last Name\tFirst Name\tAddr 1 - Line 1\t- "
                       "Line 2\t- Line 3\t- Line 4\tMemo\tAllocation Account #\tEx-Tax Amount\tInc-Tax Amount\tJob "
                       "#\tTax Code\tNon GST/LCT Amount\tTax Amount\tImport Duty Amount\tHand Written\tCurrency "
                       "Code\tExchange Rate";
    // Version 6 renames "Hand Written" to "Printed" and adds one column: 22 becomes 23. sD drops
    // the currency pair from that, giving 21 for version 12.
    const QString sB = QString(sA).replace("Hand Written", "Printed") + "\tStatement Text";
    const QString sD = sA.left(sA.indexOf("\tHand Written")) + "\tPrinted\tStatement Text";
    const QString rA = "Co./Last Name\tFirst Name\tDeposit Account No\tReceipt No\tReceipt Date\tInvoice No\tCustomer "
                       "PO\tInvoice Date\tAmount Applied\tMemo\tCurrency Code\tExchange Rate\tPayment Method\tPayment "
                       "Notes\tName on Card\tCard Number\tExpiry Date\tAuthorisation Number\tBSB\tAccount "
                       "Number\tDrawer/Account Name\tCheque Number";
    const QString tV5 =
        "Co./Last Name\tFirst Name\tInvoice #\tDate\tInclusive\tAlready Printed\tDetail Date\tActivity "
        "ID\tHours/Units\tNote\tRate\tAmount\tInc-Tax Amount\tJob\tComment\tJournal Memo\tPromised Date\tTax "
        "Code\tNon-GST Amount\tGST Amount\tSale Status\tLCT Amount\tCurrency Code\tExchange Rate\tTerms - Payment is "
        "Due\t- Discount Days\t- Balance Due Days\t- % Discount\t- % Monthly Charge\tSlsmn Last Name\tSlsmn First "
        "Name\tReferral Source\tAmount Paid\tPayment Method\tPayment Notes\tName on Card\tCard Number\tExpiration "
        "Date\tAuthorisation Number\tBSB\tAccount No\tDrawer/Account Name\tCheque No";
    const QString tV6 =
        "Co./Last Name\tFirst Name\tAddr 1 - Line 1\t- Line 2\t- Line 3\t- Line 4\tInvoice "
        "#\tDate\tInclusive\tCustomer "
        "PO\tShip Via\tAlready Printed\tDetail Date\tActivity "
        "ID\tHours/Units\tNote\tRate\tAmount\tJob\tComment\tJournal "
        "Memo\tPromised Date\tTax Code\tNon-GST Amount\tGST Amount\tFreight Amount\tFreight Tax Code\tFreight Non-GST "
        "Amount\tFreight GST Amount\tLCT Amount\tSale Status\tCurrency Code\tExchange Rate\tTerms - Payment is Due\t- "
        "Discount Days\t- Balance Due Days\t- % Discount\t- % Monthly Charge\tSalesperson Last Name\tSalesperson First "
        "Name\tReferral Source\tAmount Paid\tPayment Method\tPayment Notes\tName on Card\tCard Number\tExpiry "
        "Date\tAuthorisation Number\tBSB\tAccount Number\tDrawer/Account Name\tCheque Number\tInc-Tax Amount";
    const QString tV8 =
        "Co./Last Name\tFirst Name\tInvoice #\tDate\tInclusive\tCustomer PO\tAlready Printed\tDetail Date\tActivity "
        "ID\tHours/Units\tNote\tRate\tAmount\tJob\tComment\tJournal Memo\tPromised Date\tTax Code\tNon-GST "
        "Amount\tGST Amount\tLCT Amount\tSale Status\tCurrency Code\tExchange Rate\tTerms - Payment is Due\t- Discount "
        "Days\t- Balance Due Days\t- % Discount\t- % Monthly Charge\tSalesperson Last Name\tSalesperson First "
        "Name\tReferral Source\tAmount Paid\tPayment Method\tPayment Notes\tName on Card\tCard Number\tExpiry "
        "Date\tAuthorisation Number\tBSB\tAccount Number\tDrawer/Account Name\tCheque Number\tInc-Tax "
        "Amount\tCategory";
    const QString tV12 = without(tV6, {"Currency Code", "Exchange Rate"});
    const QString tV14 =
        "Co./Last Name\tFirst Name\tInvoice #\tDate\tInclusive\tCustomer PO\tDelivery Status\tDetail Date\tActivity "
        "ID\tHours/Units\tNote\tRate\tAmount\tJob\tComment\tJournal Memo\tPromised Date\tTax Code\tNon-GST "
        "Amount\tGST Amount\tLCT Amount\tSale Status\tTerms - Payment is Due\t- Discount Days\t- Balance Due Days\t- % "
        "Discount\t- % Monthly Charge\tSalesperson Last Name\tSalesperson First Name\tReferral Source\tAmount "
        "Paid\tPayment Method\tPayment Notes\tName on Card\tCard Number\tExpiry Date\tAuthorisation "
        "Number\tBSB\tAccount Number\tDrawer/Account Name\tCheque Number\tInc-Tax Amount\tCategory";
    // The card header is read from the version-10 golden file, up to its first CR LF, rather than
    // written out. Its 126 columns give the other groups by removal: version 5 drops three
    // columns, giving 123.
    const QString c9 = QString::fromUtf8(readBytes(QStringLiteral(ZARN_MYOB_GOLDEN "/v10/CUSTCARD.TXT")))
                           .section(QStringLiteral("\r\n"), 0, 0);
    const QString aA8 = "Account Number\tAccount Name\tHeader\tBalance\tCheque Privileges\tLast Cheque Number\tTax "
                        "Code\tCurrency Code\tExchange Account\tInactive Account\tAccountantLink Code\tBSB "
                        "Number\tB/Account Number\tB/Account Name\tCompany Trading Name\tCreate Bank Files\tBank "
                        "Code\tDirect Entry User ID\tSelf Balancing Transaction\tDescription\tClassification for "
                        "Statement of Cash Flow\tSubtotal header Accounts";
    // Keeps the first n names of a header, so aA6 has 11 columns, aA7 19 and aA8 all 22.
    const auto firstColumns = [](const QString& h, int n) { return h.split('\t').mid(0, n).join('\t'); };
    const QString aA6 = firstColumns(aA8, 11);
    const QString aA7 = firstColumns(aA8, 19);
    // Versions 12 and later drop these two account columns: 11 - 2 = 9 for version 13 and 22 - 2 =
    // 20 for 15, as the width table says.
    const QStringList currency = {"Currency Code", "Exchange Account"};
    const QString allocation = "\tAllocation Memo\tCategory";

    // Version 11 appears in no group, as the unknown-version test expects it refused.
    // RECEIVEPAY.TXT has no version-5 group, since version 5 refuses the receipts file.
    return {
        {"GENERAL.TXT", {500, 600, 700, 750, 800, 900, 1000}, gA, 0},
        {"GENERAL.TXT", {1200}, gB, 0},
        {"GENERAL.TXT", {1300, 1310, 1350, 1400, 1500, 1600}, gB + allocation, 0},
        {"RECEIVEMONEY.TXT", {500, 600}, iA, 0},
        {"RECEIVEMONEY.TXT", {700, 750, 800, 900, 1000}, iA + allocation, 0},
        {"RECEIVEMONEY.TXT", {1200}, iC, 0},
        {"RECEIVEMONEY.TXT", {1300, 1310, 1350, 1400, 1500, 1600}, iC + allocation, 0},
        {"SPENDMONEY.TXT", {500}, sA, 0},
        {"SPENDMONEY.TXT", {600}, sB, 0},
        {"SPENDMONEY.TXT", {700, 750, 800, 900, 1000}, sB + allocation, 0},
        {"SPENDMONEY.TXT", {1200}, sD, 0},
        {"SPENDMONEY.TXT", {1300, 1310, 1350, 1400, 1500, 1600}, sD + allocation, 0},
        {"RECEIVEPAY.TXT", {600, 700, 750, 800, 900, 1000, 1200}, rA, 0},
        {"RECEIVEPAY.TXT", {1300, 1310, 1350, 1400, 1500, 1600}, without(rA, {"Currency Code", "Exchange Rate"}), 0},
        {"TBSALE.TXT", {500}, tV5, 0},
        {"TBSALE.TXT", {600}, tV6, 54},
        {"TBSALE.TXT", {700}, tV6 + "\tCategory", 0},
        {"TBSALE.TXT", {750, 800, 900, 1000}, tV8, 0},
        {"TBSALE.TXT", {1200}, tV12, 0},
        {"TBSALE.TXT", {1300, 1310}, tV12 + "\tCategory", 0},
        {"TBSALE.TXT", {1350, 1400, 1500, 1600}, tV14, 0},
        {"CUSTCARD.TXT",
         {500, 600},
         without(c9, {"Salesperson Card ID", "Receipt Memo", "Invoice/Purchase Order Delivery"}),
         0},
        {"CUSTCARD.TXT", {700, 750}, without(c9, {"Receipt Memo", "Invoice/Purchase Order Delivery"}), 0},
        {"CUSTCARD.TXT", {800}, without(c9, {"Invoice/Purchase Order Delivery"}), 0},
        {"CUSTCARD.TXT", {900, 1000}, c9, 0},
        {"CUSTCARD.TXT",
         {1200},
         without(c9, {"Currency Code", "Price Level", "Salesperson Card ID", "Receipt Memo",
                      "Invoice/Purchase Order Delivery"}),
         0},
        {"CUSTCARD.TXT",
         {1300, 1310, 1350},
         without(c9, {"Currency Code", "Price Level", "Receipt Memo", "Invoice/Purchase Order Delivery"}),
         0},
        {"CUSTCARD.TXT", {1400}, without(c9, {"Currency Code", "Price Level", "Invoice/Purchase Order Delivery"}), 0},
        {"CUSTCARD.TXT", {1500, 1600}, without(c9, {"Currency Code", "Price Level"}), 0},
        {"ACCOUNT.TXT", {500}, firstColumns(aA8, 9), 0},
        {"ACCOUNT.TXT", {600, 700}, aA6, 0},
        {"ACCOUNT.TXT", {750}, aA7, 0},
        {"ACCOUNT.TXT", {800, 900, 1000}, aA8, 0},
        {"ACCOUNT.TXT", {1200, 1300}, without(aA6, currency), 0},
        {"ACCOUNT.TXT", {1310, 1350}, without(aA7, currency), 0},
        {"ACCOUNT.TXT", {1400, 1500, 1600}, without(aA8, currency), 0},
    };
}

// Runs an export for each version into a folder of its own, then checks every header case against
// the files written for its versions.
TEST_F(MYOBFixture, EveryVersionGroupWritesItsHeaderAndRowsOfItsWidth)
{
    // The widths the files are specified with, as a check on the headers above.
    const std::map<std::pair<QString, int>, int> widths =
        {{{"GENERAL.TXT", 1000}, 20},     {{"GENERAL.TXT", 1200}, 16},      {{"GENERAL.TXT", 1350}, 18},
         {{"RECEIVEMONEY.TXT", 600}, 27}, {{"RECEIVEMONEY.TXT", 1000}, 29}, {{"RECEIVEMONEY.TXT", 1200}, 25},
         {{"SPENDMONEY.TXT", 500}, 22},   {{"SPENDMONEY.TXT", 600}, 23},    {{"SPENDMONEY.TXT", 1000}, 25},
         {{"SPENDMONEY.TXT", 1200}, 21},  {{"SPENDMONEY.TXT", 1600}, 23},   {{"RECEIVEPAY.TXT", 1200}, 22},
         {{"RECEIVEPAY.TXT", 1300}, 20},  {{"TBSALE.TXT", 500}, 43},        {{"TBSALE.TXT", 600}, 53},
         {{"TBSALE.TXT", 700}, 54},       {{"TBSALE.TXT", 800}, 45},        {{"TBSALE.TXT", 1200}, 51},
         {{"TBSALE.TXT", 1300}, 52},      {{"TBSALE.TXT", 1350}, 43},       {{"CUSTCARD.TXT", 500}, 123},
         {{"CUSTCARD.TXT", 700}, 124},    {{"CUSTCARD.TXT", 800}, 125},     {{"CUSTCARD.TXT", 1000}, 126},
         {{"CUSTCARD.TXT", 1200}, 121},   {{"CUSTCARD.TXT", 1300}, 122},    {{"CUSTCARD.TXT", 1400}, 123},
         {{"CUSTCARD.TXT", 1600}, 124},   {{"ACCOUNT.TXT", 500}, 9},        {{"ACCOUNT.TXT", 700}, 11},
         {{"ACCOUNT.TXT", 750}, 19},      {{"ACCOUNT.TXT", 900}, 22},       {{"ACCOUNT.TXT", 1300}, 9},
         {{"ACCOUNT.TXT", 1310}, 17},     {{"ACCOUNT.TXT", 1500}, 20}};

    // One run per version writes every file; version 5 has no receipts file
    // (the posting run never asks for one) and refuses it.
    std::map<int, std::unique_ptr<QTemporaryDir>> runs;
    // Fourteen versions; every version named by a header case must be run here, or runs.at throws
    // for it.
    for (int version : {500, 600, 700, 750, 800, 900, 1000, 1200, 1300, 1310, 1350, 1400, 1500, 1600}) {
        auto out = std::make_unique<QTemporaryDir>();
        MYOBExportClass x;
        x.VERSION = Decimal(version, 2);
        x.Init(0);
        fillOneOfEach(x);
        // Version 5 is asked for every kind but receipts, so its run can still succeed.
        EXPECT_EQ(x.ExportAll(out->path(), version == 500 ? kAll & ~MYOBKind::Receipts : kAll, 1), Level::Done)
            << version;
        if (version == 500) {
            // Asking version 5 for receipts alone fails, and gives the one prompt checked below.
            EXPECT_EQ(x.ExportAll(out->path(), MYOBKind::Receipts, 1), Level::Failed);
        }
        // The temporary folder is moved into the map so it outlives this iteration, until the
        // checks read it.
        runs[version] = std::move(out);
    }
    // Only the version-5 receipt refusal may have been shown across all fourteen runs.
    EXPECT_EQ(prompts().shown(), QStringList{"Receipt Header|Invalid version 5"});
    for (const HeaderCase& c : headerCases()) {
        for (int version : c.versions) {
            SCOPED_TRACE(QString(c.file + " version " + QString::number(version)).toStdString());
            // Each file must hold at least the header and the item row that the fill gives it.
            const QList<QByteArray> lines = linesOf(QDir(runs.at(version)->path()).filePath(c.file));
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(QString::fromLatin1(lines[0]), c.header);
            // A row must be as wide as the header unless the case gives its own width.
            EXPECT_EQ(columnCount(lines[1]), c.rowColumns ? c.rowColumns : c.header.count('\t') + 1);
            // Checks the header against the width table where one is given, independently of how
            // the header string was built.
            if (const auto w = widths.find({c.file, version}); w != widths.end()) {
                EXPECT_EQ(columnCount(lines[0]), w->second);
            }
        }
    }
}

// --------------------------------------------------------------------------
// The queues.

TEST(MYOBQueuesTest, SplitsAnItemsGSTAtTheMYOBRate)
{
    // An item's price and GST in cents, and the lines it must be split into: tax code, amount and
    // GST, in queue order.
    struct Case {
        int64_t price, gst;
        std::vector<std::tuple<const char*, int64_t, int64_t>> entries; // code, amount, GST in cents
    };
    // The taxable part is the GST over the 10% rate and the rest is free. For 1000 with 33 GST
    // that is 330 taxable and 670 free. For 909 with 91 GST, 909 at 10% is 90.9, which rounds to
    // the 91 given, so the whole price stays one GST line.
    const Case cases[] = {
        {10000, 1000, {{"GST", 10000, 1000}}},                       // all taxable
        {10000, 500, {{"GST", 5000, 500}, {"FRE", 5000, 0}}},        // half taxable
        {10000, 0, {{"FRE", 10000, 0}}},                             // GST free
        {-5000, -500, {{"GST", -5000, -500}}},                       // a credit at the full rate
        {-10000, -500, {{"GST", -5000, -500}, {"FRE", -5000, 0}}},   // a credit at half the rate keeps its GST
        {-10000, 0, {{"FRE", -10000, 0}}},                           // a GST-free credit
        {10000, -1000, {{"GST", -10000, -1000}, {"FRE", 20000, 0}}}, // GST against the price still adds up
        {909, 91, {{"GST", 909, 91}}},                               // 0.9090.. rounds up to the GST given
        {1000, 33, {{"GST", 330, 33}, {"FRE", 670, 0}}},             // part amount rounded to cents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " + " << c.gst);
        MYOBExportClass x;
        // The fifth argument is zero, and the rate text gives 10%.
        x.AddInvoiceItem(1, 0, 1, cents(c.gst), cents(0), cents(c.price), "Sales", "x", "Consultancy", "GST", "10.0%");
        ASSERT_EQ(x.INVOICEITEMQ.size(), c.entries.size());
        // Whatever the split, the lines add up to the item's price and GST.
        Decimal total(0, 2);
        // The running total is rounded to cents at each step. For the last case, 330 + 33 + 670 +
        // 0 = 1033, the item's 1000 plus 33.
        for (const MYOBInvoiceItemEntry& e : x.INVOICEITEMQ)
            total = (total + e.AMOUNT + e.GSTAMOUNT).rounded(2);
        EXPECT_EQ(total, cents(c.price + c.gst));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const auto& [code, amount, gst] = c.entries[i];
            EXPECT_EQ(x.INVOICEITEMQ[i].TAXCODE, QLatin1String(code));
            EXPECT_EQ(x.INVOICEITEMQ[i].AMOUNT, cents(amount));
            EXPECT_EQ(x.INVOICEITEMQ[i].GSTAMOUNT, cents(gst));
            // The free part always goes on its own FRE line as the amount, never into this field.
            EXPECT_EQ(x.INVOICEITEMQ[i].GSTFREEAMOUNT, cents(0));
        }
    }
}

// Cards are keyed by name: blank names give none, repeats merge, and the queue is kept in name
// order.
TEST(MYOBQueuesTest, AddCustomerKeepsOneCardPerNameInNameOrder)
{
    MYOBExportClass x;
    const auto add = [&x](int32_t code, const QString& name) {
        return x.AddCustomer(code, name, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    };
    // Sixty characters; the card keeps fifty, as the third check below shows.
    const QString longName = QString(60, u'L');
    EXPECT_EQ(add(7, "Zed Chambers"), Level::Done);
    // A name of spaces only queues no card.
    EXPECT_EQ(add(0, "   "), Level::Done); // blank: no card
    EXPECT_EQ(add(123, "Able Solicitors"), Level::Done);
    EXPECT_EQ(add(123, "Able Solicitors"), Level::Done); // two receipts, one card
    // The tab becomes a space, so the card is named "Mid Payee".
    EXPECT_EQ(add(0, "Mid\tPayee"), Level::Done);
    EXPECT_EQ(add(9, longName), Level::Done);
    // Looked up by the cut name, so the second add finds the existing card.
    EXPECT_EQ(add(9, longName), Level::Done); // found again although stored cut

    // Four cards: the two names with codes 7 and 123, the long name and the payee.
    ASSERT_EQ(x.CountExportEntries(MYOBKind::Customers), 4);
    EXPECT_EQ(x.CUSTOMERQ[0].CUSTOMERNAME, "Able Solicitors");
    // A card id is "SC" and the code padded to six digits: 123 gives SC000123.
    EXPECT_EQ(x.CUSTOMERQ[0].CARDID, "SC000123");
    EXPECT_EQ(x.CUSTOMERQ[1].CUSTOMERNAME, QString(50, u'L'));
    EXPECT_EQ(x.CUSTOMERQ[2].CUSTOMERNAME, "Mid Payee");
    EXPECT_EQ(x.CUSTOMERQ[2].CARDID, ""); // a payee card has no number
    EXPECT_EQ(x.CUSTOMERQ[3].CUSTOMERNAME, "Zed Chambers");
    EXPECT_EQ(x.CUSTOMERQ[3].TERMBALANCEDUEDAYS, "30");

    // A payee of a contact's very name is that contact's card, either way round.
    EXPECT_EQ(add(0, "Zed Chambers"), Level::Done);
    EXPECT_EQ(add(0, "Bell Lawyers"), Level::Done);
    EXPECT_EQ(add(31, "Bell Lawyers"), Level::Done);
    ASSERT_EQ(x.CountExportEntries(MYOBKind::Customers), 5);
    EXPECT_EQ(x.CUSTOMERQ[1].CUSTOMERNAME, "Bell Lawyers");
    EXPECT_EQ(x.CUSTOMERQ[1].CARDID, "SC000031");
    EXPECT_EQ(x.cardNameClashes(), QStringList());

    // A payee typed in spellings MYOB reads as one name is one card, and a
    // contact whose name MYOB reads so takes it over.
    for (const char* spelling : {"Telstra", "TELSTRA  ", " telstra", "Tel\tSTRA"})
        EXPECT_EQ(add(0, spelling), Level::Done);
    // The four spellings above differ only in case, outer spaces and a tab, and make one card.
    // "Tel Stra" differs in its letters' spacing and makes another, so the count goes from 5 to 7.
    EXPECT_EQ(add(0, "Tel Stra"), Level::Done);
    ASSERT_EQ(x.CountExportEntries(MYOBKind::Customers), 7);
    // A contact with a code whose name matches those spellings takes over the payee card rather
    // than adding an eighth.
    EXPECT_EQ(add(44, "telstra"), Level::Done);
    ASSERT_EQ(x.CountExportEntries(MYOBKind::Customers), 7);
    EXPECT_EQ(x.cardNameClashes(), QStringList()) << x.cardNameClashes().join('\n').toStdString();
}

// Checks the ids and fixed values the Add operations set, and the bounds on their codes.
TEST(MYOBQueuesTest, RecordIdsAndFixedValues)
{
    MYOBExportClass x;
    // VERSION is set before the Add calls, since the already-printed value is chosen as each
    // invoice is queued.
    x.VERSION = Decimal(1500, 2);
    // Leading spaces in the customer name are dropped: "  Firm" is stored as "Firm".
    x.AddInvoice(12, 0, 0, 1, 1, 1, cents(0), "Net 30", {}, "  Firm", {}, {}, "m", "Firm");
    x.AddReceipt(7, 0, "Firm", "m", "Electronic Transfer", "1", "1100", "Bank");
    x.AddReceiptItem(7, 12, 0, cents(100));
    x.AddExpense(42, 0, 0, "P", "m", cents(0), cents(100));
    x.AddExpense(43, 1234, 0, "P", "m", cents(0), cents(100));
    x.AddIncome(44, 0, "P", "m", cents(0), cents(100));
    x.AddGeneralJournal(123, 0, "m", "P");
    x.AddGeneralJournalItem(123, 1, cents(1000), cents(10000), "5", "5100");
    x.AddGeneralJournalItem(123, 0, cents(1000), cents(10000), "1", "1100");
    x.AddGeneralJournalItem(123, 0, cents(0), cents(10000), "1", "1100");

    // Ids are a two-letter prefix per kind and the code padded to six digits: SM for invoices, SR
    // receipts, SX expenses, SI income and SG journals.
    EXPECT_EQ(x.INVOICEQ[0].INVOICENUMBER, "SM000012");
    EXPECT_EQ(x.INVOICEQ[0].CUSTOMERNAME, "Firm");
    EXPECT_EQ(x.INVOICEQ[0].ALREADYPRINTED, "P"); // versions 15 and 16
    EXPECT_EQ(x.RECEIPTQ[0].RECEIPTID, "SR000007");
    // "Electronic Transfer" is cut to its first ten characters.
    EXPECT_EQ(x.RECEIPTQ[0].PAYMENTMETHOD, "Electronic"); // ten characters
    EXPECT_EQ(x.RECEIPTITEMQ[0].INVOICENUMBER, "SM000012");
    EXPECT_EQ(x.EXPENSEQ[0].CHEQUENO, "SX000042");
    // A nonzero cheque number is used as the id in place of the generated one.
    EXPECT_EQ(x.EXPENSEQ[1].CHEQUENO, "1234");
    EXPECT_EQ(x.INCOMEQ[0].INCOMEID, "SI000044");
    EXPECT_EQ(x.GENERALJOURNALQ[0].GJID, "SG000123");
    // The debit line's inc-tax amount is amount plus GST, 10000 + 1000 = 11000, with tax code GST.
    const MYOBGeneralJournalItemEntry& debit = x.GENERALJOURNALITEMQ[0];
    EXPECT_EQ(debit.DEBITINCTAXAMOUNT, cents(11000));
    EXPECT_EQ(debit.GSTAMOUNT, cents(1000));
    EXPECT_EQ(debit.TAXCODE, "GST");
    // A credit holds its GST negated, -1000, and has no debit amounts.
    const MYOBGeneralJournalItemEntry& credit = x.GENERALJOURNALITEMQ[1];
    EXPECT_EQ(credit.DEBITEXTAXAMOUNT, cents(0));
    EXPECT_EQ(credit.CREDITINCTAXAMOUNT, cents(11000));
    EXPECT_EQ(credit.GSTAMOUNT, cents(-1000));
    // A line with no GST gets no tax code.
    EXPECT_EQ(x.GENERALJOURNALITEMQ[2].TAXCODE, "");

    // At version 10 the already-printed field is left empty.
    x.VERSION = Decimal(1000, 2);
    x.AddInvoice(13, 0, 0, 1, 1, 1, cents(0), "Net 30", {}, "Firm", {}, {}, "m", "Firm");
    EXPECT_EQ(x.INVOICEQ[1].ALREADYPRINTED, "");

    // MYOB keeps eight characters of these ids: a seventh digit is refused
    // and nothing is queued; a card id holds the whole code.
    EXPECT_EQ(x.AddInvoice(999999, 0, 0, 1, 1, 1, cents(0), "", {}, "Firm", {}, {}, "m", "Firm"), Level::Done);
    // 999999 is the largest code that fits six digits.
    EXPECT_EQ(x.INVOICEQ.back().INVOICENUMBER, "SM999999");
    const auto refused = [&](Level level) { return level == Level::Failed; };
    // A seven-digit code is refused by each id-making Add, as is a nine-digit cheque number; none
    // of them queues anything.
    EXPECT_TRUE(refused(x.AddInvoice(1000000, 0, 0, 1, 1, 1, cents(0), "", {}, "Firm", {}, {}, "m", "Firm")));
    EXPECT_TRUE(refused(x.AddReceipt(1000000, 0, "Firm", "m", "Cheque", "1", "1100", "Bank")));
    EXPECT_TRUE(refused(x.AddReceiptItem(7, 1000000, 0, cents(100))));
    EXPECT_TRUE(refused(x.AddExpense(1000000, 0, 0, "P", "m", cents(0), cents(100))));
    EXPECT_TRUE(refused(x.AddExpense(45, 100000000, 0, "P", "m", cents(0), cents(100))));
    EXPECT_TRUE(refused(x.AddIncome(1000000, 0, "P", "m", cents(0), cents(100))));
    EXPECT_TRUE(refused(x.AddGeneralJournal(1000000, 0, "m", "P")));
    // Three invoices queued: 12, 13 and 999999.
    EXPECT_EQ(x.INVOICEQ.size(), 3u);
    // One receipt, one receipt item, two expenses, one income and one journal make 6, so every
    // refused call added nothing.
    EXPECT_EQ(x.RECEIPTQ.size() + x.RECEIPTITEMQ.size() + x.EXPENSEQ.size() + x.INCOMEQ.size()
                  + x.GENERALJOURNALQ.size(),
              6u);
    x.AddCustomer(1234567, "Big Firm", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    // A card id takes the whole seven-digit code with no limit.
    EXPECT_EQ(x.CUSTOMERQ.back().CARDID, "SC1234567");

    EXPECT_EQ(x.CountExportEntries(MYOBKind::SpendMoney), 2);
    // A kind bit outside the seven counts no entries.
    EXPECT_EQ(x.CountExportEntries(0x80), 0);
    // Empties every queue, items included, as the checks after it show.
    x.FreeExportQueues();
    EXPECT_EQ(x.CountExportEntries(MYOBKind::Invoices), 0);
    EXPECT_TRUE(x.GENERALJOURNALITEMQ.empty());
}

// --------------------------------------------------------------------------
// Account numbers.

TEST_F(MYOBFixture, AccountNumbersAndAnInvalidClass)
{
    // Account numbers are written as the class digit followed by the number, and rows are sorted
    // by that result.
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    x.AddAccount(2, "5", "6100", "Travel");
    x.AddAccount(3, "1", "1100", "Cheque Account");
    ASSERT_EQ(x.ExportAll(folder(), MYOBKind::Accounts, 1), Level::Done);
    const QList<QByteArray> lines = linesOf(file("ACCOUNT.TXT"));
    ASSERT_EQ(lines.size(), 3);
    // Class 1 and 1100 give 11100, written before 66100 although queued after it. The fifth column
    // of a type-3 account, named Cheque Privileges in this version's header, holds C.
    EXPECT_TRUE(lines[1].startsWith("11100\tCheque Account\t\t\tC\t"));
    EXPECT_TRUE(lines[2].startsWith("66100\tTravel\t"));

    // An invalid class fails the post: the folder keeps the run before's file.
    const QByteArray before = readBytes(file("ACCOUNT.TXT"));
    // Class 6 makes ExportAll fail. Its prompt text is padded with spaces, and the earlier file
    // stays byte for byte as the only file in the folder.
    x.AddAccount(2, "6", "1000", "Odd");
    EXPECT_EQ(x.ExportAll(folder(), MYOBKind::Accounts, 1), Level::Failed);
    EXPECT_EQ(prompts().shown(), QStringList{"|Invalid Account Class 6         "});
    EXPECT_EQ(readBytes(file("ACCOUNT.TXT")), before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// --------------------------------------------------------------------------
// ExportAll.

// Records the order in which ExportAll runs the writers.
class RecordingExport : public MYOBExportClass {
public:
    // Order in which ExportAll called the writers, one code per call.
    QStringList order;
    // Each override calls the real writer and records its code, so ExportAll reaches every writer
    // through these virtual calls.
    Level WriteAccountFile() override { return record("Acc", MYOBExportClass::WriteAccountFile()); }
    Level WriteCustomerFile() override { return record("Cst", MYOBExportClass::WriteCustomerFile()); }
    Level WriteInvoiceFile() override { return record("Inv", MYOBExportClass::WriteInvoiceFile()); }
    Level WriteReceiptFile() override { return record("Rec", MYOBExportClass::WriteReceiptFile()); }
    Level WriteSpendMoneyFile() override { return record("Exp", MYOBExportClass::WriteSpendMoneyFile()); }
    Level WriteReceiveMoneyFile() override { return record("Inc", MYOBExportClass::WriteReceiveMoneyFile()); }
    Level WriteGeneralJournalFile() override { return record("GJ", MYOBExportClass::WriteGeneralJournalFile()); }

private:
    // Returns the writer's own result unchanged, so ExportAll sees the real outcome.
    Level record(const char* code, Level done)
    {
        order.append(QLatin1String(code));
        return done;
    }
};

// Whatever the mask, writers run in one fixed order, and only those asked for.
TEST_F(MYOBFixture, WritesTheKindsAskedForInAFixedOrder)
{
    RecordingExport x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    // The queues are empty, so each file holds just its header line, as the loop below checks.
    ASSERT_EQ(x.ExportAll(folder(), kAll, 1), Level::Done);
    EXPECT_EQ(x.order, (QStringList{"Acc", "Cst", "Inv", "Rec", "Exp", "Inc", "GJ"}));
    // Empty queues give files of their header line alone.
    for (const QString& name : kFiles)
        EXPECT_EQ(linesOf(file(name)).size(), 1) << name.toStdString();

    RecordingExport y;
    y.VERSION = Decimal(1000, 2);
    y.Init(0);
    // The mask names the journal first, yet the card writer still runs before it.
    ASSERT_EQ(y.ExportAll(folder(), MYOBKind::GeneralJournal | MYOBKind::Customers, 1), Level::Done);
    EXPECT_EQ(y.order, (QStringList{"Cst", "GJ"}));
}

// An item too large for its column fails the whole post after earlier files were already written,
// and the folder must still hold only the earlier post's files.
TEST_F(MYOBFixture, AFailedPostLeavesTheFolderAsTheLastPostLeftIt)
{
    // The files of an earlier post.
    for (const QString& name : kFiles) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Marks every file as the earlier post's, so any file this post wrote would show.
        f.write("earlier run\r\n");
    }
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    fillOneOfEach(x);
    // Ten million does not fit the 12-character amount column.
    x.AddInvoiceItem(1, march2007(2), 1, cents(0), cents(0), cents(1000000000), "Sales", "big", "Consultancy", "GST",
                     "10.0%");
    // The invoice item fails after the account and card files were written, and the message names
    // the invoice id and the amount.
    EXPECT_EQ(x.ExportAll(folder(), kAll, 1), Level::Failed);
    EXPECT_EQ(prompts().shown(),
              QStringList{"Invoice Item|Invoice SM000001: the amount 10000000 is too large for MYOB's 12-character "
                          "amount column.|The file has not been written."});
    // Not one of the files written before the failure reached the folder.
    for (const QString& name : kFiles)
        EXPECT_EQ(readBytes(file(name)), "earlier run\r\n") << name.toStdString();
    // Nothing staged is left in the folder or beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), kFiles.size());
    EXPECT_EQ(besideFolder(), QStringList());
}

// A post's folder replaces the export folder in one step: the earlier post's
// files all go, those of this post all come, and what the user keeps in the
// folder stays, as does the folder's access and a link the user made to it.
TEST_F(MYOBFixture, APostReplacesItsFilesWholeAndKeepsTheUsersOwn)
{
    // Sets up earlier files, a user folder with a file, a link, folder mode 0750 and a link to the
    // folder from elsewhere, then posts only the journal through that link.
    for (const QString& name : kFiles) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\r\n");
    }
    ASSERT_TRUE(QDir(folder()).mkdir("letters"));
    {
        QFile notes(file("letters/notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
    }
    ASSERT_TRUE(QFile::link(file("letters/notes.txt"), file("shortcut")));
    // A mode other than the temporary directory's default, so keeping it is a real check.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0750), 0);
    QTemporaryDir links;
    const QString link = QDir(links.path()).filePath("MYOB");
    ASSERT_TRUE(QFile::link(folder(), link));

    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    x.AddGeneralJournal(1, march2007(5), "m", {});
    x.AddGeneralJournalItem(1, 1, cents(0), cents(100), "1", "1100");
    // The post goes through the link, not to the folder's own path.
    ASSERT_EQ(x.ExportAll(link, MYOBKind::GeneralJournal, 1), Level::Done);

    // The link itself is kept rather than replaced by a folder.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The six earlier files this post did not write are gone, since the post replaces the whole
    // set. The user's folder and link stay.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"GENERAL.TXT", "letters", "shortcut"}));
    EXPECT_TRUE(readBytes(file("GENERAL.TXT")).contains("SG000001"));
    EXPECT_EQ(readBytes(file("letters/notes.txt")), "mine");
    EXPECT_TRUE(QFileInfo(file("shortcut")).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    // The folder keeps the 0750 it had before the post.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(besideFolder(), QStringList());
}

// An undo moves a name only while it holds this post's file or the last
// post's, known by what it holds: a file another post has put there since
// stays, beside the last post's copy where this post kept one, and is named
// for the user to check, as is a name whose kept copy is gone.
TEST_F(MYOBFixture, AnUndoMovesOnlyThePostsOwnFilesOrTheLastPosts)
{
    // Writes to name.tmp and renames, so each file appears whole in one step, as another post's
    // file would.
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(file(name + ".tmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(file(name + ".tmp")).constData(),
                           QFile::encodeName(file(name)).constData()),
                  0);
    };
    for (const char* name : {"TBSALE.TXT", "ACCOUNT.TXT", "CUSTCARD.TXT"})
        put(QString::fromLatin1(name), "last");
    MYOBPostFolder post;
    MYOBRecovery recovered;
    QString error;
    // Begins a post naming its station and data file; it must be Ready before anything is staged.
    ASSERT_EQ(post.begin(folder(), "anne on FRONT-DESK", "/x/P.ZRN", {}, {}, &error, &recovered),
              MYOBPostFolder::Result::Ready)
        << error.toStdString();
    // This post writes no CUSTCARD.TXT, so the last one goes.
    for (const char* name : {"TBSALE.TXT", "ACCOUNT.TXT", "GENERAL.TXT"})
        put(post.stagedName(QString::fromLatin1(name)), "anne");
    // After placing, the folder holds this post's files, and the last post's replaced files are
    // kept under hidden names.
    ASSERT_TRUE(post.place({101}, 1, &error)) << error.toStdString();

    // Meanwhile another post puts its own TBSALE.TXT and CUSTCARD.TXT there,
    // and this post's kept copy of the last TBSALE.TXT is gone.
    put("TBSALE.TXT", "bob");
    put("CUSTCARD.TXT", "bob");
    // Exactly one kept copy of the last TBSALE.TXT must exist before it is removed.
    const QStringList kept = QDir(folder()).entryList({".TBSALE.TXT.old-*"}, QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(QFile::remove(file(kept.front())));

    // The undo restores ACCOUNT.TXT, which still held this post's file, and removes GENERAL.TXT,
    // which the last post did not have. It leaves the two names the other post wrote.
    ASSERT_TRUE(post.undo(&error)) << error.toStdString();
    EXPECT_FALSE(post.lost());
    EXPECT_EQ(readBytes(file("TBSALE.TXT")), "bob");
    EXPECT_EQ(readBytes(file("CUSTCARD.TXT")), "bob");
    EXPECT_EQ(readBytes(file("ACCOUNT.TXT")), "last");
    // The kept copy of the last CUSTCARD.TXT stays beside the other post's file under a name
    // ending in this post's id.
    const QString keptCard = ".CUSTCARD.TXT.old-" + post.id();
    EXPECT_EQ(readBytes(file(keptCard)), "last");
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{keptCard, "ACCOUNT.TXT", "CUSTCARD.TXT", "TBSALE.TXT"}));
    // Both untouched names are listed for the user, in name order. TBSALE.TXT has no kept copy
    // left, so its keptAs is empty.
    ASSERT_EQ(post.unchecked().size(), 2u);
    EXPECT_EQ(post.unchecked()[0].name, "CUSTCARD.TXT");
    EXPECT_EQ(post.unchecked()[0].keptAs, keptCard);
    EXPECT_EQ(post.unchecked()[1].name, "TBSALE.TXT");
    EXPECT_EQ(post.unchecked()[1].keptAs, "");
}

// A stopped post about to be undone while a third station's post takes the
// folder's record over (a take-over of the take-over): each step finds the
// folder another post's, so the undo moves nothing and leaves that record.
TEST_F(MYOBFixture, UndoingAStoppedPostLeavesARecordThatNamesAnotherPost)
{
    // A post is begun, staged, placed and then released without finishing, leaving its record in
    // the folder.
    MYOBPostFolder stopped;
    MYOBRecovery recovered;
    QString error;
    ASSERT_EQ(stopped.begin(folder(), "anne on FRONT-DESK", "/x/P.ZRN", {}, {}, &error, &recovered),
              MYOBPostFolder::Result::Ready);
    {
        QFile f(file(stopped.stagedName("GENERAL.TXT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anne");
    }
    ASSERT_TRUE(stopped.place({101}, 1, &error)) << error.toStdString();
    stopped.release();
    // Snapshot of the folder after the stopped post, to show the undo below moves nothing.
    QStringList left = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    // A record naming a third station's post, in the same layout the post record uses.
    const QByteArray carls = "zarn-myob-post 2\npost c4rl00\nstation carl on SIDE-DESK\ndatafile /x/P.ZRN\n"
                             "stage writing\nwritten\nlinked\ndate 0\nentries\nend\n";
    // The callback sees the stopped post's record, then replaces the record file with the third
    // station's before answering Undo. Every later step finds the folder is another post's.
    recovered = recoverMYOBPost(folder(), "bob on BACK-OFFICE", [&](const MYOBPostRecord& r) {
        EXPECT_EQ(r.station, "anne on FRONT-DESK");
        QFile f(file(myobPostRecordName()));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(carls);
        return MYOBPostFate::Undo;
    });
    // The recovery reports the take-over and names the third station rather than undoing.
    EXPECT_EQ(recovered.what, MYOBRecovery::What::TakenOver) << recovered.error.toStdString();
    EXPECT_EQ(recovered.station, "carl on SIDE-DESK");
    // The third station's record is left as written.
    EXPECT_EQ(readBytes(file(myobPostRecordName())), carls);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), left);
}

// Init(1) writes no header line, so each file's first line is its first entry.
TEST_F(MYOBFixture, AutomaticImportWritesNoHeaderLines)
{
    MYOBExportClass x;
    x.VERSION = Decimal(1600, 2);
    x.Init(1);
    fillOneOfEach(x);
    ASSERT_EQ(x.ExportAll(folder(), kAll, 1), Level::Done);
    // The first account row, 1 and 1200 written as 11200.
    EXPECT_TRUE(linesOf(file("ACCOUNT.TXT"))[0].startsWith("11200\tAccounts Receivable"));
    EXPECT_TRUE(linesOf(file("CUSTCARD.TXT"))[0].startsWith("Smith & Co\t"));
    EXPECT_TRUE(linesOf(file("GENERAL.TXT"))[0].startsWith("SG000005\t"));
    // An invoice's rows are followed by an empty line, so one invoice with one item gives two
    // lines.
    EXPECT_EQ(linesOf(file("TBSALE.TXT")).size(), 2); // the item and the empty line
}

// Invoices are written in queue order, each with only its own items sorted by date, whatever order
// the items were queued in.
TEST_F(MYOBFixture, EachEntryGetsItsOwnItemsWhateverTheQueueOrder)
{
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(1);
    for (int32_t code : {30, 10, 20})
        x.AddInvoice(code, march2007(1), 0, 1, 1, 1, cents(0), "Net 30", {}, "Firm", {}, {}, "m", "Firm");
    // Items are queued out of invoice order and, for invoice 10, out of date order.
    x.AddInvoiceItem(30, march2007(2), 1, cents(0), cents(0), cents(300), "Sales", "thirty", "Consultancy", "GST", "");
    x.AddInvoiceItem(10, march2007(3), 1, cents(0), cents(0), cents(100), "Sales", "ten b", "Consultancy", "GST", "");
    x.AddInvoiceItem(10, march2007(1), 1, cents(0), cents(0), cents(100), "Sales", "ten a", "Consultancy", "GST", "");
    // A receipt with no items applies to nothing.
    x.AddReceipt(5, march2007(5), "Firm", "m", "Cheque", "1", "1100", "Bank"); // pays nothing
    ASSERT_EQ(x.ExportAll(folder(), MYOBKind::Invoices | MYOBKind::Receipts, 1), Level::Done);

    QList<QByteArray> notes;
    // Column 10 is Note in the version-10 invoice header; an empty line shows as "-".
    for (const QByteArray& line : linesOf(file("TBSALE.TXT")))
        notes.append(line.isEmpty() ? QByteArray("-") : line.split('\t').value(10));
    // Invoices in queue order, each with its items by date, 20 with none.
    EXPECT_EQ(notes, (QList<QByteArray>{"thirty", "-", "ten a", "ten b", "-", "-"}));
    // Without a header, a receipt with no items writes just one line end.
    EXPECT_EQ(readBytes(file("RECEIVEPAY.TXT")), QByteArray("\r\n"));
}

// Version 11 is in no group, so every file refuses it and nothing is written.
TEST_F(MYOBFixture, AnUnknownVersionIsRefusedByEveryFile)
{
    MYOBExportClass x;
    x.VERSION = Decimal(1100, 2);
    x.Init(0);
    fillOneOfEach(x);
    EXPECT_EQ(x.ExportAll(folder(), kAll, 1), Level::Failed);
    // Each header writer is titled for its file and reports in the fixed writing order.
    EXPECT_EQ(prompts().shown(), (QStringList{"Account Header|Invalid version 11", "Customer Header|Invalid version 11",
                                              "Invoice Header|Invalid version 11", "Receipt Header|Invalid version 11",
                                              "Expense Header|Invalid version 11", "Income Header|Invalid version 11",
                                              "General Journal Header|Invalid version 11"}));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    // Without header lines the item operations refuse it, titled after themselves.
    prompts().clear();
    MYOBExportClass y;
    // 7.5 + 0.01 gives 7.51, which no group names.
    y.VERSION = Decimal(750, 2) + Decimal(1, 2); // 7.51
    y.Init(1);
    fillOneOfEach(y);
    // With no header lines the refusal comes from the item writers, spend money before receive
    // money.
    EXPECT_EQ(y.ExportAll(folder(), MYOBKind::ReceiveMoney | MYOBKind::SpendMoney, 1), Level::Failed);
    EXPECT_EQ(prompts().shown(),
              (QStringList{"Expense Item|Invalid version 7.51", "Income Item|Invalid version 7.51"}));
}

// A held folder lock makes the post fail with one message and write nothing; once it is released
// the same object posts.
TEST_F(MYOBFixture, OneRunAtATimeWritesAFolder)
{
    MYOBFolderLock other;
    QString error;
    ASSERT_EQ(other.lock(folder(), &error), MYOBFolderLock::Result::Locked);
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    EXPECT_EQ(x.ExportAll(folder(), kAll, 1), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, "Post to MYOB");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // After the other holder unlocks, the same export object can post to the folder.
    other.unlock();
    EXPECT_EQ(x.ExportAll(folder(), kAll, 1), Level::Done);

    // A folder that cannot be opened is reported, not written.
    prompts().clear();
    // A folder that does not exist fails with one message that starts with its path.
    EXPECT_EQ(x.ExportAll(file("missing"), kAll, 1), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().messages()[0].text.startsWith("Unable to open " + file("missing") + " : "));
}

// A link at a final name is replaced by the new file; the file it pointed to keeps its bytes.
TEST_F(MYOBFixture, AFinalNameThatIsALinkIsReplacedNotFollowed)
{
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath("victim");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, file("GENERAL.TXT")));
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    ASSERT_EQ(x.ExportAll(folder(), MYOBKind::GeneralJournal, 1), Level::Done);
    EXPECT_EQ(readBytes(target), "keep");
    EXPECT_FALSE(QFileInfo(file("GENERAL.TXT")).isSymLink());
}

TEST_F(MYOBFixture, DatesFollowTheDateFormatSetting)
{
    // Puts the setting back to "@d05" when the test ends, even if an assertion returns early.
    struct Restore {
        ~Restore() { UtilityClass().PutSetting("MYOB", "DateFormat", "@d05"); }
    } restore;
    // Init reads this setting, as the next check shows; it must be set before Init runs.
    ASSERT_TRUE(UtilityClass().PutSetting("MYOB", "DateFormat", "@d06"));
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    EXPECT_EQ(x.MYOBDateFormat, "@d06");
    x.AddGeneralJournal(1, march2007(5), "m", {});
    x.AddGeneralJournalItem(1, 1, cents(0), cents(100), "1", "1100");
    ASSERT_EQ(x.ExportAll(folder(), MYOBKind::GeneralJournal, 1), Level::Done);
    // With "@d06", 5 March 2007 is written day first as 05/03/2007.
    EXPECT_TRUE(linesOf(file("GENERAL.TXT"))[1].startsWith("SG000001\t05/03/2007\t"));
}

// --------------------------------------------------------------------------
// Text.

TEST_F(MYOBFixture, NoTextCanShiftAColumnOrBreakALine)
{
    // Holds a tab, a CR and an LF, each of which could shift a column or end a row.
    const QString bad = QStringLiteral("a\tb\rc\nd");
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    x.Init(0);
    fillOneOfEach(x);
    // Fields the Add operations leave as given, and others set directly.
    x.AddReceipt(9, march2007(9), bad, bad, bad, "1", "1100", bad);
    x.AddReceiptItem(9, 1, march2007(1), cents(100));
    // These fields are set on the queues directly, after the Add operations, so the writers
    // themselves must clean them.
    x.ACCOUNTQ[0].DESCRIPTION = bad;
    x.CUSTOMERQ[0].NOTES = bad;
    x.CUSTOMERQ[0].ADDR[4].WWW = bad;
    x.INVOICEQ[0].CUSTOMERNAME = bad;
    x.INVOICEQ[0].JOB = bad;
    x.INVOICEITEMQ[0].ACTIVITYID = bad;
    x.EXPENSEQ[0].STATEMENTTEXT = bad;
    x.INCOMEQ[0].CATEGORY = bad;
    x.GENERALJOURNALQ[0].ALLOCATIONMEMO = bad;
    ASSERT_EQ(x.ExportAll(folder(), kAll, 1), Level::Done);
    for (const QString& name : kFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(file(name));
        // Every CR and every LF is part of a CR LF, so no stray line end comes from the text.
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        const QList<QByteArray> lines = linesOf(file(name));
        for (const QByteArray& line : lines.mid(1))
            if (!line.isEmpty()) {
                // Every non-empty row is as wide as its header.
                EXPECT_EQ(columnCount(line), columnCount(lines[0])) << line.toStdString();
            }
        // Each of the three characters is written as a space.
        EXPECT_TRUE(bytes.contains("a b c d")) << bytes.toStdString();
    }
    // The fourth line is receipt 9's row, after the header, receipt 2's row and its empty line. It
    // starts with the cleaned name, an empty first name, the deposit account 11100 and the id
    // SR000009.
    EXPECT_TRUE(linesOf(file("RECEIVEPAY.TXT"))[3].startsWith("a b c d\t\t11100\tSR000009\t"));
}

TEST_F(MYOBFixture, TextIsWrittenInWindows1252AndWhatItCannotHoldIsCounted)
{
    MYOBExportClass x;
    x.VERSION = Decimal(1000, 2);
    // Init(1), so the journal entry is the first line of the file.
    x.Init(1);
    x.AddGeneralJournal(1, march2007(5), QString::fromUtf8("café € Ω 😀 ‘quoted’ Ÿ"), {});
    x.AddGeneralJournalItem(1, 1, cents(0), cents(100), "1", "1100");
    ASSERT_EQ(x.ExportAll(folder(), MYOBKind::GeneralJournal, 1), Level::Done);
    const QByteArray line = linesOf(file("GENERAL.TXT"))[0];
    // Characters Windows-1252 holds become its single bytes. Ω and the emoji each become one '?',
    // though the emoji takes two UTF-16 units.
    EXPECT_TRUE(line.contains("caf\xE9 \x80 ? ? \x91quoted\x92 \x9F\t")) << line.toStdString();
    // Two characters could not be held, and each counts once.
    EXPECT_EQ(x.unrepresentableCount(), 2);

    int replaced = 0;
    // U+0081 has no character in Windows-1252 and is replaced. U+00A0 and U+00FF keep their byte
    // values, and U+2122 maps to a single byte.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("\u0081\u00A0\u00FF\u2122"), &replaced), QByteArray("?\xA0\xFF\x99"));
    EXPECT_EQ(replaced, 1);
}

} // namespace
} // namespace zarn::test

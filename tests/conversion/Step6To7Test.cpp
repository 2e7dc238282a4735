/*
 * Tests the step that converts version 6 data files, end to end through ConvertDataFile.
 * versionSixSeed builds one version-6 practice row by row, makeOldVersion writes it, and the
 * fixture's convert answers Yes to the prompt before running the conversion. Results are read back
 * through fixed SQL probes (dump), a full dump of every table (everything) or schema listings.
 * They are then compared with expected rows, with a freshly created file, with a straight
 * conversion or with sums taken before converting. conversionFault injects a failure into a named
 * step and is cleared after each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ConversionTestSupport.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/engine/Ladder.h"
#include "conversion/verify/VerifyChecks.h"
#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "tests/common/PromptRecorder.h"
#include "tools/make-practice/OldVersionMaker.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn {
namespace {
namespace step6to7 {

using test::prompts;
using test::queryRows;
using Values = std::vector<std::pair<QString, QVariant>>;

// A version-6 practice holding the cases the conversion's rules name. Amounts
// are in cents.
std::vector<OldSeedRow> versionSixSeed()
{
    std::vector<OldSeedRow> rows;
    // Appends one seed row for the named old table; each row is a list of column name and value
    // pairs, kept in the order written.
    const auto add = [&](const char* table, Values v) { rows.push_back({QString::fromLatin1(table), std::move(v)}); };
    // The expected System row shows Internal:FirmOutstanding becoming Internal:ClientOutstanding
    // and the DX number losing everything after DX 1234.
    add("System", {{"BARRISTERSNAME", "A Barrister"},
                   {"INVOICETEMPLATE", "Internal:FirmOutstanding"},
                   {"RECEIPTTEMPLATE", "Receipt.dot"},
                   {"DXNUMBER", "DX 1234 Melbourne"},
                   {"DXSTATE", "VIC"},
                   {"RECEIVABLESACCOUNT", 2},
                   {"GSTPAYABLEACCOUNT", 3},
                   {"CONSULTANCYACCOUNT", 4},
                   {"INCOMEACCOUNT", 5},
                   {"DISBURSEMENTACCOUNT", 6},
                   {"BADDEBTACCOUNT", 7}});
    struct Acc {
        int code, parent;
        const char *cls, *number;
        int type;
        const char* name;
    };
    // Account 8 is the parent of 1 and 2; every account opens at 77700 DR, and after conversion
    // only account 8 keeps that figure while the others take their journal balances.
    for (const Acc& a : {Acc{8, 0, "1", "1000", 1, "Assets"}, Acc{1, 8, "1", "1100", 3, "Bank"},
                         Acc{2, 8, "1", "1200", 2, "Receivables"}, Acc{3, 0, "2", "2100", 2, "GST Payable"},
                         Acc{10, 0, "3", "3100", 2, "Suspense"}, Acc{4, 0, "4", "4100", 2, "Fees"},
                         Acc{5, 0, "4", "4200", 2, "Other Income"}, Acc{6, 0, "5", "5100", 2, "Disbursements"},
                         Acc{7, 0, "5", "5200", 2, "Bad Debts"}, Acc{9, 0, "5", "5300", 2, "Depreciation"}})
        add("Account", {{"AccountCode", a.code},
                        {"PARENTCODE", a.parent},
                        {"AccountClass", a.cls},
                        {"AccountNumber", a.number},
                        {"AccountType", a.type},
                        {"AccountName", a.name},
                        {"Active", 1},
                        {"OpeningBalance", 77700},
                        {"OpeningBalanceDebitCredit", "DR"}});
    // Firms 3, 7 and 12 and person 5 of firm 7.
    for (int code : {3, 7, 12})
        add("Contact", {{"FIRMCODE", code},
                        {"FIRMNAME", code == 7   ? "Jones Partners"
                                     : code == 3 ? "Able Legal"
                                                 : "Baker Lawyers"},
                        {"SUBURB", "Carlton"},
                        {"LEGALNUMBER", "L1"},
                        {"ACTIVE", 1}});
    // Person 5 belongs to firm 7; it becomes contact 17, with 7 as its company and
    // USEPARENTADDRESS 1.
    add("Person", {{"PERSONCODE", 5},
                   {"FIRMCODE", 7},
                   {"FORMALNAME", "Ann Lee"},
                   {"TITLE", "Ms"},
                   {"EMAIL", QString(QString(70, QLatin1Char('a')) + QStringLiteral("@example.com"))},
                   {"ACTIVE", 1},
                   {"NOTES", "Instructing solicitor"}});
    // TYPE is free text here; the converted matter contact has type 0 and order 1.
    add("MatterContact", {{"JOBCODE", 1}, {"PERSONCODE", 5}, {"ORDER", 1}, {"TYPE", "Instructing 300"}});
    // DEFENDANT1 and PLAINTIFF2 become new contacts 18 and 19, with types 2 and 1 and orders 1 and
    // 2.
    add("Matter", {{"JOBCODE", 1},
                   {"MATTER", "Smith v Jones"},
                   {"FIRMCODE", 7},
                   {"SHORTNAME", "SMITH"},
                   {"NOTES", "Briefed by Jones Partners"},
                   {"GSTFREE", 1},
                   {"DEFENDANT1", "Jones Pty Ltd"},
                   {"PLAINTIFF2", "Smith Holdings"}});
    // Both invoices carry GST of one eleventh of total plus GST (1000 of 11000, 1500 of 16500), so
    // 3300 received on invoice 2 converts to 3000 plus 300.
    add("Invoice",
        {{"InvoiceCode", 1}, {"JobCode", 1}, {"InvoiceDate", 80000}, {"InvoiceTotal", 10000}, {"GST", 1000}});
    add("Invoice",
        {{"InvoiceCode", 2}, {"JobCode", 1}, {"InvoiceDate", 80010}, {"InvoiceTotal", 15000}, {"GST", 1500}});
    // Receipts 1 to 5: 110.00 for invoice 1 in full, 50.00 unallocated, and
    // three shares of invoice 2, one of them written off.
    struct Rec {
        int code, amount;
        const char* type;
        int invoice;
    };
    // Receipt 2 has invoice 0, so it gets no allocation row and converts to an income with no GST.
    for (const Rec& r : {Rec{1, 11000, "Cheque", 1}, Rec{2, 5000, "Cash", 0}, Rec{3, 3300, "Cheque", 2},
                         Rec{4, 2200, "Write Off", 2}, Rec{5, 1100, "Cash", 2}}) {
        add("Receipt", {{"ReceiptCode", r.code},
                        {"DATERECEIVED", 80300 + r.code},
                        {"AMOUNTRECEIVED", r.amount},
                        {"JobCode", 1},
                        {"PaymentType", r.type},
                        {"BankAccountCode", 1},
                        {"Note", QStringLiteral("Receipt %1").arg(r.code)}});
        if (r.invoice)
            add("ReceiptAllocation",
                {{"RECEIPTCODE", r.code}, {"ALLOCATIONCODE", 1}, {"INVOICECODE", r.invoice}, {"AMOUNT", r.amount}});
    }
    // Incomes 1 and 2 come out as 6 and 7, because receipts 1 to 5 take the low income codes.
    add("Income", {{"INCOMECODE", 1},
                   {"INCOMECLASS", "Interest"},
                   {"INCOMETYPE", "Direct Deposit"},
                   {"AMOUNT", 2000},
                   {"DATE", 80400},
                   {"BANKACCOUNTCODE", 1},
                   {"INCOMEACCOUNTCODE", 5}});
    add("Income", {{"INCOMECODE", 2},
                   {"INCOMECLASS", "Sundry"},
                   {"INCOMETYPE", "Cash"},
                   {"AMOUNT", 4000},
                   {"GST", 400},
                   {"DATE", 80401},
                   {"BANKACCOUNTCODE", 1},
                   {"INCOMEACCOUNTCODE", 5},
                   {"NOTE", "Room hire"}});
    // A time item on invoice 1 and two disbursements, the first with its journal.
    add("WorkItems", {{"JOBCODE", 1},
                      {"WORKITEMCODE", 1},
                      {"ITEMDATE", 80000},
                      {"ITEMTYPE", 1},
                      {"INVOICECODE", 1},
                      {"PRICE", 10000},
                      {"FEEEARNER", "AB"}});
    // Work items of type 2 are disbursements; they remain work items and also become expenditures
    // 10 and 11, linked back by WORKITEMCODE 2 and 3.
    add("WorkItems", {{"JOBCODE", 1},
                      {"WORKITEMCODE", 2},
                      {"ITEMDATE", 80050},
                      {"ITEMTYPE", 2},
                      {"PRICE", 10000},
                      {"GST", 1000},
                      {"BANKACCOUNTCODE", 1},
                      {"EXPENSEACCOUNTCODE", 6},
                      {"ADDITIONALTEXT", "Filing fee"}});
    add("WorkItems", {{"JOBCODE", 1},
                      {"WORKITEMCODE", 3},
                      {"ITEMDATE", 80060},
                      {"ITEMTYPE", 2},
                      {"PRICE", 5000},
                      {"BANKACCOUNTCODE", 1},
                      {"EXPENSEACCOUNTCODE", 6},
                      {"ADDITIONALTEXT", "Courier"}});
    // The two class spellings differ only in case; the expected rows show only the mixed-case one
    // replaced, by Depreciation.
    add("Expenditure", {{"EXPENDITURECODE", 4},
                        {"EXPENDITURECLASS", "Deprec'n"},
                        {"EXPENDITURETYPE", "Cheque"},
                        {"AMOUNT", 30000},
                        {"DATE", 80020},
                        {"BANKACCOUNTCODE", 1},
                        {"EXPENSEACCOUNTCODE", 9}});
    add("Expenditure", {{"EXPENDITURECODE", 9},
                        {"EXPENDITURECLASS", "DEPREC'N"},
                        {"AMOUNT", 1000},
                        {"DATE", 80021},
                        {"BANKACCOUNTCODE", 1},
                        {"EXPENSEACCOUNTCODE", 9}});
    // FORMAT m converts to 3, while X is kept as it stands.
    add("Chronology", {{"JOBCODE", 1}, {"CHRONOLOGYCODE", 1}, {"DATE", 80100}, {"FORMAT", "m"}, {"TOPIC", "Hearing"}});
    add("Chronology", {{"JOBCODE", 1}, {"CHRONOLOGYCODE", 2}, {"DATE", 80101}, {"FORMAT", "X"}});
    // QUANTITY 250 at PRICE 10000 converts to identical from and to ranges, with GST 1000 and
    // 11000 including GST.
    add("EstimateItem", {{"JOBCODE", 1},
                         {"ESTIMATEITEMCODE", 1},
                         {"ORDER", 1},
                         {"SERVICE", "Advice on liability"},
                         {"QUANTITY", 250},
                         {"QUANTITYTYPE", "H"},
                         {"PRICE", 10000}});
    // A reminder 1 day and 30 minutes before; a weekly series on Mondays and
    // Wednesdays with one occurrence removed twice over.
    add("Appointment", {{"SYSID", 1},
                        {"DATE", 80200},
                        {"TIME", 3600001},
                        {"SCHEDULEDID", 1},
                        {"JOBCODE", 1},
                        {"SUBJECT", "Conference"},
                        {"TYPE", "Meeting"},
                        {"REMINDER", 1},
                        {"REMINDERDATE", 80199},
                        {"REMINDERTIME", 3420001},
                        {"NOTE", "Bring the brief"}});
    // Appointment 2 opens the weekly series; the ApptRecur row with the same SYSID supplies its
    // frequency, weekdays and end date, which the expected dump shows held on the appointment
    // itself.
    add("Appointment", {{"SYSID", 2}, {"DATE", 80201}, {"TIME", 5400001}, {"SCHEDULEDID", 1}, {"SUBJECT", "Call"}});
    add("ApptRecur", {{"SYSID", 2},
                      {"SCHEDULEDID", 1},
                      {"DATE", 80201},
                      {"FREQUENCY", 3},
                      {"WEEKFREQUENCY", 1},
                      {"RMONDAY", 1},
                      {"RWEDNESDAY", 1},
                      {"RECURRINGOPTIONS", 2},
                      {"RECURRINGUNTILDATE", 80400}});
    // 80208 appears twice; the converted exception table holds it once, next to 80215.
    for (int date : {80208, 80208, 80215})
        add("AptmntExc", {{"SYSID", 2}, {"DATE", date}});
    // The journal: invoices, receipts (the fifth lost its items), incomes, the
    // first disbursement (link type 5) and the two expenditures.
    struct Item {
        int account, amount;
        const char* side;
    };
    struct Entry {
        int id, type, link;
        std::vector<Item> items;
    };
    // Entry 7 has no items, so the step must post receipt 5 again; entry 10 is work item 2's
    // disbursement (link type 5) and converts to link type 3 on expenditure 10, and work item 3
    // has no entry at all.
    const std::vector<Entry> journal = {
        {1, 1, 1, {{2, 11000, "DR"}, {4, 10000, "CR"}, {3, 1000, "CR"}}},
        {2, 1, 2, {{2, 16500, "DR"}, {4, 15000, "CR"}, {3, 1500, "CR"}}},
        {3, 2, 1, {{1, 11000, "DR"}, {2, 11000, "CR"}}},
        {4, 2, 2, {{1, 5000, "DR"}, {2, 5000, "CR"}}},
        {5, 2, 3, {{1, 3300, "DR"}, {2, 3300, "CR"}}},
        {6, 2, 4, {{3, 200, "DR"}, {7, 2000, "DR"}, {2, 2200, "CR"}}},
        {7, 2, 5, {}},
        {8, 4, 1, {{1, 2000, "DR"}, {5, 2000, "CR"}}},
        {9, 4, 2, {{1, 4400, "DR"}, {5, 4000, "CR"}, {3, 400, "CR"}}},
        {10, 5, 2, {{6, 10000, "DR"}, {3, 1000, "DR"}, {1, 11000, "CR"}}},
        {11, 3, 4, {{9, 30000, "DR"}, {1, 30000, "CR"}}},
        {12, 3, 9, {{9, 1000, "DR"}, {1, 1000, "CR"}}},
    };
    for (const Entry& e : journal) {
        add("Journal", {{"JournalId", e.id}, {"Date", 80000 + e.id}, {"LinkType", e.type}, {"LINKCODE", e.link}});
        for (const Item& i : e.items)
            add("JournalItem", {{"JournalId", e.id},
                                {"AccountCode", i.account},
                                {"Amount", i.amount},
                                {"DebitCredit", i.side},
                                {"Date", 80000 + e.id}});
    }
    return rows;
}

// Pairs a label for each result row with the query that reads it; the label is the old table's
// name while the query reads the new table, such as Contact from Firm and AptmntExc from
// ApptCount.
struct Probe {
    const char* table;
    const char* sql;
};
// Every probe orders its rows, and the journal probe also orders each entry's items by account and
// side before joining them, so the dump compares as a stable list.
const Probe kProbes[] = {
    {"Contact", "SELECT ContactCode, ContactType, ContactName, CompanyContactCode, USEPARENTADDRESS, Title, Email, "
                "Suburb, Active, Notes FROM Firm ORDER BY ContactCode"},
    {"MatterContact", "SELECT JobCode, PERSONCODE, \"Order\", Type, SOLICITORCODE FROM MatterContact ORDER BY "
                      "PERSONCODE"},
    {"Matter", "SELECT JobCode, Matter, FirmCode, ShortName, Notes FROM Matter"},
    {"Income", "SELECT IncomeCode, IncomeClass, IncomeType, FirmCode, IncomeDate, Amount, GST, BankAccountCode, "
               "IncomeAccountCode, Note FROM Income ORDER BY IncomeCode"},
    {"ReceiptAllocation", "SELECT ReceiptCode, AllocationCode, InvoiceCode, JobCode, FirmCode, Amount FROM "
                          "ReceiptAllocation ORDER BY ReceiptCode"},
    {"WorkItems", "SELECT WORKITEMCODE, ItemType, InvoiceCode, INVOICEORDER, Price, GST, FEEEARNER, AdditionalText "
                  "FROM WorkItem ORDER BY WORKITEMCODE"},
    {"Expenditure", "SELECT EXPENDITURECODE, WORKITEMCODE, ExpenditureClass, ExpenditureType, Amount, GST, Date, "
                    "BankAccountCode, ExpenseAccountCode, Note FROM Expenditure ORDER BY EXPENDITURECODE"},
    {"Journal", "SELECT LinkType, LINKCODE, (SELECT group_concat(AccountCode || ' ' || Amount || ' ' || DebitCredit, "
                "', ') FROM (SELECT * FROM JournalItem i WHERE i.JournalId = j.JournalId ORDER BY AccountCode, "
                "DebitCredit)) FROM Journal j ORDER BY LinkType, LINKCODE"},
    {"Chronology", "SELECT CHRONOLOGYCODE, DateFrom, Format, Topic FROM Chronology ORDER BY CHRONOLOGYCODE"},
    {"EstimateItem", "SELECT EstimateCode, ESTIMATEITEMCODE, QUANTITYFROM, QuantityTypeFrom, PriceFrom, GSTFROM, "
                     "PRICEINCGSTFROM, QUANTITYTO, QuantityTypeTo, PriceTo, GSTTO, PRICEINCGSTTO, Service FROM "
                     "EstimateItem"},
    {"Appointment", "SELECT AppointmentId, APPOINTMENTDATE, APPOINTMENTTIME, USERCODE, APPOINTMENTTYPE, "
                    "REMINDERMINUTESBEFORE, FREQUENCY, WEEKFREQUENCY, WEEKDAYMASK, RECURRINGUNTIL, RECURRINGUNTILDATE, "
                    "Note FROM Appointment ORDER BY AppointmentId"},
    {"AptmntExc", "SELECT APPOINTMENTID, ExceptionDate, APPOINTMENTREMOVED FROM ApptCount ORDER BY ExceptionDate"},
    {"System", "SELECT INVOICETEMPLATE, RECEIPTTEMPLATE, SUMMARYINVOICETEMPLATE, DXNUMBER, TAXRATE, COUNTRY, TAXTYPE, "
               "CURRENCYSYMBOL, AccountingType, DUEDATEOFFSET, DefaultExpenseType, DefaultIncomeType, SAVEDOCUMENTS "
               "FROM System"},
    {"Account", "SELECT AccountCode, OpeningBalance, OpeningBalanceDebitCredit FROM Account ORDER BY AccountCode"},
    {"Version", "SELECT VERSION FROM Version"},
};

// Runs the probes in kProbes order and prefixes each row with its label; the expected lists below
// follow this same order.
QStringList dump(const QString& path)
{
    QStringList out;
    for (const Probe& p : kProbes)
        for (const QString& row : queryRows(path, QString::fromLatin1(p.sql)))
            out << QString::fromLatin1(p.table) + QStringLiteral(": ") + row;
    return out;
}

// Every table of the file, row by row, for "as it was".
QStringList everything(const QString& path)
{
    // Starts with the schema listing, then every table in name order, its rows sorted by their
    // first column.
    QStringList out = test::schemaOf(path);
    for (const QString& table :
         queryRows(path, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name")))
        for (const QString& row : queryRows(path, QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table)))
            out << table + QStringLiteral(": ") + row;
    return out;
}

// The file's schema without the old tables the conversion leaves in place.
QStringList schemaWithoutOldTables(const QString& path)
{
    QStringList out;
    for (const QString& line : test::schemaOf(path)) {
        // The second |-separated field of each schema line is taken as the object name; Person,
        // ApptRecur and anything prefixed by them are dropped, since a freshly created file has
        // none of them.
        const QString name = line.section(QLatin1Char('|'), 1, 1);
        if (name != QLatin1String("Person") && name != QLatin1String("ApptRecur")
            && !name.startsWith(QLatin1String("Person_")) && !name.startsWith(QLatin1String("ApptRecur_")))
            out << line;
    }
    return out;
}

class Step6To7Test : public ::testing::Test {
protected:
    void SetUp() override { setBusyTimeout(200); }
    // Clears any injected fault so that a test which sets conversionFault cannot make a later test
    // fail.
    void TearDown() override { conversionFault() = {}; }

    // change may edit or remove seed rows before the file is written; a failed write is recorded
    // as a test failure, but the path is still returned.
    QString seeded(const QString& name, const std::function<void(std::vector<OldSeedRow>&)>& change = {})
    {
        std::vector<OldSeedRow> seed = versionSixSeed();
        if (change)
            change(seed);
        const QString path = m_dir.filePath(name);
        const Status s = makeOldVersion(path, 6, {}, seed);
        EXPECT_TRUE(s) << s.message.toStdString();
        return path;
    }
    ConversionOutcome convert(const QString& path)
    {
        // Clears earlier messages so each run's prompts are counted alone, and queues a Yes for
        // the conversion's question.
        prompts().clear();
        prompts().answer(Button::Yes);
        return ConvertDataFile(path);
    }
    QStringList verifyErrors(const QString& path)
    {
        // Runs the verify checks on the file and keeps only the lines beginning with Error; the
        // checks themselves must report a good status.
        ThreadContext ctx(path);
        const VerifyResults r = VerifyDataFileChecks(ctx);
        EXPECT_TRUE(r.status) << r.status.message.toStdString();
        QStringList errors;
        for (const QString& line : r.lines)
            if (line.startsWith(QStringLiteral("Error")))
                errors << line;
        return errors;
    }

    QTemporaryDir m_dir;
};

TEST_F(Step6To7Test, TheCasesOfTheStepEndAsTheRulesGiveThem)
{
    const QString path = seeded(QStringLiteral("V6.ZRN"));
    const ConversionOutcome o = convert(path);
    // A finished conversion gives 5; the failure cases below expect 3.
    ASSERT_EQ(o.result, 5);
    // The seeded email of 70 letters plus @example.com, 82 characters, is cut to its first 60
    // characters, all letters.
    const QString a = QString(60, QLatin1Char('a'));
    // Worked figures: appointment 1's reminder is 1440 + 30 = 1470 minutes; bank account 1 has
    // 26800 in debits against 42000 in credits, so it ends at 15200 CR; account 2 has 27500 DR
    // against 22600 CR, so 4900 DR.
    const QStringList expected = {
        // Firms keep their codes; person 5 follows the highest firm code, 12.
        "Contact: 3|1|Able Legal|0|0|||Carlton|1|",
        "Contact: 7|1|Jones Partners|0|0|||Carlton|1|",
        "Contact: 12|1|Baker Lawyers|0|0|||Carlton|1|",
        "Contact: 17|0|Ann Lee|7|1|Ms|" + a + "||1|Instructing solicitor",
        // The parties, after the highest contact code, defendants first.
        "Contact: 18|2|Jones Pty Ltd|0|0||||1|Created by Zarn during conversion",
        "Contact: 19|2|Smith Holdings|0|0||||1|Created by Zarn during conversion",
        "MatterContact: 1|17|1|0|0",
        "MatterContact: 1|18|1|2|0",
        "MatterContact: 1|19|2|1|0",
        "Matter: 1|Smith v Jones|7|SMITH|Briefed by Jones Partners",
        // Receipts keep their codes; the incomes move up past them.
        "Income: 1|Receipt|Cheque|7|80301|10000|1000|1|2|Receipt 1",
        "Income: 2|Receipt|Cash|7|80302|5000|0|1|2|Receipt 2",
        "Income: 3|Receipt|Cheque|7|80303|3000|300|1|2|Receipt 3",
        "Income: 4|Write Off|Write Off|7|80304|2000|200|1|7|Receipt 4",
        "Income: 5|Receipt|Cash|7|80305|1000|100|1|2|Receipt 5",
        "Income: 6|Interest|Direct Deposit|0|80400|2000|0|1|5|",
        "Income: 7|Sundry|Cash|0|80401|4000|400|1|5|Room hire",
        "ReceiptAllocation: 1|1|1|0|0|11000",
        "ReceiptAllocation: 3|1|2|0|0|3300",
        "ReceiptAllocation: 4|1|2|0|0|2200",
        "ReceiptAllocation: 5|1|2|0|0|1100",
        "WorkItems: 1|1|1|80000|10000|0|AB|",
        "WorkItems: 2|2|0|0|10000|1000||Filing fee",
        "WorkItems: 3|2|0|0|5000|0||Courier",
        // The disbursements became expenditures 10 and 11, after the highest, 9.
        "Expenditure: 4|0|Depreciation|Cheque|30000|0|80020|1|9|",
        "Expenditure: 9|0|DEPREC'N||1000|0|80021|1|9|",
        "Expenditure: 10|2|Matter Expense|Cash|10000|1000|80050|1|6|Filing fee",
        "Expenditure: 11|3|Matter Expense|Cash|5000|0|80060|1|6|Courier",
        "Journal: 1|1|2 11000 DR, 3 1000 CR, 4 10000 CR",
        "Journal: 1|2|2 16500 DR, 3 1500 CR, 4 15000 CR",
        "Journal: 2|1|1 11000 DR, 2 11000 CR",
        "Journal: 2|2|1 5000 DR, 2 5000 CR",
        "Journal: 2|3|1 3300 DR, 2 3300 CR",
        "Journal: 2|4|2 2200 CR, 3 200 DR, 7 2000 DR",
        // The receipt's journal that had lost its items was posted again.
        "Journal: 2|5|1 1100 DR, 2 1100 CR",
        "Journal: 3|4|1 30000 CR, 9 30000 DR",
        "Journal: 3|9|1 1000 CR, 9 1000 DR",
        "Journal: 3|10|1 11000 CR, 3 1000 DR, 6 10000 DR",
        "Journal: 4|6|1 2000 DR, 5 2000 CR",
        "Journal: 4|7|1 4400 DR, 3 400 CR, 5 4000 CR",
        "Chronology: 1|80100|3|Hearing",
        "Chronology: 2|80101|X|",
        "EstimateItem: 1|1|250|H|10000|1000|11000|250|H|10000|1000|11000|Advice on liability",
        "Appointment: 1|80200|3600001|1|Meeting|1470|1|0|0|0|0|Bring the brief",
        "Appointment: 2|80201|5400001|1||15|3|1|10|1|80400|",
        "AptmntExc: 2|80208|1",
        "AptmntExc: 2|80215|1",
        "System: Internal:ClientOutstanding|Receipt.dot|Summary Invoice.dot|DX 1234|1000|Australia|GST|$|Accrual|30|"
        "Cash|Cash|1",
        // Each account's balance is its journal's; the header is left alone.
        "Account: 1|15200|CR",
        "Account: 2|4900|DR",
        "Account: 3|1700|CR",
        "Account: 4|25000|CR",
        "Account: 5|6000|CR",
        "Account: 6|10000|DR",
        "Account: 7|2000|DR",
        "Account: 8|77700|DR",
        "Account: 9|31000|DR",
        "Account: 10|0|CR",
        "Version: 1400",
    };
    // The whole dump must match in order, so any new probe row or changed sort order breaks this
    // comparison.
    EXPECT_EQ(dump(path), expected);
    // The question and the backup's report; nothing else was said.
    EXPECT_EQ(prompts().messages().size(), 2u) << prompts().shown().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Step6To7Test, TheConvertedFileKeepsItsSumsAndLayout)
{
    const QString fresh = m_dir.filePath(QStringLiteral("New.ZRN"));
    ASSERT_TRUE(schema::createDataFile(fresh));
    const QString path = seeded(QStringLiteral("V6.ZRN"));
    // Sums taken before converting are later compared with the incomes and expenditures the step
    // creates.
    const QStringList received = queryRows(path, QStringLiteral("SELECT sum(AMOUNTRECEIVED) FROM Receipt"));
    const QStringList disbursed = queryRows(path, QStringLiteral("SELECT sum(PRICE) FROM WorkItem WHERE ITEMTYPE = 2"));
    ASSERT_EQ(convert(path).result, 5);

    // Compares the schema lines as sets in both directions, marking extra lines with + and missing
    // ones with -.
    const QStringList converted = schemaWithoutOldTables(path), made = test::schemaOf(fresh);
    QStringList differ;
    for (const QString& line : converted)
        if (!made.contains(line))
            differ << QStringLiteral("+ ") + line;
    for (const QString& line : made)
        if (!converted.contains(line))
            differ << QStringLiteral("- ") + line;
    EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
    // The old persons, receipts and recurrences stay where they were.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM Person")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM ApptRecur")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM Journal WHERE LinkType = 5")),
              QStringList{QStringLiteral("0")});
    // Receipt and Write Off incomes, as Amount plus GST, must add back to the old receipts: 11000
    // + 5000 + 3300 + 2200 + 1100.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT sum(Amount + GST) FROM Income WHERE IncomeClass IN "
                                             "('Receipt', 'Write Off')")),
              received);
    // Only expenditures made from disbursements carry a WORKITEMCODE, so their amounts must equal
    // the old type-2 prices, 10000 + 5000.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT sum(Amount) FROM Expenditure WHERE WORKITEMCODE <> 0")),
              disbursed);
    // The one finding is the disbursement that version 6 never posted: its
    // expenditure has no journal entry.
    EXPECT_EQ(verifyErrors(path),
              QStringList{QStringLiteral("Error : Expenditure : 11 does not have a journal entry.")});
}

TEST_F(Step6To7Test, APracticeMadeBackIntoVersionSixComesThroughWhole)
{
    const QString current = m_dir.filePath(QStringLiteral("Practice.ZRN"));
    // A generated practice, written back as version 6 by makeOldVersion, runs the step on far more
    // rows than the seed holds.
    PracticeMaker maker(PracticeSize{30, 90, 900});
    maker.setToday(PracticeMaker::fixedToday());
    QString made = current;
    ASSERT_TRUE(maker.build(made));
    const QString path = m_dir.filePath(QStringLiteral("V6.ZRN"));
    ASSERT_TRUE(makeOldVersion(path, 6, made));
    const auto count = [](const QString& file, const char* sql) { return queryRows(file, QString::fromLatin1(sql)); };
    // Counts non-empty PLAINTIFF1 and DEFENDANT1 values before converting; each must come back as
    // an order-1 matter contact of type 1 or 2.
    const QStringList parties = count(path, "SELECT count(*) FROM (SELECT PLAINTIFF1 p FROM Matter UNION ALL SELECT "
                                            "DEFENDANT1 FROM Matter) WHERE p <> ''");
    ASSERT_EQ(convert(path).result, 5);
    EXPECT_TRUE(verifyErrors(path).isEmpty()) << verifyErrors(path).join(QLatin1Char('\n')).toStdString();
    // Every matter's parties are its contacts again, and every matter
    // contact names a contact.
    EXPECT_EQ(count(path, "SELECT count(*) FROM MatterContact WHERE Type IN (1, 2) AND \"Order\" = 1"), parties);
    EXPECT_EQ(count(path, "SELECT count(*) FROM MatterContact m LEFT JOIN Firm c ON c.ContactCode = m.PERSONCODE "
                          "WHERE c.ContactCode IS NULL"),
              QStringList{QStringLiteral("0")});
    // A receipt's GST is its invoices' share again; what came in stays.
    EXPECT_EQ(count(path, "SELECT count(*), sum(Amount + GST) FROM Income"),
              count(made, "SELECT count(*), sum(Amount + GST) FROM Income"));
    EXPECT_EQ(count(path, "SELECT count(*) FROM Appointment WHERE FREQUENCY > 1"),
              count(made, "SELECT count(*) FROM Appointment WHERE FREQUENCY > 1"));
    // The shared expenditure and ledger sum queries must give the same results on the converted
    // file as on the practice it was made from.
    for (const char* sql : {test::kExpenditureSums, test::kLedgerSums})
        EXPECT_EQ(count(path, sql), count(made, sql)) << sql;
}

TEST_F(Step6To7Test, AFailureLeavesVersionSixAsItWasAndTheNextOpenFinishes)
{
    // A file converted without any fault is the reference that the retried run must match.
    const QString straight = seeded(QStringLiteral("Straight.ZRN"));
    ASSERT_EQ(convert(straight).result, 5);

    const QString path = seeded(QStringLiteral("V6.ZRN"));
    const QStringList before = everything(path);
    // Injects a fault into ConvertIncomeV6; the file and its backup must then both equal the dump
    // taken before the run.
    conversionFault() = {QStringLiteral("ConvertIncomeV6"), 1};
    const ConversionOutcome failed = convert(path);
    EXPECT_EQ(failed.result, 3);
    EXPECT_EQ(everything(path), before);
    ASSERT_TRUE(QFileInfo::exists(failed.backup));
    EXPECT_EQ(everything(failed.backup), before);
    EXPECT_TRUE(prompts().messages().back().text.startsWith(
        QStringLiteral("Couldn't add new record - ConvertIncomeV6 - aborting conversion")));

    // Nothing of the failed run is met twice: no second expenditure, no
    // person code raised again.
    conversionFault() = {};
    // With the fault cleared, the next conversion of the same file must end identical to the
    // straight one, so nothing from the failed attempt survives.
    EXPECT_EQ(convert(path).result, 5);
    EXPECT_EQ(dump(path), dump(straight));
    EXPECT_EQ(test::schemaOf(path), test::schemaOf(straight));
}

TEST_F(Step6To7Test, WhatRefersToSomethingMissingIsConvertedAndListed)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<OldSeedRow>&)> change;
        uint8_t result;
        const char* income; // receipt 5 as income, when converted
        const char* said;   // the last message
    } cases[] = {
        {"an allocation to a missing invoice adds no GST",
         [](std::vector<OldSeedRow>& s) {
             // Adds a second allocation of receipt 5, to invoice 99, which the seed never creates.
             s.push_back({QStringLiteral("ReceiptAllocation"),
                          {{"RECEIPTCODE", 5}, {"ALLOCATIONCODE", 2}, {"INVOICECODE", 99}, {"AMOUNT", 500}}});
         },
         5, "5|7|1000|100",
         "These records could not be converted exactly as they stood:||Receipt 5: its allocation to "
         "invoice 99, which does not exist, added no GST."},
        {"a receipt of a missing matter names no firm",
         [](std::vector<OldSeedRow>& s) {
             // In the receipt rows built above, values[0] is ReceiptCode and values[3] is JobCode,
             // so receipt 5 now names matter 42.
             for (OldSeedRow& r : s)
                 if (r.table == QLatin1String("Receipt") && r.values[0].second == 5)
                     r.values[3].second = 42;
         },
         5, "5|0|1000|100",
         "These records could not be converted exactly as they stood:||Receipt 5: its matter 42 does "
         "not exist, so its income names no firm."},
        {"a file without its recurrence table stops at version 6",
         [](std::vector<OldSeedRow>& s) {
             std::erase_if(s, [](const OldSeedRow& r) { return r.table == QLatin1String("ApptRecur"); });
         },
         3, nullptr,
         "Couldn't reference recurring record properly - aborting conversion the table ApptRecur is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A static counter gives each case its own file name.
        static int n = 0;
        const QString path = seeded(QStringLiteral("F%1.ZRN").arg(++n), c.change);
        // Only the last case has no income; its ApptRecur table is also dropped after seeding, so
        // the file lacks the table itself.
        if (!c.income) {
            ASSERT_TRUE(test::runSql(path, QStringLiteral("DROP TABLE ApptRecur")));
        }
        // The two cases that convert and list the odd records give 5; the one that stops gives 3.
        EXPECT_EQ(convert(path).result, c.result);
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_TRUE(prompts().messages().back().text.startsWith(QString::fromLatin1(c.said)))
            << prompts().messages().back().text.toStdString();
        if (c.income) {
            // In the first case receipt 5 keeps its 100 of GST from invoice 2; in the second its
            // FirmCode is 0 because matter 42 does not exist.
            EXPECT_EQ(queryRows(path, QStringLiteral("SELECT IncomeCode, FirmCode, Amount, GST FROM Income WHERE "
                                                     "IncomeCode = 5")),
                      QStringList{QString::fromLatin1(c.income)});
        } else {
            // The stopped conversion leaves the version number at 600.
            EXPECT_EQ(queryRows(path, QStringLiteral("SELECT VERSION FROM Version")), QStringList{"600"});
        }
    }
}

} // namespace step6to7
} // namespace
} // namespace zarn

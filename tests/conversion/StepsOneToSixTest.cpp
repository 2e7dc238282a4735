/*
 * Builds old data files of versions 1 to 5, converts each to the current layout, and checks the
 * result against expectations written from the steps' rules. Each test seeds a file through the
 * fixture's oldFile (oldSeed, optionally edited, then makeOldVersion) and runs ConvertDataFile
 * through convert, which answers the conversion question Yes. The tests then compare probe
 * queries, prompt messages, backups, verify errors and schema. SetUp writes the settings file that
 * older steps read; TearDown clears any injected conversionFault and removes that file, so each
 * test starts alike. Tests that inject a fault use everything to show that a stopped conversion
 * leaves the file exactly as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "ConversionTestSupport.h"
#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/engine/Ladder.h"
#include "conversion/verify/VerifyChecks.h"
#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "frame/PasswordHash.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PromptList.h"
#include "tests/common/PromptRecorder.h"
#include "tools/make-practice/OldVersionMaker.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn {
namespace {
namespace steps1to6 {

using test::prompts;
using test::queryRows;
using Values = std::vector<std::pair<QString, QVariant>>;

// Finds the layout name a table had at the given version by scanning the pairs from
// layoutsAtVersion and matching each table's label. It returns an empty string when the table is
// not listed, so any comparison with a layout name then fails and the seed takes the branch for
// the other layouts.
QString layoutAt(int version, const char* table)
{
    for (const auto& [t, l] : layoutsAtVersion(version))
        if (t->label() == QLatin1String(table))
            return l->name;
    return {};
}

// Longer than the 255 characters a converted text note keeps, so seeding it at versions up to 4
// makes the conversion report a cut; version 5 seeds only its first 255 characters.
const QString kLong = QString(300, QLatin1Char('n')); // a note of 300 characters

// A practice of `version` (1 to 5) holding the cases of the steps' rules, at
// the layouts that version kept. Amounts are in cents.
std::vector<OldSeedRow> oldSeed(int version)
{
    // Rows are kept in the order they are added. The add lambda pairs a table name with its column
    // values, moving the Values in.
    std::vector<OldSeedRow> rows;
    const auto add = [&](const char* table, Values v) { rows.push_back({QString::fromLatin1(table), std::move(v)}); };
    // Optional System columns follow the layout. Every layout but SYSV2 gets RECEIPTTEMPLATE, and
    // only SYSV5 gets STATEMENT2, which is why only versions 4 and 5 end with the seeded
    // statement.
    const QString system = layoutAt(version, "System");
    Values sys{{"BARRISTERSNAME", "A Barrister"},
               {"DXNUMBER", "DX 1234 Melbourne"},
               {"INVOICETEMPLATE", "Internal:FirmOutstanding"},
               {"GSTPAYABLEACCOUNT", 47},
               {"DISBURSEMENTACCOUNT", 48}};
    if (system != QLatin1String("SYSV2"))
        sys.push_back({"RECEIPTTEMPLATE", "Internal:FirmOutstanding"});
    if (system == QLatin1String("SYSV5"))
        sys.push_back({"STATEMENT2", "Payment within 14 days."});
    add("System", sys);
    // Account 4 is the bank account the work items and expenditure name, and account 9 is the
    // other side of every journal item; AccountNumber becomes 1004 and 1009.
    for (const auto& [code, name] : {std::pair{4, "Cheque Account"}, std::pair{9, "Receivables"}})
        add("Account", {{"AccountCode", code},
                        {"AccountName", name},
                        {"AccountClass", "1"},
                        {"AccountNumber", 1000 + code},
                        {"AccountType", 2}});
    // Firms 4, 9 and 7, persons 1 (of firm 4) and 2 (of firm 9).
    for (int code : {4, 9, 7})
        add("Contact", {{"FIRMCODE", code},
                        {"FIRMNAME", QStringLiteral("Firm %1").arg(code)},
                        {"SUBURB", "Carlton"},
                        {"LEGALNUMBER", QStringLiteral("L%1").arg(code)},
                        {"NOTES", code == 9 ? "Our instructors" : ""}});
    // Persons 1 and 2 belong to firms 4 and 9. expectedAfter shows them renumbered after the
    // firms, to 10 and 11, so the matter contact naming person 2 ends naming 11.
    add("Person", {{"PERSONCODE", 1}, {"FIRMCODE", 4}, {"FORMALNAME", "Ann Lee"}, {"TITLE", "Ms"}});
    add("Person", {{"PERSONCODE", 2}, {"FIRMCODE", 9}, {"FORMALNAME", "Bob Ng"}, {"NOTES", "Prefers e-mail"}});
    add("MatterContact", {{"JOBCODE", 3}, {"PERSONCODE", 2}, {"ORDER", 1}, {"TYPE", "Instructing"}});
    // Matter 3, and matter 5 whose old record names person 2 (versions 1 to 3).
    const bool hasPerson = version <= 3, gstFree = version >= 4;
    // Only versions up to 3 store PERSONCODE on the matter (0 for job 3, 2 for job 5), which is
    // why expectedAfter adds a MatterContact for matter 5 at those versions alone; only versions 4
    // and 5 store GSTFREE.
    for (int job : {3, 5}) {
        Values m{{"JOBCODE", job},
                 {"MATTER", job == 3 ? "Smith v Jones" : "Re Brown"},
                 {"FIRMCODE", 9},
                 {"SHORTNAME", job == 3 ? "SMITH" : "BROWN"},
                 {"NOTES", job == 3 ? "Briefed by Firm 9" : ""}};
        if (hasPerson)
            m.push_back({"PERSONCODE", job == 5 ? 2 : 0});
        if (gstFree)
            m.push_back({"GSTFREE", 1});
        add("Matter", m);
    }
    // A disbursement of 100.00 plus 10.00 with its journal, and a fee on invoice 12.
    const QString work = layoutAt(version, "WorkItems");
    // Item type 2 is the disbursement; its price 10000 and GST 1000 reappear in expected
    // expenditure 58. The first test compares the sum of these prices before conversion with the
    // sum of expenditures tied to work items afterwards.
    Values disbursement{{"JOBCODE", 3},         {"WORKITEMCODE", 1},
                        {"ITEMDATE", 80050},    {"ITEMTYPE", 2},
                        {"PRICE", 10000},       {"GST", 1000},
                        {"BANKACCOUNTCODE", 4}, {"QUANTITY", 100},
                        {"QUANTITYTYPE", "U"},  {"ADDITIONALTEXT", "Filing fee"}};
    // The invoiced fee. In its expected row, INVOICEORDER takes the item date, 80000, while the
    // uninvoiced disbursement ends with 0.
    Values fee{{"JOBCODE", 3},   {"WORKITEMCODE", 2}, {"ITEMDATE", 80000}, {"ITEMTYPE", 1},
               {"PRICE", 20000}, {"GST", 2000},       {"INVOICECODE", 12}, {"QUANTITYTYPE", "H"}};
    // WKIV1 has no GST-inclusive price and no expense account. The expected rows still show 11000
    // and 22000 GST-inclusive, and version 1's expenditure takes the system record's
    // DISBURSEMENTACCOUNT, 48, instead of the item's 50.
    if (work != QLatin1String("WKIV1")) {
        disbursement.push_back({"PRICEINCGST", 11000});
        disbursement.push_back({"EXPENSEACCOUNTCODE", 50});
        fee.push_back({"PRICEINCGST", 22000});
    }
    // WKIV6 also stores charged amounts, each seeded from its source column: a name starting with
    // 'G' copies GST, one with 'I' at index 5 copies PRICEINCGST, and the rest copy PRICE. For
    // example, PRICECHARGED has 'C' at index 5 and so takes PRICE.
    if (work == QLatin1String("WKIV6"))
        for (Values* v : {&disbursement, &fee})
            for (const char* f : {"GSTCHARGED", "PRICECHARGED", "PRICEINCGSTCHARGED"}) {
                const char* from = f[0] == 'G' ? "GST" : f[5] == 'I' ? "PRICEINCGST" : "PRICE";
                // Iterates over a copy of *v because the push_back inside the loop would otherwise
                // invalidate the iteration over the same vector.
                for (const auto& [name, value] : Values(*v))
                    if (name == QLatin1String(from))
                        v->push_back({f, value});
            }
    add("WorkItems", disbursement);
    add("WorkItems", fee);
    // An expenditure of its own, with no work item. Its expected row shows the abbreviated class
    // spelled out, WORKITEMCODE 0 and GST 0.
    add("Expenditure", {{"EXPENDITURECODE", 57},
                        {"EXPENDITURECLASS", "Deprec'n"},
                        {"EXPENDITURETYPE", "Cheque"},
                        {"AMOUNT", 30000},
                        {"DATE", 80020},
                        {"BANKACCOUNTCODE", 4},
                        {"EXPENSEACCOUNTCODE", 49}});
    // The expected AmountOutstanding is 70000, which is the total 100000 plus GST 10000 less the
    // 40000 paid.
    add("Invoice", {{"INVOICECODE", 12},
                    {"JOBCODE", 3},
                    {"INVOICEDATE", 80010},
                    {"INVOICETOTAL", 100000},
                    {"GST", 10000},
                    {"AMOUNTPAID", 40000}});
    // One journal: its id, LINKTYPE and LINKCODE.
    struct Entry {
        int id, type, link;
    };
    // Journal 1 links type 1 to invoice 12. Journal 2 links type 5 to work item 1 and is expected
    // back as type 3 linked to the new expenditure 58. Journal 3 links type 3 to expenditure 57.
    // Each journal gets a balanced pair of 100, debit 9 and credit 4.
    for (const Entry& e : {Entry{1, 1, 12}, Entry{2, 5, 1}, Entry{3, 3, 57}}) {
        add("Journal", {{"JOURNALID", e.id}, {"DATE", 80000 + e.id}, {"LINKTYPE", e.type}, {"LINKCODE", e.link}});
        add("JournalItem", {{"JournalId", e.id}, {"AccountCode", 9}, {"Amount", 100}, {"DebitCredit", "DR"}});
        add("JournalItem", {{"JournalId", e.id}, {"AccountCode", 4}, {"Amount", 100}, {"DebitCredit", "CR"}});
    }
    // AUTV4 stores the web address in COMMENT, while AUTV8 stores it in WEBADDRESS and its note in
    // REFERENCE. Other layouts have neither, so the expected WebAddress is empty below version 4,
    // and the note ends in Reference at every version.
    const QString authority = layoutAt(version, "Authority");
    Values aut{{"AUTHORITYCODE", 1},
               {"AUTHORITY", "Donoghue v Stevenson"},
               {"CITATION", "[1932] AC 562"},
               {"TOPICCODE", 2}};
    if (authority == QLatin1String("AUTV4"))
        aut.push_back({"COMMENT", "https://example.org/d"});
    if (authority == QLatin1String("AUTV8"))
        aut.push_back({"WEBADDRESS", "https://example.org/d"});
    aut.push_back({authority == QLatin1String("AUTV8") ? "REFERENCE" : "NOTES", "Neighbour principle"});
    add("Authority", aut);
    add("Topic", {{"TOPICCODE", 2}, {"TOPICNAME", "Negligence"}});
    // Per expectedAfter, FORMAT "m" converts to 3 while "X" is kept as it stood.
    add("Chronology", {{"JOBCODE", 3}, {"CHRONOLOGYCODE", 1}, {"DATE", 80100}, {"FORMAT", "m"}});
    add("Chronology", {{"JOBCODE", 3}, {"CHRONOLOGYCODE", 2}, {"DATE", 80101}, {"FORMAT", "X"}});
    // Up to version 4 NOTEID is text. "17" keeps its number but has its 300 characters cut to 255,
    // and "abc" is not a whole number, so it becomes 18, one past the highest. From version 5 the
    // ids are numbers and the texts already fit.
    if (version <= 4) {
        add("TextNote", {{"NOTEID", "17"}, {"NOTETEXT", kLong}});
        add("TextNote", {{"NOTEID", "abc"}, {"NOTETEXT", "Call the registry"}});
    } else {
        add("TextNote", {{"NOTEID", 17}, {"NOTETEXT", kLong.left(255)}});
        add("TextNote", {{"NOTEID", 18}, {"NOTETEXT", "Call the registry"}});
    }
    // Appointment 31 with a reminder a day and 30 minutes before, 32 without.
    for (int id : {31, 32}) {
        // Appointment and ApptData share SYSID. The expected rows take date, time and duration
        // from Appointment: TIME is 3600001 + 31 = 3600032 for appointment 31.
        add("Appointment",
            {{"SYSID", id}, {"DATE", 80200}, {"TIME", 3600001 + id}, {"SCHEDULEDID", 1}, {"DURATION", 6000}});
        // Only appointment 31 has a reminder; its expected REMINDERMINUTESBEFORE is 1470, while
        // appointment 32 ends with 15 and REMINDER 0.
        add("ApptData", {{"SYSID", id},
                         {"JOBCODE", 3},
                         {"DATE", 1},
                         {"TIME", 1},
                         {"DURATION", 5},
                         {"SUBJECT", "Conference"},
                         {"TYPE", "Meeting"},
                         {"NOTE", id == 31 ? "Bring the brief" : ""},
                         {"REMINDER", id == 31 ? 1 : 0},
                         {"REMINDERDATE", id == 31 ? 80199 : 0},
                         {"REMINDERTIME", id == 31 ? 3420001 + id : 0}});
    }
    // Appointment 12 counted in March and April 2004, 13 in March.
    for (const auto& [id, month] : {std::pair{12, 3}, std::pair{12, 4}, std::pair{13, 3}})
        add("AptmntExc", {{"SYSID", id}, {"MONTH", month}, {"YEAR", 2004}, {"COUNT", "0000100"}});
    // The plain password is later checked against the stored value with VerifyPassword.
    // ACCESSRIGHTS_2 is not seeded and is expected as 0, and the two base rates end in RATEPERHOUR
    // and RATEPERDAY.
    add("Users", {{"USERCODE", 1},
                  {"USERID", "AB"},
                  {"USERNAME", "Alice"},
                  {"USERPASSWORD", "secret"},
                  {"ACCESSRIGHTS_1", 7},
                  {"ACCESSRIGHTS_40", 9},
                  {"BASEHOURLYRATE", 20000},
                  {"BASEDAILYRATE", 140000}});
    return rows;
}

// A label and a query against the converted file; dump prefixes each row the query returns with
// the label.
struct Probe {
    const char* table;
    const char* sql;
};
// The order of these probes is the order of dump's lines, which expectedAfter must match line for
// line. The TextNote probe selects the two seeded notes by their text so that default notes stay
// out, and TextNotes counts all notes and their distinct ids. No AptmntExc lines are expected, so
// ApptCount must end empty.
const Probe kProbes[] = {
    {"Contact", "SELECT ContactCode, ContactType, ContactName, CompanyContactCode, USEPARENTADDRESS, Title, Suburb, "
                "PRACTICINGCERTIFICATENO, Active, Notes FROM Firm ORDER BY ContactCode"},
    {"MatterContact", "SELECT JobCode, PERSONCODE, \"Order\", Type, SOLICITORCODE FROM MatterContact ORDER BY JobCode"},
    {"Matter", "SELECT JobCode, Matter, FirmCode, ShortName, GSTType, Notes FROM Matter ORDER BY JobCode"},
    {"WorkItems", "SELECT WORKITEMCODE, ItemType, InvoiceCode, INVOICEORDER, Price, GST, PriceIncGST, GSTCHARGED, "
                  "PRICECHARGED, PRICEINCGSTCHARGED, AdditionalText FROM WorkItem ORDER BY WORKITEMCODE"},
    {"Expenditure", "SELECT EXPENDITURECODE, WORKITEMCODE, ExpenditureClass, ExpenditureType, Amount, GST, Date, "
                    "BankAccountCode, ExpenseAccountCode, Note FROM Expenditure ORDER BY EXPENDITURECODE"},
    {"Journal", "SELECT JournalId, LinkType, LINKCODE FROM Journal ORDER BY JournalId"},
    {"Invoice", "SELECT InvoiceCode, InvoiceTotal, GST, AmountPaid, AmountOutstanding FROM Invoice"},
    {"Authority", "SELECT AuthorityCode, Authority, WebAddress, Reference, Comment, TopicCode FROM Authority"},
    {"Topic", "SELECT TopicCode, PARENTCODE, TopicName FROM Topic"},
    {"Chronology", "SELECT CHRONOLOGYCODE, DateFrom, Format FROM Chronology ORDER BY CHRONOLOGYCODE"},
    {"TextNote", "SELECT NOTEID, length(NOTETEXT) FROM TextNote WHERE NOTETEXT IN ('Call the registry') OR "
                 "NOTETEXT LIKE 'nnn%' ORDER BY NOTEID"},
    {"TextNotes", "SELECT count(*), count(DISTINCT NOTEID) FROM TextNote"},
    {"Appointment", "SELECT AppointmentId, APPOINTMENTDATE, APPOINTMENTTIME, USERCODE, DURATION, JOBCODE, SUBJECT, "
                    "APPOINTMENTTYPE, REMINDER, REMINDERMINUTESBEFORE, FREQUENCY, Note FROM Appointment ORDER BY "
                    "AppointmentId"},
    {"AptmntExc", "SELECT APPOINTMENTID, ExceptionDate, APPOINTMENTREMOVED FROM ApptCount ORDER BY APPOINTMENTID"},
    {"Users", "SELECT USERCODE, USERID, UserName, RATEPERHOUR, RATEPERDAY, ACCESSRIGHTS_1, ACCESSRIGHTS_2, "
              "ACCESSRIGHTS_40 FROM Users"},
    {"System", "SELECT DXNUMBER, INVOICETEMPLATE, RECEIPTTEMPLATE, SUMMARYINVOICETEMPLATE, FEEAGREEMENTSTATEMENT, "
               "STATEMENT2, STATEMENT3, STATEMENT4, TRACKDOCUMENTS, SAVEDOCUMENTS, INTERESTRATE, TAXRATE, COUNTRY, "
               "AccountingType, DUEDATEOFFSET, DefaultExpenseType, DefaultIncomeType, DISBURSEMENTACCOUNT FROM System"},
    {"Kits", "SELECT count(*) > 0 FROM Pack"},
    {"Version", "SELECT VERSION FROM Version"},
};

// Runs every probe against the file and returns "label: row" lines, each row as queryRows formats
// it (the expected strings show the fields separated by '|').
QStringList dump(const QString& path)
{
    QStringList out;
    for (const Probe& p : kProbes)
        for (const QString& row : queryRows(path, QString::fromLatin1(p.sql)))
            out << QString::fromLatin1(p.table) + QStringLiteral(": ") + row;
    return out;
}

// The STATEMENT2 and STATEMENT3 texts that files of versions 1 and 2 are expected to end with.
const QString kStatement2 = QStringLiteral(
    "Payment is due within 30 days after date of issue.  Interest at the rate stipulated by the New South Wales "
    "Supreme Court Rules is payable on all amounts outstanding for more than 30 days after the date of issue of this "
    "invoice.");
const QString kStatement3 = QStringLiteral(
    "Notice pursuant to Legal Profession Regulation 2002: You may apply to have the fees charged in this invoice "
    "assessed under Part 11 of the Legal Profession Act 1987 within 30 days after receipt of this invoice.");

// What the cases end as, written from the steps' rules: each step changes
// only what its file held at that step's old layout.
QStringList expectedAfter(int version)
{
    QStringList out;
    // Firms keep their codes. Persons become contacts of type 0 numbered after the highest firm
    // code, with CompanyContactCode set to their firm and USEPARENTADDRESS set to 1.
    out << "Contact: 4|1|Firm 4|0|0||Carlton|L4|1|"
        << "Contact: 7|1|Firm 7|0|0||Carlton|L7|1|"
        << "Contact: 9|1|Firm 9|0|0||Carlton|L9|1|Our instructors"
        // Persons follow the highest firm code, 9.
        << "Contact: 10|0|Ann Lee|4|1|Ms|||1|"
        << "Contact: 11|0|Bob Ng|9|1||||1|Prefers e-mail";
    out << "MatterContact: 3|11|1|0|0";
    if (version <= 3) // matter 5's person became its contact
        out << "MatterContact: 5|11|1|0|0";
    out << "Matter: 3|Smith v Jones|9|SMITH|0|Briefed by Firm 9"
        << "Matter: 5|Re Brown|9|BROWN|0|";
    out << "WorkItems: 1|2|0|0|10000|1000|11000|1000|10000|11000|Filing fee"
        << "WorkItems: 2|1|12|80000|20000|2000|" + QString(version == 1 ? "22000" : "22000") + "|2000|20000|22000|";
    // Expenditure 57 keeps its own values. Expenditure 58 is created from the disbursement with
    // WORKITEMCODE 1, the disbursement's amount, GST, date and bank account, and class "Matter
    // Expense".
    out << "Expenditure: 57|0|Depreciation|Cheque|30000|0|80020|4|49|"
        // The disbursement's expense account: the old system record's, from version 2 its own.
        << QStringLiteral("Expenditure: 58|1|Matter Expense|Cash|10000|1000|80050|4|%1|Filing fee")
               .arg(version == 1 ? 48 : 50);
    // Journal 2 moves from link type 5 on the work item to link type 3 on the new expenditure 58.
    out << "Journal: 1|1|12"
        << "Journal: 2|3|58"
        << "Journal: 3|3|57";
    out << "Invoice: 12|100000|10000|40000|70000";
    out << QStringLiteral("Authority: 1|Donoghue v Stevenson|%1|Neighbour principle||2")
               .arg(version >= 4 ? "https://example.org/d" : "");
    out << "Topic: 2|0|Negligence";
    out << "Chronology: 1|80100|3"
        << "Chronology: 2|80101|X";
    out << "TextNote: 17|255"
        << "TextNote: 18|17";
    // The 54 default notes join them (from version 5 on the file had its own).
    out << (version <= 4 ? QStringLiteral("TextNotes: 56|56") : QStringLiteral("TextNotes: 2|2"));
    out << "Appointment: 31|80200|3600032|1|6000|3|Conference|Meeting|1|1470|1|Bring the brief"
        << "Appointment: 32|80200|3600033|1|6000|3|Conference|Meeting|0|15|1|";
    // The old counts per month (appointments 12 and 13) make no exceptions.
    out << "Users: 1|AB|Alice|20000|140000|7|0|9";
    // Versions 1 and 2 take statement 1 from the settings written in SetUp and the fixed
    // kStatement2 and kStatement3. Version 3 ends with none of the three, and versions 4 and 5
    // keep the seeded STATEMENT2. The other fields end the same at every version, for example "DX
    // 1234" and DISBURSEMENTACCOUNT 48.
    if (version <= 2)
        out << "System: DX 1234|Internal:ClientOutstanding|Receipt.dot|Summary Invoice.dot|Per the agreement|"
                   + kStatement2 + "|" + kStatement3 + "||1|1|900|1000|Australia|Accrual|30|Cheque|Cash|48";
    else if (version == 3)
        out << "System: DX 1234|Internal:ClientOutstanding|Internal:ClientOutstanding|Summary Invoice.dot|||||1|1|900|"
               "1000|Australia|Accrual|30|Cheque|Cash|48";
    else
        out << "System: DX 1234|Internal:ClientOutstanding|Internal:ClientOutstanding|Summary Invoice.dot||Payment "
               "within 14 days.|||1|1|900|1000|Australia|Accrual|30|Cheque|Cash|48";
    // The Pack table ends with rows only for files that started at version 3 or below.
    out << (version <= 3 ? QStringLiteral("Kits: 1") : QStringLiteral("Kits: 0"));
    out << "Version: 1400";
    return out;
}

// The file's schema without the old tables the conversion leaves in place.
QStringList schemaWithoutOldTables(const QString& path)
{
    // Takes the second '|' field of each schema line as the object's name. It drops lines naming
    // Person or ApptData, or any name starting with one of those followed by '_', so the rest can
    // be compared with a new file's schema.
    QStringList out;
    for (const QString& line : test::schemaOf(path)) {
        const QString name = line.section(QLatin1Char('|'), 1, 1);
        bool old = false;
        for (const char* table : {"Person", "ApptData"})
            old = old || name == QLatin1String(table) || name.startsWith(QLatin1String(table) + QLatin1Char('_'));
        if (!old)
            out << line;
    }
    return out;
}

// Every table of the file, row by row, for "as it was".
QStringList everything(const QString& path)
{
    // Lists the schema and then every row of every table ordered by its first column, so any
    // change anywhere in the file alters the list. The fault tests use it to show a stopped
    // conversion wrote nothing that stayed.
    QStringList out = test::schemaOf(path);
    for (const QString& table :
         queryRows(path, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name")))
        for (const QString& row : queryRows(path, QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table)))
            out << table + QStringLiteral(": ") + row;
    return out;
}

class StepsOneToSixTest : public ::testing::Test {
protected:
    // Writes the settings a version-2 file takes its statements from. The ASSERTs stop the test if
    // the settings file cannot be written, since the expected System row would then be wrong.
    void SetUp() override
    {
        setBusyTimeout(200);
        // The statements a version-2 file takes from the settings; Statement2 is missing.
        IniFile ini(paths::iniFile());
        // Makes sure the configuration folder exists before setValue writes the settings file into
        // it.
        paths::ensureFolder(paths::configFolder());
        ASSERT_TRUE(
            ini.setValue(QStringLiteral("Invoice"), QStringLiteral("Statement1"), QStringLiteral("Per the agreement")));
        ASSERT_TRUE(ini.setValue(QStringLiteral("Config"), QStringLiteral("ExpenseType"), QStringLiteral("Cheque")));
    }
    void TearDown() override
    {
        // Clears any injected fault and removes the settings file, so a fault or settings value
        // from one test cannot reach the next.
        conversionFault() = {};
        QFile::remove(paths::iniFile());
    }

    // Builds the seed for the version, lets the test edit it, and writes it to V<version>.ZRN, or
    // to the given name. It uses EXPECT rather than ASSERT because a fatal assertion cannot return
    // from a function that returns a value; the path is returned even on failure.
    QString oldFile(int version, const QString& name = {},
                    const std::function<void(std::vector<OldSeedRow>&)>& change = {})
    {
        std::vector<OldSeedRow> seed = oldSeed(version);
        if (change)
            change(seed);
        const QString path = m_dir.filePath(name.isEmpty() ? QStringLiteral("V%1.ZRN").arg(version) : name);
        const Status s = makeOldVersion(path, version, {}, seed);
        EXPECT_TRUE(s) << s.message.toStdString();
        return path;
    }
    // Clears the recorded prompts and queues one Yes for the conversion question before
    // converting. The tests treat result 5 as converted to the current version and 3 as stopped.
    ConversionOutcome convert(const QString& path)
    {
        prompts().clear();
        prompts().answer(Button::Yes);
        return ConvertDataFile(path);
    }
    // Runs the verify checks on the converted file and keeps only lines starting with "Error". The
    // status is only EXPECTed, so a failed check still returns whatever lines there are.
    QStringList verifyErrors(const QString& path)
    {
        ThreadContext ctx(path);
        const VerifyResults r = VerifyDataFileChecks(ctx);
        EXPECT_TRUE(r.status) << r.status.message.toStdString();
        QStringList errors;
        for (const QString& line : r.lines)
            if (line.startsWith(QStringLiteral("Error")))
                errors << line;
        return errors;
    }
    // Backups are found by name in the test directory.
    QStringList backups() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("*.BKP.converted*")}, QDir::Files);
    }

    // Every test's files and backups live in this temporary directory; backups() counts everything
    // it has gathered since the fixture was created.
    QTemporaryDir m_dir;
};

TEST_F(StepsOneToSixTest, EveryStartVersionReachesTheCurrentOneAsTheRulesGive)
{
    // A file created new gives the schema every converted file must match, once the old Person and
    // ApptData tables are set aside.
    const QString fresh = m_dir.filePath(QStringLiteral("New.ZRN"));
    ASSERT_TRUE(schema::createDataFile(fresh));
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        const QString path = oldFile(version);
        // Taken before conversion: the disbursements' price sum, 10000, which must equal the sum
        // of expenditures tied to work items afterwards.
        const QStringList disbursed =
            queryRows(path, QStringLiteral("SELECT sum(PRICE) FROM WorkItem WHERE ITEMTYPE = 2"));
        const ConversionOutcome o = convert(path);
        ASSERT_EQ(o.result, 5);
        EXPECT_EQ(dump(path).join(QLatin1Char('\n')).toStdString(),
                  expectedAfter(version).join(QLatin1Char('\n')).toStdString());
        // The question and the backup's report; before version 5 the text notes cut and renumbered too.
        ASSERT_EQ(prompts().messages().size(), version <= 4 ? 3u : 2u)
            << prompts().shown().join(QLatin1Char('\n')).toStdString();
        if (version <= 4) {
            // splitPromptList separates the message's text, where the heading is followed by "||"
            // and the items are joined by '|', from its list, where the same items are joined by
            // newlines.
            const PromptListParts said = splitPromptList(prompts().messages().back().text);
            EXPECT_EQ(said.text,
                      QStringLiteral("These records could not be converted exactly as they stood:||Text note 17: its "
                                     "text of 300 characters was cut to the first 255.|Text note abc: its number was "
                                     "not a whole number, so it is now 18."));
            EXPECT_EQ(said.list, QStringLiteral("Text note 17: its text of 300 characters was cut to the first 255.\n"
                                                "Text note abc: its number was not a whole number, so it is now 18."));
        }
        EXPECT_FALSE(prompts().unansweredLeft());
        // The layout of a new file; the old persons and details stay beside it.
        EXPECT_EQ(schemaWithoutOldTables(path), test::schemaOf(fresh));
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM Person")), QStringList{QStringLiteral("2")});
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM ApptData")), QStringList{QStringLiteral("2")});
        // No journal keeps the old link type 5 for work items; expectedAfter shows it as type 3 on
        // the new expenditure.
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT count(*) FROM Journal WHERE LinkType = 5")),
                  QStringList{QStringLiteral("0")});
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT sum(Amount) FROM Expenditure WHERE WORKITEMCODE <> 0")),
                  disbursed);
        // The password was carried to the last step, which keeps only its hash.
        const QStringList password = queryRows(path, QStringLiteral("SELECT USERPASSWORD FROM Users"));
        ASSERT_EQ(password.size(), 1);
        EXPECT_TRUE(VerifyPassword(password.front(), QStringLiteral("secret")));
        EXPECT_TRUE(verifyErrors(path).isEmpty()) << verifyErrors(path).join(QLatin1Char('\n')).toStdString();
        // The backup holds the file as it was: version 1 has no version record.
        EXPECT_EQ(queryRows(o.backup, QStringLiteral("SELECT VERSION FROM Version")),
                  version == 1 ? QStringList{} : QStringList{QString::number(version * 100)});
        // The directory is shared across the loop and each conversion leaves one backup, so after
        // the file of version v there are v backups.
        EXPECT_EQ(backups().size(), std::size_t(version));
    }
}

TEST_F(StepsOneToSixTest, TheSecondFormsOfVersionFiveCarryTheirOwnValues)
{
    // Builds version 5 and then swaps its System and Invoice tables for the layouts' second forms,
    // SYSV52 and INVV52.
    const QString path = oldFile(5);
    // The system record and the invoices at the layouts' second forms.
    const auto relayout = [&](const char* layoutName, const QString& insert) {
        // oldShape gives the stored table name, columns and keys. The lambda drops the table,
        // recreates it with its indexes and inserts the row in one runSql call.
        const TableShape shape = oldShape(*oldLayout(QString::fromLatin1(layoutName)));
        QString sql = QStringLiteral("DROP TABLE \"%1\";").arg(shape.stored)
                      + QString::fromUtf8(schema::createTable(shape.stored, shape.columns)) + QLatin1Char(';');
        for (const auto& [name, index] : schema::createIndexes(shape.stored, shape.columns, shape.keys))
            sql += QString::fromUtf8(index) + QLatin1Char(';');
        ASSERT_TRUE(test::runSql(path, sql + insert)) << layoutName;
    };
    relayout("SYSV52", "INSERT INTO System(BARRISTERSNAME, INVOICETEMPLATE, TRACKDOCUMENTS, DXNUMBER) "
                       "VALUES('A Barrister', 'Invoice.dot', 0, 'DX 99')");
    relayout("INVV52", "INSERT INTO Invoice(INVOICECODE, JOBCODE, INVOICEDATE, INVOICETOTAL, GST, AMOUNTPAID, "
                       "AMOUNTOUTSTANDING) VALUES(12, 3, 80010, 100000, 10000, 40000, 12345)");
    // The second invoice form stores AmountOutstanding, and its 12345 is kept rather than
    // recomputed, as the base form's 70000 is.
    ASSERT_EQ(convert(path).result, 5);
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT InvoiceCode, AmountOutstanding FROM Invoice")),
              QStringList{QStringLiteral("12|12345")});
    // INVOICETEMPLATE and TRACKDOCUMENTS keep the seeded values, while SUMMARYINVOICETEMPLATE and
    // COUNTRY, which are not seeded, take the values every other version ends with.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT INVOICETEMPLATE, TRACKDOCUMENTS, SUMMARYINVOICETEMPLATE, "
                                             "COUNTRY FROM System")),
              QStringList{QStringLiteral("Invoice.dot|0|Summary Invoice.dot|Australia")});
}

TEST_F(StepsOneToSixTest, WhatCannotBeConvertedAsItStoodIsConvertedOrLeftOutAndListed)
{
    // One case: its trace label, the starting version, an edit to the seed, a probe query, the
    // probe's expected rows, and the items the message is expected to list, joined by '|'.
    struct Case {
        const char* what;
        int version;
        std::function<void(std::vector<OldSeedRow>&)> change;
        const char* probe;
        QStringList rows;
        const char* listed;
    } cases[] = {
        {"a text note with another note's text is left out; the first keeps its number",
         4,
         [](std::vector<OldSeedRow>& s) {
             // Note 5 repeats note 17's whole text, so it is left out and 17 keeps its number.
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "5"}, {"NOTETEXT", kLong}}});
             // Blank texts are not counted as duplicates of each other; "x" and "y" are renumbered
             // to 19 and 20, after "abc" takes 18.
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "x"}, {"NOTETEXT", ""}}});
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "y"}, {"NOTETEXT", ""}}});
         },
         "SELECT NOTEID, length(NOTETEXT) FROM TextNote WHERE NOTETEXT LIKE 'nnn%' OR NOTETEXT IN ('', 'Call the "
         "registry') ORDER BY NOTEID",
         // "abc", "x" and "y" take the numbers after 17; blank texts are no duplicates.
         {"17|255", "18|17", "19|0", "20|0"},
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 18.|Text note 5: its text is that of text note 17, so it was left out.|Text "
         "note x: its number was not a whole number, so it is now 19.|Text note y: its number was not a whole "
         "number, so it is now 20."},
        {"a note of 304 characters is cut and a note numbered by no number renumbered, each named",
         4,
         [](std::vector<OldSeedRow>& s) {
             // "N-7" is renumbered to 19 first, so the report of its cut names it as note 19.
             s.push_back(
                 {QStringLiteral("TextNote"), {{"NOTEID", "N-7"}, {"NOTETEXT", QString(304, QLatin1Char('p'))}}});
         },
         "SELECT NOTEID, length(NOTETEXT) FROM TextNote WHERE NOTETEXT LIKE 'ppp%'",
         {"19|255"},
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 18.|Text note N-7: its number was not a whole number, so it is now 19.|Text "
         "note 19: its text of 304 characters was cut to the first 255."},
        {"two notes sharing their first 255 characters: neither is called the other's, each is named",
         4,
         [](std::vector<OldSeedRow>& s) {
             // 910 is cut to 255 characters (255 + 12 = 267). 911 shares those 255, so it keeps
             // 251 and gains " (2)", four characters, to stay at 255 (255 + 13 = 268). 912 repeats
             // 911's whole text and is left out.
             const QString start(255, QLatin1Char('q'));
             s.push_back(
                 {QStringLiteral("TextNote"), {{"NOTEID", "910"}, {"NOTETEXT", QString(start + "first ending")}}});
             s.push_back(
                 {QStringLiteral("TextNote"), {{"NOTEID", "911"}, {"NOTETEXT", QString(start + "second ending")}}});
             s.push_back(
                 {QStringLiteral("TextNote"), {{"NOTEID", "912"}, {"NOTETEXT", QString(start + "second ending")}}});
         },
         "SELECT NOTEID, length(NOTETEXT) FROM TextNote WHERE NOTETEXT LIKE 'qqq%' ORDER BY NOTEID",
         {"910|255", "911|255"},
         // "abc" takes the number after the highest, now 912.
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 913.|Text note 910: its text of 267 characters was cut to the first 255.|Text "
         "note 911: its first 255 characters are those of text note 910, so its text of 268 characters was cut to "
         "the first 251 and \" (2)\" added.|Text note 912: its text is that of text note 911, so it was left out."},
        {"a note that is only another's first 255 characters is not called that note's text",
         4,
         [](std::vector<OldSeedRow>& s) {
             // 931 is exactly 930's first 255 characters. It is not a whole duplicate, but once
             // 930 is cut the two would be equal, so 931 keeps 251 characters and gains " (2)".
             const QString start(255, QLatin1Char('r'));
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "930"}, {"NOTETEXT", QString(start + "tail")}}});
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "931"}, {"NOTETEXT", start}}});
         },
         "SELECT NOTEID, length(NOTETEXT) FROM TextNote WHERE NOTETEXT LIKE 'rrr%' ORDER BY NOTEID",
         {"930|255", "931|255"},
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 932.|Text note 930: its text of 259 characters was cut to the first 255.|Text "
         "note 931: its first 255 characters are those of text note 930, so its text of 255 characters was cut to "
         "the first 251 and \" (2)\" added."},
        {"a note differing from another only in letter case keeps its whole text and a number of its own",
         4,
         [](std::vector<OldSeedRow>& s) {
             // Texts differing only in letter case may not stand side by side, so the later note
             // gains " (2)" and keeps its whole text.
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "920"}, {"NOTETEXT", "Attend the View"}}});
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "921"}, {"NOTETEXT", "ATTEND THE VIEW"}}});
         },
         "SELECT NOTEID, NOTETEXT FROM TextNote WHERE NOTEID IN (920, 921) ORDER BY NOTEID",
         {"920|Attend the View", "921|ATTEND THE VIEW (2)"},
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 922.|Text note 921: its text differs from that of text note 920 only in letter "
         "case, and no two notes may differ only in that, so \" (2)\" was added to its text."},
        {"a note whose text another note holds only once this conversion numbered it is told by what that "
         "note holds now",
         4,
         [](std::vector<OldSeedRow>& s) {
             // 922 already holds the text 921 is given, so the check runs against 921's new text
             // and 922 gains its own " (2)".
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "920"}, {"NOTETEXT", "Attend the View"}}});
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "921"}, {"NOTETEXT", "ATTEND THE VIEW"}}});
             s.push_back({QStringLiteral("TextNote"), {{"NOTEID", "922"}, {"NOTETEXT", "ATTEND THE VIEW (2)"}}});
         },
         "SELECT NOTEID, NOTETEXT FROM TextNote WHERE NOTEID IN (920, 921, 922) ORDER BY NOTEID",
         {"920|Attend the View", "921|ATTEND THE VIEW (2)", "922|ATTEND THE VIEW (2) (2)"},
         "Text note 17: its text of 300 characters was cut to the first 255.|Text note abc: its number was not a "
         "whole number, so it is now 923.|Text note 921: its text differs from that of text note 920 only in letter "
         "case, and no two notes may differ only in that, so \" (2)\" was added to its text.|Text note 922: its text "
         "is what text note 921 holds now (given \" (2)\" by this conversion), so \" (2)\" was added to its text."},
        {"an appointment without its details is converted from its schedule",
         5,
         [](std::vector<OldSeedRow>& s) {
             // Removes appointment 32's details; values[0] is SYSID because oldSeed lists it
             // first. The appointment is expected with an empty subject and 15 reminder minutes.
             std::erase_if(s, [](const OldSeedRow& r) {
                 return r.table == QLatin1String("ApptData") && r.values[0].second.toInt() == 32;
             });
         },
         "SELECT AppointmentId, APPOINTMENTDATE, APPOINTMENTTIME, USERCODE, DURATION, SUBJECT, REMINDERMINUTESBEFORE, "
         "FREQUENCY FROM Appointment ORDER BY AppointmentId",
         {"31|80200|3600032|1|6000|Conference|1470|1", "32|80200|3600033|1|6000||15|1"},
         "Appointment 32: its details were missing, so it was converted from its date, time and user alone."},
    };
    // Each case gets its own file, F1, F2 and so on, so no case reads another's converted file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = oldFile(c.version, QStringLiteral("F%1.ZRN").arg(++n), c.change);
        ASSERT_EQ(convert(path).result, 5);
        EXPECT_EQ(queryRows(path, QString::fromLatin1(c.probe)), c.rows);
        ASSERT_FALSE(prompts().messages().empty());
        const PromptListParts said = splitPromptList(prompts().messages().back().text);
        EXPECT_EQ(said.text, QStringLiteral("These records could not be converted exactly as they stood:||") + c.listed)
            << said.text.toStdString();
        EXPECT_EQ(said.list, QString::fromUtf8(c.listed).replace(QLatin1Char('|'), QLatin1Char('\n')));
        EXPECT_EQ(queryRows(path, QStringLiteral("SELECT VERSION FROM Version")), QStringList{"1400"});
    }
}

// More notes changed than the message's text shows: the text names the
// first and counts the rest, and every one is in the list beside it.
TEST_F(StepsOneToSixTest, EveryNoteChangedIsListedHoweverMany)
{
    // Notes 600 to 624 have a three-digit number followed by 297 letters, 300 characters each, so
    // all 25 are cut. Notes r1 to r5 are renumbered. With the two seeded changes that makes 32
    // listed items.
    const QString path = oldFile(4, QStringLiteral("Many.ZRN"), [](std::vector<OldSeedRow>& s) {
        for (int i = 0; i < 25; ++i)
            s.push_back({QStringLiteral("TextNote"),
                         {{"NOTEID", QString::number(600 + i)},
                          {"NOTETEXT", QString(QString::number(600 + i) + QString(297, QLatin1Char('m')))}}});
        for (int i = 1; i <= 5; ++i)
            s.push_back(
                {QStringLiteral("TextNote"),
                 {{"NOTEID", QStringLiteral("r%1").arg(i)}, {"NOTETEXT", QStringLiteral("Renumbered %1").arg(i)}}});
    });
    ASSERT_EQ(convert(path).result, 5);
    const PromptListParts said = splitPromptList(prompts().messages().back().text);
    const QStringList listed = said.list.split(QLatin1Char('\n'));
    EXPECT_EQ(listed.size(), 32) << said.list.toStdString();
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(listed.contains(
            QStringLiteral("Text note %1: its text of 300 characters was cut to the first 255.").arg(600 + i)))
            << i;
    // The new numbers depend on the order notes are renumbered in, so only the start of each line
    // is matched, and exactly once.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(listed
                      .filter(QStringLiteral("Text note r%1: its number was not a whole number, so it is now ").arg(i))
                      .size(),
                  1)
            << i;
    // The heading's "||" gives two separators. After it come 20 named items, which need 19
    // separators, plus one before the tail counting the other 12, for 2 + 20 in all; 20 shown and
    // 12 more make the 32 listed.
    EXPECT_EQ(said.text.count(QLatin1Char('|')), 2 + 20);
    EXPECT_TRUE(said.text.endsWith(QLatin1String("|... and 12 more, listed whole under Show Details.")))
        << said.text.toStdString();
}

// However many notes share their first 255 characters, each keeps a text of
// its own: none is emptied, and each keeps as much of its opening as the
// number that sets it apart leaves room for.
TEST_F(StepsOneToSixTest, NotesSharingTheirFirst255CharactersAreNeverEmptied)
{
    // 300 notes open with the same 255 characters and differ only after them, in " ending i".
    const QString opening(255, QLatin1Char('o'));
    const QString path = oldFile(4, QStringLiteral("Shared.ZRN"), [&opening](std::vector<OldSeedRow>& s) {
        for (int i = 0; i < 300; ++i)
            s.push_back({QStringLiteral("TextNote"),
                         {{"NOTEID", QString::number(1000 + i)},
                          {"NOTETEXT", QString(opening + QStringLiteral(" ending %1").arg(i))}}});
    });
    ASSERT_EQ(convert(path).result, 5);
    const QStringList rows =
        queryRows(path,
                  QStringLiteral(
                      "SELECT NOTEID, NOTETEXT FROM TextNote WHERE NOTEID BETWEEN 1000 AND 1299 ORDER BY NOTEID"));
    ASSERT_EQ(rows.size(), 300);
    for (int i = 0; i < 300; ++i) {
        // Note 0 keeps the opening, and note i gains " (i+1)" while keeping only what fits in 255
        // characters. For example, i = 1 gives 251 letters and " (2)", and i = 299 gives 249
        // letters and " (300)". Note 1299's original length is 255 + 11 = 266, as the message
        // says.
        const QString ending = i == 0 ? QString() : QStringLiteral(" (%1)").arg(i + 1);
        EXPECT_EQ(rows[i], QStringLiteral("%1|%2").arg(1000 + i).arg(opening.left(255 - ending.size()) + ending)) << i;
    }
    const QStringList listed = splitPromptList(prompts().messages().back().text).list.split(QLatin1Char('\n'));
    EXPECT_TRUE(listed.contains(QStringLiteral("Text note 1299: its first 255 characters are those of text note "
                                               "1000, so its text of 266 characters was cut to the first 249 and "
                                               "\" (300)\" added.")))
        << listed.join(u'\n').toStdString();
}

TEST_F(StepsOneToSixTest, AVersionOneFileWithoutItsSystemRecordIsLeftAsItWas)
{
    // The system record of version 3 where version 1 kept another.
    const TableShape three = oldShape(*oldLayout(QStringLiteral("SYSV3")));
    // Replaces version 1's System table with the SYSV3 layout holding one row, so the version-1
    // step finds its system record at a layout it does not expect.
    const QString atThree = QStringLiteral("DROP TABLE System;")
                            + QString::fromUtf8(schema::createTable(three.stored, three.columns))
                            + QStringLiteral("; INSERT INTO System(BARRISTERSNAME) VALUES('A Barrister')");
    struct Case {
        const char* what;
        QString sql;
    } cases[] = {
        {"an empty System table", QStringLiteral("DELETE FROM System")},
        {"a System table at another layout", atThree},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = oldFile(1, QStringLiteral("S%1.ZRN").arg(++n));
        ASSERT_TRUE(test::runSql(path, c.sql));
        // The file's exact bytes, to show afterwards that nothing was written to it at all.
        const QByteArray before = test::bytesOf(path);
        // No Yes is queued here; the test expects no message at all, so the conversion must stop
        // before asking its question.
        prompts().clear();
        const ConversionOutcome o = ConvertDataFile(path);
        EXPECT_EQ(o.result, 3);
        // Not explained here: the open says "Conversion Error".
        EXPECT_FALSE(o.explained);
        EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(test::bytesOf(path), before);
        // Stopping before the question leaves no backup either.
        EXPECT_TRUE(backups().isEmpty());
    }
}

TEST_F(StepsOneToSixTest, AFailedStepUndoesItsRenumberingAndExpendituresAndTheNextOpenFinishes)
{
    // A file of version 3 converted without a fault is the reference the recovered file must
    // match.
    const QString straight = oldFile(3, QStringLiteral("Straight.ZRN"));
    ASSERT_EQ(convert(straight).result, 5);

    // ConvertMatterV3 runs after the contacts' renumbering and the
    // disbursements' expenditures of the same step.
    const QString path = oldFile(3);
    const QStringList before = everything(path);
    // Injects a fault into ConvertMatterV3, which runs after the contacts' renumbering and the
    // disbursements' expenditures of the same step.
    conversionFault() = {QStringLiteral("ConvertMatterV3"), 2};
    const ConversionOutcome failed = convert(path);
    EXPECT_EQ(failed.result, 3);
    // Every table is as it was, so the renumbering and the new expenditures of the failed step
    // were undone with it.
    EXPECT_EQ(everything(path), before);
    EXPECT_TRUE(prompts().messages().back().text.startsWith(
        QStringLiteral("Couldn't add new record - ConvertMatterV3 - aborting conversion")));
    EXPECT_TRUE(prompts().messages().back().text.contains(QStringLiteral("stays at version 3")));

    // With the fault cleared, the same file, still at version 3, converts to what the reference
    // holds.
    conversionFault() = {};
    ASSERT_EQ(convert(path).result, 5);
    EXPECT_EQ(dump(path), dump(straight));
}

TEST_F(StepsOneToSixTest, RecordsTheNewLayoutsKeyRefusesAreNamedWithTheKey)
{
    // Version 5 let any number of journal entries stand unlinked; today's
    // link key takes one.
    const QString path = oldFile(5, {}, [](std::vector<OldSeedRow>& s) {
        // Two journals with no LINKTYPE or LINKCODE. The expected message shows both read as 0,
        // and the current link key takes only one such entry.
        for (int id : {901, 902})
            s.push_back({QStringLiteral("Journal"), {{"JOURNALID", id}, {"DATE", 80300}}});
    });
    const QStringList before = everything(path);
    // The refused key stops the conversion at result 3 and leaves every table as it was. The
    // message names both JournalIds and the shared key values.
    EXPECT_EQ(convert(path).result, 3);
    EXPECT_EQ(everything(path), before);
    const QString said = prompts().messages().back().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral(
        "Couldn't add new record - ConvertJournalV5 - aborting conversion: the Journal record of JournalId 902 has "
        "the same LinkKey (LinkType 0, LINKCODE 0) as the one of JournalId 901.||The data file stays at version 5")))
        << said.toStdString();
}

TEST_F(StepsOneToSixTest, AVersionOneFileStoppedAtSevenEndsAsOneConvertedInOnePass)
{
    // Adds a Documents row tied to matter 3, so the step named ConvertDocumentsV7 has a record to
    // convert.
    const auto withDocument = [](std::vector<OldSeedRow>& s) {
        s.push_back({QStringLiteral("Documents"),
                     {{"DOCUMENTID", 1}, {"CONTEXT", "Matter"}, {"CONTEXTID", 3}, {"TEMPLATENAME", "Letter.dot"}}});
    };
    const QString straight = oldFile(1, QStringLiteral("Straight.ZRN"), withDocument);
    ASSERT_EQ(convert(straight).result, 5);

    const QString path = oldFile(1, {}, withDocument);
    // With a fault in the documents step, the file ends at version 700, because the earlier steps
    // were kept. The next open carries it on from there.
    conversionFault() = {QStringLiteral("ConvertDocumentsV7"), 1};
    EXPECT_EQ(convert(path).result, 3);
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT VERSION FROM Version")), QStringList{QStringLiteral("700")});
    conversionFault() = {};
    ASSERT_EQ(convert(path).result, 5);
    // The file converted in two passes must match one converted in one pass, in its probes, its
    // document's JobCode and its schema.
    EXPECT_EQ(dump(path), dump(straight));
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT DOCUMENTID, JobCode FROM Documents")),
              QStringList{QStringLiteral("1|3")});
    EXPECT_EQ(test::schemaOf(path), test::schemaOf(straight));
}

TEST_F(StepsOneToSixTest, TheFieldCatalogueOfVersionThreeIsConvertedWhereItIsKept)
{
    // The field catalogue is a file of its own. The test points the Fields table at it and puts
    // back the earlier location at its end.
    const QString fields = m_dir.filePath(QStringLiteral("Fields.dat"));
    ASSERT_TRUE(makeOldFieldsFile(fields, {},
                                  {{QStringLiteral("Fields"),
                                    {{"CODE", 1},
                                     {"NAME", "ClientName"},
                                     {"FORMULA", "MAT:ClientName"},
                                     {"DESCRIPTION", "The client"},
                                     {"DEFAULTFORMAT", "@s60"}}}}));
    const QString kept = TableLocation(Fields::table());
    SetTableLocation(Fields::table(), fields);
    const QString probe = QStringLiteral("SELECT CODE, Name, FORMULA, Description, DEFAULTFORMAT, PROMPTFORCONTACT "
                                         "FROM Fields");
    // Converting a version-3 data file converts the catalogue where it is kept; PROMPTFORCONTACT,
    // which was not seeded, ends as 0.
    ASSERT_EQ(convert(oldFile(3)).result, 5);
    EXPECT_EQ(queryRows(fields, probe), QStringList{QStringLiteral("1|ClientName|MAT:ClientName|The client|@s60|0")});
    // The catalogue is shared: the next file's conversion finds it current.
    const QByteArray converted = test::bytesOf(fields);
    // A second file's conversion leaves the catalogue's bytes unchanged, as it is already current.
    ASSERT_EQ(convert(oldFile(2)).result, 5);
    EXPECT_EQ(test::bytesOf(fields), converted);
    SetTableLocation(Fields::table(), kept);
}

TEST_F(StepsOneToSixTest, APracticeMadeBackIntoVersionsOneThreeAndFiveComesThroughWhole)
{
    // A fixed today keeps the built practice the same on every run, so the old files made from it
    // are comparable.
    PracticeMaker maker(PracticeSize{20, 60, 600});
    maker.setToday(PracticeMaker::fixedToday());
    QString made = m_dir.filePath(QStringLiteral("Practice.ZRN"));
    ASSERT_TRUE(maker.build(made));
    const auto rows = [](const QString& file, const char* sql) { return queryRows(file, QString::fromLatin1(sql)); };
    for (int version : {1, 3, 5}) {
        SCOPED_TRACE(version);
        const QString path = m_dir.filePath(QStringLiteral("Made%1.ZRN").arg(version));
        // Writes the practice back into the old version's layouts, taking its rows from the built
        // file.
        const Status s = makeOldVersion(path, version, made);
        ASSERT_TRUE(s) << s.message.toStdString();
        ASSERT_EQ(convert(path).result, 5) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(verifyErrors(path).isEmpty()) << verifyErrors(path).join(QLatin1Char('\n')).toStdString();
        // Counts and sums of work items, invoices, income, matters, contacts, users, appointments,
        // expenditures and ledgers must equal the practice the old file was made from.
        for (const char* sql :
             {"SELECT count(*), sum(Price), sum(GST) FROM WorkItem", "SELECT count(*), sum(InvoiceTotal) FROM Invoice",
              "SELECT count(*), sum(Amount + GST) FROM Income", "SELECT count(*) FROM Matter",
              "SELECT count(*) FROM Firm WHERE ContactType IN (0, 1, 3)",
              "SELECT count(*), sum(ACCESSRIGHTS_1), sum(ACCESSRIGHTS_40), sum(RATEPERHOUR) FROM Users",
              "SELECT count(*) FROM Appointment", test::kExpenditureSums, test::kLedgerSums})
            EXPECT_EQ(rows(path, sql), rows(made, sql)) << sql;
        // Every matter contact names a contact.
        EXPECT_EQ(rows(path, "SELECT count(*) FROM MatterContact m LEFT JOIN Firm c ON c.ContactCode = m.PERSONCODE "
                             "WHERE c.ContactCode IS NULL"),
                  QStringList{QStringLiteral("0")});
    }
}

} // namespace steps1to6
} // namespace
} // namespace zarn

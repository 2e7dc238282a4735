/*
 * Drives the data-file conversion ladder from each old version up to the current one, and checks
 * what it keeps, what it refuses and what it undoes. seedAt writes one set of rows at the layouts
 * a version used, and makeOldVersion builds the file from them. ConvertDataFile runs the steps
 * under the recorded prompts. dump reads fixed probes back as "Table: row" lines, to compare with
 * expectedAfter or with a file converted straight through. The fixture stubs the support telephone
 * and clears any injected conversion fault after each test, so a fault set by one test cannot
 * reach the next.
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
#include "datafile/BackupDataFile.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "frame/PasswordHash.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn {
namespace {
namespace ladder {

using test::prompts;
using test::queryRows;

using Values = std::vector<std::pair<QString, QVariant>>;

// Finds the layout name that layoutsAtVersion gives the table with this label at the version, or
// an empty string when it lists none for it.
QString layoutAt(int version, const char* table)
{
    for (const auto& [t, l] : layoutsAtVersion(version))
        if (t->label() == QLatin1String(table))
            return l->name;
    return {};
}

// The cases of the conversion's steps, written at the layouts of `version`.
std::vector<OldSeedRow> seedAt(int version)
{
    // The documents layout decides which columns the seed may carry. DOCV7 gets neither type nor
    // class, and DOCV9 gets the type only. JOBCODE is written only for DOCV11 or when no layout is
    // listed, and DRAFTSTATUS only in the latter case.
    const QString docs = layoutAt(version, "Documents");
    std::vector<OldSeedRow> rows;
    const auto add = [&](const char* table, Values v) { rows.push_back({QString::fromLatin1(table), std::move(v)}); };
    add("Matter", {{"JOBCODE", 3},
                   {"MATTER", "Smith v Jones"},
                   {"REFERENCE", "REF-0000-1111-2222-333344"},
                   {"SHORTNAME", "SMITH"},
                   {"NOTES", "Briefed by Jones Partners"}});
    add("Invoice", {{"InvoiceCode", 15}, {"JobCode", 3}});
    // Documents of a matter, a contact and an invoice; the second is a physical document (type 2).
    for (int id = 1; id <= 3; ++id) {
        // Document 1 belongs to matter 3, document 2 to contact 4, and document 3 to invoice 15,
        // which the seeded invoice ties to job 3.
        const char* context = id == 1 ? "Matter" : id == 2 ? "Contact" : "Invoice";
        Values v{{"DOCUMENTID", id},
                 {"CONTEXT", context},
                 {"CONTEXTID", id == 1   ? 3
                               : id == 2 ? 4
                                         : 15},
                 {"TEMPLATENAME", "Letter.dot"}};
        if (docs != QLatin1String("DOCV7"))
            v.push_back({"DOCUMENTTYPE", id == 2 ? 2 : 0});
        if (docs != QLatin1String("DOCV7") && docs != QLatin1String("DOCV9"))
            v.push_back({"DOCUMENTCLASS", id == 2 ? 2 : 0});
        if (docs == QLatin1String("DOCV11") || docs.isEmpty())
            v.push_back({"JOBCODE", id == 2 ? 0 : 3});
        if (docs.isEmpty())
            v.push_back({"DRAFTSTATUS", 1});
        add("Documents", v);
    }
    add("Authority", {{"AUTHORITYCODE", 1},
                      {"AUTHORITY", "Donoghue v Stevenson"},
                      {"WEBADDRESS", "https://example.org/donoghue"},
                      {"REFERENCE", "[1932] AC 562"}});
    add("Appointment", {{"APPOINTMENTID", 1}, {"FREQUENCY", 0}, {"SUBJECT", "Conference"}});
    add("Appointment", {{"APPOINTMENTID", 2}, {"FREQUENCY", 3}, {"SUBJECT", "Weekly call"}});
    add("AptmntExc", {{"APPOINTMENTID", 2}, {"EXCEPTIONDATE", 80010}, {"APPOINTMENTREMOVED", 1}});
    add("Tasks", {{"TASKCODE", 1}, {"JOBCODE", 3}, {"STATUS", "In Progress"}, {"DESCRIPTION", "Draft advice"}});
    add("Contact",
        {{"CONTACTCODE", 4}, {"CONTACTNAME", "Jones Partners"}, {"COMPANYCONTACTCODE", 9}, {"POSTALSUBURB", "Carlton"}});
    add("Chronology",
        {{"JOBCODE", 3}, {"CHRONOLOGYCODE", 1}, {"REFERENCE", "Exhibit A"}, {"ADDITIONALTEXT", "Signed copy"}});
    add("WorkItems", {{"JOBCODE", 3}, {"WORKITEMCODE", 1}, {"ITEMDATE", 80000}, {"INVOICECODE", 15}, {"PRICE", 10000}});
    add("WorkItems", {{"JOBCODE", 3}, {"WORKITEMCODE", 2}, {"ITEMDATE", 80001}, {"INVOICECODE", 0}, {"PRICE", 5000}});
    Values system{{"BARRISTERSNAME", "A Barrister"}, {"GSTPAYABLEACCOUNT", 41}, {"TAXRATE", 1000}};
    // Only the SYSV9 layout is seeded with an invoice header.
    if (layoutAt(version, "System") == QLatin1String("SYSV9"))
        system.push_back({"INVOICEHEADER", "Tax invoice"});
    add("System", system);
    add("EstimateItem", {{"ESTIMATECODE", 3},
                         {"ESTIMATEITEMCODE", 1},
                         {"ORDER", 1},
                         {"QUANTITYFROM", 150},
                         {"PRICETO", 99999},
                         {"SERVICE", "Advice"}});
    // A write-off of 100.00 plus GST 10.00 whose income-account item shows 110.00.
    add("Income", {{"IncomeCode", 5},
                   {"IncomeClass", "Write Off"},
                   {"IncomeDate", 80100},
                   {"Amount", 10000},
                   {"GST", 1000},
                   {"IncomeAccountCode", 40}});
    // The journal links to income 5. Its income-account item holds 11000 and its GST-account item
    // 0, which FixWriteOffs is expected to turn into 10000 and 1000.
    add("Journal", {{"JournalId", 9}, {"LinkType", 2}, {"LINKCODE", 5}});
    add("JournalItem", {{"JournalId", 9}, {"AccountCode", 40}, {"Amount", 11000}, {"DebitCredit", "DR"}});
    add("JournalItem", {{"JournalId", 9}, {"AccountCode", 41}, {"Amount", 0}, {"DebitCredit", "DR"}});
    // The password is seeded as plain text; the first test checks that it still verifies after
    // conversion.
    add("Users", {{"USERCODE", 1}, {"USERID", "AB"}, {"USERPASSWORD", "secret"}});
    return rows;
}

struct Probe {
    const char* table;
    const char* sql;
};
// Each probe is labelled with the old table name, while its query reads the table under its
// converted name. For example, AptmntExc is read from ApptCount, Contact from Firm and WorkItems
// from WorkItem.
const Probe kProbes[] = {
    {"Matter", "SELECT JobCode, Matter, Reference, ShortName, Notes, CompletedDate FROM Matter"},
    {"Documents", "SELECT DOCUMENTID, JobCode, DocumentClass, DocumentType, DraftStatus, TEMPLATENAME, Description "
                  "FROM Documents ORDER BY zRowId"},
    {"Authority", "SELECT AuthorityCode, Authority, WebAddress, Reference, Comment FROM Authority"},
    {"Appointment", "SELECT AppointmentId, FREQUENCY, SUBJECT FROM Appointment ORDER BY zRowId"},
    {"AptmntExc", "SELECT APPOINTMENTID, ExceptionDate, APPOINTMENTREMOVED FROM ApptCount"},
    {"Tasks", "SELECT TaskCode, JobCode, Status, TemplateOperation, TEMPLATE, DOCUMENTPACKID, Description FROM Tasks"},
    {"Contact", "SELECT ContactCode, ContactName, CompanyContactCode, PostalSuburb, UserCode FROM Firm"},
    {"Chronology", "SELECT JobCode, CHRONOLOGYCODE, Reference, AdditionalText FROM Chronology"},
    {"WorkItems", "SELECT WORKITEMCODE, InvoiceCode, ItemDate, INVOICEORDER, Price FROM WorkItem ORDER BY zRowId"},
    {"System", "SELECT BARRISTERSNAME, SUMMARYINVOICETEMPLATE, SAVEDOCUMENTS, TemplateHeader, GSTPAYABLEACCOUNT, "
               "TAXRATE FROM System"},
    {"EstimateItem", "SELECT ESTIMATEITEMCODE, QUANTITYFROM, PriceTo, Service FROM EstimateItem"},
    {"JournalItem", "SELECT JournalId, AccountCode, Amount FROM JournalItem ORDER BY AccountCode"},
    {"Version", "SELECT VERSION FROM Version"},
};

// The records the cases end as, written from the steps' rules: what each
// step does only happens to a file that was at that step's old layout.
QStringList expectedAfter(int version)
{
    QStringList out;
    // Columns the seed never set, such as CompletedDate here, are expected to come out of the
    // conversion as 0.
    out << QStringLiteral("Matter: 3|Smith v Jones|REF-0000-1111-2222-333344|SMITH|Briefed by Jones Partners|0");
    // A DOCV7 file had no type or class, so every document ends with type 1 and class 0, even the
    // physical one. The matter and invoice documents still end with job 3.
    if (version == 7) { // DOCV7: type 1, no class
        out << QStringLiteral("Documents: 1|3|0|1|1|Letter.dot|") << QStringLiteral("Documents: 2|0|0|1|1|Letter.dot|")
            << QStringLiteral("Documents: 3|3|0|1|1|Letter.dot|");
    } else { // the old type becomes the class (version 8, 9); later files had classes already
        out << QStringLiteral("Documents: 1|3|0|0|1|Letter.dot|") << QStringLiteral("Documents: 2|0|2|2|1|Letter.dot|")
            << QStringLiteral("Documents: 3|3|0|0|1|Letter.dot|");
    }
    out << QStringLiteral("Authority: 1|Donoghue v Stevenson|https://example.org/donoghue|[1932] AC 562|");
    // Files up to version 8 end with the one-off appointment's frequency changed from 0 to 1,
    // while the weekly one keeps 3.
    out << (version <= 8 ? QStringLiteral("Appointment: 1|1|Conference")
                         : QStringLiteral("Appointment: 1|0|Conference"))
        << QStringLiteral("Appointment: 2|3|Weekly call");
    out << QStringLiteral("AptmntExc: 2|80010|1");
    out << QStringLiteral("Tasks: 1|3|In Progress|0||0|Draft advice");
    out << QStringLiteral("Contact: 4|Jones Partners|9|Carlton|0");
    out << QStringLiteral("Chronology: 3|1|Exhibit A|Signed copy");
    // For version 9 or older, the invoiced work item gets an invoice order equal to its date,
    // 80000, and the uninvoiced one stays 0.
    out << (version <= 9 ? QStringLiteral("WorkItems: 1|15|80000|80000|10000")
                         : QStringLiteral("WorkItems: 1|15|80000|0|10000"))
        << QStringLiteral("WorkItems: 2|0|80001|0|5000");
    // Version 9 and older gain a summary invoice template and SAVEDOCUMENTS 1; later files keep
    // these empty and 0.
    out << (version <= 9 ? QStringLiteral("System: A Barrister|Summary Invoice.dot|1||41|1000")
                         : QStringLiteral("System: A Barrister||0||41|1000"));
    out << QStringLiteral("EstimateItem: 1|150|99999|Advice");
    // The write-off correction moves 1000 from the income-account item to the GST item, leaving
    // 10000 and 1000.
    out << QStringLiteral("JournalItem: 9|40|10000") << QStringLiteral("JournalItem: 9|41|1000");
    // Every file ends at 1400. This is the same hundreds form that the backup check uses, where
    // version 9 is stored as 900.
    out << QStringLiteral("Version: 1400");
    return out;
}

// A failed probe shows up as a "Table: <error: ...>" line, so a missing or misnamed table fails
// the comparison instead of vanishing from it.
QStringList dump(const QString& path)
{
    QStringList out;
    for (const Probe& p : kProbes)
        for (const QString& row : queryRows(path, QString::fromLatin1(p.sql)))
            out << QString::fromLatin1(p.table) + QStringLiteral(": ") + row;
    return out;
}

class LadderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setBusyTimeout(200);
        // Messages that quote the support number get a fixed text, which the write-off cases match
        // word for word.
        services().SupportTelephone = [] { return QStringLiteral("03 9600 0000"); };
    }
    void TearDown() override
    {
        // Cleared so that a fault injected by one test cannot make conversions fail in later
        // tests.
        conversionFault() = {};
        services().SupportTelephone = {};
    }

    QString oldFile(int version, const QString& name = {})
    {
        // The default name V<version>.ZRN keeps each version's file apart in the shared temporary
        // folder.
        const QString path = m_dir.filePath(name.isEmpty() ? QStringLiteral("V%1.ZRN").arg(version) : name);
        const Status s = makeOldVersion(path, version, {}, seedAt(version));
        EXPECT_TRUE(s) << s.message.toStdString();
        return path;
    }
    QStringList backups() const
    {
        // Conversion backups are recognised by the .BKP.converted part of their names; tests that
        // expect none check that this list is empty.
        return QDir(m_dir.path()).entryList({QStringLiteral("*.BKP.converted*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
};

TEST_F(LadderTest, EveryStartVersionReachesTheCurrentOneWithItsRecords)
{
    // A newly created file is the reference that every converted schema must equal.
    const QString fresh = m_dir.filePath(QStringLiteral("New.ZRN"));
    ASSERT_TRUE(schema::createDataFile(fresh));
    for (int version = 7; version <= 13; ++version) {
        SCOPED_TRACE(version);
        const QString path = oldFile(version);
        prompts().clear();
        // The queued Yes answers the conversion question, and unansweredLeft() later confirms that
        // it was used.
        prompts().answer(Button::Yes);
        const ConversionOutcome o = ConvertDataFile(path);
        EXPECT_EQ(o.result, 5);
        EXPECT_EQ(dump(path), expectedAfter(version));
        EXPECT_EQ(test::schemaOf(path), test::schemaOf(fresh));
        const QStringList password = queryRows(path, QStringLiteral("SELECT USERPASSWORD FROM Users"));
        ASSERT_EQ(password.size(), 1);
        EXPECT_TRUE(VerifyPassword(password.front(), QStringLiteral("secret")));
        // The backup beside the file holds it as it was.
        ASSERT_TRUE(QFileInfo::exists(o.backup));
        // The backup keeps the old version number, for example 900 for a version 9 file.
        EXPECT_EQ(queryRows(o.backup, QStringLiteral("SELECT VERSION FROM Version")),
                  QStringList{QString::number(version * 100)});
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Convert Data File"));
        // The question defaults to No, so dismissing it does not convert.
        EXPECT_EQ(prompts().messages().front().defaultButton, Button::No);
        EXPECT_FALSE(prompts().unansweredLeft());
    }
}

TEST_F(LadderTest, VersionsItCannotConvertAndNoLeaveTheFileUntouched)
{
    const QString path = oldFile(13);
    struct Case {
        const char* sql;
        int answer; // to the question; 0 when none is asked
        uint8_t result;
        bool explained;
        const char* title; // the first message
        const char* text;
    } cases[] = {
        {"DELETE FROM Version; INSERT INTO Version(VERSION) VALUES(1400)", 0, 0, false, nullptr, nullptr},
        // Version 1 without the old system record step 1 to 2 needs: the open says the conversion failed.
        {"DELETE FROM Version", 0, 3, false, nullptr, nullptr},
        {"DELETE FROM Version; INSERT INTO Version(VERSION) VALUES(0)", 0, 3, true, "Data File",
         "You are attempting to open a later version"},
        {"DELETE FROM Version; INSERT INTO Version(VERSION) VALUES(-100)", 0, 3, true, "Data File",
         "You are attempting to open a later version"},
        {"DELETE FROM Version; INSERT INTO Version(VERSION) VALUES(1500)", 0, 3, true, "Data File",
         "You are attempting to open a later version"},
        {"DELETE FROM Version; INSERT INTO Version(VERSION) VALUES(1300)", Button::No, 3, false, "Convert Data File",
         "Do you want to continue?"},
    };
    // Each case rewrites the Version table of the same version 13 file first and takes the byte
    // snapshot after that, so only the conversion's own writes are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_TRUE(test::runSql(path, QString::fromLatin1(c.sql)));
        const QByteArray before = test::bytesOf(path);
        prompts().clear();
        // No answer is queued when no question is expected.
        if (c.answer)
            prompts().answer(c.answer);
        const ConversionOutcome o = ConvertDataFile(path);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.explained, c.explained);
        // Whether the file is already current, cannot be converted or gets a No, it stays byte for
        // byte the same and no backup is made.
        EXPECT_EQ(test::bytesOf(path), before);
        EXPECT_TRUE(backups().isEmpty());
        if (!c.title) {
            EXPECT_TRUE(prompts().messages().empty());
            continue;
        }
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QString::fromLatin1(c.title));
        EXPECT_TRUE(prompts().messages().front().text.contains(QString::fromLatin1(c.text)));
    }
}

TEST_F(LadderTest, AFileOpenElsewhereIsRefusedBeforeTheQuestion)
{
    const QString path = oldFile(12);
    const QByteArray before = test::bytesOf(path);
    // A second connection that has read from the file holds it open, and the conversion must
    // detect this before asking anything.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM Version", nullptr, nullptr, nullptr), SQLITE_OK);
    prompts().clear();
    const ConversionOutcome o = ConvertDataFile(path);
    // Closed only after the conversion, so the file stays open elsewhere for the whole attempt.
    sqlite3_close(other);
    EXPECT_EQ(o.result, 3);
    EXPECT_TRUE(o.explained);
    // Only the refusal is shown, which proves the conversion question was never asked.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Convert Data File"));
    EXPECT_TRUE(prompts().messages().front().text.contains(QStringLiteral("is open in another window")));
    EXPECT_EQ(test::bytesOf(path), before);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(LadderTest, AFailedBackupConvertsNothing)
{
    const QString path = oldFile(13);
    // A "-wal" beside the backup's name would be applied to the copy: the backup refuses the name.
    QFile stale(conversionBackupName(path, DateTime::today()) + QStringLiteral("-wal"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const QByteArray before = test::bytesOf(path);
    prompts().clear();
    prompts().answer(Button::Yes);
    const ConversionOutcome o = ConvertDataFile(path);
    EXPECT_EQ(o.result, 3);
    EXPECT_TRUE(o.explained);
    // The question comes first, followed by the backup failure.
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Backup Failed"));
    EXPECT_EQ(test::bytesOf(path), before);
}

TEST_F(LadderTest, AFailedStepLeavesTheLastCompletedVersionAndTheNextOpenResumes)
{
    // Converted straight through with no fault, as the reference that the resumed file must match.
    const QString straight = oldFile(9, QStringLiteral("Straight.ZRN"));
    prompts().answer(Button::Yes);
    ASSERT_EQ(ConvertDataFile(straight).result, 5);

    const QString path = oldFile(9);
    // Version 9 keeps its authorities at the layout step 11 to 12 converts.
    conversionFault() = {QStringLiteral("ConvertAuthorityV11"), 1};
    prompts().clear();
    prompts().answer(Button::Yes);
    const ConversionOutcome failed = ConvertDataFile(path);
    EXPECT_EQ(failed.result, 3);
    EXPECT_TRUE(failed.explained);
    // Steps 9 to 10 and 10 to 11 completed; step 11 to 12 was undone whole.
    EXPECT_EQ(queryRows(path, QStringLiteral("SELECT VERSION FROM Version")), QStringList{QStringLiteral("1100")});
    // True when the named table is at the given old layout. AUTV11 still present shows that the
    // failed step left authorities untouched, and MATV9 gone shows that an earlier step kept its
    // work.
    const auto at = [&](const char* layout) {
        ConversionFile::Refusal refusal;
        QString error;
        auto f = ConversionFile::open(path, false, refusal, error);
        LayoutState s = LayoutState::Other;
        return f && layoutState(*f, oldShape(*oldLayout(QString::fromLatin1(layout))), s, error)
               && s == LayoutState::At;
    };
    EXPECT_TRUE(at("AUTV11"));
    EXPECT_FALSE(at("MATV9"));
    // No table or index whose name ends in 2 remains after the undo.
    EXPECT_TRUE(queryRows(path, QStringLiteral("SELECT name FROM sqlite_schema WHERE name LIKE '%2'")).isEmpty());
    ASSERT_FALSE(prompts().messages().empty());
    const PromptMessage& said = prompts().messages().back();
    EXPECT_TRUE(
        said.text.startsWith(QStringLiteral("Couldn't add new record - ConvertAuthorityV11 - aborting conversion")));
    EXPECT_TRUE(said.text.contains(QStringLiteral("stays at version 11")));
    // The message names the backup, which must exist on disk.
    EXPECT_TRUE(said.text.contains(failed.backup));
    EXPECT_TRUE(QFileInfo::exists(failed.backup));

    conversionFault() = {};
    prompts().clear();
    prompts().answer(Button::Yes);
    // With the fault cleared, the next conversion resumes from version 11 and ends identical to
    // the straight one in both rows and schema.
    EXPECT_EQ(ConvertDataFile(path).result, 5);
    EXPECT_EQ(dump(path), dump(straight));
    EXPECT_EQ(test::schemaOf(path), test::schemaOf(straight));
}

TEST_F(LadderTest, FixWriteOffsCorrectsEachWriteOffOnItsOwn)
{
    const QString path = oldFile(13);
    prompts().answer(Button::Yes);
    ASSERT_EQ(ConvertDataFile(path).result, 5);
    // Runs FixWriteOffs on its own inside an immediate transaction and returns its messages as
    // "title|text" lines.
    const auto fix = [&] {
        prompts().clear();
        ConversionFile::Refusal refusal;
        QString error;
        auto f = ConversionFile::open(path, true, refusal, error);
        EXPECT_TRUE(f && f->exec("BEGIN IMMEDIATE"));
        ConversionRun run;
        run.file = f.get();
        FixWriteOffs(run);
        EXPECT_TRUE(f->exec("COMMIT"));
        QStringList said;
        for (const PromptMessage& m : run.messages)
            said << m.title + QLatin1Char('|') + m.text;
        return said;
    };
    const QString items = QStringLiteral("SELECT AccountCode, Amount FROM JournalItem ORDER BY AccountCode");
    struct Case {
        const char* what;
        const char* sql;
        QStringList said;
        QStringList items;
    } cases[] = {
        {"a second run changes nothing", "SELECT 1", {}, {"40|10000", "41|1000"}},
        {"the GST item is missing: the write-off is left as it was",
         "UPDATE JournalItem SET Amount=11000 WHERE AccountCode=40; DELETE FROM JournalItem WHERE AccountCode=41",
         {"Fix Write Offs|Couldn't locate journal item for GST account to fix Write Off. Please contact Zarn on 03 "
          "9600 0000"},
         {"40|11000"}},
        {"the journal is missing",
         "DELETE FROM Journal",
         {"Fix Write Offs|Couldn't locate journal (for income : 5) to fix Write Off. Please contact Zarn on 03 9600 "
          "0000"},
         {"40|11000"}},
    };
    // The cases run in order on the same file, so each starts from the items the previous one
    // left. That is why the journal case still sees 40|11000 from the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::runSql(path, QString::fromLatin1(c.sql)));
        EXPECT_EQ(fix(), c.said);
        EXPECT_EQ(queryRows(path, items), c.items);
    }
}

} // namespace ladder
} // namespace
} // namespace zarn

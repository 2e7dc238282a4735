/*
 * Tests how a new practice data file is created and how the later seeding steps top up a file that
 * already exists. The helpers read counts straight from the file over the raw SQLite engine. A
 * scoped DiskFull object makes every connection opened while it lives fail partway, either by
 * capping the page count or by refusing inserts into the Email table. Each test checks what
 * CreateDataFile returns (1 when the file was made or seeded, 0 when it was refused, cancelled or
 * failed) and also the messages and file dialogs the prompt recorder captured.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "datafile/CreateDataFile.h"
#include "datafile/DefaultRecords.h"
#include "dictionary/RelationManager.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/TextNote.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/Version.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"

namespace zarn::test {

namespace {

using CreateDataFileTest = LifecycleTest;

int64_t scalar(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return n;
}

// While one of these lives, every connection opened fails the way a full
// disk would: growing its file past `pages` pages, or (pages 0) writing the
// e-mail templates, part-way through the default records, which all fit in
// the pages the new tables already have.
int g_maxPages = 0;

// Authorizer callback. For an SQLITE_INSERT check the third argument is the table name, so only
// inserts into "Email" are denied and every other table can still be written. The denial makes the
// statement fail when it is prepared.
int refuseEmails(void*, int action, const char* table, const char*, const char*, const char*)
{
    return action == SQLITE_INSERT && table && QByteArray(table) == "Email" ? SQLITE_DENY : SQLITE_OK;
}

int provokeFailure(sqlite3* db, const char**, const struct sqlite3_api_routines*)
{
    if (g_maxPages) {
        const QByteArray pragma = "PRAGMA max_page_count=" + QByteArray::number(g_maxPages);
        sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    } else {
        sqlite3_set_authorizer(db, &refuseEmails, nullptr);
    }
    return SQLITE_OK;
}

// Registering in the constructor and cancelling in the destructor confines the failure to
// connections opened inside the object's scope. Connections opened after it is destroyed behave
// normally. The cast gives the function-pointer type that sqlite3_auto_extension takes for its
// entry point.
struct DiskFull {
    explicit DiskFull(int pages)
    {
        // Set before the registration, because provokeFailure reads it each time a connection
        // opens.
        g_maxPages = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&provokeFailure));
    }
    ~DiskFull() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&provokeFailure)); }
};

// Hidden and system entries are included, so a leftover dot-file, journal or -wal counts as
// something left behind.
QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// LabelTemplate starts empty because label templates are added only by the
// CreateMode::LabelTemplates step, as SeedingStepsAddOnlyWhatIsMissing shows.
TEST_F(CreateDataFileTest, NewFileHoldsEveryDefaultRecordAndNoUser)
{
    const TempDataFile f = TempDataFile::withDefaults();
    EXPECT_EQ(rows<Account>(f.path()), 69);
    EXPECT_EQ(rows<Emails>(f.path()), 6);
    EXPECT_EQ(rows<Kit>(f.path()), 8);
    EXPECT_EQ(rows<KitItem>(f.path()), 17);
    EXPECT_EQ(rows<Lookups>(f.path()), 23);
    EXPECT_EQ(rows<TextNote>(f.path()), 54);
    EXPECT_EQ(rows<System>(f.path()), 1);
    EXPECT_EQ(rows<LabelTemplate>(f.path()), 0);
    EXPECT_EQ(rows<Users>(f.path()), 0);

    EXPECT_EQ(rows<Version>(f.path()), 1);
    EXPECT_EQ(scalar(f.path(), "SELECT \"VERSION\" FROM \"Version\""), 1400); // 14.00
}

// Spot-checks field values of chosen default records, fetched by key. A mistyped literal in the
// defaults fails here even when every row count still matches.
TEST_F(CreateDataFileTest, DefaultRecordsAreWrittenExactly)
{
    const TempDataFile f = TempDataFile::withDefaults();
    ThreadContext ctx(f.path());

    // Account key 70 is checked against its name, its parent code 93, and its class and number,
    // which are held as text.
    const std::optional<Account> clothing = test::fetched(ctx.file<Account>(), Account::AccountKey, {70});
    ASSERT_TRUE(clothing);
    EXPECT_EQ(clothing->AccountName, QStringLiteral("Accumulated depreciation  - Clothing"));
    EXPECT_EQ(clothing->PARENTCODE, 93);
    EXPECT_EQ(clothing->AccountClass, QStringLiteral("2"));
    EXPECT_EQ(clothing->AccountNumber, QStringLiteral("4400"));
    EXPECT_EQ(clothing->Active, 1);
    const std::optional<Account> assets = test::fetched(ctx.file<Account>(), Account::AccountKey, {1});
    ASSERT_TRUE(assets);
    EXPECT_EQ(assets->AccountNumber, QStringLiteral("0000"));
    EXPECT_EQ(assets->AccountType, 1);
    const std::optional<Account> visa = test::fetched(ctx.file<Account>(), Account::AccountKey, {44});
    ASSERT_TRUE(visa);
    EXPECT_EQ(visa->AccountType, 3);

    const std::optional<Emails> plain = test::fetched(ctx.file<Emails>(), Emails::EMAILKEY, {2});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->NAME, QStringLiteral("Standard - Plain"));
    EXPECT_EQ(plain->HTML, 0);
    EXPECT_EQ(plain->Text,
              QStringLiteral("Dear <i:m-csal>,\r\n\r\n\r\n\r\nYours sincerely\r\n\r\n<i:s-bn>\r\n\r\n<i:s-stmnt5>"));
    const std::optional<Emails> receipt = test::fetched(ctx.file<Emails>(), Emails::EMAILKEY, {5});
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->TOADDRESS, QStringLiteral("<i:m-cemail>"));
    EXPECT_EQ(receipt->SUBJECT, QStringLiteral("<i:m-mat>"));
    EXPECT_EQ(receipt->ATTACHMENT, QStringLiteral("<i:receipt>"));
    EXPECT_EQ(receipt->Text,
              QStringLiteral(
                  "&lt;i:today&gt;<br><br><br><br>&lt;i:m-cfor&gt;<br>&lt;i:f-fn&gt;<br>&lt;i:f-addr1&gt;<br>"
                  "&lt;i:f-addr2&gt;<br>&lt;i:f-sub&gt; &lt;i:f-state&gt; &lt;i:f-pc&gt;<br><br>Ref: "
                  "&lt;i:m-ref&gt;<br><br>Dear &lt;i:m-csal&gt;,<br><br>Re: &lt;i:m-mat&gt;<br><br>Please find "
                  "attached receipt &lt;i:r-id&gt; for the amount of &lt;i:r-amt&gt; that we recently "
                  "received.<br><br>Thank you for your continuing instructions.<br><br><br>Yours sincerely"
                  "<br><br><br><br><br>&lt;i:s-bn&gt;<br><br>&lt;i:s-stmnt5&gt;<br>"));
    const std::optional<Emails> standard = test::fetched(ctx.file<Emails>(), Emails::EMAILKEY, {1});
    ASSERT_TRUE(standard);
    EXPECT_TRUE(standard->Text.contains(
        QStringLiteral("<SPAN lang=EN-AU style=\"FONT-SIZE: 8.5pt; FONT-FAMILY: 'Times New Roman';")));
    EXPECT_TRUE(standard->Text.endsWith(QStringLiteral("\">&lt;i:s-stmnt5&gt;</SPAN></P></FONT></BODY></HTML>")));

    const std::optional<Kit> pack = test::fetched(ctx.file<Kit>(), Kit::KitNameKey, {QStringLiteral("Receipt")});
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->Context, QStringLiteral("Receipt"));
    // The Receipt pack's items are read in KitOrderKey order. The expected orders 1 and 3 show
    // that the stored order values keep their gap and are not renumbered.
    std::vector<int> orders;
    for (const KitItem& i : test::rowsOf(ctx.file<KitItem>(), KitItem::KitOrderKey, {pack->KITCODE}))
        orders.push_back(i.ORDER);
    EXPECT_EQ(orders, (std::vector<int>{1, 3}));

    const std::optional<TextNote> note = test::fetched(ctx.file<TextNote>(), TextNote::NoteIdKey, {8});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->NOTETEXT, QStringLiteral("Attend Registrar's Judgment"));
    EXPECT_TRUE(test::fetched(ctx.file<Lookups>(), Lookups::LookupKey,
                              {QStringLiteral("Court"), QStringLiteral("NSW Land and Environment Court")}));

    // A new file holds exactly one System record, with the barrister's name left empty, and its
    // rates, accounts and due-date offset already filled in.
    const std::vector<System> sys = test::rowsOf(ctx.file<System>(), System::BarristerKey);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_TRUE(sys.front().BARRISTERSNAME.isEmpty());
    EXPECT_EQ(sys.front().AccountingType, QStringLiteral("Accrual"));
    EXPECT_EQ(sys.front().TAXRATE, Decimal(1000, 2));
    EXPECT_EQ(sys.front().INTERESTRATE, Decimal(900, 2));
    EXPECT_EQ(sys.front().RECEIVABLESACCOUNT, 9);
    EXPECT_EQ(sys.front().BADDEBTACCOUNT, 50);
    EXPECT_EQ(sys.front().FEEAGREEMENTSTATEMENT,
              QStringLiteral("This invoice is pursuant to the costs agreement dated"));
    EXPECT_EQ(sys.front().DUEDATEOFFSET, 30);
}

TEST_F(CreateDataFileTest, ExtensionIsAddedUnlessTheNameHasIt)
{
    // Each case pairs the name typed with the name the file must end up under. The extension is
    // matched regardless of case, and a different extension such as .v2 is kept, with .ZRN
    // appended after it.
    struct Case {
        const char* typed;
        const char* made;
    } cases[] = {
        {"Practice", "Practice.ZRN"},
        {"Smith.zrn", "Smith.zrn"},
        {"Jones.ZRN", "Jones.ZRN"},
        {"Brown.v2", "Brown.v2.ZRN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString name = file(QString::fromUtf8(c.typed));
        // CreateDataFile takes the name by reference and rewrites it to the name actually used,
        // which is what the next line compares.
        ASSERT_EQ(CreateDataFile(name, 0), 1);
        EXPECT_EQ(name, file(QString::fromUtf8(c.made)));
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_EQ(rows<Account>(name), 69);
    }
    // A successful create shows no message at all.
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(CreateDataFileTest, BlankNameAsksForOneAndCancelCreatesNothing)
{
    QString name;
    // An empty file-dialog answer acts as Cancel. It is queued before the call, which then opens
    // exactly one Save dialog and creates nothing.
    prompts().answerFile({});
    EXPECT_EQ(CreateDataFile(name, 0), 0);
    ASSERT_EQ(prompts().fileChoices().size(), 1u);
    EXPECT_EQ(prompts().fileChoices().front().title, QStringLiteral("Create Data File"));
    EXPECT_EQ(prompts().fileChoices().front().kind, FileChoice::Kind::Save);
    EXPECT_EQ(prompts().fileChoices().front().filter, QStringLiteral("Zarn Files (*.ZRN *.zrn)"));

    // The chosen name has no extension, so .ZRN is added to it just as it is for a typed name.
    prompts().answerFile(file(QStringLiteral("Chosen")));
    EXPECT_EQ(CreateDataFile(name, 0), 1);
    EXPECT_EQ(name, file(QStringLiteral("Chosen.ZRN")));
}

TEST_F(CreateDataFileTest, ExistingFileIsRefusedAndLeftAlone)
{
    const QString name = file(QStringLiteral("Practice.ZRN"));
    // A plain non-SQLite file is enough. The refusal message is about the name already existing,
    // and the bytes must be unchanged afterwards.
    QFile existing(name);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not to be lost");
    existing.close();

    QString typed = name;
    EXPECT_EQ(CreateDataFile(typed, 0), 0);
    const PromptMessage m = lastMessage();
    EXPECT_EQ(m.title, QStringLiteral("Create Data File"));
    EXPECT_EQ(m.text,
              QStringLiteral("The data file ") + name + QStringLiteral(" already exists, so it cannot be recreated!"));
    EXPECT_EQ(m.icon, Icon::Information);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not to be lost"));
}

TEST_F(CreateDataFileTest, FailureAtAnyPointLeavesNothingBehind)
{
    const TempDataFile schema = TempDataFile::schemaOnly();
    // The page count of a file holding only the schema sizes the first cap. Half of it (for
    // example 20 pages out of 40) leaves the file unable to hold every table, so creation fails
    // while the tables are being made.
    const int64_t schemaPages = scalar(schema.path(), "PRAGMA page_count");

    // `pages` feeds DiskFull: half the schema's pages makes creation fail during the tables, and 0
    // makes it fail on the Email inserts. `message` only needs to appear somewhere in the text
    // shown.
    struct Case {
        const char* what;
        int64_t pages;
        const char* message;
    } cases[] = {
        {"while making the tables", schemaPages / 2, "Could not create Account Table : "},
        {"while writing the records", 0, "could not be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own empty folder, so everythingIn can demand that nothing at all
        // remains after the failure, not even a hidden partial file or a journal.
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("Practice.ZRN"));
        // Cleared so the check below sees only this case's message.
        prompts().clear();
        {
            // Scoped in its own block so that the hooks are gone before the retry below.
            DiskFull full(int(c.pages));
            EXPECT_EQ(CreateDataFile(name, 0), 0);
        }
        // The failure is reported exactly once, under the create's title.
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(lastMessage().title, QStringLiteral("Create Data File"));
        EXPECT_TRUE(lastMessage().text.contains(QString::fromUtf8(c.message))) << lastMessage().text.toStdString();
        EXPECT_EQ(everythingIn(folder.path()), QStringList{});
        // Nothing stands in the way of trying again.
        EXPECT_EQ(CreateDataFile(name, 0), 1);
    }
}

TEST_F(CreateDataFileTest, SeedingStepsAddOnlyWhatIsMissing)
{
    const TempDataFile f = TempDataFile::withDefaults();
    ThreadContext ctx(f.path());

    // The ThreadContext overload runs single seeding steps on a file that is already open. On a
    // file that already holds every default, these steps add nothing and still return 1.
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::Packs)), 1);
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::StandardTexts)), 1);
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::Accounts)), 1);
    EXPECT_EQ(rows<Kit>(f.path()), 8);
    EXPECT_EQ(rows<KitItem>(f.path()), 17);
    EXPECT_EQ(rows<TextNote>(f.path()), 54);
    EXPECT_EQ(rows<Account>(f.path()), 69);

    const std::optional<Kit> chaser =
        test::fetched(ctx.file<Kit>(), Kit::KitNameKey, {QStringLiteral("Invoice Chaser")});
    ASSERT_TRUE(chaser);
    // Removing the kit through relate<Kit>() also removes its three items, taking the count from
    // 17 to 14. The next Packs step must therefore restore both the kit and its items.
    ASSERT_TRUE(ctx.relate<Kit>().remove(*chaser));
    EXPECT_EQ(rows<KitItem>(f.path()), 14);
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::Packs)), 1);
    EXPECT_EQ(rows<Kit>(f.path()), 8);
    EXPECT_EQ(rows<KitItem>(f.path()), 17);
    const std::optional<Kit> again =
        test::fetched(ctx.file<Kit>(), Kit::KitNameKey, {QStringLiteral("Invoice Chaser")});
    ASSERT_TRUE(again);
    EXPECT_EQ(test::counted(ctx.file<KitItem>(), KitItem::KitOrderKey, {again->KITCODE}), 3);

    // Run twice on purpose. The first call adds the three templates that a new file lacks, and the
    // second finds them and adds none, so the count stays at 3.
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::LabelTemplates)), 1);
    EXPECT_EQ(CreateDataFile(ctx, uint8_t(CreateMode::LabelTemplates)), 1);
    EXPECT_EQ(rows<LabelTemplate>(f.path()), 3);
    const std::optional<LabelTemplate> postal = test::fetched(ctx.file<LabelTemplate>(), LabelTemplate::LabelKey, {2});
    ASSERT_TRUE(postal);
    EXPECT_EQ(postal->TEMPLATEDESCRIPTION, QStringLiteral("Postal Address"));
    EXPECT_EQ(postal->Template,
              QStringLiteral("<i:f-fn>\r\n<i:f-paddr1>\r\n<i:f-paddr2>\r\n<i:f-psub> <i:f-pstate> <i:f-ppc>"));
    EXPECT_TRUE(prompts().messages().empty());
}

} // namespace zarn::test

#include <set>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QThread>

#include "dictionary/WriteTransaction.h"
#include "exchange/myob/ExportAccountsList.h"
#include "exchange/myob/PostToMYOB.h"
#include "framework/report/PageModel.h"
#include "platform/Paths.h"
#include "tests/exchange/myob/PostingFixture.h"

namespace zarn::test {
namespace {

const QStringList kFiles = {"ACCOUNT.TXT",    "CUSTCARD.TXT",     "TBSALE.TXT", "RECEIVEPAY.TXT",
                            "SPENDMONEY.TXT", "RECEIVEMONEY.TXT", "GENERAL.TXT"};
const QString kNotUpdated =
    QStringLiteral("Post to MYOB|There was a problem trying to post the data. The database has NOT been updated.");
// The entries of the fixture that a run at version 16 posts whole.
const std::vector<int32_t> kPostable = {101, 103, 104, 105, 106, 107, 108, 109, 110, 111};

Decimal cents(int64_t c)
{
    return Decimal(c, 2);
}

// --------------------------------------------------------------------------
// The list.

class ExportAccountsListTest : public PostingFixture {
protected:
    std::set<int32_t> listed(const ExportAccountsFilter& f)
    {
        std::vector<ExportAccountsRow> rows;
        const Status s = readExportAccountsRows(*ctx, ExportAccountsFilter::journalFilter(f), rows);
        EXPECT_TRUE(s) << s.message.toStdString();
        std::set<int32_t> ids;
        for (const ExportAccountsRow& r : rows)
            ids.insert(r.JournalId);
        return ids;
    }
};

TEST_F(ExportAccountsListTest, TheFilterPassesWhatTheChoicesAskFor)
{
    struct Case {
        const char* name;
        bool range;
        std::array<bool, 6> boxes; // customers, invoices, receipts, expenses, income, general journal
        std::set<int32_t> expected;
    };
    const std::set<int32_t> unposted = {101, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
    const Case cases[] = {
        {"every kind: link type 5 too", false, {true, true, true, true, true, true}, unposted},
        {"customers take no part", false, {false, true, true, true, true, true}, unposted},
        {"no kind: nothing", false, {true, false, false, false, false, false}, {}},
        {"invoices and expenses: 1 and 3 only",
         false,
         {true, true, false, true, false, false},
         {101, 105, 109, 112, 113}},
        {"receipts and write-offs", false, {true, false, true, false, false, false}, {103, 104}},
        {"income", false, {true, false, false, false, true, false}, {107, 108, 114}},
        {"general journal and closing", false, {true, false, false, false, false, true}, {110, 111}},
        {"a range lists what was posted before", true, {true, true, true, true, true, true}, {102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportAccountsFilter f;
        f.UseDateRange = c.range;
        f.FromDate = DateTime::fromYmd(2007, 2, 1);
        f.ToDate = DateTime::fromYmd(2007, 2, 28);
        bool* boxes[] = {&f.Customers, &f.Invoices, &f.Receipts, &f.Expenses, &f.Income, &f.GeneralJournal};
        for (std::size_t i = 0; i < 6; ++i)
            *boxes[i] = c.boxes[i];
        EXPECT_EQ(listed(f), c.expected);
    }
    // Both ends of a range count.
    ExportAccountsFilter f;
    f.UseDateRange = true;
    f.FromDate = march2007(5);
    f.ToDate = march2007(7);
    f.Receipts = f.Expenses = f.Income = f.GeneralJournal = false;
    EXPECT_EQ(listed(f), (std::set<int32_t>{101, 112, 113}));
}

TEST_F(ExportAccountsListTest, RowsShowTheirRecordsAndLeaveOutWhatIsGone)
{
    std::vector<ExportAccountsRow> rows;
    QStringList missing;
    ASSERT_TRUE(readExportAccountsRows(*ctx, ExportAccountsFilter::journalFilter({}), rows, &missing));
    EXPECT_EQ(missing, QStringList{"Could not find Invoice for journal id 115"});

    struct Expected {
        int32_t id;
        const char* type;
        int32_t date;
        int64_t amount;
        QString description;
    };
    const Expected expected[] = {
        {101, "Invoice", march2007(5), 116234, "Inv #:00000012; Matter: Smith v Jones; Contact:Harbour Legal Pty Ltd"},
        {103, "Receipt", march2007(10), 15932, "Rec #:00000007; Contact:Bell & Co Lawyers"},
        {104, "Write Off", march2007(15), 20000, "Rec #:00000008; Contact:Bell & Co Lawyers"},
        {105, "Expense", march2007(12), 5500, "Telephone; March phone"},
        {106, "Expense", march2007(13), 2000, "Telephone; Call charges"},
        {107, "Income", march2007(14), 11000, "Other Income; Photocopy recovery"},
        {108, "Income", march2007(16), 3300, "Other Income; Photocopies"},
        {109, "Expense", march2007(17), 1100, "Telephone; Paper"},
        {110, "General Journal", march2007(15), 0, QString::fromUtf8("Fee adjustment (€ invoice)")},
        {111, "Close Period", march2007(31), 0, "Year end close"},
        {112, "Invoice", march2007(6), 11000, "Inv #:00000014; Matter: ; Contact:"},
        {113, "Invoice", march2007(7), 11000, "Inv #:00000015; Matter: Orphan; Contact:"},
        {114, "Income", march2007(18), 1000, "Other Income; Into nowhere"},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(rows[i].JournalId, expected[i].id);
        EXPECT_EQ(rows[i].Type, QLatin1String(expected[i].type));
        EXPECT_EQ(rows[i].Date, expected[i].date);
        EXPECT_EQ(rows[i].Amount, cents(expected[i].amount));
        EXPECT_EQ(rows[i].Description, expected[i].description);
    }
}

TEST(MYOBFormatsTest, VersionsFindTheirProductAndKeepTheirPlainForm)
{
    struct Case {
        const char* setting;
        std::optional<int> row;
        const char* text;
    };
    const Case cases[] = {
        {"13.5", 9, "13.5"}, {"12", 11, "12"}, {"11", std::nullopt, "11"}, {"7.5", 3, "7.5"}, {"16.00", 6, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const Decimal v = Decimal::fromText(QString::fromLatin1(c.setting))->rounded(2);
        EXPECT_EQ(myobFormatRow(v), c.row);
        EXPECT_EQ(myobVersionText(v), QLatin1String(c.text));
    }
    EXPECT_EQ(myobFormats()[9].MQ_DESC, "MYOB Accounting Plus 13.5");
    EXPECT_EQ(myobFormats()[11].MQ_DESC, "MYOB Accounting Plus 12");
}

// --------------------------------------------------------------------------
// The run.

class PostToMYOBTest : public PostingFixture {
protected:
    PostToMYOBRequest request(std::vector<int32_t> ids, int version = 16)
    {
        PostToMYOBRequest rq;
        rq.JournalIds = std::move(ids);
        rq.Version = Decimal(version * 100, 2);
        rq.FormatName = QStringLiteral("MYOB Accounting Plus 16");
        rq.Folder = out.path();
        rq.Today = march2007(31) + 1;
        rq.Now = DateTime::fromHms(10, 15);
        return rq;
    }
    PostToMYOBResult post(const PostToMYOBRequest& rq)
    {
        PostToMYOBHooks hooks;
        hooks.previewWriteOffs = [this](std::shared_ptr<const PageModel> pages) { previewed.push_back(pages); };
        return PostToMYOB(*ctx, rq, hooks);
    }
    std::set<int32_t> marked()
    {
        std::set<int32_t> ids;
        for (const auto& [id, date] : exportDates())
            if (date == march2007(31) + 1)
                ids.insert(id);
        return ids;
    }
    const PromptMessage* shownTitled(const QString& title, int nth = 0)
    {
        for (const PromptMessage& m : prompts().messages())
            if (m.title == title && nth-- == 0)
                return &m;
        return nullptr;
    }

    std::vector<std::shared_ptr<const PageModel>> previewed;
};

TEST_F(PostToMYOBTest, AVersion16RunWritesTheGoldenFilesAndMarksWhatItPosted)
{
    prompts().answer(Button::Yes); // remember
    prompts().answer(Button::No);  // no e-mail
    const PostToMYOBResult r = post(request(kPostable));
    ASSERT_FALSE(r.failed) << prompts().shown().join('\n').toStdString();
    EXPECT_FALSE(prompts().unansweredLeft());

    const QString golden = QStringLiteral(ZARN_MYOB_GOLDEN "/post16/");
    for (const QString& name : kFiles) {
        SCOPED_TRACE(name.toStdString());
        QFile f(golden + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(written(name), f.readAll());
    }

    // Marked today, what was posted before and what was not tagged as they were.
    std::set<int32_t> expected(kPostable.begin(), kPostable.end());
    EXPECT_EQ(marked(), expected);
    const std::map<int32_t, int32_t> dates = exportDates();
    EXPECT_EQ(dates.at(102), DateTime::fromYmd(2007, 2, 28));
    for (int32_t id : {112, 113, 114, 115})
        EXPECT_EQ(dates.at(id), 0) << id;

    EXPECT_EQ(prompts().shown(),
              (QStringList{
                  QString("Post Complete|The system has posted the following files into the %1 folder.||2 Expenses "
                          "into SPENDMONEY.TXT|1 Income into RECEIVEMONEY.TXT|1 Receipts into RECEIVEPAY.TXT|1 "
                          "Invoices into TBSALE.TXT|4 Customers into CUSTCARD.TXT|4 General Journal Entries into "
                          "GENERAL.TXT|7 Accounts into ACCOUNT.TXT||Do you want to update the database to remember "
                          "what has been Posted?")
                      .arg(out.path()),
                  "Post to MYOB|Do you want to email these files to your accountant?",
                  "Post to MYOB|There were 1 Expenses that were not paid for from a bank account so they have been "
                  "posted to the General Journal.|You will need to import the General Journal in order for these "
                  "expenses to be imported into MYOB",
                  "Post to MYOB|There were 1 Income Items that were not deposited into a bank account so they have "
                  "been posted to the General Journal.|You will need to import the General Journal in order for "
                  "these income items to be imported into MYOB",
                  "Post to MYOB|There were 1 credits kept from receipts that were not posted into "
                  "RECEIVEPAY.TXT.|They need to be manually entered into MYOB:||Receipt # 00000007 of 10/03/2007 : "
                  "$25.00 kept for Bell & Co Lawyers",
                  "Post to MYOB|There were 1 Write Offs that need to be manually entered into MYOB.|The following "
                  "report will show you the details.||You should print this report now, because you will use it "
                  "later.||See the Dealing with Write Offs section of the Post to MYOB software Manual",
              }));

    // The write-off of class "Write Off" and type "Other" is on the report
    // only, with the matter of the invoice it writes off.
    ASSERT_EQ(r.writeOffs.size(), 1u);
    const WriteOffLine& w = r.writeOffs.front();
    EXPECT_EQ(writeOffTexts(w),
              (QStringList{"15/03/2007", "00000016", "Re Bell Estate", "Bell & Co Lawyers", "$200.00"}));
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed.front()->title(), "Write Offs");
    EXPECT_FALSE(written("RECEIVEPAY.TXT").contains("SR000008"));
}

TEST_F(PostToMYOBTest, NoKeepsTheFilesAndMarksNothing)
{
    const std::map<int32_t, int32_t> before = exportDates();
    prompts().answer(Button::No);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request(kPostable)).failed);
    EXPECT_EQ(exportDates(), before);
    for (const QString& name : kFiles)
        EXPECT_FALSE(written(name).isEmpty()) << name.toStdString();
}

// Version 11 from an edited setting: the receive-money file refuses it.
TEST_F(PostToMYOBTest, AFailingWriterMarksNothingAndAsksNothing)
{
    const std::map<int32_t, int32_t> before = exportDates();
    const PostToMYOBResult r = post(request(kPostable, 11));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(exportDates(), before);
    EXPECT_TRUE(previewed.empty());
    const QStringList shown = prompts().shown();
    EXPECT_EQ(shown.first(), "Post to MYOB|MYOB Premier 5 and Account Plus 11 do not support the importing of "
                             "receipts.|A receipt export file will not be generated");
    EXPECT_EQ(shown.last(), kNotUpdated);
    EXPECT_TRUE(shown.contains("Income Header|Invalid version 11")) << shown.join('\n').toStdString();
}

// Another station writes while the question is open: the mark cannot start.
TEST_F(PostToMYOBTest, AFailingMarkMarksNothing)
{
    setBusyTimeout(100);
    ctx = std::make_unique<ThreadContext>(file.path());
    const std::map<int32_t, int32_t> before = exportDates();
    sqlite3* other = nullptr;
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] {
            ASSERT_EQ(sqlite3_open(file.path().toUtf8().constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        });
        prompts().answer(Button::Yes);
        EXPECT_TRUE(post(request(kPostable)).failed);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    setBusyTimeout(1000);
    EXPECT_EQ(prompts().shown().last(), kNotUpdated);
    EXPECT_EQ(exportDates(), before);
    EXPECT_TRUE(previewed.empty());
}

TEST_F(PostToMYOBTest, AnEntryChangedSinceItWasReadMarksNothing)
{
    const std::map<int32_t, int32_t> before = exportDates();
    ScopedHook hook(QStringLiteral("Post Complete"), [&] {
        ThreadContext elsewhere(file.path());
        std::optional<Journal> j = fetched(elsewhere.file<Journal>(), Journal::JournalKey, {105});
        ASSERT_TRUE(j);
        Journal changed = *j;
        changed.Description = QStringLiteral("March phone and fax");
        ASSERT_TRUE(elsewhere.file<Journal>().update(*j, changed));
    });
    prompts().answer(Button::Yes);
    EXPECT_TRUE(post(request(kPostable)).failed);
    EXPECT_EQ(prompts().shown().last(),
              "Post to MYOB|Another user posted or changed some of these entries while they were being posted.||The "
              "database has NOT been updated. Please post again.");
    EXPECT_EQ(exportDates(), before);
}

TEST_F(PostToMYOBTest, EntriesThatReachNoFileStayUnpostedAndAreListed)
{
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 112, 113, 114, 115})).failed);
    EXPECT_EQ(marked(), (std::set<int32_t>{101}));
    EXPECT_EQ(prompts().shown().last(),
              "Post to MYOB|These entries were not posted and will be offered again next time:||Invoice # 00000014 : "
              "35 : 88 is not attached to a matter. It will not be exported|Invoice # 00000015is attached to a matter "
              "that does not have an Instructing Solicitor/Direct Brief attached to it. It will not be "
              "exported|Journal id 114 : Couldnt locate account for account no : 999|Could not find Invoice for "
              "journal id 115");
    EXPECT_EQ(written("TBSALE.TXT").count("SM0000"), 5); // invoice 12's five lines only
}

TEST_F(PostToMYOBTest, ReceiptsAreRefusedForVersions5And11)
{
    for (int version : {5, 11}) {
        SCOPED_TRACE(version);
        prompts().clear();
        previewed.clear();
        QFile::remove(QDir(out.path()).filePath("RECEIVEPAY.TXT"));
        PostToMYOBRequest rq = request({103, 104}, version);
        rq.Customers = rq.Invoices = rq.Expenses = rq.Income = rq.GeneralJournal = false;
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(rq).failed) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(marked().empty());
        EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("RECEIVEPAY.TXT")));
        EXPECT_TRUE(previewed.empty());
        const QStringList shown = prompts().shown();
        EXPECT_EQ(shown.first(), "Post to MYOB|MYOB Premier 5 and Account Plus 11 do not support the importing of "
                                 "receipts.|A receipt export file will not be generated");
        EXPECT_EQ(shown.last(), "Post to MYOB|These entries were not posted and will be offered again next "
                                "time:||Receipt # 00000007 (journal id 103) was not posted: its file is not being "
                                "written|Write Off # 00000008 (journal id 104) was not posted: its file is not "
                                "being written");
    }
}

TEST_F(PostToMYOBTest, TheExportFolderIsTheSettingOrTheUsersOwnMYOBFolder)
{
    UtilityClass u;
    u.Init();
    EXPECT_EQ(myobExportFolder(u), out.path());
    u.PutSetting(QStringLiteral("MYOB"), QStringLiteral("ExportFolder"), QString());
    const QString folder = myobExportFolder(u);
    EXPECT_EQ(folder, paths::dataFolder() + QStringLiteral("MYOB"));
    QDir(folder).removeRecursively();

    PostToMYOBRequest rq = request({101});
    rq.Folder = folder;
    prompts().answer(Button::No);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(rq).failed);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/TBSALE.TXT")));
    EXPECT_TRUE(prompts().shown().first().contains(" into the " + folder + " folder.|"));
    QDir(folder).removeRecursively();

    // A folder that cannot be made stops the run before anything is written.
    prompts().clear();
    QFile plain(out.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    rq.Folder = out.filePath("plain/MYOB");
    EXPECT_TRUE(post(rq).failed);
    EXPECT_TRUE(prompts().shown().last().startsWith("Post to MYOB|Unable to create the folder " + rq.Folder));
    EXPECT_TRUE(marked().empty());
}

TEST_F(PostToMYOBTest, TheSummaryCountsCharactersMYOBCannotRead)
{
    sql(QString::fromUtf8(
        R"(UPDATE "Journal" SET "Description" = 'Fee adjustment → see file' WHERE "JournalId" = 110)"));
    PostToMYOBRequest rq = request({110});
    rq.Customers = rq.Invoices = rq.Receipts = rq.Expenses = rq.Income = false;
    prompts().answer(Button::No);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(rq).failed);
    // The memo is on both lines of the entry.
    EXPECT_EQ(prompts().shown().first(),
              QString("Post Complete|The system has posted the following files into the %1 folder.||1 General "
                      "Journal Entries into GENERAL.TXT|7 Accounts into ACCOUNT.TXT|2 characters were written as "
                      "question marks (MYOB cannot read them).||Do you want to update the database to remember what "
                      "has been Posted?")
                  .arg(out.path()));
    EXPECT_TRUE(written("GENERAL.TXT").contains("Fee adjustment ? see file"));
}

TEST_F(PostToMYOBTest, TheEmailHandsTheFilesToTheMailProgram)
{
    // A stand-in mail program first on PATH that writes its arguments, one per NUL.
    QTemporaryDir bin;
    const QString record = bin.filePath("args");
    QFile script(bin.filePath("xdg-email"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" '"
                 + record.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

    PostToMYOBRequest rq = request({101, 105});
    rq.Receipts = rq.Income = rq.GeneralJournal = false;
    prompts().answer(Button::No);
    prompts().answer(Button::Yes);
    const bool failed = post(rq).failed;
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(10);
    qputenv("PATH", path);
    ASSERT_FALSE(failed);

    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        args << QString::fromUtf8(a);
    args.removeLast();
    const QString folder = out.path() + QLatin1Char('/');
    // Files in the order of the summary; a kind that wrote no entry is left out.
    EXPECT_EQ(args, (QStringList{"--utf8", "--subject", "MYOB import files for Jane Citizen", "--body",
                                 "Attached are the MYOB import files for Jane Citizen.\r\nThey have been exported in "
                                 "the format appropriate for MYOB Accounting Plus 16",
                                 "--attach", folder + "SPENDMONEY.TXT", "--attach", folder + "TBSALE.TXT", "--attach",
                                 folder + "CUSTCARD.TXT", "--attach", folder + "ACCOUNT.TXT"}));
}

} // namespace
} // namespace zarn::test

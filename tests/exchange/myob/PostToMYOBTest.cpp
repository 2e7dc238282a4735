#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>

#include "dictionary/WriteTransaction.h"
#include "exchange/myob/ExportAccountsList.h"
#include "exchange/myob/MYOBExportFile.h"
#include "exchange/myob/PostToMYOB.h"
#include "framework/report/PageModel.h"
#include "platform/Paths.h"
#include "platform/PromptList.h"
#include "tests/common/Decimals.h"
#include "tests/common/FuseMount.h"
#include "tests/common/WaitUntil.h"
#include "tests/exchange/KilledChild.h"
#include "tests/exchange/myob/PostingFixture.h"

// A share whose file system keeps no second link to a file: while the
// variable is set (by LinksFail, and so in the children it runs), every hard
// link this program makes fails as such a share refuses it.
extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    if (std::getenv("ZARN_TEST_LINKS_FAIL")) {
        errno = EPERM;
        return -1;
    }
    return int(::syscall(SYS_linkat, fromDir, from, toDir, to, flags));
}

// Another computer's view of the share, or the same volume mounted again:
// while the variable is set (by OtherInodes), every file this process looks
// at by its name carries other inode numbers than before, as a FAT volume
// mounted again, or an SMB mount numbering files itself, shows them.
extern "C" int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept
{
    const int rc = int(::syscall(SYS_newfstatat, dir, path, st, flags));
    if (rc == 0 && std::getenv("ZARN_TEST_OTHER_INODES"))
        st->st_ino += 7919;
    return rc;
}

namespace zarn::test {
// In a child run to be killed (ZARN_END_CHILD set, see EndChild): says it
// has reached the removal of a folder's record of a post and waits there.
[[noreturn]] void stopAtRecordRemoval();
} // namespace zarn::test

// A run killed as it removes a folder's record of a post: while the
// variable is "before" or "after", the child stops just before, or just
// after, it removes a name beginning ".zarn-myob-post" (a record, never the
// temporary it is written under), and is killed there.
extern "C" int unlinkat(int dir, const char* path, int flags) noexcept
{
    const char* stop = std::getenv("ZARN_TEST_STOP_AT_RECORD");
    const bool record =
        stop && std::strncmp(path, ".zarn-myob-post", 15) == 0 && std::strncmp(path, ".zarn-myob-post.tmp", 19) != 0;
    if (record && std::strcmp(stop, "before") == 0)
        zarn::test::stopAtRecordRemoval();
    const int rc = int(::syscall(SYS_unlinkat, dir, path, flags));
    if (record)
        zarn::test::stopAtRecordRemoval();
    return rc;
}

namespace zarn::test {

void stopAtRecordRemoval()
{
    readyToBeKilled(childLines("ZARN_END_CHILD"));
}

namespace {

// A way of the share's (see linkat and fstatat above) for the scope, in
// this process and the children it runs.
class ShareWay {
public:
    explicit ShareWay(const char* variable) : m_variable(variable) { qputenv(variable, "1"); }
    ~ShareWay() { qunsetenv(m_variable); }
    ShareWay(const ShareWay&) = delete;
    ShareWay& operator=(const ShareWay&) = delete;

private:
    const char* m_variable;
};

// Hard links fail.
struct LinksFail : ShareWay {
    LinksFail() : ShareWay("ZARN_TEST_LINKS_FAIL") {}
};

// Files carry other inode numbers.
struct OtherInodes : ShareWay {
    OtherInodes() : ShareWay("ZARN_TEST_OTHER_INODES") {}
};

const QStringList kPostedFiles = {"ACCOUNT.TXT",    "CUSTCARD.TXT",     "TBSALE.TXT", "RECEIVEPAY.TXT",
                                  "SPENDMONEY.TXT", "RECEIVEMONEY.TXT", "GENERAL.TXT"};
const QString kNotUpdated =
    QStringLiteral("Post to MYOB|There was a problem trying to post the data. The database has NOT been updated.");
// The entries of the fixture that a run at version 16 posts whole.
const std::vector<int32_t> kPostable = {101, 103, 104, 105, 106, 107, 108, 109, 110, 111};

// The rows of a MYOB file, each as its header's column names to values.
std::vector<std::map<QString, QString>> rowsOfFile(const QByteArray& bytes)
{
    std::vector<std::map<QString, QString>> rows;
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty())
        return rows;
    const QStringList header = QString::fromLatin1(lines.takeFirst()).chopped(1).split(u'\t');
    for (QByteArray line : lines) {
        line.chop(1); // CR
        if (line.isEmpty())
            continue;
        const QStringList values = QString::fromLatin1(line).split(u'\t');
        std::map<QString, QString> row;
        for (qsizetype i = 0; i < header.size(); ++i)
            row[header[i]] = values.value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// "    1,234.50" or "1234.5" as the files write amounts.
Decimal amountOf(QString text)
{
    text.remove(u',');
    const std::optional<Decimal> d = Decimal::fromText(text.trimmed());
    return d ? d->rounded(2) : Decimal(0, 2);
}

// Each invoice number of TBSALE.TXT with the sum of its lines including GST.
std::map<QString, Decimal> invoiceTotals(const QByteArray& tbsale)
{
    std::map<QString, Decimal> totals;
    for (const auto& row : rowsOfFile(tbsale)) {
        Decimal& t = totals.try_emplace(row.at(QStringLiteral("Invoice #")), 0, 2).first->second;
        t = (t + amountOf(row.at(QStringLiteral("Inc-Tax Amount")))).rounded(2);
    }
    return totals;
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
    // The export folder holds the files of a post of kPostable at version 16.
    void expectTheGoldenPost() const
    {
        const QString golden = QStringLiteral(ZARN_MYOB_GOLDEN "/post16/");
        for (const QString& name : kPostedFiles) {
            SCOPED_TRACE(name.toStdString());
            QFile f(golden + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(written(name), f.readAll());
        }
    }
    // Hooks under which another station takes the data file into `other`
    // once a post reaches `step` (as afterStep names it), or, at "recover",
    // once a stopped post's recovery is about to take its first step.
    PostToMYOBHooks holdingTheDataFileAt(const QString& step, std::optional<HeldWrite>& other)
    {
        PostToMYOBHooks hooks;
        const auto take = [this, step, &other](const QString& now) {
            if (now == step)
                holdOnce(other, file.path());
        };
        (step == QLatin1String("recover") ? hooks.beforeFolderStep : hooks.afterStep) = take;
        return hooks;
    }
    // A last post in the folder, of invoice 12 and expense 41, all else
    // unposted: its files, by name.
    std::map<QString, QByteArray> postTheLast()
    {
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        EXPECT_FALSE(post(request({101, 105})).failed);
        const std::map<QString, QByteArray> files = postFiles();
        EXPECT_EQ(files.size(), 7u);
        prompts().clear();
        return files;
    }
    // The post's files in the folder, by name.
    std::map<QString, QByteArray> postFiles() const
    {
        std::map<QString, QByteArray> files;
        for (const QString& name : kPostedFiles)
            if (QFile::exists(QDir(out.path()).filePath(name)))
                files[name] = written(name);
        return files;
    }

    // Everything in the export folder, hidden names too.
    QStringList inFolder() const
    {
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The folder holds the seven files and nothing else.
    void expectSevenFilesAlone() const
    {
        QStringList found = inFolder();
        found.sort();
        QStringList expected = kPostedFiles;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    // The folder holds the seven files and the record of a post's end, which
    // waits for the data file to be free to go with the data file's record.
    void expectSevenFilesAndAnEnd() const
    {
        QStringList found = inFolder();
        found.sort();
        QStringList expected = kPostedFiles + QStringList{myobPostRecordName()};
        expected.sort();
        EXPECT_EQ(found, expected);
        EXPECT_TRUE(written(myobPostRecordName()).contains("\nstage ended\n")) << written(myobPostRecordName()).data();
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
    expectTheGoldenPost();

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

// The files and the mark are one step: a No puts the last post's files back.
TEST_F(PostToMYOBTest, NoPutsTheLastPostsFilesBackAndMarksNothing)
{
    for (const QString& name : {QStringLiteral("TBSALE.TXT"), QStringLiteral("GENERAL.TXT")}) {
        QFile f(QDir(out.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the last post");
    }
    const std::map<int32_t, int32_t> before = exportDates();
    ScopedHook hook(QStringLiteral("Post Complete"), [&] {
        // The files are in place while the question is open.
        EXPECT_TRUE(written("TBSALE.TXT").contains("SM000012"));
        EXPECT_FALSE(written("ACCOUNT.TXT").isEmpty());
    });
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request(kPostable)).failed);
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(exportDates(), before);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"GENERAL.TXT", "TBSALE.TXT"}));
    EXPECT_EQ(written("TBSALE.TXT"), "the last post");
    EXPECT_EQ(written("GENERAL.TXT"), "the last post");
}

// Two connections post the same entries into one folder: the second is
// refused, naming the station of the first, while the first one's question
// is open; the first is then marked and every entry it marked is in a file.
TEST_F(PostToMYOBTest, ASecondPostIntoTheFolderWaitsForTheFirstsAnswer)
{
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] {
            ThreadContext other(file.path());
            const PostToMYOBResult b = PostToMYOB(other, request(kPostable));
            EXPECT_TRUE(b.failed);
            EXPECT_EQ(prompts().shown().last(), "Post to MYOB|" + thisStation() + " is posting to MYOB in " + out.path()
                                                    + ".|Try again when that post has finished.");
        });
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(request(kPostable)).failed) << prompts().shown().join('\n').toStdString();
    }
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    expectTheGoldenPost();

    // Into two folders: while the first is under way, a post of the same
    // data file's entries into another is refused, naming the first's folder.
    sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" IN (101, 103, 105, 107, 110))");
    QTemporaryDir second;
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] {
            ThreadContext other(file.path());
            PostToMYOBRequest rq = request(kPostable);
            rq.Folder = second.path();
            EXPECT_TRUE(PostToMYOB(other, rq).failed);
            EXPECT_EQ(prompts().shown().last(), "Post to MYOB|" + thisStation() + " is posting to MYOB in " + out.path()
                                                    + ".|Try again when that post has finished.");
        });
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        EXPECT_FALSE(post(request(kPostable)).failed) << prompts().shown().join('\n').toStdString();
    }
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    EXPECT_EQ(QDir(second.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              kPostedFiles.size());
}

// Two firms whose cards MYOB would take for one customer: names that meet
// in Windows-1252 ("王律师事务所" and "李律师事务所" are both "??????"), after the
// cut to a card's 50 characters, in their white space or letter case, or
// that are one name. Their entries alone are held back, unmarked, and the
// pair named; everything else is posted and marked.
TEST_F(PostToMYOBTest, CardsWhoseNamesMeetHoldBackOnlyTheirEntriesAndAreNamed)
{
    struct Case {
        const char* name;
        QString firm12, firm13;
        QString line; // as the message names them
    };
    const QString henderson = QStringLiteral("Henderson Whitfield Barristers and Solicitors of NSW - ");
    const Case cases[] = {
        {"the code page", QString::fromUtf8("王律师事务所"), QString::fromUtf8("李律师事务所"),
         QString::fromUtf8(
             R"("李律师事务所" (card SC000013) and "王律师事务所" (card SC000012) would both be "??????")")},
        {"the cut", henderson + "Sydney", henderson + "Parramatta",
         "\"" + henderson + "Sydney\" (card SC000012) and \"" + henderson
             + "Parramatta\" (card SC000013) would both be \"Henderson Whitfield Barristers and Solicitors of N\""},
        {"one name", "Bell & Co Lawyers", "Bell & Co Lawyers",
         R"("Bell & Co Lawyers" (card SC000012) and "Bell & Co Lawyers" (card SC000013) would both be )"
         R"("Bell & Co Lawyers")"},
        {"a tab", "\tSmith\tCo", "Smith Co",
         "\"Smith Co\" (card SC000012) and \"Smith Co\" (card SC000013) would both be \"Smith Co\""},
        {"a carriage return", "Ridge\rLegal\r", "Ridge Legal",
         "\"Ridge Legal\" (card SC000013) and \"Ridge Legal\" (card SC000012) would both be \"Ridge Legal\""},
        {"spaces and case", "SMITH CO", "Smith   co ",
         R"("SMITH CO" (card SC000012) and "Smith   co" (card SC000013) would both be "SMITH CO")"},
    };
    std::set<int32_t> rest(kPostable.begin(), kPostable.end());
    rest.erase(101); // invoice 12, of firm 12
    rest.erase(103); // receipt 7, of firm 13 (its write-off goes on the report)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        sql(QStringLiteral(R"(UPDATE "Firm" SET "ContactName" = '%1' WHERE "ContactCode" = 12;
                              UPDATE "Firm" SET "ContactName" = '%2' WHERE "ContactCode" = 13;)")
                .arg(c.firm12, c.firm13));
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        EXPECT_FALSE(post(request(kPostable)).failed) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(marked(), rest);
        const PromptMessage* held = nullptr;
        for (const PromptMessage& m : prompts().messages())
            if (m.text.startsWith("2 entries were not posted"))
                held = &m;
        ASSERT_NE(held, nullptr) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(splitPromptList(held->text).list, c.line);
        EXPECT_TRUE(held->text.contains(c.line)) << held->text.toStdString();
        EXPECT_FALSE(written("TBSALE.TXT").contains("SM000012"));
        EXPECT_FALSE(written("RECEIVEPAY.TXT").contains("SR000007"));
        EXPECT_FALSE(written("CUSTCARD.TXT").contains("SC000012"));
        EXPECT_FALSE(written("CUSTCARD.TXT").contains("SC000013"));
        EXPECT_TRUE(written("SPENDMONEY.TXT").contains("Telstra"));
    }

    // Forty pairs: each is named at once, the whole list there to read.
    sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102;
           UPDATE "Firm" SET "ContactName" = 'Harbour Legal Pty Ltd' WHERE "ContactCode" = 12;
           UPDATE "Firm" SET "ContactName" = 'Bell & Co Lawyers' WHERE "ContactCode" = 13;
           WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 79)
           INSERT INTO "Firm"("ContactCode", "ContactType", "ContactName")
               SELECT 300 + i, 1, 'Pair Chambers ' || (i / 2) FROM n;
           WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 79)
           INSERT INTO "Income"("IncomeCode", "IncomeClass", "IncomeType", "FirmCode", "IncomeDate", "Payee",
               "Amount", "GST", "BankAccountCode", "IncomeAccountCode", "Note")
               SELECT 300 + i, 'Receipt', 'Cheque', 300 + i, D(20), '', 1000, 0, 4, 14, 'Pair' FROM n;
           WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 79)
           INSERT INTO "Journal"("JournalId", "Date", "Description", "LINKCODE", "LinkType", "ExportedDate")
               SELECT 300 + i, D(20), 'Receipt', 300 + i, 2, 0 FROM n;)");
    std::vector<int32_t> ids = kPostable;
    for (int32_t id = 300; id < 380; ++id)
        ids.push_back(id);
    prompts().clear();
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request(ids)).failed) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    const PromptMessage* held = nullptr;
    for (const PromptMessage& m : prompts().messages())
        if (m.text.startsWith("80 entries were not posted"))
            held = &m;
    ASSERT_NE(held, nullptr) << prompts().shown().join('\n').toStdString();
    const QStringList pairs = splitPromptList(held->text).list.split(u'\n');
    ASSERT_EQ(pairs.size(), 40);
    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE(pairs.contains(QStringLiteral(R"("Pair Chambers %1" (card SC%2) and "Pair Chambers %1" (card )"
                                                  R"(SC%3) would both be "Pair Chambers %1")")
                                       .arg(k)
                                       .arg(300 + 2 * k, 6, 10, QLatin1Char('0'))
                                       .arg(301 + 2 * k, 6, 10, QLatin1Char('0'))))
            << k;
}

// One payee typed in spellings MYOB reads as one name is one card, under
// which every one of its expenses posts.
TEST_F(PostToMYOBTest, APayeeTypedInTwoLetterCasesIsOneCard)
{
    sql(R"(UPDATE "Expenditure" SET "Payee" = 'TELSTRA  ' WHERE "EXPENDITURECODE" = 42)");
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request(kPostable)).failed) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    int cards = 0;
    for (const auto& row : rowsOfFile(written("CUSTCARD.TXT")))
        if (row.at("Co./Last Name").compare(QLatin1String("telstra"), Qt::CaseInsensitive) == 0)
            ++cards;
    EXPECT_EQ(cards, 1);
    QStringList payees;
    for (const auto& row : rowsOfFile(written("SPENDMONEY.TXT")))
        if (!row.at("Cheque Account").isEmpty())
            payees << row.at("Co./Last Name");
    EXPECT_EQ(payees, (QStringList{"Telstra", "TELSTRA"}));
}

// A firm whose name begins with a tab: its card and every line that names
// it give one name, so MYOB makes no second card.
TEST_F(PostToMYOBTest, AFirmNameBeginningWithATabNamesItsCardAlikeOnEveryLine)
{
    sql("UPDATE \"Firm\" SET \"ContactName\" = char(9) || 'Leading Tab Chambers' WHERE \"ContactCode\" = 12;"
        "UPDATE \"Firm\" SET \"ContactName\" = char(9) || char(9) || 'Bell Tab' WHERE \"ContactCode\" = 13;");
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request(kPostable)).failed) << prompts().shown().join('\n').toStdString();
    QStringList cards;
    for (const auto& row : rowsOfFile(written("CUSTCARD.TXT")))
        cards << row.at("Co./Last Name");
    EXPECT_TRUE(cards.contains("Leading Tab Chambers")) << cards.join('|').toStdString();
    EXPECT_TRUE(cards.contains("Bell Tab")) << cards.join('|').toStdString();
    for (const auto& row : rowsOfFile(written("TBSALE.TXT")))
        EXPECT_EQ(row.at("Co./Last Name"), "Leading Tab Chambers");
    for (const auto& row : rowsOfFile(written("RECEIVEPAY.TXT")))
        EXPECT_EQ(row.at("Co./Last Name"), "Bell Tab");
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
    prompts().answer(Button::Yes);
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
    EXPECT_EQ(marked(), std::set<int32_t>{101});
}

TEST_F(PostToMYOBTest, TheSummaryCountsCharactersMYOBCannotRead)
{
    sql(QString::fromUtf8(
        R"(UPDATE "Journal" SET "Description" = 'Fee adjustment → see file' WHERE "JournalId" = 110)"));
    PostToMYOBRequest rq = request({110});
    rq.Customers = rq.Invoices = rq.Receipts = rq.Expenses = rq.Income = false;
    prompts().answer(Button::Yes);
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
    prompts().answer(Button::Yes);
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

// An interest invoice has no work items: it goes as one line with what its
// journal entry credits; one whose entry does not add up stays unposted and
// says why. A credit at part of the rate keeps its GST, so each MYOB invoice
// comes to the Zarn invoice's total.
TEST_F(PostToMYOBTest, EveryInvoicePostedHasLinesThatMakeItsTotal)
{
    sql(R"(
        INSERT INTO "Invoice"("InvoiceCode", "JobCode", "InvoiceDate", "DueDate", "InvoiceTotal", "GST", "Comment")
        VALUES (30, 45, D(20), D(20), 4874, 0, 'Interest Charged for Inv#: 00000012'),
               (31, 45, D(21), D(21), 10000, 1500, 'Credit at half the rate'),
               (32, 45, D(22), D(22), 1000, 0, 'Interest whose entry was cut');
        INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "InvoiceCode", "ItemType", "ItemDate", "Quantity",
            "GSTCHARGED", "PRICECHARGED", "AdditionalText")
        VALUES (10, 45, 31, 1, D(21), 100, 2000, 20000, 'Advice'),
               (11, 45, 31, 2, D(21), 100, -500, -10000, 'Refund of a part-GST outlay');
        INSERT INTO "Journal"("JournalId", "Date", "Description", "LINKCODE", "LinkType", "ExportedDate")
        VALUES (116, D(20), 'Interest', 30, 1, 0), (117, D(21), 'Invoice 31', 31, 1, 0),
               (118, D(22), 'Interest', 32, 1, 0);
        INSERT INTO "JournalItem"("JournalId", "AccountCode", "Amount", "DebitCredit", "Date")
        VALUES (116, 9, 4874, 'DR', D(20)), (116, 16, 4874, 'CR', D(20)),
               (118, 9, 1000, 'DR', D(22));
    )");
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 116, 117, 118})).failed);
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 116, 117}));
    EXPECT_EQ(prompts().shown().last(),
              "Post to MYOB|These entries were not posted and will be offered again next time:||Invoice # 00000032 "
              "has no work items and its journal entry credits $0.00 and GST $0.00 where the invoice is for $10.00 "
              "and GST $0.00. It will not be posted");
    EXPECT_TRUE(prompts().shown().first().contains("|3 Invoices into TBSALE.TXT|"));

    EXPECT_EQ(invoiceTotals(written("TBSALE.TXT")), (std::map<QString, Decimal>{{"SM000012", cents(116234)},
                                                                                {"SM000030", cents(4874)},
                                                                                {"SM000031", cents(11500)}}));
    const auto rows = rowsOfFile(written("TBSALE.TXT"));
    const auto interest =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.at("Invoice #") == "SM000030"; });
    ASSERT_NE(interest, rows.end());
    EXPECT_EQ(interest->at("Note"), "Interest Charged for Inv#: 00000012");
    EXPECT_EQ(interest->at("Tax Code"), "FRE");
    // The credit's GST is negative and taxed: half of it at the rate, half free.
    std::vector<std::pair<QString, QString>> credit;
    for (const auto& r : rows)
        if (r.at("Invoice #") == "SM000031" && r.at("Hours/Units") == "-1")
            credit.emplace_back(r.at("Tax Code"), r.at("GST Amount").trimmed());
    EXPECT_EQ(credit, (std::vector<std::pair<QString, QString>>{{"GST", "-5.00"}, {"FRE", "0.00"}}));
}

// MYOB keeps eight characters of an invoice or receipt number: a code above
// 999,999 would come out cut and name another record, so such an entry (and
// a receipt that pays such an invoice) waits, named with the reason.
TEST_F(PostToMYOBTest, NumbersMYOBCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    sql(R"(
        INSERT INTO "Invoice"("InvoiceCode", "JobCode", "InvoiceDate", "DueDate", "InvoiceTotal", "GST")
        VALUES (1000000, 46, D(20), D(20), 10000, 1000);
        INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "InvoiceCode", "ItemType", "ItemDate", "Quantity",
            "GSTCHARGED", "PRICECHARGED", "AdditionalText")
        VALUES (20, 46, 1000000, 1, D(20), 100, 1000, 10000, 'Advice');
        INSERT INTO "Income"("IncomeCode", "IncomeClass", "IncomeType", "FirmCode", "IncomeDate", "Payee", "Amount",
            "GST", "BankAccountCode", "IncomeAccountCode", "Note")
        VALUES (1000001, 'Receipt', 'Cheque', 13, D(21), '', 1000, 100, 4, 14, ''),
               (60, 'Receipt', 'Cheque', 13, D(22), '', 10000, 1000, 4, 14, '');
        INSERT INTO "ReceiptAllocation"("ReceiptCode", "AllocationCode", "InvoiceCode", "JobCode", "Amount")
        VALUES (1000001, 1, 9, 0, 1100), (60, 1, 1000000, 0, 11000);
        INSERT INTO "Journal"("JournalId", "Date", "Description", "LINKCODE", "LinkType", "ExportedDate")
        VALUES (120, D(20), 'Invoice 1000000', 1000000, 1, 0), (121, D(21), 'Receipt 1000001', 1000001, 2, 0),
               (122, D(22), 'Receipt 60', 60, 2, 0);
    )");
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 103, 120, 121, 122})).failed);
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 103}));
    EXPECT_TRUE(prompts().shown().contains(
        "Post to MYOB|These entries were not posted and will be offered again next time:||Invoice # 01000000 : its "
        "MYOB number SM1000000 is longer than the eight characters MYOB keeps (SM and six digits), so MYOB would "
        "take it for another. It will not be posted|Receipt # 01000001 : its MYOB number SR1000001 is longer than "
        "the eight characters MYOB keeps (SR and six digits), so MYOB would take it for another. It will not be "
        "posted|Receipt # 00000060 pays Invoice # 01000000 : its MYOB number SM1000000 is longer than the eight "
        "characters MYOB keeps (SM and six digits), so MYOB would take it for another. It will not be posted"))
        << prompts().shown().join('\n').toStdString();
    for (const QString& name : kPostedFiles) {
        EXPECT_FALSE(written(name).contains("######")) << name.toStdString();
        EXPECT_FALSE(written(name).contains("1000000")) << name.toStdString();
    }
}

// --------------------------------------------------------------------------
// A post killed part way: this program run again as a child that posts and
// stops at a step it names, where it is killed as a crash would end it.

// The child's side. ZARN_POST_CHILD holds, a line each: the data file, the
// export folder, the step to stop at, the journal ids and the station that
// posts (empty: this one). Without it the test has nothing to do.
TEST(PostChild, PostsUntilItIsStopped)
{
    const QStringList args = childLines("ZARN_POST_CHILD");
    if (args.size() != 6)
        GTEST_SKIP() << "runs only as the child of a killed post";
    SetTableNames(true, args[0]);
    ThreadContext ctx(args[0]);
    PostToMYOBRequest rq;
    for (const QString& id : args[3].split(u','))
        rq.JournalIds.push_back(id.toInt());
    rq.Version = Decimal(1600, 2);
    rq.Folder = args[1];
    rq.Station = args[4];
    rq.Today = march2007(31) + 1;
    prompts().answer(Button::Yes); // remember, so that a post stopped once marked is one to finish
    PostToMYOBHooks hooks;
    hooks.afterStep = [&](const QString& step) {
        if (step == args[2])
            readyToBeKilled(args);
    };
    PostToMYOB(ctx, rq, hooks);
    ADD_FAILURE() << "the post went past " << args[2].toStdString();
}

class KilledPostTest : public PostToMYOBTest {
protected:
    // Runs the child posting `ids` and kills it (SIGKILL) once it says it has
    // reached `step`, after `whileStopped`.
    void postKilledAt(const std::vector<int32_t>& ids, const QString& step, const std::function<void()>& whileStopped,
                      const QString& station = {})
    {
        QStringList idTexts;
        for (int32_t id : ids)
            idTexts << QString::number(id);
        ASSERT_TRUE(runChildUntilKilled("ZARN_POST_CHILD", {file.path(), out.path(), step, idTexts.join(u','), station},
                                        "PostChild.PostsUntilItIsStopped", whileStopped))
            << "the child did not reach " << step.toStdString();
    }

    // Everything beside the export folder, hidden names too.
    QStringList besideFolder() const
    {
        const QFileInfo info(out.path());
        return QDir(info.absolutePath())
            .entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A new file renamed over the old, as an editor saves.
    void saveAsAnEditorDoes(const QString& name, const QByteArray& bytes)
    {
        const QString temp = QDir(out.path()).filePath(name + QStringLiteral(".editor"));
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(QDir(out.path()).filePath(name)).constData()),
                  0);
    }
};

// Killed while writing, while putting its files in place, with the question
// open and once its entries are marked: what the user keeps in the folder
// (a sub-folder, a file saved over during the post) stays as the user left
// it throughout, and the next opening of the window puts the last post's
// files back, or finishes the post once marked, and says so: never a mix.
TEST_F(KilledPostTest, AKilledPostIsFinishedOrUndoneAndTheUsersFilesStayAsLeft)
{
    const std::vector<int32_t> earlier = {101, 105};
    const std::vector<int32_t> next = {103, 107, 110};
    const QStringList users = {"letters", "notes.txt"};
    for (const QString& step : QStringList{"ACCOUNT.TXT", "GENERAL.TXT", "+TBSALE.TXT", "", "marked"}) {
        SCOPED_TRACE(step.isEmpty() ? std::string("placed") : step.toStdString());
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" IN (101, 103, 105, 107, 110))");
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(request(earlier)).failed);
        ASSERT_TRUE(QDir(out.path()).mkpath("letters"));
        {
            QFile mine(QDir(out.path()).filePath("letters/brief.txt"));
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("the user's own");
        }
        saveAsAnEditorDoes("notes.txt", "first");
        const std::map<QString, QByteArray> before = postFiles();
        ASSERT_EQ(before.size(), 7u);

        postKilledAt(next, step, [&] { saveAsAnEditorDoes("notes.txt", "saved during the post"); });

        // The user's own, as the user left them, at once.
        EXPECT_EQ(written("notes.txt"), "saved during the post");
        EXPECT_EQ(written("letters/brief.txt"), "the user's own");
        EXPECT_EQ(besideFolder(), QStringList());

        // The window opens: the post is finished or undone, and the user told.
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        const bool finished = step == QLatin1String("marked");
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_TRUE(prompts().messages()[0].text.contains(
            finished ? "have now been put in place" : "the files of the post before it have been put back"))
            << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(prompts().messages()[0].text.contains(" by " + thisStation() + " into " + out.path()));
        QStringList expected = kPostedFiles + users;
        expected.sort();
        QStringList found = inFolder();
        found.sort();
        EXPECT_EQ(found, expected);
        const std::map<QString, QByteArray> after = postFiles();
        ASSERT_EQ(after.size(), 7u);
        if (!finished) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
        } else {
            // The new post whole: the earlier invoice gone, the receipt there.
            EXPECT_FALSE(after.at("TBSALE.TXT").contains("SM000012"));
            EXPECT_TRUE(after.at("RECEIVEPAY.TXT").contains("SR000007"));
            EXPECT_FALSE(after.at("SPENDMONEY.TXT").contains("1234"));
            EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
        }
        EXPECT_EQ(written("notes.txt"), "saved during the post");
        EXPECT_EQ(written("letters/brief.txt"), "the user's own");

        // Nothing is left for the next opening to say.
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        EXPECT_TRUE(prompts().messages().empty());
        QDir(QDir(out.path()).filePath("letters")).removeRecursively();
        QFile::remove(QDir(out.path()).filePath("notes.txt"));
    }
}

// The next post deals with a stopped one as the window does, before its own.
TEST_F(KilledPostTest, TheNextPostUndoesAStoppedOneAndSaysSo)
{
    postKilledAt({103, 107, 110}, "", {});
    EXPECT_TRUE(inFolder().contains(".zarn-myob-post")) << inFolder().join(' ').toStdString();
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 105})).failed);
    EXPECT_TRUE(prompts().shown().first().contains("the files of the post before it have been put back"));
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
    QStringList found = inFolder();
    found.sort();
    QStringList expected = kPostedFiles;
    expected.sort();
    EXPECT_EQ(found, expected);
}

// A post killed at its question, or once its entries are marked: the window
// opened on another data file (the same user, so the same export folder)
// neither finishes nor undoes it but says whose it is, and posts nothing
// into that folder; the first data file's next post into another folder
// undoes it, or its window finishes it. The same entries are never marked in
// two folders, nor marked in none.
TEST_F(KilledPostTest, AStoppedPostIsFinishedOnlyByItsOwnDataFile)
{
    const TempDataFile other = TempDataFile::withDefaults();
    for (const QString& step : QStringList{"", "marked"}) {
        SCOPED_TRACE(step.isEmpty() ? std::string("placed") : step.toStdString());
        const std::map<QString, QByteArray> before = postTheLast();
        postKilledAt({103, 107, 110}, step, {});
        const std::map<QString, QByteArray> stopped = postFiles();
        const std::set<int32_t> markedWhenStopped = marked();

        // The other data file's window: told whose it is, and nothing done.
        prompts().clear();
        {
            ThreadContext elsewhere(other.path());
            RecoverStoppedPost(elsewhere, out.path());
            ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
            const QString said = prompts().messages()[0].text;
            EXPECT_TRUE(said.contains("from the data file " + QFileInfo(file.path()).absoluteFilePath() + " into "
                                      + out.path()))
                << said.toStdString();
            EXPECT_TRUE(said.contains("It belongs to that data file")) << said.toStdString();
            EXPECT_EQ(postFiles(), stopped);
            EXPECT_TRUE(inFolder().contains(".zarn-myob-post"));
            // Nor does a post from it go into that folder.
            prompts().clear();
            PostToMYOBRequest rq = request({});
            EXPECT_TRUE(PostToMYOB(elsewhere, rq).failed);
            EXPECT_TRUE(prompts().shown().join('\n').contains("It belongs to that data file"))
                << prompts().shown().join('\n').toStdString();
            EXPECT_EQ(postFiles(), stopped);
        }
        EXPECT_EQ(marked(), markedWhenStopped);

        prompts().clear();
        if (step.isEmpty()) {
            // The same entries into another folder: the stopped post is undone first.
            QTemporaryDir second;
            PostToMYOBRequest rq = request({103, 107, 110});
            rq.Folder = second.path();
            prompts().answer(Button::Yes);
            prompts().answer(Button::No);
            ASSERT_FALSE(post(rq).failed) << prompts().shown().join('\n').toStdString();
            EXPECT_TRUE(prompts().shown().first().contains("the files of the post before it have been put back"))
                << prompts().shown().join('\n').toStdString();
            EXPECT_EQ(postFiles(), before);
            EXPECT_TRUE(QFile(QDir(second.path()).filePath("RECEIVEPAY.TXT")).exists());
        } else {
            RecoverStoppedPost(*ctx, out.path());
            ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
            EXPECT_TRUE(prompts().messages()[0].text.contains("have now been put in place"));
            EXPECT_TRUE(postFiles().at("RECEIVEPAY.TXT").contains("SR000007"));
        }
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
        QStringList found = inFolder();
        found.sort();
        QStringList expected = kPostedFiles;
        expected.sort();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(claims(), 0);
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    }
}

// A record of a post that cannot be read (random bytes, empty, cut off, a
// stage not known, a later version's) is named, with what to do, set aside
// beside itself, and the last post's files kept; the next post goes on.
TEST_F(KilledPostTest, ARecordThatCannotBeReadIsSetAsideAndPostsGoOn)
{
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 105})).failed);
    const std::map<QString, QByteArray> lastPost = postFiles();
    const QByteArray whole = "zarn-myob-post 2\npost k3x9q2\nstation anne on FRONT-DESK\ndatafile /x/P.ZRN\n"
                             "stage placed\nwritten TBSALE.TXT\ndate 1\nentries 103\nend\n";
    struct Case {
        const char* name;
        QByteArray record;
        const char* why;
    };
    const Case cases[] = {
        {"random bytes", QByteArray("\x8f\x01\xfe\x00\x17 zq", 8), "it is not a record of a post"},
        {"empty", "", "it is empty"},
        {"cut off", whole.left(whole.indexOf("entries")), "it is cut off or damaged"},
        {"a stage not known", QByteArray(whole).replace("stage placed", "stage sealed"),
         "its stage \"sealed\" is not one this version of Zarn knows"},
        {"a later version's",
         QByteArray(whole)
             .replace("zarn-myob-post 2", "zarn-myob-post 3")
             .replace("anne on FRONT-DESK", thisStation().toUtf8().toPercentEncoding(" @")),
         "it was written by a later version of Zarn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& aside : inFolder())
            if (aside.startsWith(".zarn-myob-post.unread-"))
                QFile::remove(QDir(out.path()).filePath(aside));
        {
            QFile record(QDir(out.path()).filePath(".zarn-myob-post"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write(c.record);
        }
        // The window names it and what to do, and sets it aside.
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
        const QString said = prompts().messages()[0].text;
        EXPECT_TRUE(said.startsWith("The record of a post to MYOB in " + out.path() + " could not be read: "
                                    + QLatin1String(c.why) + ".|It has been set aside as .zarn-myob-post.unread-"))
            << said.toStdString();
        EXPECT_TRUE(said.contains("check its files before MYOB imports them")) << said.toStdString();
        EXPECT_EQ(postFiles(), lastPost);
        const QStringList aside = inFolder().filter(QRegularExpression("^\\.zarn-myob-post\\.unread-[a-z0-9]+$"));
        ASSERT_EQ(aside.size(), 1) << inFolder().join(' ').toStdString();
        EXPECT_FALSE(inFolder().contains(".zarn-myob-post"));
        EXPECT_EQ(written(aside[0]), c.record);
    }
    // Set aside by the post itself, which goes on.
    {
        QFile record(QDir(out.path()).filePath(".zarn-myob-post"));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("\x01\x02\x03");
    }
    prompts().clear();
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" = 103)");
    ASSERT_FALSE(post(request({103})).failed) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown().first().contains("could not be read: it is not a record of a post"))
        << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(marked().contains(103));
    EXPECT_TRUE(written("RECEIVEPAY.TXT").contains("SR000007"));
}

// A post stopped under one host name ("old-desk", switched off, or renamed
// since): the window and a post under another name ask whose it is and
// since when, leave it as it is on No, and on Yes take it over: finished
// where its entries were marked, else undone, then the new post goes. The
// folder then holds one post, and each entry is marked once.
TEST_F(KilledPostTest, APostStoppedUnderAnotherHostNameIsTakenOverWhenTheUserSaysSo)
{
    const QString oldDesk = QStringLiteral("root on old-desk");
    for (const QString& step : QStringList{"", "marked"}) {
        SCOPED_TRACE(step.isEmpty() ? std::string("placed") : step.toStdString());
        const std::map<QString, QByteArray> before = postTheLast();
        postKilledAt({103, 107, 110}, step, {}, oldDesk);
        const std::map<QString, QByteArray> stopped = postFiles();
        const std::set<int32_t> markedWhenStopped = marked();

        // No: nothing is touched.
        prompts().clear();
        prompts().answer(Button::No);
        RecoverStoppedPost(*ctx, out.path());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
        const QString asked = prompts().messages()[0].text;
        EXPECT_TRUE(asked.contains(", begun by " + oldDesk + " on ")) << asked.toStdString();
        EXPECT_TRUE(asked.contains(step.isEmpty() ? "Yes undoes it" : "Yes finishes it")) << asked.toStdString();
        EXPECT_EQ(postFiles(), stopped);
        EXPECT_EQ(marked(), markedWhenStopped);
        EXPECT_EQ(claims(), 1);

        if (step.isEmpty()) {
            // A post under another host name: Yes undoes the stopped one, then it posts.
            prompts().clear();
            prompts().answer(Button::Yes);
            prompts().answer(Button::Yes);
            prompts().answer(Button::No);
            PostToMYOBRequest rq = request({103, 107, 110});
            rq.Station = QStringLiteral("root on new-desk");
            ASSERT_FALSE(post(rq).failed) << prompts().shown().join('\n').toStdString();
            EXPECT_TRUE(prompts().shown().join('\n').contains("the files of the post before it have been put back"))
                << prompts().shown().join('\n').toStdString();
            EXPECT_TRUE(written("RECEIVEPAY.TXT").contains("SR000007"));
            EXPECT_TRUE(written("TBSALE.TXT").isEmpty() || !written("TBSALE.TXT").contains("SM000012"));
        } else {
            // The window: Yes finishes it.
            prompts().clear();
            prompts().answer(Button::Yes);
            RecoverStoppedPost(*ctx, out.path());
            EXPECT_TRUE(prompts().shown().join('\n').contains("have now been put in place"))
                << prompts().shown().join('\n').toStdString();
            EXPECT_NE(postFiles(), before);
            EXPECT_TRUE(written("RECEIVEPAY.TXT").contains("SR000007"));
        }
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
        EXPECT_EQ(claims(), 0);
        QStringList found = inFolder();
        found.sort();
        QStringList seven = kPostedFiles;
        seven.sort();
        EXPECT_EQ(found, seven);
        // Nothing is left to ask about.
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    }
}

// A post stopped once marked whose folder then goes (a USB stick lost), or
// stopped before in a folder whose record Zarn cannot use (a folder, a
// link): it is named with what to do and let go, and posts into another
// folder go on; once the folder is back as it was, it is finished or undone.
TEST_F(KilledPostTest, APostWhoseFolderIsGoneOrUnusableNeverStopsPostsIntoAnother)
{
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 105})).failed);
    postKilledAt({103, 107, 110}, "marked", {});
    const QString gone = out.path() + QStringLiteral("-gone");
    ASSERT_TRUE(QDir().rename(out.path(), gone));

    QTemporaryDir second;
    PostToMYOBRequest rq = request({109});
    rq.Folder = second.path();
    prompts().clear();
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    const PostToMYOBResult r = post(rq);
    ASSERT_TRUE(QDir().rename(gone, out.path()));
    ASSERT_FALSE(r.failed) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown().first().contains("once its entries were remembered as posted, and that folder "
                                                   "cannot be reached now"))
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 109, 110}));
    EXPECT_TRUE(QFile::exists(QDir(second.path()).filePath("GENERAL.TXT")));
    // Back: the window finishes it.
    prompts().clear();
    RecoverStoppedPost(*ctx, out.path());
    EXPECT_TRUE(prompts().shown().join('\n').contains("have now been put in place"))
        << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(written("RECEIVEPAY.TXT").contains("SR000007"));
    EXPECT_EQ(claims(), 0);

    // A record Zarn cannot use, of a post stopped before it was marked.
    const QString record = QDir(out.path()).filePath(".zarn-myob-post");
    const QString kept = QDir(out.path()).filePath("kept-record");
    for (const char* kind : {"a folder", "a symbolic link"}) {
        SCOPED_TRACE(kind);
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" IN (103, 107, 109, 110))");
        const std::map<QString, QByteArray> before = postFiles();
        postKilledAt({103, 107, 110}, "", {});
        ASSERT_TRUE(QFile::rename(record, kept));
        if (kind == std::string("a folder"))
            ASSERT_TRUE(QDir().mkdir(record));
        else
            ASSERT_TRUE(QFile::link(kept, record));
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(rq).failed) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(prompts().shown().first().contains(QStringLiteral("cannot be used (it is ") + kind
                                                       + "): remove or rename it"))
            << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 105, 109}));
        // Into that folder: refused, saying what to do.
        prompts().clear();
        EXPECT_TRUE(post(request({103})).failed);
        EXPECT_TRUE(prompts().shown().join('\n').contains("remove or rename it (or have its owner do so), or choose "
                                                          "another export folder"))
            << prompts().shown().join('\n').toStdString();
        // Put right, the window undoes it.
        if (kind == std::string("a folder"))
            ASSERT_TRUE(QDir().rmdir(record));
        else
            ASSERT_TRUE(QFile::remove(record));
        ASSERT_TRUE(QFile::rename(kept, record));
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        EXPECT_TRUE(prompts().shown().join('\n').contains("the files of the post before it have been put back"))
            << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(postFiles(), before);
        EXPECT_EQ(claims(), 0);
    }
}

// Two stations post one data file's entries into one folder that each
// reaches through a mount whose locks stay on its own computer (bindfs):
// the second is refused by name while the first one's question is open,
// and undoes nothing; the folder then holds one post, whose entries are
// those marked.
TEST_F(PostToMYOBTest, TwoStationsWhoseFolderLocksDoNotMeetPostOneAtATime)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    PostToMYOBRequest a = request(kPostable);
    a.Station = QStringLiteral("anne on FRONT-DESK");
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] {
            // The folder's lock, taken through the mount, does not meet A's.
            MYOBFolderLock lock;
            QString error;
            EXPECT_EQ(lock.lock(point.path(), &error), MYOBFolderLock::Result::Locked);
            lock.unlock();
            ThreadContext other(file.path());
            PostToMYOBRequest b = request(kPostable);
            b.Station = QStringLiteral("bob on BACK-OFFICE");
            b.Folder = point.path();
            EXPECT_TRUE(PostToMYOB(other, b).failed);
            EXPECT_TRUE(prompts().shown().last().contains("A post to MYOB of this data file's entries into "
                                                          + out.path() + ", begun by anne on FRONT-DESK on "))
                << prompts().shown().last().toStdString();
            EXPECT_TRUE(prompts().shown().last().endsWith("No leaves it as it is, and nothing is posted.||Take it "
                                                          "over here?"));
            // And the window B opens leaves A's post alone when B says No.
            RecoverStoppedPost(other, point.path());
        });
        // B's two questions, each answered No, come before A's.
        prompts().answer(Button::No);
        prompts().answer(Button::No);
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(a).failed) << prompts().shown().join('\n').toStdString();
    }
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    expectTheGoldenPost();
    QStringList found = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    QStringList expected = kPostedFiles;
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(claims(), 0);
}

// The first station's prompt, on a thread of its own: its "Post Complete"
// waits until the test lets it answer Yes, so that the other station's run
// goes on meanwhile; every other prompt is the recorder's.
class FirstDeskPrompt final : public Prompt {
public:
    explicit FirstDeskPrompt(PromptRecorder& recorder) : m_recorder(recorder) {}
    int message(const PromptMessage& m) override
    {
        if (m.title == QLatin1String("Post Complete") && QThread::currentThread() == firstDesk.load()) {
            asking = true;
            std::unique_lock lock(m_mutex);
            m_answer.wait(lock, [this] { return m_mayAnswer; });
            return Button::Yes;
        }
        return m_recorder.message(m);
    }
    QString chooseFile(const FileChoice& c) override { return m_recorder.chooseFile(c); }
    void letAnswer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_mayAnswer = true;
        }
        m_answer.notify_all();
    }

    std::atomic<QThread*> firstDesk{nullptr};
    std::atomic<bool> asking{false};

private:
    PromptRecorder& m_recorder;
    std::mutex m_mutex;
    std::condition_variable m_answer;
    bool m_mayAnswer = false;
};

// Two computers reach one export folder through mounts whose locks stay on
// each (the second through bindfs, at the path the first posts into). The
// first waits at "Post Complete" when the second takes its post over, Yes
// answered, and posts; then both answer Yes, in either order. The first
// station touches nothing in the folder and is told its post was taken: the
// folder holds the second post whole, with every entry marked once.
TEST_F(PostToMYOBTest, APostTakenOverWhileItsQuestionIsOpenIsLeftToTheStationThatTookIt)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    const QString anne = QStringLiteral("anne on FRONT-DESK");
    const QString bob = QStringLiteral("bob on BACK-OFFICE");
    for (const bool firstAnswersFirst : {true, false}) {
        SCOPED_TRACE(firstAnswersFirst ? "the first station answers first" : "the second station answers first");
        // A last post in the folder, of invoice 12 alone.
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(request({101})).failed);
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        prompts().clear();

        auto* desks = new FirstDeskPrompt(prompts());
        std::unique_ptr<Prompt> previous = installPrompt(std::unique_ptr<Prompt>(desks));
        PostToMYOBResult first;
        std::atomic<bool> firstDone{false};
        const std::unique_ptr<QThread> frontDesk(QThread::create([&] {
            ThreadContext own(file.path());
            PostToMYOBRequest a = request(kPostable);
            a.Station = anne;
            first = PostToMYOB(own, a);
            firstDone = true;
        }));
        desks->firstDesk = frontDesk.get();
        const auto firstAnswers = [&] {
            desks->letAnswer();
            EXPECT_TRUE(waitUntil([&] { return firstDone.load(); }, "the first post's end"));
        };
        // However the test ends, the first station ends before its prompt goes.
        const struct Ending {
            std::function<void()> end;
            ~Ending() { end(); }
        } ending{[&] {
            desks->letAnswer();
            frontDesk->wait();
            installPrompt(std::move(previous));
        }};
        frontDesk->start();
        ASSERT_TRUE(waitUntil([&] { return desks->asking.load() || firstDone.load(); }, "the first post's question"));
        ASSERT_FALSE(firstDone.load()) << prompts().shown().join('\n').toStdString();
        // The second computer reaches the folder at that path through its own mount.
        sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
        {
            ScopedHook hook(QStringLiteral("Post Complete"), [&] {
                if (firstAnswersFirst)
                    firstAnswers();
            });
            prompts().answer(Button::Yes); // take it over here
            prompts().answer(Button::Yes); // remember the post
            prompts().answer(Button::No);  // no e-mail
            PostToMYOBRequest b = request(kPostable);
            b.Station = bob;
            b.Folder = point.path();
            EXPECT_FALSE(post(b).failed) << prompts().shown().join('\n').toStdString();
        }
        if (!firstAnswersFirst)
            firstAnswers();

        EXPECT_TRUE(first.failed);
        EXPECT_EQ(first.marked, 0);
        const QStringList shown = prompts().shown();
        EXPECT_TRUE(shown.filter("Another user posted").isEmpty()) << shown.join('\n').toStdString();
        EXPECT_EQ(shown
                      .filter("This post to MYOB into " + out.path() + " was taken over by "
                              + (firstAnswersFirst ? bob : QStringLiteral("another computer")))
                      .size(),
                  1)
            << shown.join('\n').toStdString();
        EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
        expectTheGoldenPost();
        QStringList found = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        QStringList expected = kPostedFiles;
        expected.sort();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(claims(), 0);
    }
}

// A computer held just before its next step there (placing its files, or
// putting the last post's back after a No) while a second, whose folder
// lock does not meet its own, takes the post over and posts: the first's
// step then finds the post taken, moves nothing more there and is told so;
// the folder holds the second post whole, every entry marked in it once.
TEST_F(PostToMYOBTest, ATakeOverLandingBeforeAStepLeavesTheOtherPostWhole)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    for (const QString& step : {QStringLiteral("place"), QStringLiteral("undo")}) {
        SCOPED_TRACE(step.toStdString());
        // A last post in the folder, of invoice 12 alone.
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(request({101})).failed);
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
        prompts().clear();

        bool tookOver = false;
        PostToMYOBHooks hooks;
        hooks.beforeFolderStep = [&](const QString& now) {
            if (now != step || std::exchange(tookOver, true))
                return;
            // The second computer reaches the folder through its own mount.
            sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
            prompts().answer(Button::Yes); // take it over here
            prompts().answer(Button::Yes); // remember the post
            prompts().answer(Button::No);  // no e-mail
            ThreadContext other(file.path());
            PostToMYOBRequest b = request(kPostable);
            b.Station = QStringLiteral("bob on BACK-OFFICE");
            b.Folder = point.path();
            EXPECT_FALSE(PostToMYOB(other, b).failed) << prompts().shown().join('\n').toStdString();
        };
        if (step == QLatin1String("undo"))
            prompts().answer(Button::No); // the first: withdraw the post
        PostToMYOBRequest a = request(kPostable);
        a.Station = QStringLiteral("anne on FRONT-DESK");
        const PostToMYOBResult first = PostToMYOB(*ctx, a, hooks);
        ASSERT_TRUE(tookOver);

        EXPECT_EQ(first.marked, 0);
        const QStringList shown = prompts().shown();
        EXPECT_EQ(shown.filter("This post to MYOB into " + out.path() + " was taken over by ").size(), 1)
            << shown.join('\n').toStdString();
        EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
        expectTheGoldenPost();
        QStringList found = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        QStringList expected = kPostedFiles;
        expected.sort();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(claims(), 0);
    }
}

// Where the folder's lock shows the post still under way, a Yes to take it
// over is refused as busy before anything is marked, and the first
// station's own Yes then marks its post.
TEST_F(PostToMYOBTest, ATakeOverOfAPostStillHoldingItsFolderIsRefusedAsBusy)
{
    const QString anne = QStringLiteral("anne on FRONT-DESK");
    PostToMYOBRequest a = request(kPostable);
    a.Station = anne;
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] {
            ThreadContext other(file.path());
            PostToMYOBRequest b = request(kPostable);
            b.Station = QStringLiteral("bob on BACK-OFFICE");
            EXPECT_TRUE(PostToMYOB(other, b).failed);
            EXPECT_EQ(prompts().shown().last(), "Post to MYOB|anne on FRONT-DESK is posting to MYOB in " + out.path()
                                                    + ".|Try again when that post has finished.");
            Connection* c = ctx->connection(nullptr);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(c->db(), R"(SELECT "Station", "Stage" FROM "zMYOBPost")", -1, &st, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), anne);
            EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), "posting");
            sqlite3_finalize(st);
        });
        prompts().answer(Button::Yes); // the second station: take it over
        prompts().answer(Button::Yes); // the first: remember the post
        prompts().answer(Button::No);
        ASSERT_FALSE(post(a).failed) << prompts().shown().join('\n').toStdString();
    }
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    expectTheGoldenPost();
    EXPECT_EQ(claims(), 0);
}

// While a post is under way (its question open), another station's list of
// entries not yet posted leaves out those it posts, so that no second post
// offers them again; once it is withdrawn they are listed again.
TEST_F(PostToMYOBTest, EntriesAPostUnderWayHoldsAreNotOfferedElsewhere)
{
    const auto listed = [&] {
        ThreadContext other(file.path());
        std::vector<ExportAccountsRow> rows;
        EXPECT_TRUE(readExportAccountsRows(other, ExportAccountsFilter::journalFilter({}), rows).isOk());
        std::set<int32_t> ids;
        for (const ExportAccountsRow& r : rows)
            ids.insert(r.JournalId);
        return ids;
    };
    const std::set<int32_t> before = listed();
    ASSERT_TRUE(before.contains(101) && before.contains(112));
    std::set<int32_t> whileOpen;
    {
        ScopedHook hook(QStringLiteral("Post Complete"), [&] { whileOpen = listed(); });
        prompts().answer(Button::No);
        PostToMYOBRequest rq = request(kPostable);
        rq.Station = QStringLiteral("bob on BACK-OFFICE");
        ASSERT_FALSE(post(rq).failed) << prompts().shown().join('\n').toStdString();
    }
    std::set<int32_t> expected = before;
    for (int32_t id : kPostable)
        expected.erase(id);
    EXPECT_EQ(whileOpen, expected);
    EXPECT_EQ(listed(), before);
}

// A stopped post that one station has taken over and is undoing (holding
// the folder's lock) while a third asks to take it over: the refusal names
// the station at work there now, not the one whose post it was.
TEST_F(PostToMYOBTest, ATakeOverRefusedAsBusyNamesTheStationPostingNow)
{
    sql(QStringLiteral(R"(CREATE TABLE "zMYOBPost"("PostId" TEXT PRIMARY KEY, "Station" TEXT NOT NULL,
               "Folder" TEXT NOT NULL, "Stage" TEXT NOT NULL, "Since" TEXT NOT NULL DEFAULT '');
           INSERT INTO "zMYOBPost" VALUES ('k3x9q2', 'bob on BACK-OFFICE', '%1', 'taken', '');)")
            .arg(out.path()));
    {
        QFile record(QDir(out.path()).filePath(myobPostRecordName()));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("zarn-myob-post 2\npost k3x9q2\nstation anne on FRONT-DESK\ndatafile "
                     + QFileInfo(file.path()).absoluteFilePath().toUtf8()
                     + "\nstage writing\nwritten\ndate 0\nentries\nend\n");
    }
    MYOBFolderLock undoing; // bob's, while it undoes anne's post
    QString error;
    ASSERT_EQ(undoing.lock(out.path(), &error), MYOBFolderLock::Result::Locked);
    prompts().answer(Button::Yes); // take it over
    PostToMYOBRequest c = request(kPostable);
    c.Station = QStringLiteral("carl on FRONT-DESK");
    EXPECT_TRUE(PostToMYOB(*ctx, c).failed);
    EXPECT_EQ(prompts().shown().last(), "Post to MYOB|bob on BACK-OFFICE is posting to MYOB in " + out.path()
                                            + ".|Try again when that post has finished.");
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(claims(), 1);
}

// A post another station has taken over can no longer be marked by its own.
TEST_F(PostToMYOBTest, ATakenPostIsNeverMarked)
{
    sql(R"(CREATE TABLE "zMYOBPost"("PostId" TEXT PRIMARY KEY, "Station" TEXT NOT NULL, "Folder" TEXT NOT NULL,
               "Stage" TEXT NOT NULL, "Since" TEXT NOT NULL DEFAULT '');
           INSERT INTO "zMYOBPost" VALUES ('k3x9q2', 'bob on BACK-OFFICE', '/tmp', 'taken', '');)");
    const std::vector<Journal> rows = rowsOf(ctx->file<Journal>(), Journal::JournalKey);
    const Status s = MarkJournalExported(*ctx, rows, march2007(31) + 1, QStringLiteral("k3x9q2"));
    EXPECT_EQ(s.code, Status::Code::Changed);
    EXPECT_TRUE(marked().empty());
}

// --------------------------------------------------------------------------
// A made practice, interest invoices and write-offs among its entries, posted
// whole: each entry marked is in the lines of exactly one file (a write-off on
// the report), and each file comes to what SQL sums for the entries marked.

// The export folders a practice uses: a plain one, the mount point of
// another file system (a USB stick, a share), and one whose parent the user
// cannot write.
enum class ExportFolderKind { Plain, MountPoint, ParentReadOnly };

// A tmpfs mounted at a folder for the test, unmounted however it ends.
class MountedTmpfs {
public:
    explicit MountedTmpfs(const QString& at) : m_at(QFile::encodeName(at))
    {
        if (::mount("zarn-test", m_at.constData(), "tmpfs", 0, "mode=0700") == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
    }
    ~MountedTmpfs()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    QByteArray m_at;
    bool m_mounted = false;
    std::string m_error;
};

// A folder made immutable (no entry made, renamed or removed in it, even by
// root) for the test, made mutable again however it ends.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            m_flags = flags;
            flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!m_set)
            m_error = std::strerror(errno);
    }
    ~ImmutableFolder()
    {
        if (m_set)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool set() const { return m_set; }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    int m_flags = 0;
    bool m_set = false;
    std::string m_error;
};

class PostAPracticeTest : public testing::TestWithParam<ExportFolderKind> {
protected:
    PostAPracticeTest()
    {
        SetTableNames(true, data.path());
        ctx = std::make_unique<ThreadContext>(data.path());
        folder = QDir(out.path()).filePath(QStringLiteral("shared/MYOB"));
        QDir().mkpath(folder);
    }
    ~PostAPracticeTest() override
    {
        ctx.reset();
        SetTableNames(false, QString());
    }

    // The rows of a query, each value as text.
    std::vector<QStringList> query(const QString& sql)
    {
        std::vector<QStringList> rows;
        sqlite3* db = ctx->connection(nullptr)->db();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db) << "\n"
            << sql.toStdString();
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }
    // Each first column with the second as cents.
    std::map<QString, Decimal> sums(const QString& sql)
    {
        std::map<QString, Decimal> out;
        for (const QStringList& r : query(sql))
            out[r[0]] = Decimal(r[1].toLongLong(), 2);
        return out;
    }
    // The lines of a file that start an entry, by a column, with another summed.
    std::map<QString, Decimal> fileSums(const QString& name, const QString& key, const QString& amount,
                                        const QString& onlyWhere = {})
    {
        std::map<QString, Decimal> out;
        for (const auto& row : rowsOfFile(written(name))) {
            if (!onlyWhere.isEmpty() && row.at(onlyWhere).isEmpty())
                continue;
            Decimal& t = out.try_emplace(row.at(key), 0, 2).first->second;
            t = (t + amountOf(row.at(amount))).rounded(2);
        }
        return out;
    }
    QByteArray written(const QString& name) const
    {
        QFile f(QDir(folder).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDataFile data = TempDataFile::practice(TempDataFile::Size::Small);
    std::unique_ptr<ThreadContext> ctx;
    QTemporaryDir out;
    QString folder; // the export folder, "shared/MYOB" in `out`
};

TEST_P(PostAPracticeTest, EveryEntryMarkedIsInOneFileAndEachFileAddsUp)
{
    std::optional<MountedTmpfs> mount;
    std::optional<ImmutableFolder> parent;
    switch (GetParam()) {
    case ExportFolderKind::Plain: break;
    case ExportFolderKind::MountPoint:
        mount.emplace(folder);
        if (!mount->mounted())
            GTEST_SKIP() << "cannot mount a tmpfs at the export folder (it takes root): " << mount->error();
        break;
    case ExportFolderKind::ParentReadOnly:
        parent.emplace(QFileInfo(folder).absolutePath());
        if (!parent->set())
            GTEST_SKIP() << "cannot make the export folder's parent immutable (it takes root and a file system "
                            "with the flag): "
                         << parent->error();
        ASSERT_FALSE(QDir(QFileInfo(folder).absolutePath()).mkdir("probe")) << "the parent is still writable";
        break;
    }
    const QString unposted = QStringLiteral(R"("ExportedDate" = 0)");
    ASSERT_GT(query(R"(SELECT 1 FROM "Invoice" i JOIN "Journal" j ON j."LinkType" = 1 AND j."LINKCODE" =
                       i."InvoiceCode" WHERE j."ExportedDate" = 0 AND NOT EXISTS (SELECT 1 FROM "WorkItem" w
                       WHERE w."InvoiceCode" = i."InvoiceCode"))")
                  .size(),
              0u)
        << "the practice has interest invoices to post";
    const std::size_t writeOffs = query(R"(SELECT 1 FROM "Journal" j JOIN "Income" i ON i."IncomeCode" = j."LINKCODE"
                                           WHERE j."LinkType" = 2 AND i."IncomeClass" = 'Write Off' AND )"
                                        + unposted)
                                      .size();
    ASSERT_GT(writeOffs, 0u) << "the practice has write-offs to post";

    PostToMYOBRequest rq;
    for (const QStringList& r : query(R"(SELECT "JournalId" FROM "Journal" WHERE )" + unposted))
        rq.JournalIds.push_back(r[0].toInt());
    rq.Version = Decimal(1600, 2);
    rq.Folder = folder;
    rq.Today = DateTime::fromYmd(2040, 1, 1);
    PostToMYOBHooks hooks;
    hooks.previewWriteOffs = [](std::shared_ptr<const PageModel>) {};
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    const PostToMYOBResult r = PostToMYOB(*ctx, rq, hooks);
    ASSERT_FALSE(r.failed) << prompts().shown().join('\n').toStdString();
    const QString marked = QString::number(rq.Today);
    const QString isMarked = QStringLiteral(R"(j."ExportedDate" = )") + marked;

    // Invoices: each to its total, the interest ones included.
    EXPECT_EQ(invoiceTotals(written("TBSALE.TXT")),
              sums(R"(SELECT printf('SM%06d', i."InvoiceCode"), i."InvoiceTotal" + i."GST" FROM "Invoice" i
                      JOIN "Journal" j ON j."LinkType" = 1 AND j."LINKCODE" = i."InvoiceCode" WHERE )"
                   + isMarked));
    // Receipts: what they pay on invoices (a credit goes by hand).
    EXPECT_EQ(fileSums("RECEIVEPAY.TXT", "Receipt No", "Amount Applied"),
              sums(R"(SELECT printf('SR%06d', a."ReceiptCode"), SUM(a."Amount") FROM "ReceiptAllocation" a
                      JOIN "Income" i ON i."IncomeCode" = a."ReceiptCode" JOIN "Journal" j ON j."LinkType" = 2
                      AND j."LINKCODE" = i."IncomeCode" WHERE i."IncomeClass" <> 'Write Off' AND
                      a."InvoiceCode" <> 0 AND )"
                   + isMarked + R"( GROUP BY a."ReceiptCode")"));
    EXPECT_EQ(r.writeOffs.size(), writeOffs);
    // Money paid from and into a bank account: one bank line each.
    const QString bank = QStringLiteral(R"( JOIN "Account" b ON b."AccountCode" = x."BankAccountCode")");
    const std::map<QString, Decimal> spent = fileSums("SPENDMONEY.TXT", "Date", "Inc-Tax Amount", "Cheque Account");
    Decimal spentTotal(0, 2), spentSql(0, 2);
    for (const auto& [date, amount] : spent)
        spentTotal = (spentTotal + amount).rounded(2);
    for (const auto& [id, amount] :
         sums(R"(SELECT j."JournalId", x."Amount" + x."GST" FROM "Expenditure" x JOIN "Journal" j ON j."LinkType"
                 IN (3, 5) AND j."LINKCODE" = x."EXPENDITURECODE")"
              + bank + R"( WHERE b."AccountType" = 3 AND )" + isMarked))
        spentSql = (spentSql + amount).rounded(2);
    EXPECT_EQ(spentTotal, spentSql);
    EXPECT_EQ(fileSums("RECEIVEMONEY.TXT", "ID #", "Inc-Tax Amount", "Deposit Account"),
              sums(R"(SELECT printf('SI%06d', j."JournalId"), x."Amount" + x."GST" FROM "Income" x JOIN "Journal" j
                      ON j."LinkType" = 4 AND j."LINKCODE" = x."IncomeCode")"
                   + bank + R"( WHERE b."AccountType" = 3 AND )" + isMarked));
    // The general journal: its own entries and money that no bank account saw.
    std::set<QString> journals;
    for (const auto& row : rowsOfFile(written("GENERAL.TXT")))
        journals.insert(row.at("Journal Number"));
    std::set<QString> expected;
    for (const QStringList& row :
         query(R"(SELECT printf('SG%06d', j."JournalId") FROM "Journal" j WHERE j."LinkType" IN (6, 7) AND )" + isMarked
               + R"( UNION SELECT printf('SG%06d', j."JournalId") FROM "Journal" j JOIN "Expenditure" x ON
                   j."LinkType" IN (3, 5) AND j."LINKCODE" = x."EXPENDITURECODE")"
               + bank + R"( WHERE b."AccountType" <> 3 AND )" + isMarked
               + R"( UNION SELECT printf('SG%06d', j."JournalId") FROM "Journal" j JOIN "Income" x ON j."LinkType" = 4
                   AND j."LINKCODE" = x."IncomeCode")"
               + bank + R"( WHERE b."AccountType" <> 3 AND )" + isMarked))
        expected.insert(row[0]);
    EXPECT_EQ(journals, expected);

    // Every entry marked is one of those, and nothing written is unmarked.
    const std::size_t spendLines = [&] {
        std::size_t n = 0;
        for (const auto& row : rowsOfFile(written("SPENDMONEY.TXT")))
            n += row.at("Cheque Account").isEmpty() ? 0 : 1;
        return n;
    }();
    const std::size_t receiptsWithoutInvoices =
        query(R"(SELECT 1 FROM "Journal" j JOIN "Income" i ON j."LinkType" = 2 AND j."LINKCODE" = i."IncomeCode"
                 WHERE i."IncomeClass" <> 'Write Off' AND NOT EXISTS (SELECT 1 FROM "ReceiptAllocation" a WHERE
                 a."ReceiptCode" = i."IncomeCode" AND a."InvoiceCode" <> 0) AND )"
              + isMarked)
            .size();
    const std::size_t inFiles =
        invoiceTotals(written("TBSALE.TXT")).size() + fileSums("RECEIVEPAY.TXT", "Receipt No", "Amount Applied").size()
        + receiptsWithoutInvoices + writeOffs + spendLines
        + fileSums("RECEIVEMONEY.TXT", "ID #", "Inc-Tax Amount", "Deposit Account").size() + journals.size();
    EXPECT_EQ(query(R"(SELECT 1 FROM "Journal" j WHERE )" + isMarked).size(), inFiles);
    EXPECT_GT(inFiles, 0u);

    // The seven files and nothing else, in the folder itself.
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    QStringList seven = kPostedFiles;
    seven.sort();
    EXPECT_EQ(found, seven);
}

INSTANTIATE_TEST_SUITE_P(ExportFolders, PostAPracticeTest,
                         testing::Values(ExportFolderKind::Plain, ExportFolderKind::MountPoint,
                                         ExportFolderKind::ParentReadOnly),
                         [](const testing::TestParamInfo<ExportFolderKind>& info) {
                             switch (info.param) {
                             case ExportFolderKind::Plain: return "Plain";
                             case ExportFolderKind::MountPoint: return "MountPoint";
                             case ExportFolderKind::ParentReadOnly: return "ParentReadOnly";
                             }
                             return "";
                         });

// --------------------------------------------------------------------------
// A post that cannot reach the data file, and a take-over meeting a step.

// Another station holds the data file for longer than Zarn waits once
// TBSALE.TXT is in place (with the folder's hard links and without them):
// the rest of the post is never placed, what is in place is taken out again
// without the data file, and the user is told the folder holds the last post
// as before. Where the folder refuses that too (made immutable), the user is
// told which files hold this post's unmarked entries and not to import them;
// the window, opened with the data file free, puts the last post back. The
// data file's record of the post is brought up to date then.
TEST_F(KilledPostTest, AStationHoldingTheDataFileWhileAPostPlacesItsFilesLeavesNoPartOfItInTheFolder)
{
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    const std::vector<int32_t> earlier = {101, 105};
    const std::vector<int32_t> next = {103, 107, 110};
    struct Case {
        const char* name;
        bool links;
        bool immutable;
    };
    for (const Case& c : {Case{"with links", true, false}, Case{"without links", false, false},
                          Case{"the folder refusing the undo", true, true}}) {
        SCOPED_TRACE(c.name);
        sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" IN (101, 103, 105, 107, 110))");
        prompts().clear();
        prompts().answer(Button::Yes);
        prompts().answer(Button::No);
        ASSERT_FALSE(post(request(earlier)).failed);
        const std::map<QString, QByteArray> before = postFiles();
        ASSERT_EQ(before.size(), 7u);
        prompts().clear();

        std::optional<LinksFail> noLinks;
        if (!c.links)
            noLinks.emplace();
        std::optional<HeldWrite> other;
        std::optional<ImmutableFolder> frozen;
        PostToMYOBHooks hooks;
        hooks.afterStep = [&](const QString& step) {
            if (step != QLatin1String("+TBSALE.TXT"))
                return;
            other.emplace(file.path());
            ASSERT_TRUE(other->take());
            if (c.immutable)
                frozen.emplace(out.path());
        };
        const PostToMYOBResult result = PostToMYOB(*ctx, request(next), hooks);
        ASSERT_TRUE(other) << "the post never placed TBSALE.TXT";
        if (c.immutable && !frozen->set())
            GTEST_SKIP() << "cannot make the export folder immutable (it takes root and a file system with the "
                            "flag): "
                         << frozen->error();
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
        const QStringList shown = prompts().shown();
        ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
        const QString unable = "|Unable to put the new files into " + out.path()
                               + " : another station was busy saving to the data file for longer than Zarn waits";
        if (!c.immutable) {
            EXPECT_EQ(shown[0], unable + ".|The files of the last post are in " + out.path()
                                    + " as they were before: nothing there has been changed.");
            EXPECT_EQ(postFiles(), before);
            expectSevenFilesAndAnEnd();
        } else {
            EXPECT_EQ(shown[0], unable + "|The files of this post could not all be taken out again, so " + out.path()
                                    + " does not hold the last post as it was: ACCOUNT.TXT, CUSTCARD.TXT, TBSALE.TXT "
                                      "hold this post's entries, which have not been remembered as posted; the last "
                                      "post's ACCOUNT.TXT, CUSTCARD.TXT, TBSALE.TXT are set aside under hidden "
                                      "names.|Do not let MYOB import from "
                                    + out.path()
                                    + " until they are put right: the files of the last post are put back when the "
                                      "\"Post to MYOB software\" window is opened again.");
            // What the words say, file by file.
            const std::map<QString, QByteArray> now = postFiles();
            for (const QString& name : kPostedFiles) {
                SCOPED_TRACE(name.toStdString());
                const bool ofThisPost = name == "ACCOUNT.TXT" || name == "CUSTCARD.TXT" || name == "TBSALE.TXT";
                EXPECT_EQ(now.at(name) == before.at(name), !ofThisPost || name == "ACCOUNT.TXT");
            }
        }
        EXPECT_EQ(shown[1], kNotUpdated);
        EXPECT_EQ(claims(), 1) << "the data file's record of the post, not yet brought up to date";

        // The data file free (and the folder as the user's again), the window opens.
        frozen.reset();
        other.reset();
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        if (c.immutable)
            EXPECT_EQ(prompts().shown().filter("the files of the post before it have been put back").size(), 1)
                << prompts().shown().join('\n').toStdString();
        else
            EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(postFiles(), before);
        expectSevenFilesAlone();
        EXPECT_EQ(claims(), 0);
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
    }
}

// A second computer, whose folder lock does not meet the first's, asks to
// take the first one's post over just as a step of it has found the post
// still its own and is about to act: the take-over waits for the data file
// the step holds, and is refused as busy; nothing of the first post is
// moved by it, and the first post goes on whole, marked once.
TEST_F(PostToMYOBTest, ATakeOverLandingBetweenACheckAndTheStepItGuardsWaitsForTheStep)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    // A last post in the folder, of invoice 12 alone.
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101})).failed);
    sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
    prompts().clear();

    const ShortBusyWait shortWait;
    PostToMYOBHooks hooks;
    hooks.beforeFolderStep = [&](const QString& step) {
        // The second computer reaches the folder through its own mount.
        if (step == QLatin1String("place"))
            sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
    };
    int checks = 0;
    bool tried = false;
    hooks.afterFolderCheck = [&](const QString& step) {
        // The third check of placing: the record written, ACCOUNT.TXT in place.
        if (step != QLatin1String("place") || ++checks != 3)
            return;
        tried = true;
        // The second computer, on a thread of its own as on its own desk.
        std::atomic<bool> done{false};
        PostToMYOBResult second;
        const std::unique_ptr<QThread> backOffice(QThread::create([&] {
            ThreadContext other(file.path());
            PostToMYOBRequest b = request(kPostable);
            b.Station = QStringLiteral("bob on BACK-OFFICE");
            b.Folder = point.path();
            second = PostToMYOB(other, b);
            done = true;
        }));
        backOffice->start();
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, "the second computer's try"));
        backOffice->wait();
        EXPECT_TRUE(second.failed);
    };
    prompts().answer(Button::Yes); // the second computer: take it over
    prompts().answer(Button::Yes); // the first: remember the post
    prompts().answer(Button::No);  // no e-mail
    PostToMYOBRequest a = request(kPostable);
    a.Station = QStringLiteral("anne on FRONT-DESK");
    const PostToMYOBResult first = PostToMYOB(*ctx, a, hooks);
    ASSERT_TRUE(tried);

    EXPECT_FALSE(first.failed) << prompts().shown().join('\n').toStdString();
    const QStringList shown = prompts().shown();
    EXPECT_TRUE(shown.filter("was taken over by").isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter("Another station was busy saving to the data file").size(), 1)
        << shown.join('\n').toStdString();
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    expectTheGoldenPost();
    expectSevenFilesAlone();
    EXPECT_EQ(claims(), 0);
}

// On a share without hard links, a post killed with its files in place is
// taken over by a second computer, whose undo is held before its first
// step; a third takes it over from the second, undoes it, posts and
// remembers its own post. The second's undo then moves nothing: it is told
// the post was taken over, and the folder holds the third computer's post
// whole, each entry marked once.
TEST_F(KilledPostTest, ARecoveryOnAShareWithoutLinksLeavesAThirdComputersPostWhole)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    const LinksFail noLinks;
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 105})).failed);
    sql(R"(UPDATE "Journal" SET "ExportedDate" = 0 WHERE "JournalId" <> 102)");
    prompts().clear();
    postKilledAt({103, 107, 110}, "", {}, QStringLiteral("anne on FRONT-DESK"));
    ASSERT_TRUE(inFolder().filter(".old-").size() > 0) << "the killed post set the last post's files aside";

    ThreadContext second(file.path());
    ThreadContext third(file.path());
    bool tookOver = false;
    PostToMYOBHooks held;
    held.beforeFolderStep = [&](const QString& step) {
        if (step != QLatin1String("recover") || std::exchange(tookOver, true))
            return;
        // The third computer reaches the folder through its own mount.
        sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
        PostToMYOBRequest c = request(kPostable);
        c.Station = QStringLiteral("carl on FRONT-DESK");
        c.Folder = point.path();
        EXPECT_FALSE(PostToMYOB(third, c).failed) << prompts().shown().join('\n').toStdString();
    };
    prompts().answer(Button::Yes); // the second computer: take it over
    prompts().answer(Button::Yes); // the third: take it over
    prompts().answer(Button::Yes); // the third: remember its post
    prompts().answer(Button::No);  // no e-mail
    RecoverStoppedPost(second, out.path(), held);
    ASSERT_TRUE(tookOver);

    const QStringList shown = prompts().shown();
    EXPECT_EQ(shown.filter("the files of the post before it have been put back").size(), 1)
        << "the third computer's undo alone: " << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter("was taken over by").size(), 1) << shown.join('\n').toStdString();
    EXPECT_EQ(marked(), std::set<int32_t>(kPostable.begin(), kPostable.end()));
    expectTheGoldenPost();
    expectSevenFilesAlone();
    EXPECT_EQ(claims(), 0);
}

// On a share without hard links, a post stopped with its files in place,
// one of which another program has since rewritten where it stands: other
// bytes of the same size, the post's own modification time given back (on
// FAT's two-second clock any file of that size written within two seconds
// shows it). The undo puts the last post's files back under the other
// names and keeps that file, which the post never wrote, with the last
// post's copy beside it, both named for the user to check.
TEST_F(KilledPostTest, AnotherProgramsFileOfTheSameSizeAndTimeIsKept)
{
    const LinksFail noLinks;
    const std::map<QString, QByteArray> before = postTheLast();
    postKilledAt({103, 107, 110}, "", {});
    const QString tbsale = QDir(out.path()).filePath("TBSALE.TXT");
    const QByteArray ours = written("TBSALE.TXT");
    ASSERT_NE(ours, before.at("TBSALE.TXT"));
    struct stat placed {};
    ASSERT_EQ(::stat(QFile::encodeName(tbsale).constData(), &placed), 0);
    const QByteArray theirs = QByteArray("Another program's TBSALE.TXT\r\n").leftJustified(ours.size(), '.', true);
    {
        QFile f(tbsale);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(theirs), theirs.size());
    }
    const timespec times[2] = {placed.st_atim, placed.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tbsale).constData(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(tbsale).constData(), &now), 0);
    ASSERT_EQ(now.st_ino, placed.st_ino);
    ASSERT_EQ(now.st_size, placed.st_size);

    prompts().clear();
    RecoverStoppedPost(*ctx, out.path());
    const QStringList kept = inFolder().filter(".TBSALE.TXT.old-");
    ASSERT_EQ(kept.size(), 1) << inFolder().join(' ').toStdString();
    EXPECT_EQ(written(kept.front()), before.at("TBSALE.TXT"));
    std::map<QString, QByteArray> expected = before;
    expected["TBSALE.TXT"] = theirs;
    EXPECT_EQ(postFiles(), expected);
    QStringList found = inFolder();
    found.sort();
    QStringList all = kPostedFiles + kept;
    all.sort();
    EXPECT_EQ(found, all);
    const QStringList shown = prompts().shown();
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    EXPECT_FALSE(shown[0].contains("put back")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("Its entries were not remembered as posted, so its files have been taken out of "
                                  + out.path()
                                  + " where Zarn could tell them apart. Zarn cannot tell whose "
                                    "TBSALE.TXT there is, so it has been left as it is. The last post's TBSALE.TXT is "
                                    "kept beside it as "
                                  + kept.front() + ".|Check TBSALE.TXT before MYOB imports from " + out.path()
                                  + ", so that it imports none of this post's entries, which have not "
                                    "been remembered as posted."))
        << shown[0].toStdString();
    EXPECT_EQ(claims(), 0);
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
}

// On a share without hard links, a post stopped with its files in place is
// undone where the share shows them other inode numbers (another computer,
// or the volume mounted again): known by their bytes, they make way for the
// last post's files. Where the record is of an earlier version, which knew
// them only by their inode numbers and times, nothing that cannot be told
// is deleted: such a file and the last post's copy both stay, named for
// the user to check, and "put back" is not said.
TEST_F(KilledPostTest, AStoppedPostWithoutLinksIsUndoneWhereItsFilesCarryOtherInodeNumbers)
{
    const LinksFail noLinks;
    for (const bool earlierRecord : {false, true}) {
        SCOPED_TRACE(earlierRecord ? "a record of an earlier version" : "a record of this version");
        const std::map<QString, QByteArray> before = postTheLast();
        postKilledAt({103, 107, 110}, "", {});
        const std::map<QString, QByteArray> stopped = postFiles();
        ASSERT_NE(stopped, before);
        ASSERT_FALSE(inFolder().filter(".old-").isEmpty()) << "the killed post set the last post's files aside";
        if (earlierRecord) {
            QByteArrayList lines = written(myobPostRecordName()).split('\n');
            lines.removeIf([](const QByteArray& l) { return l.startsWith("sums ") || l.startsWith("lastsums "); });
            QFile record(QDir(out.path()).filePath(myobPostRecordName()));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
            record.write(lines.join('\n'));
        }

        prompts().clear();
        {
            const OtherInodes otherComputer;
            RecoverStoppedPost(*ctx, out.path());
        }
        const QStringList shown = prompts().shown();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_EQ(claims(), 0);
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
        if (!earlierRecord) {
            EXPECT_TRUE(shown[0].endsWith("so the files of the post before it have been put back."))
                << shown[0].toStdString();
            EXPECT_EQ(postFiles(), before);
            expectSevenFilesAlone();
            continue;
        }
        EXPECT_FALSE(shown[0].contains("put back")) << shown[0].toStdString();
        QStringList left = kPostedFiles;
        for (const QString& name : kPostedFiles) {
            SCOPED_TRACE(name.toStdString());
            const QStringList kept = inFolder().filter("." + name + ".old-");
            if (stopped.at(name) == before.at(name)) {
                // The same bytes either way: the last post's file.
                EXPECT_EQ(written(name), before.at(name));
                EXPECT_TRUE(kept.isEmpty());
                continue;
            }
            EXPECT_EQ(written(name), stopped.at(name));
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(written(kept.front()), before.at(name));
            EXPECT_TRUE(shown[0].contains(kept.front()));
            EXPECT_TRUE(shown[0].contains(" " + name));
            left << kept.front();
        }
        EXPECT_GT(left.size(), kPostedFiles.size());
        QStringList found = inFolder();
        found.sort();
        left.sort();
        EXPECT_EQ(found, left);
        // Put right by hand, as the user is asked to, before the next case.
        for (const QString& name : kPostedFiles)
            for (const QString& kept : inFolder().filter("." + name + ".old-"))
                ASSERT_EQ(::rename(QFile::encodeName(QDir(out.path()).filePath(kept)).constData(),
                                   QFile::encodeName(QDir(out.path()).filePath(name)).constData()),
                          0);
    }
}

// A post that ends while another station holds the data file leaves the
// data file's record of it behind. Once the data file is free, no other
// computer is told of a post going on: its list holds nothing back, its
// post asks nothing, and the record goes. Three ways: the post fails on the
// busy data file itself, the folder as the last post left it; a take-over
// of a stopped post undoes it while the data file is held; a post whose
// entries are marked just before the data file is held stands, whole.
TEST_F(KilledPostTest, APostEndedOnABusyDataFileHoldsNothingBackOnceTheFileIsFree)
{
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    enum class Way { Failed, TakenOver, Kept };
    for (const Way way : {Way::Failed, Way::TakenOver, Way::Kept}) {
        SCOPED_TRACE(way == Way::Failed ? "the post failing" : way == Way::TakenOver ? "a take-over's undo" : "kept");
        const std::map<QString, QByteArray> before = postTheLast();
        std::optional<HeldWrite> other;
        PostToMYOBRequest a = request({103, 107, 110});
        a.Station = QStringLiteral("anne on FRONT-DESK");
        if (way == Way::Failed) {
            EXPECT_TRUE(PostToMYOB(*ctx, a, holdingTheDataFileAt(QStringLiteral("+TBSALE.TXT"), other)).failed);
        } else if (way == Way::Kept) {
            prompts().answer(Button::Yes); // remember the post
            prompts().answer(Button::No);  // no e-mail
            EXPECT_FALSE(PostToMYOB(*ctx, a, holdingTheDataFileAt(QStringLiteral("marked"), other)).failed)
                << prompts().shown().join('\n').toStdString();
        } else {
            postKilledAt({103, 107, 110}, "", {}, a.Station);
            ThreadContext bob(file.path());
            prompts().answer(Button::Yes); // take it over
            RecoverStoppedPost(bob, out.path(), holdingTheDataFileAt(QStringLiteral("recover"), other));
            const QStringList shown = prompts().shown();
            EXPECT_EQ(shown.filter("the files of the post before it have been put back").size(), 1)
                << shown.join('\n').toStdString();
            EXPECT_TRUE(shown.filter("could not be dealt with").isEmpty()) << shown.join('\n').toStdString();
        }
        ASSERT_TRUE(other);
        const std::map<QString, QByteArray> ended = postFiles();
        EXPECT_EQ(ended == before, way != Way::Kept);
        expectSevenFilesAndAnEnd();
        EXPECT_EQ(claims(), 1) << "the data file's record of the post, kept while the data file is busy";
        other.reset();

        // Another computer, the data file free.
        ThreadContext carl(file.path());
        const QString carls = QStringLiteral("carl on SIDE-DESK");
        std::set<int32_t> held;
        ASSERT_TRUE(EntriesBeingPosted(carl, carls, held).isOk());
        EXPECT_TRUE(held.empty());
        prompts().clear();
        prompts().answer(Button::Yes); // remember the post
        prompts().answer(Button::No);  // no e-mail
        PostToMYOBRequest c = request({103, 107, 110});
        c.Station = carls;
        EXPECT_FALSE(PostToMYOB(carl, c).failed) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(prompts().shown().filter("Take it over here?").isEmpty())
            << prompts().shown().join('\n').toStdString();
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
        EXPECT_EQ(claims(), 0);
        expectSevenFilesAlone();
        if (way == Way::Kept) {
            EXPECT_EQ(postFiles(), ended);
        }
    }
}

// A post stopped with its files in place, met when the window opens while
// another station holds the data file: it is undone all the same, the
// folder's files known by what the post recorded of them, and the data
// file's record of it goes once the window opens with the data file free.
TEST_F(KilledPostTest, AStoppedPostIsUndoneWhileTheDataFileIsHeldAndItsRecordGoesOnceItIsFree)
{
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    ASSERT_FALSE(post(request({101, 105})).failed);
    const std::map<QString, QByteArray> before = postFiles();
    prompts().clear();
    postKilledAt({103, 107, 110}, "", {});
    ASSERT_NE(postFiles(), before);
    {
        HeldWrite other(file.path());
        ASSERT_TRUE(other.take());
        RecoverStoppedPost(*ctx, out.path());
    }
    EXPECT_EQ(prompts().shown().size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(prompts().shown().filter("the files of the post before it have been put back").size(), 1);
    EXPECT_EQ(postFiles(), before);
    expectSevenFilesAndAnEnd();
    EXPECT_EQ(claims(), 1);

    prompts().clear();
    RecoverStoppedPost(*ctx, out.path());
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(postFiles(), before);
    EXPECT_EQ(claims(), 0);
}

// A post failing while another station holds the data file puts the last
// post's files back without it. Meanwhile a second computer, whose folder
// lock does not meet the first's, takes the post over and undoes it, the
// data file held again: the first finds the post ended by that computer,
// moves nothing more and names it; the folder holds the last post whole,
// and the data file's record of the post goes once the data file is free.
TEST_F(PostToMYOBTest, APostLostWhileItIsUndoneWithoutTheDataFileNamesTheComputerThatTookItOver)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    const std::map<QString, QByteArray> before = postTheLast();
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    ThreadContext second(file.path());
    std::optional<HeldWrite> other;
    bool tookOver = false;
    PostToMYOBHooks hooks = holdingTheDataFileAt(QStringLiteral("+TBSALE.TXT"), other);
    hooks.afterFolderCheck = [&](const QString& step) {
        if (step != QLatin1String("undo") || std::exchange(tookOver, true))
            return;
        // The data file free for a moment: the second computer takes the
        // post over through its own mount, and undoes it once held again.
        other.reset();
        sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
        prompts().answer(Button::Yes); // take it over
        RecoverStoppedPost(second, point.path(), holdingTheDataFileAt(QStringLiteral("recover"), other));
    };
    PostToMYOBRequest a = request({103, 107, 110});
    a.Station = QStringLiteral("anne on FRONT-DESK");
    EXPECT_TRUE(PostToMYOB(*ctx, a, hooks).failed);
    ASSERT_TRUE(tookOver);

    const QStringList shown = prompts().shown();
    EXPECT_EQ(shown
                  .filter("This post to MYOB into " + out.path() + " was taken over by " + thisStation()
                          + " while it was under way here")
                  .size(),
              1)
        << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter("the files of the post before it have been put back").size(), 1)
        << shown.join('\n').toStdString();
    EXPECT_EQ(postFiles(), before);
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));

    other.reset();
    prompts().clear();
    RecoverStoppedPost(*ctx, out.path());
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(claims(), 0);
    expectSevenFilesAlone();
}

// The window opened on a second computer, whose mount shows the folder
// with locks of its own, where the first computer's post is still under way:
// a take-over, asked for, is refused as busy, and that is all it is told.
// The post is this data file's own, so nothing sends the user to another
// export folder.
TEST_F(PostToMYOBTest, AWindowWhoseTakeOverIsRefusedAsBusySaysThatAlone)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    recordPost(QStringLiteral("anne on FRONT-DESK"), QStringLiteral("posting"), QStringLiteral("101"));
    recordPostInFolder(QStringLiteral("anne on FRONT-DESK"), QStringLiteral("writing"));
    MYOBFolderLock posting; // anne's, her post under way
    QString error;
    ASSERT_EQ(posting.lock(out.path(), &error), MYOBFolderLock::Result::Locked);
    prompts().answer(Button::Yes); // take it over
    RecoverStoppedPost(*ctx, point.path());
    const QStringList shown = prompts().shown();
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].endsWith("Take it over here?"));
    EXPECT_EQ(shown[1], "Post to MYOB|anne on FRONT-DESK is posting to MYOB in " + out.path()
                            + ".|Try again when that post has finished.");
    EXPECT_EQ(claims(), 1);
    EXPECT_EQ(inFolder(), QStringList{myobPostRecordName()});
}

// A post failing while another station holds the data file puts the last
// post's files back without it. Its undo stalls just after its check of a
// name (the second or the third: CUSTCARD.TXT or TBSALE.TXT), with hard
// links working and failing, while the data file is free again and a
// second computer, whose folder lock does not meet the first's, takes the
// post over and posts the very same entries, whose files hold the very same
// bytes. The first's undo then goes on: it takes none of them away, and
// every entry marked has its file in the folder under its name.
TEST_F(PostToMYOBTest, AnUndoStalledAfterItsCheckLeavesTheFilesOfAPostThatTookItOver)
{
    QTemporaryDir point;
    const FuseMount mount(out.path(), point.path());
    if (!mount.failure().isEmpty())
        GTEST_SKIP() << mount.failure().toStdString();
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    for (const bool links : {true, false}) {
        for (const int stalledAt : {2, 3}) {
            SCOPED_TRACE((links ? "links, stalled at check " : "no links, stalled at check ")
                         + std::to_string(stalledAt));
            std::optional<LinksFail> noLinks;
            if (!links)
                noLinks.emplace();
            postTheLast();
            std::optional<HeldWrite> other;
            std::map<QString, QByteArray> taken;
            int checks = 0;
            PostToMYOBHooks hooks = holdingTheDataFileAt(QStringLiteral("+TBSALE.TXT"), other);
            hooks.afterFolderCheck = [&](const QString& step) {
                if (step != QLatin1String("undo") || ++checks != stalledAt)
                    return;
                // The data file free again: the second computer takes the
                // post over through its own mount, and posts the same entries.
                other.reset();
                sql(QStringLiteral(R"(UPDATE "zMYOBPost" SET "Folder" = '%1')").arg(point.path()));
                ThreadContext second(file.path());
                prompts().answer(Button::Yes); // take it over
                RecoverStoppedPost(second, point.path());
                prompts().answer(Button::Yes); // remember the post
                prompts().answer(Button::No);  // no e-mail
                PostToMYOBRequest b = request({103, 107, 110});
                b.Station = QStringLiteral("bob on BACK-OFFICE");
                b.Folder = point.path();
                EXPECT_FALSE(PostToMYOB(second, b).failed) << prompts().shown().join('\n').toStdString();
                taken = postFiles();
            };
            PostToMYOBRequest a = request({103, 107, 110});
            a.Station = QStringLiteral("anne on FRONT-DESK");
            EXPECT_TRUE(PostToMYOB(*ctx, a, hooks).failed);
            ASSERT_EQ(taken.size(), 7u) << prompts().shown().join('\n').toStdString();

            EXPECT_EQ(postFiles(), taken);
            expectSevenFilesAlone();
            EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
            const QStringList shown = prompts().shown();
            EXPECT_EQ(shown.filter("This post to MYOB into " + out.path() + " was taken over by ").size(), 1)
                << shown.join('\n').toStdString();
            EXPECT_EQ(claims(), 0);
        }
    }
}

// An undo killed just after it moved a file out from under its name, the
// post by then over (another computer took it over and posted): the next
// look puts the file back where the name is free, and where another file
// has come under the name keeps it beside that one; either way the user is
// told which file to check.
TEST_F(KilledPostTest, AFileAnUndoKilledPartWayLeftAsideIsPutBackOrNamed)
{
    const std::map<QString, QByteArray> posted = postTheLast();
    const QString aside = QStringLiteral(".TBSALE.TXT.undo-k3x9q2-1a2b3c");
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "another file under the name" : "the name free");
        const QString tbsale = QDir(out.path()).filePath("TBSALE.TXT");
        ASSERT_EQ(::rename(QFile::encodeName(tbsale).constData(),
                           QFile::encodeName(QDir(out.path()).filePath(aside)).constData()),
                  0);
        if (nameTaken)
            saveAsAnEditorDoes("TBSALE.TXT", "saved since");
        prompts().clear();
        RecoverStoppedPost(*ctx, out.path());
        const QStringList shown = prompts().shown();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].endsWith("Check TBSALE.TXT before MYOB imports from " + out.path() + "."))
            << shown[0].toStdString();
        if (!nameTaken) {
            EXPECT_TRUE(shown[0].contains("TBSALE.TXT has been put back.")) << shown[0].toStdString();
            EXPECT_EQ(postFiles(), posted);
            expectSevenFilesAlone();
            continue;
        }
        EXPECT_TRUE(shown[0].contains("the file that was TBSALE.TXT is kept beside it as " + aside))
            << shown[0].toStdString();
        EXPECT_EQ(written("TBSALE.TXT"), "saved since");
        EXPECT_EQ(written(aside), posted.at("TBSALE.TXT"));
    }
}

// The data file X's post fails while another station holds X: the folder
// is put back and its record left as the post's end. Before any computer
// of X looks, the same computer posts another data file's entries into the
// same folder. Once X is free, its computers see that its post is over:
// nothing held back, nothing asked, and both records go.
TEST_F(KilledPostTest, AnotherDataFilesPostLeavesTheEndOfAPostThatEndedOnABusyDataFile)
{
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    postTheLast();
    std::optional<HeldWrite> other;
    PostToMYOBRequest a = request({103, 107, 110});
    a.Station = QStringLiteral("anne on FRONT-DESK");
    EXPECT_TRUE(PostToMYOB(*ctx, a, holdingTheDataFileAt(QStringLiteral("+TBSALE.TXT"), other)).failed);
    ASSERT_TRUE(other);
    expectSevenFilesAndAnEnd();
    EXPECT_EQ(claims(), 1);

    const TempDataFile y = TempDataFile::withDefaults();
    {
        ThreadContext yc(y.path());
        prompts().clear();
        prompts().answer(Button::Yes); // remember the post
        prompts().answer(Button::No);  // no e-mail
        PostToMYOBRequest b = request({});
        b.Station = a.Station;
        EXPECT_FALSE(PostToMYOB(yc, b).failed) << prompts().shown().join('\n').toStdString();
    }
    other.reset();

    // A computer of X, the data file free.
    ThreadContext carl(file.path());
    const QString carls = QStringLiteral("carl on SIDE-DESK");
    std::set<int32_t> held;
    ASSERT_TRUE(EntriesBeingPosted(carl, carls, held).isOk());
    EXPECT_TRUE(held.empty());
    prompts().clear();
    prompts().answer(Button::Yes); // remember the post
    prompts().answer(Button::No);  // no e-mail
    PostToMYOBRequest c = request({103, 107, 110});
    c.Station = carls;
    EXPECT_FALSE(PostToMYOB(carl, c).failed) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown().filter("Take it over here?").isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 103, 105, 107, 110}));
    EXPECT_EQ(claims(), 0);
    expectSevenFilesAlone();
}

// The child's side of a look that lets an ended post go. ZARN_END_CHILD
// holds, a line each: the data file, when to stop ("before" or "after" the
// folder's record goes), and the descriptor to signal on.
TEST(EndChild, LetsEndedPostsGoUntilItIsStopped)
{
    const QStringList args = childLines("ZARN_END_CHILD");
    if (args.size() != 3)
        GTEST_SKIP() << "runs only as the child of a killed look";
    SetTableNames(true, args[0]);
    ThreadContext ctx(args[0]);
    qputenv("ZARN_TEST_STOP_AT_RECORD", args[1].toUtf8());
    (void)ClearEndedPosts(ctx);
    ADD_FAILURE() << "the look went past the folder's record";
}

// A post over in its folder whose record the data file still keeps (it
// ended while the data file was busy): a look that lets it go is killed
// just before or just after the folder's record goes. Either way another
// computer holds nothing back and is asked nothing, and the next look
// leaves nothing of the post in the data file or the folder.
TEST_F(KilledPostTest, ALookKilledBetweenTheTwoRecordsRemovalHoldsNothingBack)
{
    for (const QString& when : {QStringLiteral("before"), QStringLiteral("after")}) {
        SCOPED_TRACE(when.toStdString());
        sql(R"(DROP TABLE IF EXISTS "zMYOBPost")");
        recordPost(QStringLiteral("bob on BACK-OFFICE"), QStringLiteral("posting"), QStringLiteral("101 103"));
        recordPostInFolder(QStringLiteral("bob on BACK-OFFICE"), QStringLiteral("ended"));
        ASSERT_TRUE(
            runChildUntilKilled("ZARN_END_CHILD", {file.path(), when}, "EndChild.LetsEndedPostsGoUntilItIsStopped"))
            << "the child did not reach the folder's record";

        ThreadContext carl(file.path());
        std::set<int32_t> held;
        ASSERT_TRUE(EntriesBeingPosted(carl, QStringLiteral("carl on SIDE-DESK"), held).isOk());
        EXPECT_TRUE(held.empty()) << "entries held back: " << held.size();
        prompts().clear();
        RecoverStoppedPost(carl, out.path());
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(claims(), 0);
        EXPECT_EQ(inFolder(), QStringList());
    }
}

// A stopped post's record whose stage was edited by hand from "placed" to
// "writing": its files are known by what the record holds of them, so the
// undo takes them out and puts the last post's back, as it says.
TEST_F(KilledPostTest, AStoppedPostWhoseStageWasEditedIsUndoneByItsFiles)
{
    const std::map<QString, QByteArray> before = postTheLast();
    postKilledAt({103, 107, 110}, "", {});
    ASSERT_NE(postFiles(), before);
    QByteArray record = written(myobPostRecordName());
    ASSERT_TRUE(record.contains("\nstage placed\n"));
    record.replace("\nstage placed\n", "\nstage writing\n");
    {
        QFile f(QDir(out.path()).filePath(myobPostRecordName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(record);
    }
    prompts().clear();
    RecoverStoppedPost(*ctx, out.path());
    ASSERT_EQ(prompts().shown().size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown()[0].endsWith("so the files of the post before it have been put back."))
        << prompts().shown()[0].toStdString();
    EXPECT_EQ(postFiles(), before);
    expectSevenFilesAlone();
    EXPECT_EQ(claims(), 0);
    EXPECT_EQ(marked(), (std::set<int32_t>{101, 105}));
}

} // namespace
} // namespace zarn::test

/*
 * Tests of the MYOB export window, which each test opens through a thread manager in a shown
 * window area after writing the MYOB version setting. Tests read the window's listed and tagged
 * journal ids and queue prompt answers before any call that asks. They then post and check export
 * dates, written files and settings held by the posting fixture. Other cases cover an unreadable
 * post record in the export folder, how the version setting maps to a product row, relisting after
 * a choice changes or the window comes back to the front, and posts of another computer. The last
 * test checks the write-offs report's page texts and how its PDF reads.
 */
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/System.h"
#include "exchange/myob/MYOBExportFile.h"
#include "exchange/myob/WriteOffsReport.h"
#include "exchange/myob/windows/ExportAccounts.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/reports/AccrualReports.h"
#include "tests/common/WaitUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/exchange/myob/PostingFixture.h"

namespace zarn::test {
namespace {

// Shown prompts are recorded as "title|text", and this warning is expected among the prompts shown
// when the window opens.
const QString kWarning = QStringLiteral(
    "Post to MYOB Software|Before using the Post to MYOB software, please make sure that you have read and fully "
    "understand how to post data from ZARN to MYOB software.");

// The window as the Accounts menu starts it: by name, through the thread
// manager, in the frame's window area, for a user with every right.
class ExportAccountsTest : public PostingFixture {
protected:
    // Each test gets its own thread manager and window area. The destructor removes the manager
    // and resets the user set here.
    ExportAccountsTest()
    {
        installAppThreadManager(&tm);
        area.resize(1400, 900);
        area.show();
        tm.setMdiArea(&area);
        registerExportAccountsWindow(tm);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    // The open windows are closed and their events let run before the manager is removed and the
    // user reset.
    ~ExportAccountsTest() override
    {
        for (QMdiSubWindow* s : area.subWindowList())
            s->close();
        settle();
        installAppThreadManager(nullptr);
        GlobalSecurity().SetUser(0, {}, {}, {});
    }

    // The version is written to the settings before the window starts, because the chosen product
    // row depends on it. Returns the first export window in the area, or null if none opened.
    ExportAccounts* open(const QString& version)
    {
        UtilityClass u;
        u.Init();
        u.PutSetting(QStringLiteral("MYOB"), QStringLiteral("Version"), version);
        EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("ExportAccounts")), StartResult::Opened);
        settle();
        for (QMdiSubWindow* s : area.subWindowList())
            if (auto* w = qobject_cast<ExportAccounts*>(s->widget()))
                return w;
        return nullptr;
    }
    // A set, so a journal shown on several rows counts once.
    static std::set<int32_t> listedIds(ExportAccounts& w)
    {
        std::set<int32_t> ids;
        for (const ExportAccountsRow& r : w.rows())
            ids.insert(r.JournalId);
        return ids;
    }
    // Ids come from the tag list, not the rows, so a tag on an entry that is no longer listed
    // would still show here.
    static std::set<int32_t> taggedIds(ExportAccounts& w)
    {
        std::set<int32_t> ids;
        for (const TagQueue& t : w.list().tagList().entries())
            ids.insert(t.RECORDID);
        return ids;
    }
    // Post, remembered and not mailed.
    static void postAndRemember(ExportAccounts& w)
    {
        // Clearing first means only this post's prompts are checked. Answers are taken in the
        // order asked: remember first, then e-mail.
        prompts().clear();
        prompts().answer(Button::Yes); // remember
        prompts().answer(Button::No);  // no e-mail
        w.Post();
        settle();
        EXPECT_FALSE(prompts().unansweredLeft());
    }
    // Double-clicks the record's row, which toggles its tag.
    static void toggle(ExportAccounts& w, int32_t id)
    {
        // A record may span several display rows, so only its first line is used. List rows count
        // from 1: the entry at index 0 is row 1, and column 2 is double-clicked.
        const std::vector<DisplayRow>& rows = w.list().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].recordId == id && rows[i].lineNo == 1) {
                w.list().TakeNewSelection(int(i) + 1);
                w.list().TakeMouseClick(EditListClass::Click::DoubleCell, int(i) + 1, 2);
                return;
            }
        // Reached when the id is not displayed at all, for example once the entry has been posted.
        ADD_FAILURE() << "no row of " << id;
    }

    AppThreadManagerClass tm;
    QMdiArea area;
};

TEST_F(ExportAccountsTest, PostingTheTaggedEntriesLeavesTheUntaggedOneListed)
{
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    // Journal 115 has no invoice, so it is reported before the warning and left out of the list.
    EXPECT_EQ(prompts().shown(), (QStringList{"|Could not find Invoice for journal id 115", kWarning}));
    const std::set<int32_t> unposted = {101, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
    EXPECT_EQ(listedIds(*w), unposted);
    EXPECT_EQ(taggedIds(*w), unposted);
    EXPECT_TRUE(w->list().isTagging());
    ASSERT_NE(w->formatList()->currentItem(), nullptr);
    EXPECT_EQ(w->formatList()->currentItem()->text(), "MYOB Accounting Plus 16");
    // The date fields stay disabled until the date range option is chosen.
    EXPECT_FALSE(w->dateGroup()->isEnabled());

    // Untagging keeps 107 out of the post.
    toggle(*w, 107);
    EXPECT_FALSE(taggedIds(*w).contains(107));

    postAndRemember(*w);

    // The posted entries leave the list; the untagged one and those that
    // reached no file stay, tagged again.
    EXPECT_EQ(listedIds(*w), (std::set<int32_t>{107, 112, 113, 114}));
    // 112, 113 and 114 reached no file, so they stay listed beside the untagged 107.
    EXPECT_EQ(taggedIds(*w), (std::set<int32_t>{107, 112, 113, 114}));
    // An export date of 0 marks an entry as unposted. A posted entry gets today's date.
    EXPECT_EQ(exportDates().at(107), 0);
    EXPECT_EQ(exportDates().at(101), DateTime::today());
    EXPECT_FALSE(written("TBSALE.TXT").isEmpty());
    EXPECT_FALSE(written("RECEIVEMONEY.TXT").contains("SI000107"));
    UtilityClass u;
    u.Init();
    // The version the window opened with is written back after the post.
    EXPECT_EQ(u.GetSetting(QStringLiteral("MYOB"), QStringLiteral("Version")), "16");

    // The write-off shows in the preview "Write Offs".
    bool previewed = false;
    // The post opens its write-off report as a preview window in the same area; it is found by its
    // title.
    for (QMdiSubWindow* s : area.subWindowList())
        if (auto* p = qobject_cast<ThreadPrintPreviewClass*>(s->widget()))
            previewed = previewed || p->windowTitle().contains(QStringLiteral("Write Offs"));
    EXPECT_TRUE(previewed);
}

// A record of a post in the export folder that cannot be read: the window
// names it and what to do, sets it aside, and the next post goes on.
TEST_F(ExportAccountsTest, ARecordOfAPostThatCannotBeReadIsSetAsideAndPostsGoOn)
{
    {
        // The record is written before the window opens, so the window meets it on opening. Its
        // bytes are not a record of a post.
        QFile record(QDir(out.path()).filePath(QStringLiteral(".zarn-myob-post")));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("\x8f\x01garbage");
    }
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    const QStringList shown = prompts().shown();
    ASSERT_FALSE(shown.isEmpty());
    // The set-aside name ends in a varying suffix, so only its start is compared here, and a
    // wildcard is used below.
    EXPECT_TRUE(shown.last().startsWith("Post to MYOB|The record of a post to MYOB in " + out.path()
                                        + " could not be read: it is not a record of a post.|It has been set aside "
                                          "as .zarn-myob-post.unread-"))
        << shown.join('\n').toStdString();
    const QStringList aside =
        QDir(out.path()).entryList({QStringLiteral(".zarn-myob-post.unread-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);

    // The post still goes on with the bad record set aside.
    postAndRemember(*w);
    EXPECT_EQ(exportDates().at(101), DateTime::today());
    EXPECT_TRUE(written("TBSALE.TXT").contains("SM000012"));
    // The set-aside file keeps the bytes exactly as they were written.
    EXPECT_EQ(written(aside[0]), QByteArray("\x8f\x01garbage"));
}

// Hundredths give the expected version: Decimal(1350, 2) is 13.50.
TEST_F(ExportAccountsTest, TheVersionSettingChoosesItsProductAndAnyOtherIsKept)
{
    // A null product means the setting has no row in the format list, yet it is still taken as the
    // version and written back unchanged.
    struct Case {
        const char* setting;
        const char* product; // null: no row
        int64_t hundredths;
        const char* written;
    };
    const Case cases[] = {
        {"13.5", "MYOB Accounting Plus 13.5", 1350, "13.5"},
        {"12", "MYOB Accounting Plus 12", 1200, "12"},
        {"11", nullptr, 1100, "11"},
        {"7.5", "MYOB Premier 7.5", 750, "7.5"},
    };
    // Each case opens a fresh window with its own setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ExportAccounts* w = open(QString::fromLatin1(c.setting));
        ASSERT_NE(w, nullptr);
        QListWidgetItem* item = w->formatList()->currentItem();
        if (c.product) {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), QLatin1String(c.product));
        } else {
            // With setting "11", no row is current, yet chosenVersion is still 11.00.
            EXPECT_EQ(w->formatList()->currentRow(), -1);
        }
        EXPECT_EQ(w->chosenVersion(), Decimal(c.hundredths, 2));
        // Nothing tagged: the files are written empty and the version is remembered.
        for (int i = 0; i < 6; ++i)
            w->kindBox(i)->setChecked(i == 0);
        EXPECT_TRUE(w->rows().empty());
        // Two prompts are answered No. They are cleared after the post so no answer carries into
        // the next case.
        prompts().answer(Button::No);
        prompts().answer(Button::No);
        w->Post();
        UtilityClass u;
        u.Init();
        EXPECT_EQ(u.GetSetting(QStringLiteral("MYOB"), QStringLiteral("Version")), QLatin1String(c.written));
        prompts().clear();
        // Windows are closed each round; otherwise open() could return the earlier case's window.
        for (QMdiSubWindow* s : area.subWindowList())
            s->close();
        settle();
    }
}

TEST_F(ExportAccountsTest, ChangingAChoiceListsAndTagsAgain)
{
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    // 101 is untagged first, so the test can see whether a later choice tags it again.
    toggle(*w, 101);
    w->kindBox(0)->setChecked(false); // "Customers" changes nothing
    EXPECT_FALSE(taggedIds(*w).contains(101));
    // Turning receipts off drops 103, 104 and 106 from the opening list, and the tags are reset to
    // match the list, which tags 101 again.
    w->kindBox(2)->setChecked(false); // no receipts, and so no old entries of type 5
    EXPECT_EQ(listedIds(*w), (std::set<int32_t>{101, 105, 107, 108, 109, 110, 111, 112, 113, 114}));
    EXPECT_EQ(taggedIds(*w), listedIds(*w));

    w->dateRangeOption()->setChecked(true);
    EXPECT_TRUE(w->dateGroup()->isEnabled());
    w->fromDateField()->setDate(DateTime::fromYmd(2007, 2, 1));
    // The test sends datePicked itself after setting the date, as picking in the field does.
    Q_EMIT w->fromDateField()->datePicked(DateTime::fromYmd(2007, 2, 1));
    // From 1 February 2007, entry 102 is listed as well.
    EXPECT_EQ(listedIds(*w), (std::set<int32_t>{101, 102, 105, 107, 108, 109, 110, 111, 112, 113, 114}));
}

TEST_F(ExportAccountsTest, TheListReadsAgainWhenItComesBackAfterAPostingElsewhere)
{
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    // Another subwindow is made active, so the export window is in the background when the data
    // changes.
    auto* other = new QWidget;
    QMdiSubWindow* away = area.addSubWindow(other);
    other->show();
    area.setActiveSubWindow(away);
    settle();
    {
        // Another window posts an entry and marks one posted.
        ThreadContext elsewhere(file.path());
        // The change is made through a separate context and committed. The notice names the
        // Journal table as changed.
        WriteTransaction tx(elsewhere);
        Journal j = elsewhere.file<Journal>().prime();
        j.JournalId = 120;
        j.Date = march2007(20);
        j.Description = QStringLiteral("Telephone");
        j.LinkType = 6;
        ASSERT_TRUE(elsewhere.file<Journal>().insert(j).isOk());
        std::optional<Journal> posted = fetched(elsewhere.file<Journal>(), Journal::JournalKey, {110});
        ASSERT_TRUE(posted);
        Journal marked = *posted;
        marked.ExportedDate = march2007(31);
        ASSERT_TRUE(elsewhere.file<Journal>().update(*posted, marked).isOk());
        tx.notice(QStringLiteral("Journal"));
        ASSERT_TRUE(tx.commit().isOk());
    }
    settle();
    // While in the background, the list keeps the entry that is now marked posted.
    EXPECT_TRUE(listedIds(*w).contains(110)) << "not read again while in the background";
    // The export window's parent is its subwindow in the area. Making it active brings the window
    // back to the front.
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    settle();
    EXPECT_TRUE(listedIds(*w).contains(120));
    EXPECT_FALSE(listedIds(*w).contains(110));
    // Tags stay as the user left them; the new entry comes untagged.
    EXPECT_TRUE(taggedIds(*w).contains(101));
    // The entry added elsewhere is listed, but only entries tagged before stay tagged.
    EXPECT_FALSE(taggedIds(*w).contains(120));
}

// A window open while another computer's post holds entries leaves them
// out; once that post is withdrawn there (its record gone from the data
// file, nothing said to this computer), the window lists them again,
// tagged as at its opening, the user's own tags as they were.
TEST_F(ExportAccountsTest, EntriesAnotherComputersPostHeldAreListedOnceItIsWithdrawn)
{
    // The data file records another computer's post of 101 and 103 as still posting.
    recordPost(QStringLiteral("bob on BACK-OFFICE"), QStringLiteral("posting"), QStringLiteral("101 103"));
    prompts().answer(Button::No); // bob is posting: leave his post alone
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(prompts().unansweredLeft());
    EXPECT_FALSE(listedIds(*w).contains(101));
    EXPECT_FALSE(listedIds(*w).contains(103));
    EXPECT_TRUE(listedIds(*w).contains(105));
    EXPECT_TRUE(taggedIds(*w).contains(105));
    // The user untags one entry.
    w->list().tagList().RemoveTag(107);
    w->list().RefreshTags();
    ASSERT_FALSE(taggedIds(*w).contains(107));

    // The record is deleted directly, so nothing tells the window. waitUntil keeps checking until
    // the entries show again.
    sql(R"(DELETE FROM "zMYOBPost")");
    EXPECT_TRUE(waitUntil([&] { return listedIds(*w).contains(101) && listedIds(*w).contains(103); },
                          "the withdrawn post's entries listed"));
    EXPECT_TRUE(listedIds(*w).contains(105));
    const std::set<int32_t> tagged = taggedIds(*w);
    // The freed entries come back tagged, while 107 stays untagged as the user left it.
    EXPECT_TRUE(tagged.contains(101) && tagged.contains(103) && tagged.contains(105));
    EXPECT_FALSE(tagged.contains(107));
}

// Another computer's post ended while a station held the data file: its
// folder says so, its record in the data file is still there. The window,
// opened while the data file is still held, lists the post's entries and
// asks nothing about it, and lets both records go once the data file is free.
TEST_F(ExportAccountsTest, APostThatEndedWhileTheDataFileWasBusyLetsItsEntriesGoAndItsRecordFollows)
{
    // The data file still says posting while the post's folder says ended, so the two records
    // disagree.
    recordPost(QStringLiteral("bob on BACK-OFFICE"), QStringLiteral("posting"), QStringLiteral("101 103"));
    recordPostInFolder(QStringLiteral("bob on BACK-OFFICE"), QStringLiteral("ended"));
    const ShortBusyWait shortWait;
    ctx = std::make_unique<ThreadContext>(file.path());
    std::optional<HeldWrite> other;
    // Another write is held on the data file, so the window opens while the file is busy.
    holdOnce(other, file.path());
    ExportAccounts* w = open(QStringLiteral("16"));
    ASSERT_NE(w, nullptr);
    const QStringList shown = prompts().shown();
    // Only the opening warning has the "Post to MYOB" title: no prompt about the ended post is
    // shown.
    EXPECT_EQ(shown.filter("Post to MYOB").size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(kWarning));
    EXPECT_TRUE(listedIds(*w).contains(101));
    EXPECT_TRUE(listedIds(*w).contains(103));
    // The ended post's record is still in the data file while the write is held.
    EXPECT_EQ(claims(), 1);

    // Releasing the held write lets the window remove the record in the data file and the one in
    // the folder, without showing any new prompt.
    other.reset();
    EXPECT_TRUE(waitUntil([&] { return claims() == 0; }, "the ended post's record gone"));
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(myobPostRecordName())));
    EXPECT_EQ(prompts().shown(), shown);
}

TEST(WriteOffsReportTest, ThePracticeHeadsThePageAndEachWriteOffHasALine)
{
    System sys;
    sys.BARRISTERSNAME = QStringLiteral("Jane Citizen");
    sys.CHAMBERS = QStringLiteral("Wentworth Chambers");
    sys.ADDRESS1 = QStringLiteral("Level 1");
    sys.ADDRESS2 = QStringLiteral("180 Phillip Street");
    sys.SUBURB = QStringLiteral("Sydney");
    sys.POSTCODE = QStringLiteral("2000");
    sys.PHONE1 = QStringLiteral("02 9230 0000");
    sys.FAX1 = QStringLiteral("02 9230 0001");
    sys.DXNUMBER = QStringLiteral("400");
    sys.DXSUBURB = QStringLiteral("Sydney");
    sys.ABN = QStringLiteral("12 345 678 901");
    const std::vector<WriteOffLine> lines = {
        {march2007(15), 16, "Re Bell Estate", "Bell & Co Lawyers", Decimal(20000, 2)},
        {march2007(20), 3, "", "Harbour Legal Pty Ltd", Decimal(-150, 2)},
    };
    // A fixed date and time give a known "Printed" line.
    const auto pages = layoutWriteOffs(firmLines(sys, march2007(31), DateTime::fromHms(10, 15)), lines);
    EXPECT_EQ(pages->title(), "Write Offs");
    ASSERT_EQ(pages->pageCount(), 1);
    QStringList texts;
    for (const ReportItem& i : pages->itemsOf(0))
        if (i.kind == ReportItem::Kind::Text && !i.text.isEmpty())
            texts << i.text;
    // Firm details are shown in upper case. Invoice 16 is padded to "00000016", and 20000
    // hundredths are shown as "$200.00" and -150 as "$-1.50". The empty matter leaves no text
    // item, because empty texts are skipped when the list is built.
    EXPECT_EQ(texts, (QStringList{"JANE CITIZEN",
                                  "WENTWORTH CHAMBERS - LEVEL 1 180 PHILLIP STREET, SYDNEY 2000",
                                  "TEL: 02 9230 0000  FAX: 02 9230 0001  DX 400 SYDNEY",
                                  "ABN 12 345 678 901",
                                  "WRITE OFFS",
                                  "Printed:  31 Mar 2007  10:15:00",
                                  "Date",
                                  "Invoice #",
                                  "Matter",
                                  "Instructing Solicitor/Direct Brief",
                                  "Amount",
                                  "15/03/2007",
                                  "00000016",
                                  "Re Bell Estate",
                                  "Bell & Co Lawyers",
                                  "$200.00",
                                  "20/03/2007",
                                  "00000003",
                                  "Harbour Legal Pty Ltd",
                                  "$-1.50",
                                  "Page : 1"}));

    // Printed, each write-off reads as one line.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("writeoffs.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(*pages, pdf).isOk());
    QProcess p;
    // With -layout, pdftotext keeps a line's columns together on one output line, so one write-off
    // can be matched by a single pattern.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // One or more spaces are allowed between columns, because the gaps depend on the layout.
    static const QRegularExpression line(
        QStringLiteral(R"(15/03/2007 +00000016 +Re Bell Estate +Bell & Co Lawyers +\$200\.00)"));
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Instructing Solicitor/Direct Brief"))) << text.toStdString();
}

} // namespace
} // namespace zarn::test

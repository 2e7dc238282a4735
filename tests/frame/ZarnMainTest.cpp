/*
 * Tests the main frame ZarnMain: its menus and status zones with and without an open data file,
 * menu visibility under the signed-on user's rights, first and remembered window sizes, opening
 * files, user changes made by another station, starting windows by procedure name, and closing a
 * data file. Each test gets a new frame after the base fixture's SetUp, and that frame is
 * destroyed before the base TearDown. Menu items are reached through ">"-separated paths. Closing
 * goes through a ClosingDataFile window that waits on each open window, then shows the start
 * window, which thenExit answers. Raw SQLite and second ThreadContexts play other stations working
 * on the same file.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "datafile/BackupDataFile.h"
#include "datafile/CommandLine.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "frame/ClosingDataFile.h"
#include "frame/FirstUserWindow.h"
#include "frame/FrameProcedures.h"
#include "frame/FrameTexts.h"
#include "frame/LogonWindow.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/DateTime.h"
#include "tests/common/BusyWaits.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/FrameFixture.h"

namespace zarn::test {
namespace {

// shownItems walks this list in order. Comparing its result with kRightItems therefore means every
// rights-controlled item is shown, in this order.
const QStringList kRightItems{
    QStringLiteral("View>Matters"),
    QStringLiteral("View>Contacts"),
    QStringLiteral("View>Day Book"),
    QStringLiteral("View>Tasks"),
    QStringLiteral("View>Diary"),
    QStringLiteral("View>Invoices"),
    QStringLiteral("View>Receive Money"),
    QStringLiteral("View>Spend Money"),
    QStringLiteral("View>Authorities"),
    QStringLiteral("View>Document Register"),
    QStringLiteral("View>Manage Emails"),
    QStringLiteral("Accounts>Chart of Accounts"),
    QStringLiteral("Accounts>General Journal"),
    QStringLiteral("Accounts>Post to MYOB software"),
    QStringLiteral("Accounts>Close Year Accounts"),
    QStringLiteral("Reports>Aged Debtors Report"),
    QStringLiteral("Reports>GST Report / Cash Profit Loss"),
    QStringLiteral("Reports>Solicitor Payment History"),
    QStringLiteral("Reports>Unbilled Work"),
    QStringLiteral("Reports>Accrual Reports>Profit and Loss Statement"),
    QStringLiteral("Reports>Accrual Reports>Balance Sheet"),
    QStringLiteral("Reports>Accrual Reports>Trial Balance"),
    QStringLiteral("Reports>Accrual Reports>General Journal"),
    QStringLiteral("Reports>Accrual Reports>General Ledger - Summary"),
    QStringLiteral("Reports>Accrual Reports>General Ledger - Detail"),
    QStringLiteral("Reports>Snap Shot"),
    QStringLiteral("Tools>System Settings"),
};

// The backup on exit of a data file, made beside it.
QString backupOf(const QString& dataFile)
{
    // The backup name comes from backupFileName with today's date, in the data file's own folder.
    return QFileInfo(dataFile).absolutePath() + QLatin1Char('/') + backupFileName(dataFile, DateTime::today());
}

class ZarnMainTest : public FrameTest {
protected:
    void TearDown() override
    {
        // The frame is destroyed before the base teardown runs.
        frame.reset();
        FrameTest::TearDown();
    }

    QAction* item(const QString& path)
    {
        // The path is split at ">" into menu titles. A missing item records a failure naming the
        // path and still returns null.
        QAction* a = frame->menuItem(path.split(QLatin1Char('>')));
        EXPECT_TRUE(a) << path.toStdString();
        return a;
    }
    // Uses the action's own visible flag. A missing item counts as not shown.
    bool shown(const QString& path) { return item(path) && item(path)->isVisible(); }

    // The items of kRightItems that are shown, and the menus.
    QStringList shownItems()
    {
        QStringList out;
        for (const QString& p : kRightItems)
            if (shown(p))
                out << p;
        return out;
    }

    // Opens the file through the frame as the start window would.
    void open(const TempDataFile& f)
    {
        // Same steps as the start window's choice: the path is set, then OpenDataFile is called.
        // The ASSERT ends only this helper.
        frame->setFileToOpen(f.path());
        frame->OpenDataFile();
        ASSERT_TRUE(frame->dataFileOpen());
    }

    // The names of the windows open in the frame.
    QStringList windowNames()
    {
        QStringList out;
        // Qt lists subwindows in creation order by default, so the names come out in the order the
        // windows opened.
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
            out << sub->widget()->windowTitle();
        return out;
    }

    // What the next start window does.
    static void thenExit()
    {
        // After a data file closes, a start window is shown. Queuing Exit lets CloseDataFile
        // return.
        whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
    }

    void SetUp() override
    {
        FrameTest::SetUp();
        frame = std::make_unique<ZarnMain>();
    }

    std::unique_ptr<ZarnMain> frame;
};

TEST_F(ZarnMainTest, WithoutADataFileOnlyOpeningAndTheSafeItemsAreOffered)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zarn"));
    // Every menu but File and Help is hidden until a file is open.
    for (const char* menu : {"View", "Accounts", "Reports", "Tools"})
        EXPECT_FALSE(shown(QString::fromLatin1(menu))) << menu;
    EXPECT_TRUE(shown(QStringLiteral("File")));
    EXPECT_TRUE(shown(QStringLiteral("Help")));
    EXPECT_TRUE(item(QStringLiteral("File>New Data File"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("File>Open Data File"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("File>Close Data File"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("File>Verify Data File")));
    // Web pages nobody configured are not offered.
    EXPECT_FALSE(shown(QStringLiteral("Help>Training Movies")));
    EXPECT_FALSE(shown(QStringLiteral("Help>Start GoToMeeting®")));
    // Status zone 2 names the data file and zone 5 shows today's date.
    EXPECT_EQ(frame->statusZone(2), QStringLiteral("No Data File"));
    EXPECT_EQ(frame->statusZone(5), StatusDateText(DateTime::today()));
}

// The first time (no place remembered) the frame takes the screen's whole
// working area, maximised; a size the user left it at comes back.
TEST_F(ZarnMainTest, TheFrameFirstFillsTheScreenThenKeepsTheUsersSize)
{
    // The frame has a screen once it is built, and its geometry is compared with that screen's
    // working area.
    ASSERT_TRUE(frame->screen());
    EXPECT_EQ(frame->geometry(), frame->screen()->availableGeometry());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    // The frame is destroyed before the settings are written, and the new frame reads the saved
    // Width and Height.
    frame.reset();
    putSetting(QStringLiteral("ZarnMain"), QStringLiteral("Width"), QStringLiteral("700"));
    putSetting(QStringLiteral("ZarnMain"), QStringLiteral("Height"), QStringLiteral("500"));
    frame = std::make_unique<ZarnMain>();
    EXPECT_EQ(frame->size(), QSize(700, 500));
    EXPECT_FALSE(frame->windowState() & Qt::WindowMaximized);
}

TEST_F(ZarnMainTest, MenuItemsFollowTheSignedOnUsersRights)
{
    // The practice name has a trailing space. The title shows it trimmed: "Zarn - Jane Citizen
    // SC".
    TempDataFile f =
        practiceFile(QStringLiteral("Jane Citizen SC "), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zarn - Jane Citizen SC"));
    // Opening another file is disabled while one is open.
    EXPECT_FALSE(item(QStringLiteral("File>Open Data File"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("File>Close Data File"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("File>Verify Data File")));
    // everyRight() shows every rights-controlled item.
    EXPECT_EQ(shownItems(), kRightItems);

    const QStringList reportsAndSnapShot{QStringLiteral("Reports>Snap Shot")};
    struct Case {
        const char* what;
        // onlyRights sets just the listed areas. Each value here is matched against one area's
        // rights.
        std::array<int32_t, kAccessRightsElements> rights;
        QStringList items;
        bool accounts;
        bool reports;
    } cases[] = {
        {"nothing",
         onlyRights({}),
         {QStringLiteral("View>Document Register"), QStringLiteral("View>Manage Emails")},
         false,
         false},
        {"aged debtors only",
         onlyRights({{Area::Reports, 64}}),
         {QStringLiteral("View>Document Register"), QStringLiteral("View>Manage Emails"),
          QStringLiteral("Reports>Aged Debtors Report")},
         false,
         true},
        {"every report but aged debtors",
         onlyRights({{Area::Reports, 1023 & ~64}, {Area::SnapShot, 1}}),
         {QStringLiteral("View>Document Register"), QStringLiteral("View>Manage Emails"),
          QStringLiteral("Reports>GST Report / Cash Profit Loss"), QStringLiteral("Reports>Solicitor Payment History"),
          QStringLiteral("Reports>Unbilled Work"), QStringLiteral("Reports>Accrual Reports>Profit and Loss Statement"),
          QStringLiteral("Reports>Accrual Reports>Balance Sheet"),
          QStringLiteral("Reports>Accrual Reports>Trial Balance"),
          QStringLiteral("Reports>Accrual Reports>General Journal"),
          QStringLiteral("Reports>Accrual Reports>General Ledger - Summary"),
          QStringLiteral("Reports>Accrual Reports>General Ledger - Detail"), QStringLiteral("Reports>Snap Shot")},
         false,
         true},
        {"one account right and time costing without entry",
         onlyRights({{Area::GeneralJournal, 1}, {Area::TimeCosting, 2}}),
         {QStringLiteral("View>Document Register"), QStringLiteral("View>Manage Emails"),
          QStringLiteral("Accounts>General Journal")},
         true,
         false},
        {"settings and matters",
         onlyRights({{Area::SystemSetup, 1}, {Area::Matters, 1}, {Area::Invoices, 1}}),
         {QStringLiteral("View>Matters"), QStringLiteral("View>Invoices"), QStringLiteral("View>Document Register"),
          QStringLiteral("View>Manage Emails"), QStringLiteral("Tools>System Settings")},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Swaps the signed-on user's rights in place. ApplyMenuRights then updates the menus
        // without reopening the file.
        GlobalSecurity().SetUser(7, QStringLiteral("Someone"), QStringLiteral("S"), c.rights);
        frame->ApplyMenuRights();
        EXPECT_EQ(shownItems(), c.items);
        EXPECT_EQ(shown(QStringLiteral("Accounts")), c.accounts);
        EXPECT_EQ(shown(QStringLiteral("Reports")), c.reports);
        EXPECT_TRUE(shown(QStringLiteral("View")));
        EXPECT_TRUE(shown(QStringLiteral("Tools")));
        // The Accrual Reports submenu stays visible even when each of its items is hidden.
        EXPECT_TRUE(shown(QStringLiteral("Reports>Accrual Reports"))); // never hidden itself
        EXPECT_TRUE(shown(QStringLiteral("Tools>Users")));
        EXPECT_TRUE(shown(QStringLiteral("Tools>Lookups")));
        // The separators above Day Book, Invoices and Authorities go with them.
        QList<QAction*> view = item(QStringLiteral("View"))->menu()->actions();
        for (const char* below : {"Day Book", "Invoices", "Authorities"}) {
            const int at = view.indexOf(item(QStringLiteral("View>") + QLatin1String(below)));
            ASSERT_GT(at, 0);
            EXPECT_TRUE(view[at - 1]->isSeparator());
            EXPECT_EQ(view[at - 1]->isVisible(), view[at]->isVisible()) << below;
        }
    }
}

TEST_F(ZarnMainTest, OpeningFitsTheFrameToTheFileAndItsUser)
{
    const QString templates = file(QStringLiteral("tpl"));
    // Both folders exist, while the documents= folder on the command line does not.
    QDir().mkpath(templates);
    const QString documents = file(QStringLiteral("docs"));
    QDir().mkpath(documents);
    putSetting(QStringLiteral("Defaults"), QStringLiteral("Documentpath"), documents);
    setCommandLine(CommandLine::parse({QStringLiteral("zarn"), QStringLiteral("templates=") + templates,
                                       QStringLiteral("documents=") + file(QStringLiteral("missing"))}));
    TempDataFile f =
        practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane Citizen"), QString(), everyRight()}});

    // At 1400 pixels wide, the full path fits in status zone 2.
    frame->resize(1400, 600);
    frame->show();
    open(f);
    // The command-line templates= folder is used, with a "/" added.
    EXPECT_EQ(AppUtility().TemplatesFolder(), templates + QLatin1Char('/'));
    EXPECT_EQ(AppUtility().DocumentsFolder(), documents + QLatin1Char('/')); // the setting, as documents= is missing
    EXPECT_EQ(frame->statusZone(2), QStringLiteral("Data File : ") + f.path());
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane Citizen"));
    // The navigation toolbox starts with every open; the tips only when asked for.
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("Navigation")});

    // Narrowed to 500 pixels, zone 2 keeps its "Data File : " prefix but shows a shorter path.
    frame->resize(500, 600);
    EXPECT_TRUE(frame->statusZone(2).startsWith(QStringLiteral("Data File : ")));
    EXPECT_LT(frame->statusZone(2).size(), QString(QStringLiteral("Data File : ") + f.path()).size());
}

// A file an older version wrote, opened while another station writes it (a
// long import): the sign-on and the frame open at once, as for a current
// file, waiting on nothing; the record of numbers deleted is left to a write.
TEST_F(ZarnMainTest, AnOlderFileOpensBesideAnotherStationsWriteWithoutWaiting)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()},
                                                               {QStringLiteral("Clerk"), QString(), everyRight()}});
    // A second, raw SQLite connection plays the other station.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(f.path()).constData(), &other), SQLITE_OK);
    // The first two statements run in autocommit and make the file look older. BEGIN IMMEDIATE
    // then takes SQLite's reserved lock, and the UPDATE runs without a COMMIT, so any write from
    // the frame would have to wait.
    ASSERT_EQ(sqlite3_exec(other,
                           "DROP TABLE zNumbersDeleted; DELETE FROM zRowIdsUsed WHERE Name LIKE '% kept above';"
                           "BEGIN IMMEDIATE; UPDATE Users SET zRowVersion=zRowVersion+1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    whenShown<LogonWindow>([](LogonWindow& logon) {
        logon.users()->setCurrentItem(logon.users()->findItems(QStringLiteral("Jane"), Qt::MatchExactly).value(0));
        logon.logonButton()->click();
    });
    {
        // BusyWaits counts waits only while it is in scope. Zero means neither sign-on nor open
        // waited on the lock.
        const BusyWaits waits;
        open(f);
        settle();
        EXPECT_EQ(waits.count(), 0);
    }
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane"));
    EXPECT_TRUE(prompts().messages().empty()) << prompts().messages().front().text.toStdString();
    sqlite3_stmt* st = nullptr;
    // zNumbersDeleted is still absent after the open, so opening did not write it.
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM sqlite_schema WHERE name='zNumbersDeleted'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    // COMMIT gives up the held lock before the connection closes.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A station whose user another station deleted is signed off at its next
// act, and the status bar no longer names the user.
TEST_F(ZarnMainTest, TheUserZoneFollowsASignOffForAUserDeletedElsewhere)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()},
                                                               {QStringLiteral("Clerk"), QString(), everyRight()}});
    whenShown<LogonWindow>([](LogonWindow& logon) {
        logon.users()->setCurrentItem(logon.users()->findItems(QStringLiteral("Jane"), Qt::MatchExactly).value(0));
        logon.logonButton()->click();
    });
    open(f);
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane"));

    // A second ThreadContext on the same path plays the other station that deletes Jane.
    ThreadContext other(f.path());
    ASSERT_TRUE(other.file<Users>()
                    .remove(*test::fetched(other.file<Users>(), Users::UsernameKey, {QStringLiteral("Jane")}))
                    .isOk());
    other.close();
    ThreadContext ctx;
    // The check finds Jane gone, fails, and clears the user from status zone 3.
    EXPECT_FALSE(ConfirmSignedOnUser(ctx));
    EXPECT_EQ(frame->statusZone(3), QString());
}

// A user renamed at another station is shown under the new name once this
// station next confirms its user, and a later sign-off names it so.
TEST_F(ZarnMainTest, TheUserZoneAndTheSignOffFollowARenameElsewhere)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()},
                                                               {QStringLiteral("Clerk"), QString(), everyRight()}});
    whenShown<LogonWindow>([](LogonWindow& logon) {
        logon.users()->setCurrentItem(logon.users()->findItems(QStringLiteral("Jane"), Qt::MatchExactly).value(0));
        logon.logonButton()->click();
    });
    open(f);
    ASSERT_EQ(frame->statusZone(3), QStringLiteral("User : Jane"));

    ThreadContext other(f.path());
    const Users jane = *test::fetched(other.file<Users>(), Users::UsernameKey, {QStringLiteral("Jane")});
    Users renamed = jane;
    renamed.UserName = QStringLiteral("Janet");
    // update takes the old row and the new one. Only UserName changes.
    ASSERT_TRUE(other.file<Users>().update(jane, renamed).isOk());
    ThreadContext ctx;
    // Confirming the user picks up the new name, and zone 3 follows.
    EXPECT_TRUE(ConfirmSignedOnUser(ctx));
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Janet"));

    ASSERT_TRUE(other.file<Users>()
                    .remove(*test::fetched(other.file<Users>(), Users::UsernameKey, {QStringLiteral("Janet")}))
                    .isOk());
    other.close();
    // Earlier messages are cleared, so the sign-off message is the only one counted.
    prompts().clear();
    EXPECT_FALSE(ConfirmSignedOnUser(ctx));
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().messages()[0].text.startsWith(QStringLiteral("Janet is no longer a user")));
    EXPECT_EQ(frame->statusZone(3), QString());
}

TEST_F(ZarnMainTest, ListWindowsWithParametersStartByName)
{
    std::vector<std::pair<QString, QVariantList>> started;
    for (const char* name : {"EditReceiveMoney", "EditSpendMoney", "EditInvoices", "EditDayBook"}) {
        const QString procedure = QString::fromLatin1(name);
        // procedure is captured by value, so each stub records its own name along with the
        // arguments it was given.
        tm->registerProcedure(procedure, [&started, procedure](const QVariantList& args) {
            started.emplace_back(procedure, args);
            return StartResult::Opened;
        });
    }
    struct Case {
        const char* name;
        const char* procedure;
        QVariantList args;
    } cases[] = {
        {"income", "EditReceiveMoney", {QString(), 0, 0}},
        {"Expense", "EditSpendMoney", {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}},
        {"INVOICE", "EditInvoices", {0, 0}},
        {"Day Book", "EditDayBook", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        EXPECT_EQ(StartProcedureByName(QString::fromLatin1(c.name)), StartResult::Opened);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started.front().first, QString::fromLatin1(c.procedure));
        EXPECT_EQ(started.front().second, c.args);
    }
    // Without its space, "DayBook" is unknown and is reported in a message with no title and no
    // icon.
    EXPECT_EQ(StartProcedureByName(QStringLiteral("DayBook")), StartResult::Unknown);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QString());
    EXPECT_EQ(prompts().messages().front().text, QStringLiteral("Unknown proc DayBook"));
    EXPECT_EQ(prompts().messages().front().icon, Icon::None);
}

// Whatever name starts a window nobody registered, the "not built yet"
// window opens under the title the real one will have.
TEST_F(FrameTest, UnregisteredWindowsOpenAsNotBuiltUnderTheirTitle)
{
    const auto openTitles = [this] {
        QStringList titles;
        // Collects each open window's id under the lock, for as long as NextThread returns Done.
        tm->Lock();
        while (tm->NextThread() == Level::Done)
            titles << tm->GetThreadId();
        tm->Unlock();
        return titles;
    };
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QStringLiteral("12"), QString()}),
              StartResult::Opened);
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditSomethingNew")), StartResult::Opened);
    // The same name with the same arguments is found open, not opened again.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QStringLiteral("12"), QString()}),
              StartResult::AlreadyOpen);
    // Each not-built window takes a title from its procedure: "Time and Billing" for one, and the
    // procedure name itself for a name with no title.
    EXPECT_EQ(openTitles(), (QStringList{QStringLiteral("Time and Billing"), QStringLiteral("EditSomethingNew")}));
    EXPECT_TRUE(prompts().messages().empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QLatin1String("Time and Billing")
            || w->windowTitle() == QLatin1String("EditSomethingNew"))
            w->close();
    // Closed windows are deleted later through posted events. Sending those events first lets
    // windowCount see them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windowCount(), 0);
}

TEST_F(ZarnMainTest, ClosingWaitsForEveryWindowThenClosesAndBacksUp)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    item(QStringLiteral("View>Matters"))->trigger();
    item(QStringLiteral("View>Invoices"))->trigger();
    // The second trigger brings Invoices forward, so there are still three windows.
    item(QStringLiteral("View>Invoices"))->trigger(); // brought forward, not opened twice
    settle();
    EXPECT_EQ(windowNames(),
              (QStringList{QStringLiteral("Navigation"), QStringLiteral("Matters"), QStringLiteral("Invoices")}));
    EXPECT_EQ(windowCount(), 3);

    std::vector<int> counts;
    whenShown<ClosingDataFile>([&counts](ClosingDataFile& w) {
        // remainingChanged is emitted as the wait goes on. With three windows it gives 3, 2, 1, 0.
        QObject::connect(&w, &ClosingDataFile::remainingChanged, [&counts](int n) { counts.push_back(n); });
    });
    thenExit();
    // true means the file closed. The start window shown after it takes the queued Exit.
    ASSERT_TRUE(frame->CloseDataFile());
    settle();

    EXPECT_EQ(counts, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(windowCount(), 0);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(frame->dataFileOpen());
    EXPECT_FALSE(practiceSession().DataFileOpened);
    EXPECT_TRUE(boundDataFile().isEmpty());
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zarn"));
    EXPECT_FALSE(shown(QStringLiteral("View")));
    EXPECT_FALSE(shown(QStringLiteral("Accounts")));
    EXPECT_TRUE(frame->statusZone(2).isEmpty());
    EXPECT_TRUE(frame->statusZone(3).isEmpty());
    EXPECT_TRUE(AppUtility().TemplatesFolder().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(backupOf(f.path())));
}

TEST_F(ZarnMainTest, AWindowThatRefusesKeepsTheWaitGoing)
{
    // BackupOnExit of 0 turns the backup off, so none should appear beside the file.
    putSetting(QStringLiteral("Config"), QStringLiteral("BackupOnExit"), QStringLiteral("0"));
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    auto* stubborn = new StubbornWindow(QStringLiteral("Unsaved Work"), 2);
    // The QPointer goes null once the window is deleted, which shows it finally closed.
    QPointer<StubbornWindow> guard = stubborn;
    ASSERT_EQ(tm->startWindow(stubborn), StartResult::Opened);

    thenExit();
    ASSERT_TRUE(frame->CloseDataFile());
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(windowCount(), 0);
    EXPECT_FALSE(practiceSession().DataFileOpened);
    EXPECT_FALSE(QFileInfo::exists(backupOf(f.path())));
}

TEST_F(ZarnMainTest, CancelKeepsTheFileOpenWithItsWindows)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    // Here the window stays open through the wait, and the user cancels.
    auto* stubborn = new StubbornWindow(QStringLiteral("Unsaved Work"), -1);
    QPointer<StubbornWindow> guard = stubborn;
    ASSERT_EQ(tm->startWindow(stubborn), StartResult::Opened);

    whenShown<ClosingDataFile>([guard](ClosingDataFile& w) {
        // Once it has asked the stubborn window, the user gives up waiting.
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, &w, [&w, guard, poll] {
            if (guard && guard->closeRequests > 0) {
                poll->stop();
                w.cancelButton()->click();
            }
        });
        poll->start(5);
    });
    // A cancelled close returns false and leaves the file, user and windows as they were.
    EXPECT_FALSE(frame->CloseDataFile());
    settle();

    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(guard->IsClosing());
    EXPECT_TRUE(frame->dataFileOpen());
    EXPECT_TRUE(practiceSession().DataFileOpened);
    EXPECT_EQ(boundDataFile(), f.path());
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Jane"));
    // The toolbox is asked last, so the frame keeps it.
    EXPECT_EQ(windowNames(), (QStringList{QStringLiteral("Navigation"), QStringLiteral("Unsaved Work")}));
    EXPECT_EQ(windowCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(backupOf(f.path())));

    // Closing the frame is stopped the same way.
    whenShown<ClosingDataFile>([](ClosingDataFile& w) { w.cancelButton()->click(); });
    // QWidget::close returns false when the close is refused.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->dataFileOpen());
}

// However many windows are open, the closing window shows each name it
// waits for, whole: the window grows, or its list scrolls.
TEST_F(ZarnMainTest, TheClosingWindowShowsEveryWindowItWaitsFor)
{
    putSetting(QStringLiteral("Config"), QStringLiteral("BackupOnExit"), QStringLiteral("0"));
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    for (int i = 1; i <= 16; ++i)
        ASSERT_EQ(tm->startWindow(
                      new StubbornWindow(QStringLiteral("Time and Billing HALL%1 Hall v Westpac").arg(i), -1)),
                  StartResult::Opened);
    auto* timer = new StubbornWindow(QStringLiteral("Timer"), -1);
    // A window with work pending is listed as "Timer (unsaved timer)".
    timer->work = QStringLiteral("unsaved timer");
    ASSERT_EQ(tm->startWindow(timer), StartResult::Opened);

    QString shown;
    QRect seen;
    QRect needed;
    bool onScreen = false;
    whenShown<ClosingDataFile>([&](ClosingDataFile& c) {
        QObject::connect(&c, &ClosingDataFile::remainingChanged, &c, [&] {
            // Only the first emission is measured, before any window has closed.
            if (!shown.isEmpty())
                return;
            // What the user sees once the layout has followed the names.
            for (QWidget* w : {static_cast<QWidget*>(&c), c.window()})
                if (QLayout* l = w->layout())
                    l->activate();
            QLabel* names = c.names();
            shown = names->text();
            seen = names->visibleRegion().boundingRect();
            // The width needed is the label's own width when it wraps, else its size hint. The
            // height is taken for that width when the label supports it.
            needed =
                QRect(0, 0, names->wordWrap() ? names->width() : names->sizeHint().width(),
                      names->hasHeightForWidth() ? names->heightForWidth(names->width()) : names->sizeHint().height());
            const QScreen* screen = c.window()->screen();
            // The whole framed window must lie inside the screen's working area.
            onScreen = screen && screen->availableGeometry().contains(c.window()->frameGeometry());
        });
    });
    // The timer's user keeps it, which stops the close.
    EXPECT_FALSE(frame->CloseDataFile());
    settle();

    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(shown.contains(QStringLiteral("Time and Billing HALL%1 Hall v Westpac").arg(i))) << i;
    EXPECT_TRUE(shown.contains(QStringLiteral("Timer (unsaved timer)"))) << shown.toStdString();
    EXPECT_TRUE(seen.contains(needed)) << "the names need " << needed.width() << "x" << needed.height()
                                       << ", the window shows " << seen.width() << "x" << seen.height();
    EXPECT_TRUE(onScreen) << "the closing window runs off the screen";
    EXPECT_TRUE(frame->dataFileOpen());
}

TEST_F(ZarnMainTest, AChosenFileThatHasGoneIsReportedAndTheUserMayPickAnother)
{
    const QString gone = file(QStringLiteral("Gone.ZRN"));
    {
        // The file exists when it is registered, so its menu entry starts enabled.
        QFile made(gone);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        ThreadContext ctx;
        FileHistory h = ctx.file<FileHistory>().prime();
        h.FILENAME = gone;
        ASSERT_TRUE(ctx.file<FileHistory>().insert(h).isOk());
    }
    bool shownAgain = false;
    whenShown<StartWindow>([&shownAgain, gone](StartWindow& s) {
        QMenu* menu = s.FileMenu();
        ASSERT_TRUE(menu->actions()[0]->isEnabled());
        QFile::remove(gone);      // deleted after the list was made
        prompts().answerFile({}); // the file dialog that follows is cancelled
        whenShown<StartWindow>([&shownAgain](StartWindow& again) {
            shownAgain = true;
            again.exitButton()->click();
        });
        // Triggering the entry finds the file gone, reports it, and opens a file dialog. The
        // dialog is cancelled, and the start window then shows again.
        menu->actions()[0]->trigger();
    });
    frame->SelectDataFile();
    settle();
    EXPECT_TRUE(shownAgain);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Data File"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("The selected file does not exist. Please select the data file that you want to open."));
    ASSERT_EQ(prompts().fileChoices().size(), 1u);
    // The dialog's title differs in case from the start window's own "Select File to open" dialog.
    EXPECT_EQ(prompts().fileChoices().front().title, QStringLiteral("Select file to open"));
    EXPECT_FALSE(frame->dataFileOpen());
}

TEST_F(ZarnMainTest, AUserCreatesAFileSignsOnClosesItAndOpensItAgain)
{
    const QString made = file(QStringLiteral("Chambers.ZRN"));
    // The answer has no extension. The file is created as Chambers.ZRN.
    prompts().answerFile(file(QStringLiteral("Chambers")));
    whenShown<FirstUserWindow>([](FirstUserWindow& w) {
        w.userName()->setText(QStringLiteral("Jane"));
        w.password()->setText(QStringLiteral("pw"));
        w.confirmation()->setText(QStringLiteral("pw"));
        w.logonButton()->click();
    });
    // The first-user window signs Jane on, so the frame opens with every right.
    item(QStringLiteral("File>New Data File"))->trigger();
    ASSERT_TRUE(frame->dataFileOpen());
    EXPECT_EQ(practiceSession().DataFileName, made);
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane"));
    EXPECT_EQ(shownItems(), kRightItems);
    EXPECT_FALSE(item(QStringLiteral("File>New Data File"))->isEnabled());

    item(QStringLiteral("View>Matters"))->trigger();
    item(QStringLiteral("Accounts>Chart of Accounts"))->trigger();
    settle();
    EXPECT_EQ(windowNames(), (QStringList{QStringLiteral("Navigation"), QStringLiteral("Matters"),
                                          QStringLiteral("Chart of Accounts")}));

    // After the close the start window lists the file; choosing it asks for the password.
    whenShown<StartWindow>([](StartWindow& s) {
        QMenu* menu = s.FileMenu();
        ASSERT_TRUE(menu->actions()[0]->isEnabled());
        menu->actions()[0]->trigger();
    });
    // Opening the listed file asks for Jane's password.
    whenShown<LogonWindow>([](LogonWindow& w) {
        w.password()->setText(QStringLiteral("pw"));
        w.logonButton()->click();
    });
    // Within this call the file is closed, backed up and opened again from the start window.
    ASSERT_TRUE(frame->CloseDataFile());
    settle();
    EXPECT_TRUE(QFileInfo::exists(backupOf(made)));
    EXPECT_TRUE(frame->dataFileOpen());
    EXPECT_EQ(practiceSession().DataFileName, made);
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Jane"));
    // Only Navigation opens again. Matters and Chart of Accounts do not come back.
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("Navigation")});
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(ZarnMainTest, AFileWithoutItsSettingsRecordOpensWithADefaultOne)
{
    TempDataFile f = TempDataFile::withDefaults();
    {
        ThreadContext ctx(f.path());
        for (const System& r : test::rowsOf(ctx.file<System>(), System::BarristerKey))
            ASSERT_TRUE(ctx.file<System>().remove(r).isOk());
    }
    // A first user is created during the open, as shown by one Users row afterwards.
    whenShown<FirstUserWindow>([](FirstUserWindow& w) {
        w.userName()->setText(QStringLiteral("Jane"));
        w.password()->setText(QStringLiteral("pw"));
        w.confirmation()->setText(QStringLiteral("pw"));
        w.logonButton()->click();
    });
    open(f);
    // The default settings record gives an empty practice name, so the title ends after "Zarn - ".
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zarn - "));
    ThreadContext ctx(f.path());
    // Opening added exactly one System record.
    EXPECT_EQ(test::counted(ctx.file<System>()), 1);
    EXPECT_EQ(test::counted(ctx.file<Users>()), 1);
}

TEST_F(ZarnMainTest, TheOpenFileIsNotRebuiltUnderItsWindows)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Jane"), QString(), everyRight()}});
    open(f);
    prompts().answerFile(f.path());
    item(QStringLiteral("File>Re-build Keys"))->trigger();
    // The chooser starts in the data file's folder, not the program's working one.
    ASSERT_FALSE(prompts().fileChoices().empty());
    // Both sides are made canonical so that equivalent forms of the same folder compare equal.
    EXPECT_EQ(QDir(prompts().fileChoices().back().path).canonicalPath(),
              QFileInfo(f.path()).absoluteDir().canonicalPath());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Re-build Keys"));
    // The open file is refused with a single message, and its keys are left alone.
    EXPECT_TRUE(prompts().messages().front().text.contains(QStringLiteral("Close it before rebuilding its keys")));

    TempDataFile other = TempDataFile::withDefaults();
    prompts().answerFile(other.path());
    item(QStringLiteral("File>Re-build Keys"))->trigger();
    // The first message stays recorded, so the second file's result is message 2.
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_TRUE(prompts().messages().back().text.contains(QStringLiteral("have been rebuilt")));
}

} // namespace
} // namespace zarn::test

/*
 * Tests the navigation toolbox in a real main window with an MDI area. The fixture builds the
 * frame, hands the area to tm and registers every window before each test starts "Navigation" by
 * name. Tests then inspect the dock, the thread registry walked between Lock and Unlock, the
 * "Navigation" settings, and service hooks replaced by recording lambdas. Menus are filled into
 * local QMenu objects and their actions triggered directly, with prompt answers queued before the
 * action that asks.
 */
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include "datafile/PracticeSession.h"
#include "dictionary/Services.h"
#include "frame/FrameProcedures.h"
#include "frame/settings/Navigation.h"
#include "frame/settings/SettingsWindows.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

// The navigation toolbox in a frame of its own: a main window with its MDI
// area, every window of the program registered.
class NavigationTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea(main.get());
        main->setCentralWidget(area);
        main->resize(1000, 700);
        // The frame is sized and shown so that dock placement and isVisibleTo checks have a real
        // window to work against.
        main->show();
        tm->setMdiArea(area);
        registerSettingsWindows(*tm);
        registerNotBuiltWindows(*tm);
    }
    void TearDown() override
    {
        // Destroying the main window takes the toolbox and its dock with it; the fixture then
        // settles before the base fixture is torn down.
        main.reset();
        settle();
        SettingsTest::TearDown();
    }

    // Searches all descendants, so it returns nullptr once the toolbox has been closed.
    Navigation* toolbox() const { return main->findChild<Navigation*>(); }

    QStringList windowNames() const
    {
        QStringList names;
        // Unlock must follow the NextThread walk. Names come back in registry order, trimmed of
        // padding.
        tm->Lock();
        while (tm->NextThread() == Level::Done)
            names << tm->GetThreadId().trimmed();
        tm->Unlock();
        return names;
    }

    // Searches depth-first through submenus and returns the first action whose text matches
    // exactly.
    static QAction* find(QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                if (QAction* inner = find(*a->menu(), text))
                    return inner;
        }
        return nullptr;
    }
    static QAction* action(QMenu& menu, const QString& text)
    {
        QAction* a = find(menu, text);
        if (!a)
            ADD_FAILURE() << "no menu entry " << text.toStdString();
        return a;
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea* area = nullptr;
};

TEST_F(NavigationTest, DocksInTheFrameOnceAndOpensTheMatterList)
{
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    settle();
    Navigation* n = toolbox();
    ASSERT_NE(n, nullptr);
    auto* dock = main->findChild<QDockWidget*>(QStringLiteral("Navigation"));
    ASSERT_NE(dock, nullptr);
    // With no stored position the toolbox docks at the top.
    EXPECT_EQ(main->dockWidgetArea(dock), Qt::TopDockWidgetArea);
    EXPECT_EQ(windowNames(), (QStringList{QStringLiteral("Navigation"), QStringLiteral("Matters")}));
    // The registry knows the toolbox itself: no stand-in window of its own.
    tm->Lock();
    while (tm->NextThread() == Level::Done)
        if (tm->GetThreadId().trimmed() == QLatin1String("Navigation")) {
            // The registry entry for the toolbox points at the toolbox widget itself.
            EXPECT_EQ(tm->GetThreadWindow(), n);
        }
    tm->Unlock();
    for (QWidget* child : n->findChildren<QWidget*>())
        EXPECT_FALSE(child->isWindow() && !qobject_cast<QMenu*>(child)) << child->metaObject()->className();
    // A second start reports AlreadyOpen and adds no second registry entry.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::AlreadyOpen);
    EXPECT_EQ(windowNames().count(QStringLiteral("Navigation")), 1);

    // The list of open windows leaves out the toolbox, so only the matter list remains, with icon
    // 2.
    n->RefreshWindowList();
    ASSERT_EQ(n->openWindows().size(), 1u);
    EXPECT_EQ(n->openWindows().front().THREADNAME, QStringLiteral("Matters"));
    EXPECT_EQ(n->openWindows().front().ICON, 2);
}

TEST_F(NavigationTest, ButtonsFollowTheRightsAndTheSettings)
{
    putSetting(QStringLiteral("Navigation"), QStringLiteral("Tasks"), QStringLiteral("0"));
    signOn(QStringLiteral("Clerk"),
           onlyRights({{Area::Contacts, Right::Access}, {Area::Tasks, Right::Access}, {Area::Diary, Right::Create}}));
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    settle();
    Navigation* n = toolbox();
    ASSERT_NE(n, nullptr);
    using B = NavigationButton;
    // Tasks is hidden by its setting, and Diary by holding only Create. Documents and Outlook show
    // although no right for them is granted, and the order stays fixed.
    EXPECT_EQ(n->visibleButtons(), (std::vector<B>{B::Contacts, B::Documents, B::Outlook}));
    EXPECT_FALSE(n->button(B::Diary)->isVisibleTo(n));
    EXPECT_TRUE(n->button(B::Contacts)->isVisibleTo(n));
    // Without the matters' right the matter list is not opened for the user.
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("Navigation")});

    // The configuration menu shows the settings, whatever the rights.
    QMenu menu;
    n->fillToolboxMenu(menu);
    // Diary is checked although its button is hidden, because the menu reflects the settings.
    EXPECT_TRUE(action(menu, QStringLiteral("Diary"))->isChecked());
    EXPECT_FALSE(action(menu, QStringLiteral("Tasks"))->isChecked());
    // Triggering toggles the stored flag to "1", and Tasks takes its fixed place between Contacts
    // and Documents.
    action(menu, QStringLiteral("Tasks"))->trigger();
    EXPECT_EQ(setting(QStringLiteral("Navigation"), QStringLiteral("Tasks")), QStringLiteral("1"));
    EXPECT_EQ(n->visibleButtons(), (std::vector<B>{B::Contacts, B::Tasks, B::Documents, B::Outlook}));
    action(menu, QStringLiteral("Contacts"))->trigger();
    EXPECT_EQ(n->visibleButtons(), (std::vector<B>{B::Tasks, B::Documents, B::Outlook}));
    // The style toggle is stored as SmallButtons "0", and the buttons are then not icon-only.
    action(menu, QStringLiteral("Icons Only"))->trigger();
    EXPECT_EQ(setting(QStringLiteral("Navigation"), QStringLiteral("SmallButtons")), QStringLiteral("0"));
    EXPECT_NE(n->button(B::Tasks)->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(NavigationTest, ItsPlaceIsKeptAndTheFramesCloseRequestClosesOnlyTheToolbox)
{
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    settle();
    Navigation* n = toolbox();
    ASSERT_NE(n, nullptr);
    QMenu menu;
    n->fillToolboxMenu(menu);
    // Docking left stores Docking::Left and swaps the drop-down window list for the full list.
    action(menu, QStringLiteral("Left"))->trigger();
    auto* dock = main->findChild<QDockWidget*>(QStringLiteral("Navigation"));
    EXPECT_EQ(main->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(n->docking(), Docking::Left);
    EXPECT_TRUE(n->windowList()->isVisibleTo(n));
    EXPECT_FALSE(n->windowDropList()->isVisibleTo(n));

    // Closing the data file asks every window to close, the toolbox included.
    tm->Lock();
    while (tm->NextThread() == Level::Done)
        if (tm->GetThreadId().trimmed() == QLatin1String("Navigation"))
            tm->PostCloseRequest();
    tm->Unlock();
    settle();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(windowNames().contains(QStringLiteral("Navigation")));
    EXPECT_EQ(main->findChild<Navigation*>(), nullptr);
    // Closing saved the position as "1", and reopening restores the left dock.
    EXPECT_EQ(setting(QStringLiteral("Navigation"), QStringLiteral("Position")), QStringLiteral("1"));

    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    settle();
    EXPECT_EQ(main->dockWidgetArea(main->findChild<QDockWidget*>(QStringLiteral("Navigation"))),
              Qt::LeftDockWidgetArea);
}

TEST_F(NavigationTest, TheOutlookMenuFollowsTheDataFilesSynchronisation)
{
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    Navigation* n = toolbox();
    ASSERT_NE(n, nullptr);
    {
        QMenu menu;
        // With the default session the "All" entry reads Manual and per-kind entries are disabled.
        n->fillOutlookMenu(menu);
        EXPECT_NE(action(menu, QStringLiteral("Synchronise All - Manual")), nullptr);
        EXPECT_FALSE(action(menu, QStringLiteral("Synchronise Tasks"))->isEnabled());
    }
    // Enabling only task sync every five minutes changes the "All" caption and enables just that
    // entry. The hooks record each kind asked for.
    PracticeSession s = practiceSession();
    s.SyncOptions.SYNCTASKS = 1;
    s.SyncOptions.HOWOFTENMINUTES = 5;
    setPracticeSession(s);
    std::vector<SyncKind> synchronised;
    navigationServices().Synchronise = [&](SyncKind k) { synchronised.push_back(k); };
    navigationServices().Resynchronise = [&](SyncKind k) { synchronised.push_back(k); };

    QMenu menu;
    n->fillOutlookMenu(menu);
    EXPECT_TRUE(action(menu, QStringLiteral("Synchronise Tasks"))->isEnabled());
    EXPECT_FALSE(action(menu, QStringLiteral("Synchronise Matters"))->isEnabled());
    // "Synchronise All" only covers the enabled kinds, here Tasks alone.
    action(menu, QStringLiteral("Synchronise All - Every 5 minutes"))->trigger();
    EXPECT_EQ(synchronised, std::vector<SyncKind>{SyncKind::Tasks});

    // A full synchronisation is asked about first, and ignores the flags.
    synchronised.clear();
    // Answering No drops the resync entirely.
    prompts().answer(Button::No);
    action(menu, QStringLiteral("Re-Sync Matters Only"))->trigger();
    EXPECT_TRUE(synchronised.empty());
    prompts().answer(Button::Yes);
    action(menu, QStringLiteral("Re-Sync All Outlook components"))->trigger();
    // The full resync runs all four kinds in this order, regardless of the flags.
    EXPECT_EQ(synchronised,
              (std::vector<SyncKind>{SyncKind::Matters, SyncKind::Contacts, SyncKind::Tasks, SyncKind::Appointments}));
    EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Force full sync"));

    // Configuring needs the data file's history entry.
    {
        ThreadContext ctx;
        // Removing the data file's history entry makes Configure refuse with a message.
        ASSERT_TRUE(ctx.file<FileHistory>().remove(*historyEntry()).isOk());
    }
    action(menu, QStringLiteral("Configure Synchronisation"))->trigger();
    EXPECT_EQ(prompts().messages().back().text, QStringLiteral("Configuration for this data file is unavailable"));
}

TEST_F(NavigationTest, TheTimerDrivesRemindersAndTheDiary)
{
    int loads = 0, checks = 0, refreshes = 0;
    // Replaced hooks count calls. The appointment refresh reports a change only on its second
    // call.
    navigationServices().LoadReminders = [&](bool) { ++loads; };
    navigationServices().CheckReminders = [&] { ++checks; };
    services().RefreshAppointmentQueues = [&](ThreadContext&) { return ++refreshes == 2; };
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    Navigation* n = toolbox();
    ASSERT_NE(n, nullptr);
    // Reminders load once when the toolbox opens.
    EXPECT_EQ(loads, 1);
    for (int tick = 0; tick < 60; ++tick)
        n->takeTimer();
    // Sixty ticks give one reminder check and six appointment refreshes. The second refresh
    // reports a change, which causes the one extra reminder load.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(refreshes, 6);
    EXPECT_EQ(loads, 2) << "the reminders reload once the appointments changed";
    // The refresh hook is reset so that later tests do not count into destroyed locals.
    services().RefreshAppointmentQueues = nullptr;
}

} // namespace
} // namespace zarn::test

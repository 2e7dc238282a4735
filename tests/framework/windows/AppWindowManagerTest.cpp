/*
 * Tests how a managed window takes its look and behaviour from the program's INI settings, and how
 * it offers help. Most tests write settings with putSetting before a window exists, open a
 * MatterList through tm->startWindow, let pending events run with settle(), and then check fonts,
 * palettes, geometry or the prompts the fixture records. The wallpaper test reads the settings
 * through UtilityClass without opening a window. The last help test puts a shell script named
 * xdg-open ahead on PATH to act as the desktop's opener, and waits for the opener's process to end
 * before checking what the user was told.
 */
#include "framework/windows/AppWindowManager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "framework/utility/UtilityClass.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WaitUntil.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

using Wallpaper = WindowLook::Wallpaper;
using Placement = WindowLook::Placement;

void putSetting(const char* section, const char* key, const char* value)
{
    // Each call opens the file again, so a setting written here is already stored when the window
    // being tested reads it.
    IniFile ini(paths::iniFile());
    // A failed write ends only this helper: gtest's ASSERT returns from the void function it is
    // in, and the calling test goes on.
    ASSERT_TRUE(ini.setValue(QLatin1String(section), QLatin1String(key), QLatin1String(value)));
}

class AppWindowManagerTest : public WindowFixture {
protected:
    // Starts a fresh MatterList and returns it, or nullptr if it was destroyed while starting or
    // settling.
    MatterList* open()
    {
        auto* w = new MatterList;
        // The QPointer becomes null if the window is deleted during startWindow or settle(), so
        // callers can check the result with ASSERT_TRUE instead of touching a freed widget.
        QPointer<MatterList> guard = w;
        EXPECT_EQ(tm->startWindow(w), StartResult::Opened);
        settle();
        return guard;
    }
};

TEST_F(AppWindowManagerTest, TheWallpaperFollowsTheSettings)
{
    struct Case {
        const char* use;        // nullptr: no [Defaults] at all
        const char* state;      // nullptr: not written
        const char* background; // nullptr: not written
        Wallpaper wallpaper;
        Placement placement;
        QColor colour;
    } cases[] = {
        {nullptr, nullptr, nullptr, Wallpaper::Designed, Placement::Tiled, {}},
        {"None", nullptr, nullptr, Wallpaper::None, Placement::Tiled, {}},
        {"Graphic", nullptr, nullptr, Wallpaper::Picture, Placement::Tiled, {}},
        {"Graphic", "Tile", nullptr, Wallpaper::Picture, Placement::Tiled, {}},
        {"Graphic", "Center", nullptr, Wallpaper::Picture, Placement::Centred, {}},
        {"Graphic", "Stretch", nullptr, Wallpaper::Picture, Placement::Stretched, {}},
        {"Colour", nullptr, nullptr, Wallpaper::Colour, Placement::Tiled, {}},
        {"Colour", nullptr, "16711680", Wallpaper::Colour, Placement::Tiled, QColor(0, 0, 255)},
        {"Colour", nullptr, "255", Wallpaper::Colour, Placement::Tiled, QColor(255, 0, 0)},
        {"Bricks", nullptr, nullptr, Wallpaper::Plain, Placement::Tiled, {}},
    };
    // Each case lists the settings to write and the look WindowLook::read must give; an empty
    // QColor means no background colour is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use ? c.use : "(none)");
        // Removing the file first stops one case's settings from reaching the next, so a null
        // field really means the key is absent.
        QFile::remove(paths::iniFile());
        if (c.use)
            putSetting("Defaults", "UseWallpaper", c.use);
        if (c.state)
            putSetting("Defaults", "WallpaperState", c.state);
        if (c.background)
            putSetting("Defaults", "Background", c.background);
        // A fresh UtilityClass is made and initialised for each case so it reads the file just
        // written.
        UtilityClass utility;
        utility.Init();
        const WindowLook look = WindowLook::read(utility, false);
        EXPECT_EQ(look.wallpaper, c.wallpaper);
        EXPECT_EQ(look.placement, c.placement);
        // In the two colour cases the low byte of the stored number is taken as red: 255 gives red
        // and 16711680 gives blue.
        EXPECT_EQ(look.background, c.colour);
    }
}

TEST_F(AppWindowManagerTest, OnlyButtonsWithACaptionAreFlatAndTheirCaptionIsTheirTip)
{
    putSetting("Config", "UseFlatButtons", "1");
    auto* w = new MatterList;
    // This button has an icon but no caption, so it stays raised while captioned buttons turn
    // flat.
    auto* iconOnly = new QPushButton(w);
    iconOnly->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    // A tip set by the window is kept; a captioned button without one gets its caption as its tip,
    // as newButton's "New" shows.
    w->timeButton->setToolTip(QStringLiteral("Time entries"));
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);

    EXPECT_TRUE(w->newButton->isFlat());
    EXPECT_FALSE(iconOnly->isFlat());
    EXPECT_EQ(w->newButton->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(w->timeButton->toolTip(), QStringLiteral("Time entries"));
}

TEST_F(AppWindowManagerTest, ListsTakeTheListFontAndRowHeight)
{
    // Size 14, weight 700 and colour 255 should give a 14-point bold list with red text.
    putSetting("Config", "ListSize", "14");
    putSetting("Config", "ListStyle", "700");
    putSetting("Config", "ListColour", "255");
    MatterList* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->list->font().pointSize(), 14);
    EXPECT_TRUE(w->list->font().bold());
    EXPECT_EQ(w->list->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(w->newButton->font().bold()); // the style reaches every control
    const int rowHeight = w->list->verticalHeader()->defaultSectionSize();
    // The default row height must fit at least one line of the list font.
    EXPECT_GE(rowHeight, QFontMetrics(w->list->font()).height());
}

TEST_F(AppWindowManagerTest, EntryControlsAreWhiteUnlessTheyHaveAColourOfTheirOwn)
{
    auto* w = new MatterList;
    auto* plain = new QLineEdit(w);
    auto* notes = new QPlainTextEdit(w);
    auto* coloured = new QLineEdit(w);
    // Only this edit gets a Base colour of its own before the window starts, so it must keep
    // yellow while the others turn white.
    QPalette yellow = coloured->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    coloured->setPalette(yellow);
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);

    for (QWidget* c : std::initializer_list<QWidget*>{plain, notes, w->list})
        EXPECT_EQ(c->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white))
            << c->metaObject()->className();
    EXPECT_EQ(coloured->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
    // Buttons are left out of the white base.
    EXPECT_NE(w->newButton->palette().color(QPalette::Button), QColor(Qt::white)) << "buttons keep the desktop's look";
}

TEST_F(AppWindowManagerTest, InASizableWindowColumnsGrowWithTheListFontAndScrollSideways)
{
    putSetting("Config", "ListSize", "16");
    for (const bool sizable : {true, false}) {
        SCOPED_TRACE(sizable ? "sizable" : "fixed size");
        // The second argument selects a sizable ("s") or fixed ("f") window.
        auto* w = new MatterList(QStringLiteral("Matters"), sizable ? QStringLiteral("s") : QStringLiteral("f"));
        w->list->setColumnCount(4);
        for (int c = 0; c < 4; ++c)
            w->list->horizontalHeader()->resizeSection(c, 100);
        // The point size the list is built with, before the settings change it, is what the column
        // widths are scaled from.
        const qreal designed = w->list->font().pointSizeF();
        if (!sizable)
            w->setFixedSize(300, 200);
        ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
        settle();
        // Widths scale by the ratio of list font sizes: with a designed size of 8 points, 100 * 16
        // / 8 gives 200; a fixed-size window keeps 100.
        const int expected = sizable ? qRound(100 * 16 / designed) : 100;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(w->list->horizontalHeader()->sectionSize(c), expected) << "column " << c;
        if (sizable) {
            // Four columns, each wider than 100, cannot fit in a 300-wide frame, so a sideways
            // scroll bar must show.
            subWindowOf(w)->resize(300, 200);
            settle();
            EXPECT_TRUE(w->list->horizontalScrollBar()->isVisible()) << "the columns are wider than the list";
        }
    }
}

TEST_F(AppWindowManagerTest, ARememberedPositionOffTheEdgeComesBackOnIt)
{
    // The remembered frame starts left of and above the window area.
    putSetting("EditMatters", "XPos", "-40");
    putSetting("EditMatters", "YPos", "-5");
    putSetting("EditMatters", "Width", "300");
    putSetting("EditMatters", "Height", "200");
    MatterList* w = open();
    ASSERT_TRUE(w);
    // The frame is moved to (1, 1) and keeps its remembered 300x200 size.
    EXPECT_EQ(subWindowOf(w)->geometry(), QRect(1, 1, 300, 200));
}

TEST_F(AppWindowManagerTest, AMaximisedWindowIsNotMoved)
{
    putSetting("EditMatters", "XPos", "-40");
    putSetting("EditMatters", "YPos", "10");
    // A maximised window keeps its state even though its remembered X position lies off the edge.
    putSetting("EditMatters", "Maximised", "1");
    MatterList* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(subWindowOf(w)->isMaximized());
}

TEST_F(AppWindowManagerTest, HelpWithoutAPageSaysSo)
{
    MatterList* w = open();
    ASSERT_TRUE(w);
    // A topic with no page gives NotAvailable and a prompt.
    w->setHelpTopic(QStringLiteral("NoSuchTopic"));
    EXPECT_EQ(w->ShowHelp(), Level::NotAvailable);
    // A topic with a parent-directory step is also answered NotAvailable.
    w->setHelpTopic(QStringLiteral("../escape"));
    EXPECT_EQ(w->ShowHelp(), Level::NotAvailable);
    // One message per failed call; the first is titled Help and names the missing topic.
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Help"));
    EXPECT_TRUE(prompts().messages().front().text.contains(QStringLiteral("NoSuchTopic")));

    // F1 and the help button do the same.
    auto* help = new QToolButton(w);
    // Once set, the help button runs the same help as ShowHelp, so its click adds a third message.
    w->setHelpButton(help);
    help->click();
    EXPECT_EQ(prompts().messages().size(), 3u);
    // The help button is given the accessible name Help.
    EXPECT_EQ(help->accessibleName(), QStringLiteral("Help"));
}

// The desktop's opener answers after the page was handed over: one that
// cannot show it ("no method available") is said, with the help file's path;
// one that can says nothing.
TEST_F(AppWindowManagerTest, AHelpPageTheDesktopCannotShowIsSaidWithItsPath)
{
    // The temporary directory holds both the help page and the fake opener.
    QTemporaryDir bin;
    const QString page = bin.filePath(QStringLiteral("topic.html"));
    QFile(page).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        const char* opener; // the desktop's opener, as a shell script
        bool said;
    } cases[] = {
        // As xdg-open on a desktop without a browser: the shell's line for
        // each browser it looked for around its own message.
        {"no program for the page",
         "for b in www-browser links2 elinks lynx w3m; do echo \"/usr/bin/xdg-open: 882: $b: not found\" >&2; done\n"
         "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
         "for b in firefox chromium epiphany konqueror; do echo \"/usr/bin/xdg-open: 882: $b: not found\" >&2; done\n"
         "exit 3\n",
         true},
        {"opened", "exit 0\n", false},
    };
    const QByteArray path = qgetenv("PATH");
    // The directory goes first on PATH so the script named xdg-open is found before any installed
    // opener.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The opener script is rewritten for each case; Truncate removes the previous case's
        // longer content.
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write(QByteArray("#!/bin/sh\n") + c.opener);
        opener.close();
        // Owner execute permission is needed for the shell to run the script.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Clearing the prompts keeps the first case's message out of the second case's count.
        prompts().clear();
        openHelpPage(page);
        // The opener's end has been heard once its process object is gone.
        const auto running = [] {
            for (QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
                if (p->program() == QLatin1String("xdg-open"))
                    return true;
            return false;
        };
        // The wait ends only after the opener is gone and, when a message is expected, after it
        // has arrived, since the message can follow the process's end.
        ASSERT_TRUE(waitUntil([&] { return !running() && (!c.said || !prompts().messages().empty()); },
                              "the desktop's opener to end"));
        ASSERT_EQ(prompts().messages().size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Help"));
            EXPECT_TRUE(prompts().messages().front().text.contains(page));
            const QString text = prompts().messages().front().text;
            EXPECT_TRUE(text.contains(QStringLiteral("no method available"))) << text.toStdString();
            // The shell's "not found" lines and every mention of the opener's name are left out,
            // while its "no method available" line and the page's path are kept.
            EXPECT_FALSE(text.contains(QStringLiteral("not found"))) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("xdg-open")), 0) << text.toStdString();
        }
    }
    // The PATH saved before the loop is put back so later tests find the usual programs.
    qputenv("PATH", path);
}

TEST_F(AppWindowManagerTest, TranslateTrimsTheText)
{
    MatterList w;
    // Translate removes the spaces around the text.
    EXPECT_EQ(w.Translate(QStringLiteral("  Matters  ")), QStringLiteral("Matters"));
}

} // namespace
} // namespace zarn::test

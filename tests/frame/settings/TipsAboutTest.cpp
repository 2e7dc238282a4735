/*
 * Drives the tips window and the about box through the thread manager, and checks the tips seed
 * file that sits beside the test program. Before each of its tests, TipsWindowTest registers the
 * settings windows and seeds tips 1, 2 and 5; tips() finds the visible tips window among the
 * top-level widgets. The about test hooks the window as it is shown, checks its labels, its modal
 * hold and its close timer, then ends the timer early so the start call can return.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Tips.h"
#include "frame/FrameTexts.h"
#include "frame/settings/AboutZarn.h"
#include "frame/settings/SettingsWindows.h"
#include "frame/settings/TipSequence.h"
#include "frame/settings/TipsWindow.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

class TipsWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Must follow SettingsTest::SetUp, which creates tm.
        registerSettingsWindows(*tm);
        ThreadContext ctx;
        for (int32_t code : {1, 2, 5}) {
            Tips t = ctx.file<Tips>().prime();
            t.TIPCODE = code;
            t.NAME = QStringLiteral("Tip %1").arg(code);
            t.Description = QStringLiteral("About %1").arg(code);
            ASSERT_TRUE(ctx.file<Tips>().insert(t).isOk());
        }
    }

    // Returns the first visible TipsWindow, or null when none is open; hidden ones do not count.
    TipsWindow* tips() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<TipsWindow*>(top); w && w->isVisible())
                return w;
        return nullptr;
    }
};

TEST_F(TipsWindowTest, AtADataFileOpenTheyShowOnlyWhenSwitchedOn)
{
    putSetting(QStringLiteral("Tips"), QStringLiteral("ShowAtStartup"), QStringLiteral("0"));
    // An empty argument is the startup request; with ShowAtStartup 0 the window is refused.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("TipsWindow"), {QString()}), StartResult::Refused);
    EXPECT_EQ(tips(), nullptr);

    // Asked for, they show; closing with the box ticked switches them on again.
    putSetting(QStringLiteral("Tips"), QStringLiteral("LastTip"), QStringLiteral("2"));
    // A non-empty argument asks for the window explicitly, so it opens even when tips are switched
    // off, and a second request finds it already open.
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("TipsWindow"), {QStringLiteral("1")}), StartResult::Opened);
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("TipsWindow"), {QStringLiteral("1")}), StartResult::AlreadyOpen);
    TipsWindow* w = tips();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->showAtStartup()->isChecked());
    // LastTip is 2, so the first tip shown is the next code, 5, and Next then wraps to 1.
    EXPECT_EQ(w->tipName()->text(), QStringLiteral("Tip 5"));
    w->nextButton()->click();
    EXPECT_EQ(w->tipName()->text(), QStringLiteral("Tip 1"));
    w->showAtStartup()->setChecked(true);
    // Closing writes the tick box and the tip on screen back to the settings.
    w->closeButton()->click();
    settle();
    EXPECT_EQ(setting(QStringLiteral("Tips"), QStringLiteral("ShowAtStartup")), QStringLiteral("1"));
    EXPECT_EQ(setting(QStringLiteral("Tips"), QStringLiteral("LastTip")), QStringLiteral("1"));

    // This startup request now opens the window, and it goes on from LastTip 1 to tip 2.
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("TipsWindow"), {QString()}), StartResult::Opened);
    ASSERT_NE(tips(), nullptr);
    EXPECT_EQ(tips()->tipName()->text(), QStringLiteral("Tip 2"));
}

class AboutTest : public SettingsTest {};

// The tips a new installation starts from: numbered from 1, each with a name
// and its text, paragraphs run together and kept apart by blank lines.
TEST(ShippedTips, TheSeedFileHoldsWholeTips)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Tips.dat"));
    // Works on a copy, so the shipped file is never written. The location is cleared at the end so
    // later tests don't use it.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Database/Tips.dat"), copy));
    SetTableLocation(Tips::table(), copy);
    {
        ThreadContext ctx;
        const std::vector<Tips> tips = allRows(ctx.file<Tips>());
        ASSERT_GE(tips.size(), 10u);
        for (std::size_t i = 0; i < tips.size(); ++i) {
            EXPECT_EQ(tips[i].TIPCODE, int32_t(i + 1));
            EXPECT_FALSE(tips[i].NAME.isEmpty());
            EXPECT_FALSE(tips[i].TOPIC.isEmpty());
            EXPECT_FALSE(tips[i].Description.isEmpty());
            // Removing the blank-line separators must leave no newline, so a single line break
            // inside a paragraph fails the test.
            EXPECT_FALSE(QString(tips[i].Description).remove(QStringLiteral("\n\n")).contains(QLatin1Char('\n')))
                << tips[i].NAME.toStdString();
        }
        // NextTip from code 0 starts at the first tip.
        EXPECT_EQ(NextTip(ctx, 0).NAME, tips.front().NAME);
    }
    SetTableLocation(Tips::table(), {});
}

TEST_F(AboutTest, HoldsTheOtherWindowsBackUntilItsTimeIsUp)
{
    // The support address comes from a service hook; it is cleared at the end so other tests don't
    // see it.
    services().SupportAddress = [] { return QStringLiteral("https://support.example.org"); };
    registerSettingsWindows(*tm);
    whenShown<AboutZarn>([this](AboutZarn& a) {
        // The prompt names the program, the version follows it once.
        const QString version = a.versionLabel()->text();
        EXPECT_EQ(version, QStringLiteral("Zarn Version ") + VersionNumber());
        EXPECT_EQ(version.count(QStringLiteral("Zarn")), 1) << version.toStdString();
        EXPECT_TRUE(a.addressLabel()->text().contains(QStringLiteral("https://support.example.org")));
        // While the window is shown, the thread manager holds it as the modal thread.
        EXPECT_NE(tm->GetModalThread(), 0);
        EXPECT_TRUE(a.closeTimer()->isActive());
        EXPECT_EQ(a.closeTimer()->interval(), 10000);
        // Its time is up at once.
        a.closeTimer()->start(0);
    });
    tm->StartProcedureByName(QStringLiteral("AboutZarn"));
    // The modal hold must be released once the window has closed on its timer.
    EXPECT_EQ(tm->GetModalThread(), 0);
    services().SupportAddress = nullptr;
}

} // namespace
} // namespace zarn::test

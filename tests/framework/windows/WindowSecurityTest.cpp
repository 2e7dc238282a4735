/*
 * Tests how window security turns a user's area rights into refusal messages and control states. A
 * fixture holds the rights, one window's security and a parent widget for the controls. Each test
 * sets the user's rights, initialises the window on an area, registers controls with the right
 * bits they need (some judged in another area), then calls ApplySecurity or CheckAccess. The last
 * two tests run whole windows through the window manager: a refused window must never open, and
 * rights must be reapplied when a window gains focus.
 */
#include "framework/windows/WindowSecurityClass.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/common/PromptRecorder.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

// Every right but the masks given, element by area.
std::array<int32_t, kAccessRightsElements> rightsWith(std::initializer_list<std::pair<Area, int32_t>> masks)
{
    // Starts from every right in every area, so only the listed areas are restricted. areaElement
    // is one-based, hence the minus one; with {{Invoices, Create}}, only the Invoices element
    // becomes Create.
    auto r = allRights();
    for (const auto& [area, mask] : masks)
        r[std::size_t(*areaElement(area) - 1)] = mask;
    return r;
}

class WindowSecurityTest : public testing::Test {
protected:
    // Signs on user 0 with empty rights so one test's rights do not carry into the next.
    void TearDown() override { security.SetUser(0, {}, {}, {}); }

    AccessRightsClass security;
    WindowSecurityClass window;
    // Owns every control the tests create with new, so they are freed with the fixture.
    QWidget parent;
};

TEST_F(WindowSecurityTest, CheckAccessRefusesOnceWithTheRestrictedMessage)
{
    security.SetUser(2, {}, {}, rightsWith({{Area::Invoices, Right::Create}}));
    window.Init(security, Area::Invoices);
    // Invoices grants only Create, so Access is refused and the single "Access Restricted" message
    // is recorded.
    EXPECT_EQ(window.CheckAccess(Right::Access), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));

    EXPECT_EQ(window.CheckAccess(Right::Create), Level::Done);
    // A zero mask asks for no bit and passes.
    EXPECT_EQ(window.CheckAccess(0), Level::Done);
    EXPECT_EQ(window.CheckAccess(Right::Create | Right::Access), Level::Done); // any bit suffices
    WindowSecurityClass documents;
    documents.Init(security, Area::Documents);
    EXPECT_EQ(documents.CheckAccess(Right::Access), Level::Done);
    // Still one message: granted checks, and areas left at full rights, add none.
    EXPECT_EQ(prompts().messages().size(), 1u);
}

TEST_F(WindowSecurityTest, ApplySecurityOnlyDisables)
{
    security.SetUser(2, {}, {}, rightsWith({{Area::Invoices, Right::Access | Right::Edit}}));
    window.Init(security, Area::Invoices);
    auto* create = new QPushButton(&parent);
    auto* edit = new QPushButton(&parent);
    auto* writeOff = new QAction(&parent);
    auto* disabledByWindow = new QPushButton(&parent);
    disabledByWindow->setEnabled(false);
    window.AddControl(create, Right::Create);
    window.AddControl(edit, Right::Edit);
    // Bit 4096 lies outside Access|Edit, so the action is refused like Create.
    window.AddControl(writeOff, 4096);
    window.AddControl(disabledByWindow, Right::Edit);
    window.ApplySecurity();

    EXPECT_FALSE(create->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(writeOff->isEnabled());
    EXPECT_FALSE(disabledByWindow->isEnabled()); // allowed, yet the window's choice stands

    // Only SetControlState brings a control back, and only an allowed one.
    window.SetControlState(disabledByWindow);
    // Create is still refused, so this call leaves it disabled.
    window.SetControlState(create);
    EXPECT_TRUE(disabledByWindow->isEnabled());
    EXPECT_FALSE(create->isEnabled());
}

TEST_F(WindowSecurityTest, AControlIntoAnotherAreaFollowsThatArea)
{
    security.SetUser(2, {}, {}, rightsWith({{Area::TimeCosting, Right::Create}, {Area::Estimates, Right::Access}}));
    window.Init(security, Area::Matters);
    auto* time = new QPushButton(&parent);
    auto* estimates = new QPushButton(&parent);
    auto* documents = new QPushButton(&parent);
    // This bit is judged by TimeCosting's Access right, which that area lacks (it has only
    // Create). So 1024 drops out of allowed() even though Matters grants everything.
    window.AddControl(time, 1024, Area::TimeCosting, Right::Access);
    window.AddControl(estimates, 2048, Area::Estimates, Right::Access);
    window.AddControl(documents, 8192, Area::Documents, Right::Access);
    window.ApplySecurity();

    // "Matters" has every bit, yet the private bit follows the other area.
    EXPECT_FALSE(time->isEnabled());
    EXPECT_TRUE(estimates->isEnabled());
    // Documents keeps the full rights from rightsWith, so its control stays enabled.
    EXPECT_TRUE(documents->isEnabled());
    EXPECT_EQ(window.allowed() & 1024, 0);
    EXPECT_NE(window.allowed() & 2048, 0);
}

TEST_F(WindowSecurityTest, OnlyTheFirstRowOfAControlCounts)
{
    security.SetUser(2, {}, {}, rightsWith({{Area::Contacts, Right::Access}}));
    window.Init(security, Area::Contacts);
    auto* b = new QPushButton(&parent);
    window.AddControl(b, Right::Access);
    // This later row is ignored; the first row asks for Access, which Contacts grants.
    window.AddControl(b, Right::Delete);
    EXPECT_TRUE(window.IsAllowed(b));
    EXPECT_TRUE(window.IsAllowed(&parent)); // no row
}

TEST_F(WindowSecurityTest, TheHiddenPropertyHidesRefusedControls)
{
    security.setDisableProperty(GlobalSecurityClass::DisableProperty::Hidden);
    security.SetUser(2, {}, {}, rightsWith({{Area::Diary, Right::Access}}));
    window.Init(security, Area::Diary);
    auto* personal = new QPushButton(&parent);
    window.AddControl(personal, 16);
    window.ApplySecurity();
    // Under Hidden, a refused control is hidden and left enabled rather than disabled.
    EXPECT_TRUE(personal->isHidden());
    EXPECT_TRUE(personal->isEnabled());
}

class WindowRightsTest : public WindowFixture {};

TEST_F(WindowRightsTest, AWindowTheUserMayNotOpenNeverOpens)
{
    // A zero mask leaves the user no right at all in Matters.
    GlobalSecurity().SetUser(3, {}, {}, rightsWith({{Area::Matters, 0}}));
    QPointer<MatterList> w = new MatterList;
    EXPECT_EQ(tm->startWindow(w), StartResult::Refused);
    settle();
    // The QPointer is null, so the refused window was deleted once events ran, and it left no
    // entry or subwindow.
    EXPECT_FALSE(w);
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));
}

TEST_F(WindowRightsTest, RightsAreTakenAgainWhenTheWindowGainsFocus)
{
    GlobalSecurity().SetUser(3, {}, {}, rightsWith({{Area::Matters, Right::Access | Right::Create | Right::Delete}}));
    auto* matters = new MatterList;
    ASSERT_EQ(tm->startWindow(matters), StartResult::Opened);
    auto* contacts = new MatterList(QStringLiteral("Contacts"));
    ASSERT_EQ(tm->startWindow(contacts), StartResult::Opened);
    activate(contacts);
    activate(matters);
    EXPECT_TRUE(matters->newButton->isEnabled());
    EXPECT_TRUE(matters->deleteButton->isEnabled());

    // Another sign-on without the delete right: the window learns of it on focus.
    GlobalSecurity().SetUser(4, {}, {}, rightsWith({{Area::Matters, Right::Access | Right::Create}}));
    activate(contacts);
    // The rights changed while Matters was in the background; activating another window does not
    // touch it.
    EXPECT_TRUE(matters->deleteButton->isEnabled());
    activate(matters);
    // Gaining focus reapplies the current rights: Delete is now refused while Create stays
    // allowed.
    EXPECT_FALSE(matters->deleteButton->isEnabled());
    EXPECT_TRUE(matters->newButton->isEnabled());
}

} // namespace
} // namespace zarn::test

/*
 * Tests area lookup by name, the mapping of areas to elements of a user's rights array, and the
 * permissions AccessRightsClass computes after SetUser. Areas map to 1-based elements; Snap Shot
 * gains Report and Export beyond its stored bits. Some areas are unrestricted and a signed-off
 * user has nothing. AccessDenied's prompt is read back through test::prompts().
 */
#include "framework/security/AccessRightsClass.h"

#include <gtest/gtest.h>

#include "tests/common/PromptRecorder.h"

namespace zarn {
namespace {

// These checks run at compile time, so area, isUnrestricted and the Area values they use must be
// constexpr.
static_assert(area("Matters") == Area::Matters);
static_assert(area("Snap Shot") == Area::SnapShot);
static_assert(isUnrestricted(area("Documents")) && isUnrestricted(Area::Outlook));

// A user whose element n holds n * 1000 + 1 (access and a few bits), element
// 2 ("Snap Shot") 0 and element 3 ("Matters") only Access and Edit.
std::array<int32_t, kAccessRightsElements> sampleRights()
{
    std::array<int32_t, kAccessRightsElements> r{};
    // Index i holds element i + 1, so r[0] is element 1 with 1001.
    for (int i = 0; i < kAccessRightsElements; ++i)
        r[std::size_t(i)] = (i + 1) * 1000 + 1;
    r[1] = 0;
    r[2] = Right::Access | Right::Edit;
    return r;
}

class AccessRightsTest : public testing::Test {
protected:
    AccessRightsClass security;
};

TEST_F(AccessRightsTest, PermissionsFollowTheUsersElementPerArea)
{
    const auto rights = sampleRights();
    security.SetUser(7, QStringLiteral("Jo Citizen"), QStringLiteral("JO"), rights);

    struct Case {
        Area area;
        // System Setup reads element 1 (1001), Invoices element 9 (9001), Chart of Accounts
        // element 14 and Reports element 22.
        int32_t expected;
    } cases[] = {
        {Area::SystemSetup, 1001},
        {Area::SnapShot, Right::Report | Right::Export}, // element 0, yet report and export
        {Area::Matters, Right::Access | Right::Edit},
        {Area::Invoices, 9001},
        {Area::ChartOfAccounts, 14001},
        {Area::Reports, 22001},
        {Area::Authorities, 27001},
        {Area::Documents, kAllRights},
        {Area::Outlook, kAllRights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(areaName(c.area).toStdString());
        EXPECT_EQ(security.GetPermissions(c.area), c.expected);
    }
    EXPECT_EQ(security.GetUserCode(), 7);
    EXPECT_EQ(security.GetUserName(), QStringLiteral("Jo Citizen"));
    EXPECT_EQ(security.GetUserId(), QStringLiteral("JO"));
}

TEST_F(AccessRightsTest, SnapShotKeepsItsOwnBitsBesideReportAndExport)
{
    auto rights = sampleRights();
    rights[1] = Right::Access;
    security.SetUser(3, {}, {}, rights);
    // The stored Access bit is kept, and Report and Export are ORed onto it.
    EXPECT_EQ(security.GetPermissions(Area::SnapShot), Right::Access | Right::Report | Right::Export);
}

TEST_F(AccessRightsTest, TheSignBitIsNeverGranted)
{
    auto rights = sampleRights();
    // -1 sets every bit including the sign. The result is masked down to kAllRights.
    rights[2] = -1;
    security.SetUser(3, {}, {}, rights);
    EXPECT_EQ(security.GetPermissions(Area::Matters), kAllRights);
}

TEST_F(AccessRightsTest, NobodySignedOnHasNoRights)
{
    // Before any sign-on, and after one with user code 0 and every right.
    EXPECT_EQ(security.GetPermissions(Area::Matters), 0);
    EXPECT_EQ(security.GetPermissions(Area::Documents), 0);

    // A user code of 0 counts as nobody signed on, whatever rights are passed.
    security.SetUser(0, {}, {}, allRights());
    for (const AreaName& a : kAreaNames) {
        SCOPED_TRACE(std::string(a.name));
        EXPECT_EQ(security.GetPermissions(a.area), 0);
    }
}

TEST_F(AccessRightsTest, ANewSignOnReplacesTheMasksWhole)
{
    security.SetUser(4, {}, {}, allRights());
    const std::array<int32_t, 3> few{Right::Access, 0, Right::Access};
    // Only three elements are given. Earlier full rights do not linger, and elements past the
    // third read as 0.
    security.SetUser(5, QStringLiteral("Second"), {}, few);
    EXPECT_EQ(security.GetPermissions(Area::SystemSetup), Right::Access);
    EXPECT_EQ(security.GetPermissions(Area::Matters), Right::Access);
    EXPECT_EQ(security.GetPermissions(Area::Invoices), 0); // past the given elements
    EXPECT_EQ(security.GetUserName(), QStringLiteral("Second"));
}

TEST(AccessAreaTest, NamesAreMatchedExactlyApartFromTrailingBlanks)
{
    struct Case {
        const char* name;
        std::optional<Area> expected;
    } cases[] = {
        {"Matters", Area::Matters},
        {"Matters   ", Area::Matters},
        {"matters", std::nullopt},
        {" Matters", std::nullopt},
        {"Receive Money", Area::ReceiveMoney},
        {"Show T Account", Area::ShowTAccount},
        {"Documents", Area::Documents},
        {"Register", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup is case-sensitive and trims trailing blanks only; the empty string matches no
        // area.
        EXPECT_EQ(findArea(QString::fromLatin1(c.name)), c.expected);
    }
}

TEST(AccessAreaTest, EveryRestrictedAreaHasItsOwnElement)
{
    // One extra slot lets the 1-based element be used directly as the index.
    std::array<bool, kAccessRightsElements + 1> used{};
    for (const AreaName& a : kAreaNames) {
        SCOPED_TRACE(std::string(a.name));
        // areaName gives back the table's own spelling for each area.
        EXPECT_EQ(areaName(a.area).toStdString(), std::string(a.name));
        const std::optional<int> element = areaElement(a.area);
        if (isUnrestricted(a.area)) {
            EXPECT_FALSE(element);
            continue;
        }
        ASSERT_TRUE(element);
        ASSERT_GE(*element, 1);
        ASSERT_LE(*element, kAccessRightsElements);
        EXPECT_FALSE(used[std::size_t(*element)]);
        used[std::size_t(*element)] = true;
    }
    // These elements belong to no area.
    for (int unused : {5, 8, 11, 21, 28, 40})
        EXPECT_FALSE(used[std::size_t(unused)]) << unused;
}

TEST_F(AccessRightsTest, AccessDeniedShowsTheRestrictedMessage)
{
    security.AccessDenied();
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    const PromptMessage& m = test::prompts().messages().front();
    EXPECT_EQ(m.title, QStringLiteral("Access Restricted"));
    EXPECT_EQ(m.text, QStringLiteral("Access to this part of the application has been restricted"));
    EXPECT_EQ(m.icon, Icon::Information);
    EXPECT_EQ(m.buttons, Button::Ok);
}

} // namespace
} // namespace zarn

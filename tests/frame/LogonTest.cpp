/*
 * Drives the whole sign-on through Logon on data files built by practiceFile. It covers the silent
 * first user, the first-user window, the password window, repeated failures, a user removed while
 * the window is open, and the rule that keeps one user able to maintain users. Window answers are
 * registered with whenShown before logon is called, since the window appears while Logon runs. The
 * tests then read the Users table, GlobalSecurity, the remembered Logon User setting and the
 * recorded prompts, and the fixture's RetryDelay of 5 sets the base wait that the throttle
 * doubles.
 */
#include <sodium.h>
#include <sqlite3.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "frame/FirstUserWindow.h"
#include "frame/Logon.h"
#include "frame/LogonRules.h"
#include "frame/LogonWindow.h"
#include "frame/PasswordHash.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WaitUntil.h"
#include "tests/frame/FrameFixture.h"

namespace zarn::test {
namespace {

class LogonTest : public FrameTest {
protected:
    // Signs on to the file, as its open does.
    bool logon(const TempDataFile& f)
    {
        // Points the table names at the file, so that the default ThreadContext below works on it
        // as an open's would.
        SetTableNames(true, f.path());
        ThreadContext ctx;
        return Logon(ctx);
    }

    std::vector<Users> users(const TempDataFile& f)
    {
        ThreadContext ctx(f.path());
        return test::rowsOf(ctx.file<Users>(), Users::UserKey);
    }

    QString rememberedUser()
    {
        UtilityClass u;
        u.Init();
        return u.GetSetting(QStringLiteral("Logon"), QStringLiteral("User"));
    }

    // Waits for "Logon" to be offered again after a failure.
    static void waitForLogon(LogonWindow& w)
    {
        (void)waitUntil([&w] { return w.logonButton()->isEnabled(); }, "\"Logon\" to be offered again");
    }

    static void tryPassword(LogonWindow& w, const QString& user, const QString& password)
    {
        // Selects the list entry whose text matches the user exactly, then types and clicks.
        w.users()->setCurrentItem(w.users()->findItems(user, Qt::MatchExactly).value(0));
        w.password()->setText(password);
        w.logonButton()->click();
    }
};

TEST_F(LogonTest, AFileWithAPracticeNameAndNoUsersMakesItsFirstUserSilently)
{
    const QString name = QStringLiteral("  Jane Citizen SC, Barrister at Law of the Inner Bar");
    TempDataFile f = practiceFile(name, {});
    {
        ThreadContext ctx(f.path());
        System s = *test::rowsOf(ctx.file<System>(), System::BarristerKey).begin();
        System changed = s;
        // The first user must take these hourly and daily base rates as its own.
        changed.HOURLYBASERATE = Decimal(45000, 2);
        changed.DAILYBASERATE = Decimal(300000, 2);
        ASSERT_TRUE(ctx.file<System>().update(s, changed).isOk());
    }

    ASSERT_TRUE(logon(f));
    const std::vector<Users> made = users(f);
    ASSERT_EQ(made.size(), 1u);
    const Users& u = made.front();
    // The ID is J even though the name starts with two blanks, and the user name keeps only the
    // first 40 characters while the full name keeps them all.
    EXPECT_EQ(u.USERID, QStringLiteral("J"));
    EXPECT_EQ(u.UserName, name.left(40));
    EXPECT_EQ(u.FullName, name);
    EXPECT_TRUE(u.USERPASSWORD.isEmpty());
    EXPECT_EQ(u.ACCESSRIGHTS, allRights());
    EXPECT_EQ(u.PASSWORDLASTCHANGED, DateTime::today());
    EXPECT_EQ(u.RATEPERHOUR, Decimal(45000, 2));
    EXPECT_EQ(u.RATEPERDAY, Decimal(300000, 2));
    EXPECT_EQ(GlobalSecurity().GetUserCode(), u.USERCODE);
    EXPECT_GT(u.USERCODE, 0);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Users), kAllRights);
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_TRUE(rememberedUser().isEmpty()); // only an interactive sign-on is remembered

    // The next open signs the same user on, as long as there is no password.
    GlobalSecurity().SetUser(0, {}, {}, {});
    // Clearing the user first makes the second logon prove it found the existing row rather than
    // keeping the earlier sign-on; the user count stays at one.
    ASSERT_TRUE(logon(f));
    EXPECT_EQ(users(f).size(), 1u);
    EXPECT_EQ(GlobalSecurity().GetUserCode(), u.USERCODE);
}

TEST_F(LogonTest, AFailedFirstUserRefusesTheOpen)
{
    TempDataFile f = practiceFile(QStringLiteral("Jane Citizen"), {});
    // A trigger that aborts every insert into Users makes creating the first user fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.path().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TRIGGER refuse BEFORE INSERT ON \"Users\" BEGIN SELECT RAISE(ABORT, 'no users here'); END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    // The failure ends the open with one prompt and leaves nobody signed on, with no rights.
    EXPECT_FALSE(logon(f));
    EXPECT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Matters), 0);
}

TEST_F(LogonTest, WithoutUsersOrPracticeNameTheFirstUserIsNamed)
{
    TempDataFile f = practiceFile(QString(), {});
    whenShown<FirstUserWindow>([](FirstUserWindow& w) {
        w.userName()->setText(QStringLiteral("Jane"));
        w.password()->setText(QStringLiteral("s3cret"));
        // The confirmation differs by one character, so the first click shows the mismatch prompt
        // and the window stays open for the corrected entry.
        w.confirmation()->setText(QStringLiteral("s3cre7"));
        w.logonButton()->click();
        EXPECT_EQ(prompts().messages().back().text,
                  QStringLiteral("Confirmation Password is different to new Password"));
        w.confirmation()->setText(QStringLiteral("s3cret"));
        w.logonButton()->click();
    });
    ASSERT_TRUE(logon(f));
    const std::vector<Users> made = users(f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().UserName, QStringLiteral("Jane"));
    EXPECT_EQ(made.front().ACCESSRIGHTS, allRights());
    EXPECT_TRUE(VerifyPassword(made.front().USERPASSWORD, QStringLiteral("s3cret")));
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Jane"));
    // Unlike the silent first user, one named in the window is remembered.
    EXPECT_EQ(rememberedUser(), QStringLiteral("Jane"));

    // Cancelling leaves nobody signed on and the file without users.
    GlobalSecurity().SetUser(0, {}, {}, {});
    TempDataFile empty = practiceFile(QString(), {});
    whenShown<FirstUserWindow>([](FirstUserWindow& w) { w.cancelButton()->click(); });
    EXPECT_FALSE(logon(empty));
    EXPECT_TRUE(users(empty).empty());
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
}

TEST_F(LogonTest, TheRightPasswordSignsTheChosenUserOnAndRenewsAWeakHash)
{
    TempDataFile f =
        practiceFile(QStringLiteral("Chambers"),
                     {{QStringLiteral("Clerk"), QStringLiteral("clerk pw"), onlyRights({{Area::Matters, 1}})},
                      {QStringLiteral("Jane"), QString(), everyRight()}});
    {
        // A hash from older settings.
        ThreadContext ctx(f.path());
        // Replaces Clerk's hash with one made at libsodium's minimum limits, which VerifyPassword
        // accepts but PasswordNeedsRehash flags.
        Users clerk = *test::fetched(ctx.file<Users>(), Users::UsernameKey, {QStringLiteral("Clerk")});
        Users weak = clerk;
        char out[crypto_pwhash_STRBYTES];
        ASSERT_EQ(crypto_pwhash_str(out, "clerk pw", 8, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
        weak.USERPASSWORD = QString::fromLatin1(out);
        ASSERT_TRUE(ctx.file<Users>().update(clerk, weak).isOk());
    }
    putSetting(QStringLiteral("Logon"), QStringLiteral("User"), QStringLiteral("Clerk"));

    whenShown<LogonWindow>([](LogonWindow& w) {
        ASSERT_EQ(w.users()->count(), 2);
        EXPECT_EQ(w.users()->currentItem()->text(), QStringLiteral("Clerk")); // the one remembered
        // Trailing blanks are dropped, so this still matches clerk pw.
        w.password()->setText(QStringLiteral("clerk pw  "));
        w.logonButton()->click();
    });
    ASSERT_TRUE(logon(f));
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Clerk"));
    // Clerk has only bit 1 on Matters, and an area not given to onlyRights gets no right.
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Matters), 1);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Invoices), 0);
    EXPECT_TRUE(prompts().messages().empty());
    ThreadContext ctx(f.path());
    const QString renewed =
        test::fetched(ctx.file<Users>(), Users::UsernameKey, {QStringLiteral("Clerk")})->USERPASSWORD;
    // A successful sign-on replaces the weak hash with one at the program's settings that still
    // checks against the same password.
    EXPECT_FALSE(PasswordNeedsRehash(renewed));
    EXPECT_TRUE(VerifyPassword(renewed, QStringLiteral("clerk pw")));

    // A user without a password among several is matched by an empty entry.
    whenShown<LogonWindow>([](LogonWindow& w) { tryPassword(w, QStringLiteral("Jane"), QString()); });
    ASSERT_TRUE(logon(f));
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Jane"));
    EXPECT_EQ(rememberedUser(), QStringLiteral("Jane"));
}

TEST_F(LogonTest, ThreeWrongPasswordsEndTheSignOnWithGrowingWaits)
{
    TempDataFile f =
        practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Clerk"), QStringLiteral("pw1"), everyRight()},
                                                  {QStringLiteral("Jane"), QStringLiteral("pw2"), everyRight()}});
    std::vector<int> holds;
    whenShown<LogonWindow>([&holds](LogonWindow& w) {
        EXPECT_EQ(w.lastHoldMs(), 0);
        // Three attempts in all, whichever users were chosen.
        tryPassword(w, QStringLiteral("Clerk"), QStringLiteral("PW1"));
        // After a failure the button is held off for the wait, and the typed password stays in the
        // field.
        EXPECT_FALSE(w.logonButton()->isEnabled());
        EXPECT_EQ(w.password()->text(), QStringLiteral("PW1"));
        holds.push_back(w.lastHoldMs());
        waitForLogon(w);
        tryPassword(w, QStringLiteral("Jane"), QStringLiteral("pw1"));
        holds.push_back(w.lastHoldMs());
        waitForLogon(w);
        tryPassword(w, QStringLiteral("Clerk"), QStringLiteral("pw2"));
    });
    EXPECT_FALSE(logon(f));
    // With a base of 5, the holds after the first and second failures are 5 and 10; the third
    // failure ends the sign-on.
    EXPECT_EQ(holds, (std::vector<int>{5, 10}));
    ASSERT_EQ(prompts().messages().size(), 3u);
    for (const PromptMessage& m : prompts().messages()) {
        EXPECT_EQ(m.title, QStringLiteral("Incorrect Password"));
        EXPECT_EQ(m.text, QStringLiteral("The password you have entered is incorrect."));
        EXPECT_EQ(m.icon, Icon::Information);
    }
    // All three refusals, spread over two users, leave nobody signed on.
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);

    // Opening again does not skip the wait the failures earned.
    whenShown<LogonWindow>([](LogonWindow& w) {
        EXPECT_FALSE(w.logonButton()->isEnabled());
        // Three failures make the next wait 5 times 4 = 20, and the new window starts held for it.
        EXPECT_EQ(w.lastHoldMs(), 20);
        waitForLogon(w);
        tryPassword(w, QStringLiteral("Jane"), QStringLiteral("pw2"));
    });
    EXPECT_TRUE(logon(f));
    // Success resets the count, so the next failure starts again at the base wait.
    EXPECT_EQ(LogonThrottle::failures(), 0);
}

TEST_F(LogonTest, AUserRemovedMeanwhileIsNotFound)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"), {{QStringLiteral("Clerk"), QString(), everyRight()},
                                                               {QStringLiteral("Jane"), QString(), everyRight()}});
    whenShown<LogonWindow>([&f](LogonWindow& w) {
        // A second context deletes Clerk while the window is open, so the row the list offered is
        // gone when Logon looks it up.
        ThreadContext other(f.path());
        Users clerk = *test::fetched(other.file<Users>(), Users::UsernameKey, {QStringLiteral("Clerk")});
        ASSERT_TRUE(other.file<Users>().remove(clerk).isOk());
        tryPassword(w, QStringLiteral("Clerk"), QString());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().text,
                  QStringLiteral("Could not locate user: Clerk") + QString(35, QLatin1Char(' ')));
        w.cancelButton()->click();
    });
    EXPECT_FALSE(logon(f));
}

TEST_F(LogonTest, TheLastUserWhoMaintainsUsersStays)
{
    TempDataFile f = practiceFile(QStringLiteral("Chambers"),
                                  {{QStringLiteral("Jane"), QString(), everyRight()},
                                   {QStringLiteral("Clerk"), QString(), onlyRights({{Area::Users, Right::Access}})}});
    ThreadContext ctx(f.path());
    const Users jane = *test::fetched(ctx.file<Users>(), Users::UsernameKey, {QStringLiteral("Jane")});
    const Users clerk = *test::fetched(ctx.file<Users>(), Users::UsernameKey, {QStringLiteral("Clerk")});
    Users demoted = jane;
    // Demoting Jane leaves her only Access on Users, the same as Clerk.
    demoted.ACCESSRIGHTS[std::size_t(*areaElement(Area::Users) - 1)] = Right::Access;

    // The third argument is the replacement row, or nullopt for a removal. Removing or demoting
    // the only maintainer is Restricted, while keeping her unchanged or removing Clerk is allowed.
    EXPECT_EQ(CheckUserAdministrationKept(ctx, jane, std::nullopt).code, Status::Code::Restricted);
    EXPECT_EQ(CheckUserAdministrationKept(ctx, jane, demoted).code, Status::Code::Restricted);
    EXPECT_TRUE(CheckUserAdministrationKept(ctx, jane, jane).isOk());
    EXPECT_TRUE(CheckUserAdministrationKept(ctx, clerk, std::nullopt).isOk());

    Users promoted = clerk;
    promoted.ACCESSRIGHTS = everyRight();
    ASSERT_TRUE(ctx.file<Users>().update(clerk, promoted).isOk());
    // Once Clerk has every right, Clerk also maintains users, so Jane may now be removed.
    EXPECT_TRUE(CheckUserAdministrationKept(ctx, jane, std::nullopt).isOk());
}

} // namespace
} // namespace zarn::test

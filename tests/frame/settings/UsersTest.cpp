/*
 * Tests the users window, the user form and the password form against the Users file and the
 * security state of the signed-on user. Tests open EditUsers through the procedure manager, select
 * a row, arm a step for the next form with `whenShown`, then call the list's Insert, Change or
 * Delete, or start UpdatePassword by name. They then check the stored record, the password hash,
 * the rights elements and the recorded prompts. Several tests act as another station through a
 * second ThreadContext or a thread holding a write, to show that saves judge users and rights as
 * stored at write time. They also show that this station is signed off once its own user is gone.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/WriteCheck.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Users.h"
#include "frame/Logon.h"
#include "frame/LogonWindow.h"
#include "frame/PasswordHash.h"
#include "frame/settings/DecimalSpinBox.h"
#include "frame/settings/EditUsers.h"
#include "frame/settings/SettingsWindows.h"
#include "frame/settings/UpdatePassword.h"
#include "frame/settings/UpdateUser.h"
#include "frame/settings/UserRights.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

// areaElement gives a one-based slot for the area, hence the minus one into the zero-based
// ACCESSRIGHTS array. It is dereferenced without a check, so only areas that have a slot can be
// passed.
int32_t element(const Users& u, Area a)
{
    return u.ACCESSRIGHTS[std::size_t(*areaElement(a) - 1)];
}

// A form the step meant to close and did not fails the test instead of waiting.
template <class W>
void closeIfStillOpen(W& form)
{
    // The zero-delay timer runs once the step returns to the event loop. The QPointer is null once
    // the form has been deleted.
    QTimer::singleShot(0, [f = QPointer<W>(&form)] {
        if (f && f->isVisible()) {
            ADD_FAILURE() << W::staticMetaObject.className() << " stayed open";
            // Cancel ends the modal run so the test goes on after the failure is reported.
            f->cancelButton()->click();
        }
    });
}

class UsersTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Registers the settings windows with the procedure manager so EditUsers and
        // UpdatePassword can be started by name.
        registerSettingsWindows(*tm);
    }

    EditUsers* openUsers()
    {
        // A refused start leaves the window absent, and callers stop on their ASSERT for a
        // non-null result.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditUsers")), StartResult::Opened);
        // A window refused earlier may still wait for its deletion.
        settle();
        EditUsers* w = nullptr;
        // The window is top-level, so it is found by scanning; the last match found is the one
        // returned.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<EditUsers*>(top))
                w = found;
        if (w) {
            // The list's fill is finished, and queued events are run, before any row is looked up.
            w->list().finishLoading();
            settle();
        }
        return w;
    }

    std::optional<Users> user(const QString& name)
    {
        ThreadContext ctx;
        // Empty when no user has that name, which the tests use to check deletes and refused
        // inserts.
        return test::fetched(ctx.file<Users>(), Users::UsernameKey, {name});
    }

    // Selects the list's row of a user.
    static void select(EditUsers& w, const QString& name)
    {
        // Scans the first column, comparing its text trimmed with the name.
        for (int row = 0; row < w.view()->model()->rowCount(); ++row)
            if (w.view()->model()->index(row, 0).data().toString().trimmed() == name) {
                // The window is made active and the view focused so that the list's following
                // Insert, Change or Delete acts on this row.
                QApplication::setActiveWindow(w.window());
                w.view()->setFocus();
                // SelectRow counts from one, hence row + 1.
                w.list().SelectRow(row + 1);
                return;
            }
        ADD_FAILURE() << "no row for " << name.toStdString();
    }
};

// Compared with the untouched defaults in the next test (Diary 15, Invoices 4863, Users 0), the
// boxes cleared and ticked here change exactly those elements, and signing on as the new user
// gives those rights.
TEST_F(UsersTest, AUserMadeInTheUsersWindowSignsOnWithTheRightsGiven)
{
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    whenShown<UpdateUser>([](UpdateUser& f) {
        f.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QStringLiteral("clerk"));
        f.findChild<QLineEdit*>(QStringLiteral("FullName"))->setText(QStringLiteral("Chris Clerk"));
        QLineEdit* password = f.findChild<QLineEdit*>(QStringLiteral("USERPASSWORD"));
        password->setText(QStringLiteral("Tr1cky pw"));
        // setText leaves the entry unmodified, and an unmodified entry keeps the stored password,
        // so the flag is set as typing would.
        password->setModified(true);
        f.rightBox(QStringLiteral("General 2"), QStringLiteral("Diary"), QStringLiteral("Access"))->setChecked(false);
        f.rightBox(QStringLiteral("Billing"), QStringLiteral("Invoices"), QStringLiteral("Write Off"))
            ->setChecked(false);
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Access"))->setChecked(true);
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    // Insert opens the form modally and returns Done once the armed step has saved it.
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    const std::optional<Users> made = user(QStringLiteral("clerk"));
    ASSERT_TRUE(made);
    // The stored value differs from what was typed, but VerifyPassword accepts it, so a hash is
    // kept instead of the text.
    EXPECT_NE(made->USERPASSWORD, QStringLiteral("Tr1cky pw"));
    EXPECT_TRUE(VerifyPassword(made->USERPASSWORD, QStringLiteral("Tr1cky pw")));
    EXPECT_EQ(made->PASSWORDLASTCHANGED, DateTime::today());

    // Signing on to the data file as the new user.
    whenShown<LogonWindow>([](LogonWindow& logon) {
        // findItems returns a list; value(0) gives null rather than reading past the end when no
        // such user is listed.
        logon.users()->setCurrentItem(logon.users()->findItems(QStringLiteral("clerk"), Qt::MatchExactly).value(0));
        logon.password()->setText(QStringLiteral("Tr1cky pw"));
        logon.logonButton()->click();
    });
    ThreadContext ctx;
    // Logon runs the sign-on window modally, and the armed step picks the user, types the password
    // and signs on.
    ASSERT_TRUE(Logon(ctx));
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("clerk"));
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Diary), 14);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Invoices), 4863 - 4096);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Users), 1);
    // Matters is untouched by the step and keeps its default of 639.
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Matters), 639);
    w->close();
}

TEST_F(UsersTest, ANewUserSavedUntouchedGetsTheBoxSumsAndKeepsTheOtherElements)
{
    whenShown<UpdateUser>([](UpdateUser& f) {
        // The form's starting boxes: Users Access and Diary Personal unticked, Matters Financial
        // Summary ticked.
        EXPECT_FALSE(
            f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Access"))->isChecked());
        EXPECT_FALSE(
            f.rightBox(QStringLiteral("General 2"), QStringLiteral("Diary"), QStringLiteral("Personal"))->isChecked());
        EXPECT_TRUE(
            f.rightBox(QStringLiteral("General"), QStringLiteral("Matters"), QStringLiteral("Financial Summary"))
                ->isChecked());
        // The hourly rate is hidden from a new user's form.
        EXPECT_FALSE(f.findChild<DecimalSpinBox*>(QStringLiteral("RATEPERHOUR"))->isVisibleTo(&f));
        f.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QStringLiteral("new"));
        f.findChild<QLineEdit*>(QStringLiteral("FullName"))->setText(QStringLiteral("New User"));
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    ThreadContext ctx;
    ctx.GlobalRequest = Request::Insert;
    // The form runs directly with an insert request on an empty record, without the users window.
    UpdateUser form(ctx, Users{});
    ASSERT_EQ(form.Run(), Response::Completed);
    const Users u = *user(QStringLiteral("new"));
    EXPECT_EQ(element(u, Area::Matters), 639);
    EXPECT_EQ(element(u, Area::Invoices), 4863);
    EXPECT_EQ(element(u, Area::Users), 0);
    EXPECT_EQ(element(u, Area::Diary), 15);
    // Slots with no box on the form keep the all-rights value, so saving replaces only the
    // elements the boxes cover.
    EXPECT_EQ(u.ACCESSRIGHTS[4], kAllRights);
    EXPECT_EQ(u.ACCESSRIGHTS[39], kAllRights);
    // No password was typed, so none is stored.
    EXPECT_TRUE(u.USERPASSWORD.isEmpty());
    // A code is assigned on insert and is also found in the form's record after Run.
    EXPECT_GT(u.USERCODE, 0);
    EXPECT_EQ(form.record().USERCODE, u.USERCODE);
}

TEST_F(UsersTest, TheFormRefusesBlankNamesAndDuplicates)
{
    // The third case types TAKEN, which differs only in case and is still refused.
    addUser(QStringLiteral("taken"), allRights());
    struct Case {
        const char* userName;
        const char* fullName;
        QString title;
    };
    // The blank-looking names are spaces, so they are refused just as empty ones are.
    const Case cases[] = {
        {"  ", "Somebody", QStringLiteral("Username")},
        {"somebody", "   ", QStringLiteral("Full Name")},
        {"TAKEN", "Another", QString()}, // the key's refusal, titled by the file manager
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        prompts().clear();
        whenShown<UpdateUser>([&](UpdateUser& f) {
            f.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QLatin1String(c.userName));
            f.findChild<QLineEdit*>(QStringLiteral("FullName"))->setText(QLatin1String(c.fullName));
            f.saveButton()->click();
            // A refused save keeps the form open.
            EXPECT_TRUE(f.isVisible());
            prompts().answer(Button::Yes); // the typed changes are given up
            f.cancelButton()->click();
        });
        ThreadContext ctx;
        ctx.GlobalRequest = Request::Insert;
        UpdateUser form(ctx, Users{});
        // Each refused insert ends Cancelled once the discard question is answered.
        EXPECT_EQ(form.Run(), Response::Cancelled);
        ASSERT_EQ(prompts().messages().size(), 2u); // the refusal, then the question on cancelling
        // The duplicate refusal comes from the key, so its title is not checked.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(prompts().messages().front().title, c.title);
        }
    }
    ThreadContext ctx;
    // Admin and taken are the only users, so no case wrote a row.
    EXPECT_EQ(test::counted(ctx.file<Users>()), 2);
}

TEST_F(UsersTest, AStoredAllRightsMaskIsReducedToTheBoxesOnSave)
{
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    select(*w, QStringLiteral("Admin"));
    whenShown<UpdateUser>([](UpdateUser& f) {
        // The password entry is empty for an existing user; the hash is never shown.
        EXPECT_TRUE(f.findChild<QLineEdit*>(QStringLiteral("USERPASSWORD"))->text().isEmpty());
        f.rightBox(QStringLiteral("General"), QStringLiteral("Matters"), QStringLiteral("Access"))->setChecked(false);
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    ASSERT_EQ(w->list().Change(), Level::Done);
    const Users u = *user(QStringLiteral("Admin"));
    // A stored all-rights mask is cut to the box sums: Matters drops to 638 from the 639 its boxes
    // give when all are ticked, and Users and SnapShot become their box totals.
    EXPECT_EQ(element(u, Area::Matters), 638);
    EXPECT_EQ(element(u, Area::Users), 63);
    EXPECT_EQ(element(u, Area::SnapShot), 1);
    // A slot that no box covers keeps all rights.
    EXPECT_EQ(u.ACCESSRIGHTS[7], kAllRights);
    w->close();
}

TEST_F(UsersTest, TheLastUserWhoMaintainsUsersCanNeitherGoNorLoseTheRight)
{
    // The clerk has no Users rights, so Admin is the only user who can maintain users.
    addUser(QStringLiteral("clerk"), onlyRights({{Area::Matters, Right::Access}}));
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);

    // The user signed on here: refused before anything is asked about it.
    select(*w, QStringLiteral("Admin"));
    prompts().clear();
    // Delete on the last manager, who is also the signed-on user, gives a single message and no
    // confirmation question.
    w->list().Delete();
    EXPECT_TRUE(user(QStringLiteral("Admin")));
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Users|Admin is the last user who may maintain the users "
                                                            "of this data file.|Give another user the Access and Edit "
                                                            "rights of Users first.")});
    // The refusal leaves this station signed on.
    EXPECT_FALSE(GlobalSecurity().SignedOff());

    select(*w, QStringLiteral("Admin"));
    whenShown<UpdateUser>([](UpdateUser& f) {
        // Clearing Edit would leave no user with both Access and Edit on Users, so the save is
        // refused and the form stays open.
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Edit"))->setChecked(false);
        f.saveButton()->click();
        EXPECT_TRUE(f.isVisible());
        prompts().answer(Button::Yes); // the changed right is given up
        f.cancelButton()->click();
    });
    // Change reports Failed when the form is cancelled, and the stored element is unchanged.
    EXPECT_EQ(w->list().Change(), Level::Failed);
    EXPECT_EQ(element(*user(QStringLiteral("Admin")), Area::Users), kAllRights);

    // Anybody else may go.
    select(*w, QStringLiteral("clerk"));
    // Yes answers the delete confirmation, whose text is checked below.
    prompts().answer(Button::Yes);
    w->list().Delete();
    EXPECT_EQ(prompts().messages().back().text,
              QStringLiteral("You have selected to delete the record starting with :|clerk|"
                             "Are you sure you want to delete this record?"));
    EXPECT_FALSE(user(QStringLiteral("clerk")));
    w->close();
}

TEST_F(UsersTest, TheUsersWindowFollowsTheUsersRights)
{
    // Users Access alone opens the window without the Insert and Delete buttons enabled.
    signOn(QStringLiteral("Viewer"), onlyRights({{Area::Users, Right::Access}}));
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->insertButton()->isEnabled());
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    w->close();
    // Lets the closed window be deleted before the next open scans the top-level widgets.
    settle();

    signOn(QStringLiteral("Nobody"), onlyRights({{Area::Matters, Right::Access}}));
    prompts().clear();
    // Without Users Access, the window is refused with an Access Restricted prompt.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditUsers")), StartResult::Refused);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));
}

// --- the signed-on user's password ------------------------------------------------------------

class PasswordTest : public UsersTest {};

TEST_F(PasswordTest, ChangingThePasswordChecksTheOldOneAndTheConfirmation)
{
    // The signed-on record is kept so its password date can be compared after the change.
    const Users me = signOn(QStringLiteral("me"), allRights(), QStringLiteral("first one"));
    struct Case {
        const char* old;
        const char* fresh;
        const char* confirm;
        QString title; // blank: saved
    };
    // In order: an old password differing only in case, a confirmation differing only in case,
    // then a correct change. Only the last one writes.
    const Case cases[] = {
        {"First one", "second", "second", QStringLiteral("Error")},
        {"first one", "second", "Second", QStringLiteral("Password Error")},
        {"first one", "second", "second", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old + std::string("/") + c.confirm);
        prompts().clear();
        whenShown<UpdatePassword>([&](UpdatePassword& f) {
            EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("UserName"))->text(), QStringLiteral("me"));
            EXPECT_TRUE(f.originalPassword()->isEnabled());
            f.originalPassword()->setText(QLatin1String(c.old));
            f.newPassword()->setText(QLatin1String(c.fresh));
            f.confirmPassword()->setText(QLatin1String(c.confirm));
            f.saveButton()->click();
            // A refused save leaves the form open and is followed by the discard question; a good
            // save closes the form and asks nothing.
            if (f.isVisible()) {
                prompts().answer(Button::Yes); // the typed passwords are given up
                f.cancelButton()->click();
            }
        });
        // Opened is returned even when the form was cancelled, so each outcome is judged from the
        // prompts.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdatePassword")), StartResult::Opened);
        if (c.title.isEmpty()) {
            EXPECT_TRUE(prompts().messages().empty());
        } else {
            ASSERT_EQ(prompts().messages().size(), 2u); // the refusal, then the question on cancelling
            EXPECT_EQ(prompts().messages().front().title, c.title);
        }
    }
    const Users after = *user(QStringLiteral("me"));
    // The failing cases wrote nothing: only the third case's new password is in force.
    EXPECT_TRUE(VerifyPassword(after.USERPASSWORD, QStringLiteral("second")));
    EXPECT_FALSE(VerifyPassword(after.USERPASSWORD, QStringLiteral("first one")));
    EXPECT_EQ(after.PASSWORDLASTCHANGED, DateTime::today());
    // The date moved to today from the date the signed-on record had.
    EXPECT_NE(after.PASSWORDLASTCHANGED, me.PASSWORDLASTCHANGED);
}

TEST_F(PasswordTest, AUserWithoutAPasswordSetsOneAndABlankOneRemovesIt)
{
    signOn(QStringLiteral("me"), allRights());
    whenShown<UpdatePassword>([](UpdatePassword& f) {
        // With no stored password, the old-password entry is disabled.
        EXPECT_FALSE(f.originalPassword()->isEnabled());
        f.newPassword()->setText(QStringLiteral("set now"));
        f.confirmPassword()->setText(QStringLiteral("set now"));
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    tm->StartProcedureByName(QStringLiteral("UpdatePassword"));
    EXPECT_TRUE(VerifyPassword(user(QStringLiteral("me"))->USERPASSWORD, QStringLiteral("set now")));

    whenShown<UpdatePassword>([](UpdatePassword& f) {
        // Old password typed and both new entries left blank: saving removes the password.
        f.originalPassword()->setText(QStringLiteral("set now"));
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    tm->StartProcedureByName(QStringLiteral("UpdatePassword"));
    EXPECT_TRUE(user(QStringLiteral("me"))->USERPASSWORD.isEmpty());
}

// The entries take what the first-user and sign-on windows take, so the
// owner of a long password can change it, and so can the users window.
TEST_F(PasswordTest, ALongestPasswordCanBeChangedByItsOwnerAndInTheUserForm)
{
    // kPasswordLength characters is the longest an entry takes. Two different letters give two
    // different passwords of that length.
    const QString longest(kPasswordLength, QLatin1Char('p'));
    const QString other(kPasswordLength, QLatin1Char('q'));
    signOn(QStringLiteral("me"), allRights(), longest);
    whenShown<UpdatePassword>([&](UpdatePassword& f) {
        f.originalPassword()->setText(longest);
        f.newPassword()->setText(other);
        f.confirmPassword()->setText(other);
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    tm->StartProcedureByName(QStringLiteral("UpdatePassword"));
    // No prompt, so the full-length old password matched and the full-length new one was accepted.
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_TRUE(VerifyPassword(user(QStringLiteral("me"))->USERPASSWORD, other));

    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    select(*w, QStringLiteral("me"));
    whenShown<UpdateUser>([&](UpdateUser& f) {
        QLineEdit* password = f.findChild<QLineEdit*>(QStringLiteral("USERPASSWORD"));
        password->setText(longest);
        // Marked modified because setText leaves the entry unmodified, and an unmodified entry
        // keeps the stored hash.
        password->setModified(true);
        f.saveButton()->click();
        closeIfStillOpen(f);
    });
    ASSERT_EQ(w->list().Change(), Level::Done);
    EXPECT_TRUE(VerifyPassword(user(QStringLiteral("me"))->USERPASSWORD, longest));
    w->close();
}

TEST_F(PasswordTest, NobodySignedOnWithARecordGetsNoWindow)
{
    // A user code with no Users record: starting the password form is refused with no window and
    // no prompt.
    GlobalSecurity().SetUser(9999, QStringLiteral("ghost"), QString(), allRights());
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdatePassword")), StartResult::Refused);
    EXPECT_TRUE(prompts().messages().empty());
}

// --- another station's changes to the users ---------------------------------------------------

// Another station deletes the user signed on here and adds one: the new user
// takes a code of its own, and this station, at its next act as its user, is
// told and signed off rather than act as the new one.
TEST_F(UsersTest, AStationWhoseUserWasDeletedElsewhereIsSignedOff)
{
    // The clerk's code is kept to compare with the code the new user gets.
    const Users clerk = signOn(QStringLiteral("Clerk"), allRights(), QStringLiteral("clerk pw"));
    ThreadContext other;
    // `other` acts as a second station removing this station's user.
    ASSERT_TRUE(other.file<Users>().remove(*user(QStringLiteral("Clerk"))).isOk());
    // Another station, whose own user is still there, adds a user: this
    // process's check of its signed-on user stands aside for that write.
    setWriteCheck(nullptr);
    const Users partner = addUser(QStringLiteral("Partner"), allRights());
    setWriteCheck(&SignedOnWriteCheck);
    // Codes are not reused: the new user's code is greater than the deleted clerk's.
    EXPECT_GT(partner.USERCODE, clerk.USERCODE);

    prompts().clear();
    // The form, should it come, fails the test and is closed.
    QTimer guard;
    // The timer runs inside the modal start's event loop, checking every 5 ms for a password form
    // that should not appear.
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = top->findChild<UpdatePassword*>(); f && f->isVisible()) {
                ADD_FAILURE() << "changing the password of "
                              << f->findChild<QLabel*>(QStringLiteral("UserName"))->text().toStdString();
                f->cancelButton()->click();
            }
    });
    guard.start(5);
    // Refused because the station finds its user gone before showing the form.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdatePassword")), StartResult::Refused);
    guard.stop();
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("User"));
    EXPECT_TRUE(prompts().messages().front().text.startsWith(QStringLiteral("Clerk is no longer a user")));
    // Code zero after the notice is the signed-off state, and EditUsers is refused as well.
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditUsers")), StartResult::Refused);
    EXPECT_TRUE(user(QStringLiteral("Partner"))->USERPASSWORD.isEmpty());

    // Its user's rows as another station changed them are still its user's.
    // Signing on again is its way on (here a user another station adds).
    setWriteCheck(nullptr);
    const Users boss = addUser(QStringLiteral("Boss"), allRights());
    setWriteCheck(&SignedOnWriteCheck);
    // Signing on as Boss puts the station back on a user that exists.
    SignOnUser(boss);
    Users renamed = *user(QStringLiteral("Boss"));
    renamed.FullName = QStringLiteral("The Boss");
    // Another station renames the signed-on user; the row keeps its code, so the window still
    // opens as that user.
    ASSERT_TRUE(other.file<Users>().update(renamed).isOk());
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GlobalSecurity().GetUserCode(), boss.USERCODE);
    w->close();
}

// A station that deletes the user it is signed on as is signed off at once,
// told so in its own words after being warned in the question; what it
// opens next says it is signed off, never that another station did it.
TEST_F(UsersTest, AStationDeletingItsOwnUserIsSignedOffInItsOwnWords)
{
    signOn(QStringLiteral("Clerk"), allRights());
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    select(*w, QStringLiteral("Clerk"));
    prompts().clear();
    // Yes answers the delete question, which warns that this is the signed-on user.
    prompts().answer(Button::Yes);
    w->list().Delete();
    EXPECT_FALSE(user(QStringLiteral("Clerk")));
    EXPECT_TRUE(GlobalSecurity().SignedOff());
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
    QStringList shown = prompts().shown();
    // Two prompts, the question and the signed-off notice; the join prints them if the count is
    // wrong.
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("This is the user you are signed on as"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("User|You deleted Clerk, the user this station was signed on as: this station "
                                       "is signed off.|Close the data file and open it again to sign on as another "
                                       "user."));
    // Once signed off, the window's editing buttons are all disabled.
    for (QPushButton* b : {w->insertButton(), w->changeButton(), w->deleteButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    prompts().clear();
    // What is opened next is refused with the plain signed-off text.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdatePassword")), StartResult::Refused);
    shown = prompts().shown();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("User|This station is signed off."))) << shown[0].toStdString();
    EXPECT_TRUE(user(QStringLiteral("Admin")));
    w->close();
}

// A station that renames the user it is signed on as goes by the new name at
// once, with the rights it signed on with; another user's rename leaves it be.
TEST_F(UsersTest, AStationRenamingItsOwnUserGoesByTheNewNameAtOnce)
{
    // Users rights 1 | 4 and no Matters rights, so any Matters right seen later would have come
    // from the rename's boxes.
    const Users clerk = signOn(QStringLiteral("Clerk"), onlyRights({{Area::Users, 1 | 4}}));
    QStringList told;
    // Records the name each time the signed-on user changes. It is reset at the end so it cannot
    // outlive `told`.
    GlobalSecurity().setUserChanged([&told] { told << GlobalSecurity().GetUserName(); });
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    const auto rename = [&](const QString& from, const QString& to) {
        select(*w, from);
        whenShown<UpdateUser>([to](UpdateUser& f) {
            f.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(to);
            // Matters Access is ticked on every rename to show which rights the station takes from
            // the save.
            f.rightBox(QStringLiteral("General"), QStringLiteral("Matters"), QStringLiteral("Access"))->setChecked(true);
            f.saveButton()->click();
            closeIfStillOpen(f);
        });
        EXPECT_EQ(w->list().Change(), Level::Done);
    };
    rename(QStringLiteral("Admin"), QStringLiteral("Boss"));
    // Renaming another user neither renames this station nor calls the callback.
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Clerk"));
    EXPECT_TRUE(told.isEmpty());
    rename(QStringLiteral("Clerk"), QStringLiteral("Chris"));
    // Same code after the rename, so the renamed row is still this station's user.
    EXPECT_EQ(user(QStringLiteral("Chris"))->USERCODE, clerk.USERCODE);
    EXPECT_EQ(GlobalSecurity().GetUserName(), QStringLiteral("Chris"));
    EXPECT_EQ(told, QStringList{QStringLiteral("Chris")});
    // The rights stay as at sign-on: the Matters box ticked in the save does not reach the running
    // station.
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Matters), 0);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::Users), 1 | 4);
    EXPECT_FALSE(GlobalSecurity().SignedOff());
    GlobalSecurity().setUserChanged({});
    w->close();
}

// A New User form opened before another station deleted the user signed on
// here: Save writes nothing, names the user gone and says the changes were
// not saved, and the form keeps what was typed. A second Save, the station
// now signed off, writes nothing either.
TEST_F(UsersTest, ANewUserFormOpenedBeforeItsUserWasDeletedElsewhereSavesNothing)
{
    signOn(QStringLiteral("Clerk"), allRights());
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    whenShown<UpdateUser>([&](UpdateUser& f) {
        f.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QStringLiteral("Ghost"));
        f.findChild<QLineEdit*>(QStringLiteral("FullName"))->setText(QStringLiteral("Ghost"));
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Access"))->setChecked(true);
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Edit"))->setChecked(true);
        // The signed-on user is deleted while the form is open, so the save is the first write to
        // see it.
        ThreadContext other;
        ASSERT_TRUE(other.file<Users>().remove(*user(QStringLiteral("Clerk"))).isOk());
        other.close();

        prompts().clear();
        f.saveButton()->click();
        EXPECT_TRUE(f.isVisible());
        // Two prompts: that the user is gone, then that the changes were not saved.
        ASSERT_EQ(prompts().messages().size(), 2u);
        EXPECT_TRUE(prompts().messages()[0].text.startsWith(QStringLiteral("Clerk is no longer a user")));
        EXPECT_EQ(prompts().messages()[1].title, QStringLiteral("User"));
        EXPECT_TRUE(prompts().messages()[1].text.startsWith(
            QStringLiteral("Your changes were not saved: this station is signed off.")));
        // The typed values stay in the form after the refusal.
        EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("UserName"))->text(), QStringLiteral("Ghost"));
        EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);

        prompts().clear();
        // A second save, now signed off, is refused with the signed-off text and writes nothing.
        f.saveButton()->click();
        EXPECT_TRUE(f.isVisible());
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_EQ(prompts().messages().front().text,
                  QStringLiteral("This station is signed off.|Close the data file and open it again to sign on."));
        prompts().answer(Button::Yes); // the typed user is given up
        f.cancelButton()->click();
    });
    // Insert's result is not checked; what matters is that no Ghost row exists.
    w->list().Insert(false);
    EXPECT_FALSE(user(QStringLiteral("Ghost")));
    w->close();
}

// The saves that manage users judge the saver's rights as stored now: a right
// of Users taken at another station since this one signed on is refused by
// name, and nothing is written.
TEST_F(UsersTest, AUsersRightTakenElsewhereRefusesTheSavesThatNeedIt)
{
    auto ghostRights = allRights();
    // Ghost starts with every Users right, so each case can take some away elsewhere.
    ghostRights[std::size_t(*areaElement(Area::Users) - 1)] = kAllRights;
    const Users ghost = signOn(QStringLiteral("Ghost"), ghostRights);
    addUser(QStringLiteral("Other"), onlyRights({{Area::Matters, Right::Access}}));
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    // Writes Ghost's Users element from a second context as all rights minus those taken, updating
    // from the row as read. Each call starts from kAllRights, so a case lacks only its own rights,
    // not an earlier case's.
    const auto takeElsewhere = [&](int32_t rights) {
        ThreadContext other;
        Users cut = *user(QStringLiteral("Ghost"));
        const Users asRead = cut;
        cut.ACCESSRIGHTS[std::size_t(*areaElement(Area::Users) - 1)] = kAllRights & ~rights;
        ASSERT_TRUE(other.file<Users>().update(asRead, cut).isOk());
        other.close();
    };
    struct Case {
        const char* act;
        int32_t taken;
        QString named;
    };
    // Access and Edit taken refuses Ghost's own save that would give them back; Create taken
    // refuses a new user; Delete taken refuses deleting Other.
    const Case cases[] = {
        {"Ghost gives back the rights taken", Right::Access | Right::Edit, QStringLiteral("\"Access\" and \"Edit\"")},
        {"New User", Right::Create, QStringLiteral("\"Create\"")},
        {"Delete User", Right::Delete, QStringLiteral("\"Delete\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        takeElsewhere(c.taken);
        // The element as stored after the take, which the refused save must leave unchanged.
        const int32_t stored = element(*user(QStringLiteral("Ghost")), Area::Users);
        prompts().clear();
        const auto refused = [&] {
            ASSERT_FALSE(prompts().messages().empty());
            EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Users"));
            // The refusal names the missing rights in quotes.
            EXPECT_TRUE(prompts().messages().back().text.contains(c.named))
                << prompts().messages().back().text.toStdString();
        };
        if (c.taken & Right::Delete) {
            select(*w, QStringLiteral("Other"));
            prompts().answer(Button::Yes);
            w->list().Delete();
            refused();
            EXPECT_TRUE(user(QStringLiteral("Other")));
        } else {
            // Only the Create case inserts; the Access and Edit case edits Ghost's own row.
            const bool insert = c.taken & Right::Create;
            if (!insert)
                select(*w, QStringLiteral("Ghost"));
            whenShown<UpdateUser>([&](UpdateUser& f) {
                f.findChild<QLineEdit*>(QStringLiteral("UserName"))
                    ->setText(insert ? QStringLiteral("Ghost 2") : QStringLiteral("Ghost"));
                f.findChild<QLineEdit*>(QStringLiteral("FullName"))->setText(QStringLiteral("Ghost"));
                // Every Users box is ticked, so the save asks for rights Ghost no longer holds as
                // stored.
                for (const char* box : {"Access", "Create", "Edit", "Delete"})
                    f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QLatin1String(box))->setChecked(true);
                f.saveButton()->click();
                EXPECT_TRUE(f.isVisible());
                refused();
                prompts().answer(Button::Yes); // the typed changes are given up
                f.cancelButton()->click();
            });
            if (insert)
                w->list().Insert(false);
            else
                w->list().Change();
            EXPECT_FALSE(user(QStringLiteral("Ghost 2")));
        }
        EXPECT_EQ(element(*user(QStringLiteral("Ghost")), Area::Users), stored);
        // A refusal does not sign Ghost off: the station's code stays.
        EXPECT_EQ(GlobalSecurity().GetUserCode(), ghost.USERCODE);
    }
    w->close();
}

// Two administrators each take the other's right to maintain users while a
// third station holds a write: the second save, written after the first,
// is refused on the rows as they are then.
TEST_F(UsersTest, CrossingSavesNeverLeaveTheFileWithoutAUserManager)
{
    const Users boss = addUser(QStringLiteral("Boss"), allRights());
    // The busy timeout is raised so the save waits behind the held write rather than giving up at
    // once.
    setBusyTimeout(60000);
    // `holding` is set once the thread's update is made and still uncommitted. `done` is set when
    // the thread ends, including its early return.
    std::atomic<bool> holding{false};
    std::atomic<bool> done{false};
    std::thread station;
    whenShown<UpdateUser>([&](UpdateUser& f) {
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Access"))->setChecked(false);
        f.rightBox(QStringLiteral("General"), QStringLiteral("Users"), QStringLiteral("Edit"))->setChecked(false);
        // Another administrator takes Admin's right in a write that this
        // save waits for, committed once this save is waiting.
        station = std::thread([&] {
            ThreadContext ctx;
            WriteTransaction tx(ctx);
            std::optional<Users> admin;
            EXPECT_TRUE(ctx.file<Users>().fetch(admin, Users::UsernameKey, {QStringLiteral("Admin")}).isOk());
            if (!admin) {
                ADD_FAILURE() << "no Admin";
                done = true;
                return;
            }
            Users changed = *admin;
            // Zero takes every Users right from Admin, the same change the form's step makes to
            // Boss.
            changed.ACCESSRIGHTS[std::size_t(*areaElement(Area::Users) - 1)] = 0;
            EXPECT_TRUE(ctx.file<Users>().update(*admin, changed).isOk());
            holding = true;
            // The write is held until the save shows the override cursor, taken as the sign that
            // it is waiting, or until 6000 tries of 10 ms, 60 seconds, have passed.
            for (int i = 0; i < 6000 && !QGuiApplication::overrideCursor(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(tx.commit().isOk());
            ctx.close();
            done = true;
        });
        // The save is pressed only once the rival write is held, so it has to wait behind it.
        while (!holding && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        f.saveButton()->click();
        // Joined inside the step, so the commit is done before the form's state is checked.
        station.join();
        EXPECT_TRUE(f.isVisible());
        prompts().answer(Button::Yes); // the changed rights are given up
        f.cancelButton()->click();
    });
    ThreadContext ctx;
    ctx.GlobalRequest = Request::Change;
    // The form runs directly for Boss with a change request.
    UpdateUser form(ctx, boss);
    EXPECT_EQ(form.Run(), Response::Cancelled);
    EXPECT_TRUE(done);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Users"));
    // Boss keeps all Users rights while Admin has none: the second save, judged on the rows after
    // the commit, would have left no one able to manage users.
    EXPECT_EQ(element(*user(QStringLiteral("Boss")), Area::Users), kAllRights);
    EXPECT_EQ(element(*user(QStringLiteral("Admin")), Area::Users), 0);
}

// Deleting a user asks with what goes with the user: the appointments and the
// exceptions of their series.
TEST_F(UsersTest, DeletingAUserAsksWithTheCountOfTheirAppointments)
{
    const Users clerk = addUser(QStringLiteral("clerk"), onlyRights({{Area::Matters, Right::Access}}));
    ThreadContext ctx;
    // Three appointments on consecutive days, and two exceptions a week and two weeks after the
    // first. The question must count 3 appointments and 2 exceptions.
    for (int i = 0; i < 3; ++i) {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = clerk.USERCODE;
        a.APPOINTMENTDATE = DateTime::today() + i;
        a.APPOINTMENTTIME = 9 * DateTime::kHour + 1;
        a.DURATION = 30;
        a.SUBJECT = QStringLiteral("Conference %1").arg(i);
        a.FREQUENCY = i == 0 ? 3 : 1;
        a.WEEKFREQUENCY = 1;
        // The mask carries the bit of the appointment's own weekday.
        a.WEEKDAYMASK = 1 << DateTime::weekday(a.APPOINTMENTDATE);
        ASSERT_TRUE(ctx.file<Appointment>().insert(a).isOk());
        if (i == 0)
            for (int week = 1; week <= 2; ++week) {
                AptmntExc x;
                x.APPOINTMENTID = a.AppointmentId;
                x.ExceptionDate = a.APPOINTMENTDATE + 7 * week;
                x.APPOINTMENTREMOVED = 1;
                x.USERCODE = clerk.USERCODE;
                ASSERT_TRUE(ctx.file<AptmntExc>().insert(x).isOk());
            }
    }
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    // No keeps the user and its rows; Yes then deletes them. The same counts are asked both times.
    for (const int answer : {Button::No, Button::Yes}) {
        select(*w, QStringLiteral("clerk"));
        prompts().clear();
        prompts().answer(answer);
        w->list().Delete();
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_TRUE(prompts().messages().front().text.contains(
            QStringLiteral("The user's 3 appointment(s) and 2 exception(s) of their recurring appointments are "
                           "deleted with the user.")))
            << prompts().messages().front().text.toStdString();
        // The user is still there after No and gone after Yes.
        EXPECT_EQ(bool(user(QStringLiteral("clerk"))), answer == Button::No);
    }
    // Both files are empty, so the user's appointments and exceptions went with it.
    EXPECT_EQ(test::counted(ctx.file<Appointment>()), 0);
    EXPECT_EQ(test::counted(ctx.file<AptmntExc>()), 0);
    w->close();
}

// The password entry typed in and emptied again keeps the password; the box
// beside it removes it.
TEST_F(PasswordTest, AnEntryEmptiedKeepsThePasswordAndTheBoxRemovesIt)
{
    addUser(QStringLiteral("me"), allRights(), QStringLiteral("kept one"));
    EditUsers* w = openUsers();
    ASSERT_NE(w, nullptr);
    struct Step {
        const char* what;
        bool remove;
        bool kept;
    };
    for (const Step& step : {Step{"typed and erased", false, true}, Step{"removed", true, false}}) {
        SCOPED_TRACE(step.what);
        select(*w, QStringLiteral("me"));
        whenShown<UpdateUser>([&](UpdateUser& f) {
            QLineEdit* password = f.findChild<QLineEdit*>(QStringLiteral("USERPASSWORD"));
            QCheckBox* remove = f.findChild<QCheckBox*>(QStringLiteral("RemovePassword"));
            ASSERT_NE(remove, nullptr);
            // The remove box is shown for a user who has a password.
            EXPECT_TRUE(remove->isVisible());
            password->setFocus();
            // A key and a backspace leave the entry empty but marked modified, which setText alone
            // would not do.
            QTest::keyClick(password, Qt::Key_X);
            QTest::keyClick(password, Qt::Key_Backspace);
            EXPECT_TRUE(password->isModified());
            remove->setChecked(step.remove);
            f.saveButton()->click();
            closeIfStillOpen(f);
        });
        ASSERT_EQ(w->list().Change(), Level::Done);
        const Users me = *user(QStringLiteral("me"));
        // Typed and erased keeps the old hash; ticking the box empties it.
        EXPECT_EQ(VerifyPassword(me.USERPASSWORD, QStringLiteral("kept one")), step.kept);
        EXPECT_EQ(me.USERPASSWORD.isEmpty(), !step.kept);
    }
    w->close();
}

} // namespace
} // namespace zarn::test

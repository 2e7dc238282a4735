/*
 * Decides how a user signs on to a data file and keeps the rules of the Users table. PrepareLogon
 * reads the settings record and the user count, may create the first user through AddFirstUser and
 * sign it on through SignOnUser, or lists the names for the logon window, which checks passwords
 * through CheckLogonPassword. LogonThrottle keeps failures in a row for the whole run in one
 * atomic counter and turns them into a doubling delay. The two Check functions guard saves of user
 * records against losing the last user administrator and against rights taken at another station
 * since sign-on.
 */
#include "frame/LogonRules.h"

#include <algorithm>
#include <atomic>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "frame/PasswordHash.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The first user's UserName keeps at most this many characters of the name given.
constexpr int kUserNameLength = 40;

void report(const Status& s)
{
    showMessage(s.title, s.message, Icon::Exclamation);
}

// Shared by every logon window of the run, so reopening the window keeps the count; atomic, so
// threads reading and bumping it do not race.
std::atomic<int> g_failures{0};

} // namespace

LogonStart PrepareLogon(ThreadContext& ctx)
{
    // The start begins as Refused, so each early return after a reported failure abandons the
    // open.
    LogonStart start;
    auto& users = ctx.file<Users>();
    std::optional<System> practice;
    if (Status s = ctx.file<System>().readFirst(practice, System::BarristerKey); !s) {
        report(s);
        return start;
    }
    int64_t count = 0;
    if (Status s = users.count(count); !s) {
        report(s);
        return start;
    }

    // A missing settings record counts as a blank practice name.
    const QString practiceName = practice ? practice->BARRISTERSNAME : QString();
    // The first user made here has no password, so the one-user case below signs it on at once;
    // count becomes 1 for that.
    if (count == 0 && !practiceName.trimmed().isEmpty()) {
        // The record is present here, because a missing one gives a blank name and a blank name
        // does not reach this line.
        if (Status s = AddFirstUser(ctx, practiceName, {}, &*practice); !s) {
            report(s);
            return start;
        }
        count = 1;
    }

    if (count == 1) {
        std::vector<Users> only;
        if (Status s = users.readAll(only); !s) {
            report(s);
            return start;
        }
        // A single user with a password goes on to the logon window, as several users do.
        if (!only.empty() && only.front().USERPASSWORD.isEmpty()) {
            SignOnUser(only.front());
            start.kind = LogonStart::Kind::SignedOn;
            return start;
        }
    }

    // Only a file with no users and no usable practice name gets here with a count of 0.
    if (count == 0) {
        start.kind = LogonStart::Kind::AskFirstUser;
        return start;
    }

    std::vector<Users> all;
    // The names are read in UsernameKey order, which is the order the window lists them in.
    if (Status s = users.read(all, Users::UsernameKey); !s) {
        report(s);
        return start;
    }
    for (const Users& u : all)
        start.userNames << u.UserName;
    start.kind = LogonStart::Kind::AskPassword;
    return start;
}

Status AddFirstUser(ThreadContext& ctx, const QString& name, const QString& password, const System* practice,
                    Users* user)
{
    auto& fm = ctx.file<Users>();
    Users u = fm.prime();
    const QString trimmed = name.trimmed();
    // The id uses the trimmed name, while UserName and FullName keep it as given: "  Ann Lee"
    // gives id "A" but a UserName with its leading blanks.
    u.USERID = trimmed.left(1);
    u.UserName = name.left(kUserNameLength);
    u.FullName = name;
    u.ACCESSRIGHTS = allRights();
    u.PASSWORDLASTCHANGED = DateTime::today();
    if (practice) {
        u.RATEPERHOUR = practice->HOURLYBASERATE;
        u.RATEPERDAY = practice->DAILYBASERATE;
    }
    // A blank password leaves USERPASSWORD blank, which only a blank entry matches; a failed hash
    // refuses the insert instead of storing a user without a password.
    if (!password.isEmpty()) {
        u.USERPASSWORD = HashPassword(password);
        if (u.USERPASSWORD.isEmpty())
            return Status::fail(Status::Code::Invalid, QStringLiteral("Logon"),
                                QStringLiteral("The password could not be stored."));
    }
    Status s = fm.insert(u);
    // `user` is filled only when the insert succeeded.
    if (s && user)
        *user = u;
    return s;
}

PasswordCheck CheckLogonPassword(ThreadContext& ctx, const QString& userName, const QString& typed, Users* user)
{
    auto& fm = ctx.file<Users>();
    std::optional<Users> found;
    if (Status s = fm.fetch(found, Users::UsernameKey, {userName}); !s) {
        report(s);
        return PasswordCheck::ReadFailed;
    }
    if (!found)
        return PasswordCheck::UserNotFound;
    // A wrong password or an entry that is not a hash ends the check before any rehash is tried.
    if (!VerifyPassword(found->USERPASSWORD, typed))
        return PasswordCheck::Wrong;
    if (PasswordNeedsRehash(found->USERPASSWORD)) {
        Users fresh = *found;
        fresh.USERPASSWORD = HashPassword(typed);
        // Signing on does not depend on the upgrade; it is tried again next time.
        if (!fresh.USERPASSWORD.isEmpty() && fm.update(*found, fresh))
            found = fresh;
    }
    if (user)
        *user = *found;
    return PasswordCheck::Accepted;
}

void SignOnUser(const Users& user)
{
    GlobalSecurity().SetUser(user.USERCODE, user.UserName, user.USERID, user.ACCESSRIGHTS, user.zRow.id);
}

namespace LogonThrottle {

int failures()
{
    return g_failures.load();
}

void failed()
{
    ++g_failures;
}

void succeeded()
{
    g_failures = 0;
}

// With a base of 1000: 3 failures double twice to 4000; 6 failures reach 32000, are cut to 30000
// by the cap, and doubling stops once the cap is reached, so large counts cannot overflow.
int delayMs(int failures, int baseMs)
{
    if (failures <= 0 || baseMs <= 0)
        return 0;
    int64_t delay = baseMs;
    for (int i = 1; i < failures && delay < kMaximumDelayMs; ++i)
        delay *= 2;
    return int(std::min<int64_t>(delay, kMaximumDelayMs));
}

} // namespace LogonThrottle

int32_t userAdministrationRights()
{
    // Maintaining users needs both bits together; either alone does not count.
    return Right::Access | Right::Edit;
}

bool administersUsers(const Users& user)
{
    // The area's element number counts from 1, hence the minus one when indexing the rights.
    const int element = *areaElement(Area::Users);
    const int32_t rights = user.ACCESSRIGHTS[std::size_t(element - 1)];
    return (rights & userAdministrationRights()) == userAdministrationRights();
}

Status CheckUserAdministrationKept(ThreadContext& ctx, const Users& before, const std::optional<Users>& after)
{
    // A saved record that still administers users cannot take away the last administrator, so
    // nothing needs to be read.
    if (after && administersUsers(*after))
        return Status::ok();
    // The rows as they are now: another station may have taken the right
    // from the others since this one was read.
    std::vector<Users> all;
    if (Status s = ctx.file<Users>().read(all, Users::UserKey); !s)
        return s;
    const auto stored =
        std::find_if(all.begin(), all.end(), [&](const Users& u) { return u.USERCODE == before.USERCODE; });
    // If the stored record is gone or does not administer users now, removing or changing it takes
    // nothing away.
    if (stored == all.end() || !administersUsers(*stored))
        return Status::ok();
    // Any other administrator keeps the user list maintainable.
    for (const Users& other : all)
        if (other.USERCODE != before.USERCODE && administersUsers(other))
            return Status::ok();
    return Status::fail(Status::Code::Restricted, QStringLiteral("Users"),
                        QStringLiteral("%1 is the last user who may maintain the users of this data file.|"
                                       "Give another user the Access and Edit rights of Users first.")
                            .arg(stored->UserName.trimmed()));
}

Status CheckUsersRightsStillHeld(ThreadContext& ctx, int32_t rights)
{
    AccessRightsClass& security = GlobalSecurity();
    const int32_t code = security.GetUserCode();
    const int64_t row = security.GetUserRow();
    std::optional<Users> stored;
    // With no positive user code nothing is fetched, so nothing counts as held and every requested
    // right is missing.
    if (code > 0)
        if (Status s = ctx.file<Users>().fetch(stored, Users::UserKey, {code}); !s)
            return s;
    // Another record under the code holds none of the signed-on user's rights.
    if (stored && row != 0 && stored->zRow.id != row)
        stored.reset();
    // A missing record holds nothing.
    const int32_t held = stored ? stored->ACCESSRIGHTS[std::size_t(*areaElement(Area::Users) - 1)] : 0;
    // Asking for Access and Edit while holding only Access leaves Edit missing, and the message
    // names "Edit" alone.
    const int32_t missing = rights & ~held;
    if (missing == 0)
        return Status::ok();
    // Names are listed in this table's order, whatever order the bits are asked in.
    static const std::pair<int32_t, const char*> kCaptions[] = {{Right::Access, "Access"},
                                                                {Right::Create, "Create"},
                                                                {Right::Edit, "Edit"},
                                                                {Right::Delete, "Delete"}};
    QStringList names;
    for (const auto& [bit, caption] : kCaptions)
        if (missing & bit)
            names << QStringLiteral("\"%1\"").arg(QLatin1String(caption));
    // One name stands alone, two give "X and Y", and three give "\"Access\", \"Create\" and
    // \"Delete\"".
    const QString listed = names.size() < 2 ? names.join(QString())
                                            : names.mid(0, names.size() - 1).join(QStringLiteral(", "))
                                                  + QStringLiteral(" and ") + names.back();
    return Status::fail(Status::Code::Restricted, QStringLiteral("Users"),
                        (names.size() < 2 ? QStringLiteral("Your right %1 of Users was taken away at another station "
                                                           "since you signed on.")
                                          : QStringLiteral("Your rights %1 of Users were taken away at another "
                                                           "station since you signed on."))
                                .arg(listed)
                            + QStringLiteral("|Nothing was saved. Close the data file and open it again to sign on "
                                             "with the rights you hold now."));
}

} // namespace zarn

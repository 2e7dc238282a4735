#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct System;
struct Users;

// What sign-on finds in a data file before anybody is asked anything.
struct LogonStart {
    enum class Kind {
        SignedOn,     // signed on without a window
        AskPassword,  // the logon window: pick a user, give the password
        AskFirstUser, // no users and no practice name: name the first user
        Refused,      // the open is abandoned (the reason has been shown)
    };
    Kind kind = Kind::Refused;
    QStringList userNames; // for AskPassword, in user-name order
};

// The practice's settings record and users decide:
//  - no users and a practice name: the first user is made from the name
//    (every right, no password) and signed on; a failed insert is shown and
//    refuses the open;
//  - exactly one user, without a password: that user is signed on;
//  - no users and no practice name: the first user must be named;
//  - otherwise the users are listed for the logon window.
// Nobody is ever signed on without a user record of their own.
LogonStart PrepareLogon(ThreadContext& ctx);

// The first user of a practice: id the first non-blank character of the
// name, name its first 40 characters, full name the whole, every right,
// today as the password's date and the practice's base rates (when the file
// has its settings record). `user` receives the record as inserted.
Status AddFirstUser(ThreadContext& ctx, const QString& name, const QString& password, const System* practice,
                    Users* user = nullptr);

// ReadFailed: the user could not be read, and the user was told why.
enum class PasswordCheck { Accepted, Wrong, UserNotFound, ReadFailed };

// Checks the password typed for a user of the data file. On Accepted `user`
// receives the record; a hash made with weaker settings is replaced by a
// fresh one on the way (a failure to store it does not stop the sign-on).
PasswordCheck CheckLogonPassword(ThreadContext& ctx, const QString& userName, const QString& typed, Users* user);

// Makes the user the signed-on user of GlobalSecurity with the record's rights.
void SignOnUser(const Users& user);

// Failed sign-ons in a row in this run of the program; a success clears them.
// Each failure keeps the next attempt waiting twice as long as the one
// before: the base delay, then twice it and so on, never more than 30 s.
namespace LogonThrottle {
constexpr int kMaximumDelayMs = 30000;
int failures();
void failed();
void succeeded();
// The wait after `failures` failures in a row (0 for none).
int delayMs(int failures, int baseMs);
} // namespace LogonThrottle

// Bits of the "Users" area that maintaining users needs.
int32_t userAdministrationRights();
bool administersUsers(const Users& user);
// Refuses removing `before` (after == nullopt) or saving it as `after` when it
// is the last user who may maintain users, so the practice cannot lock itself
// out of its own user list. Judged on the rows as stored when it runs: run it
// inside the saving transaction (ChangeSet::require).
Status CheckUserAdministrationKept(ThreadContext& ctx, const Users& before, const std::optional<Users>& after);

// Refuses a save that manages users (New, Edit and Delete User) unless the
// signed-on user's record, as stored when it runs, still holds `rights` of
// "Users", each right missing named: the rights read at sign-on may have been
// taken at another station since. Run it inside the saving transaction
// (ChangeSet::require). Other areas keep the rights read at sign-on.
Status CheckUsersRightsStillHeld(ThreadContext& ctx, int32_t rights);

} // namespace zarn

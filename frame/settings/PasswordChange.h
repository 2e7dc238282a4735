#pragma once

#include <optional>

#include <QString>

#include "dictionary/tables/Users.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// What the change-password form finds in what the user typed.
enum class PasswordChangeCheck {
    Accepted,
    WrongPassword, // the old password is not the stored one
    Mismatch,      // the confirmation differs from the new password
};

// The old password is checked through the stored hash; new and confirmation
// must be the same characters, letter case included, trailing blanks aside.
PasswordChangeCheck CheckPasswordChange(const QString& storedHash, const QString& oldPassword,
                                        const QString& newPassword, const QString& confirmation);

// The user with the new password (a blank one removes it) as a hash and
// today as the date it was changed; nothing when the hash could not be made.
std::optional<Users> withNewPassword(const Users& user, const QString& newPassword);

// Stores the new password of `user` (a blank one removes it) as a hash, with
// today as the date it was changed; `user` is as stored afterwards.
Status ChangePassword(ThreadContext& ctx, Users& user, const QString& newPassword);

} // namespace zarn

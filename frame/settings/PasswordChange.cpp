/*
 * Checks what the change-password form was given and stores a new password as a hash.
 * CheckPasswordChange verifies the old password against the stored hash before comparing new and
 * confirmation. withNewPassword builds a changed copy of the user. ChangePassword writes that copy
 * and only then updates the caller's record.
 */
#include "frame/settings/PasswordChange.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Users.h"
#include "frame/PasswordHash.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    // Only spaces are stripped, not tabs: "ab  " becomes "ab".
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

PasswordChangeCheck CheckPasswordChange(const QString& storedHash, const QString& oldPassword,
                                        const QString& newPassword, const QString& confirmation)
{
    if (!VerifyPassword(storedHash, oldPassword))
        return PasswordChangeCheck::WrongPassword;
    // "secret " matches "secret", but "Secret" does not.
    if (withoutTrailingBlanks(newPassword) != withoutTrailingBlanks(confirmation))
        return PasswordChangeCheck::Mismatch;
    return PasswordChangeCheck::Accepted;
}

std::optional<Users> withNewPassword(const Users& user, const QString& newPassword)
{
    Users changed = user;
    changed.USERPASSWORD = HashPassword(newPassword);
    // An empty hash is a failure only when the password has non-blank characters; a blank password
    // may hash to empty, which removes it.
    if (changed.USERPASSWORD.isEmpty() && !withoutTrailingBlanks(newPassword).isEmpty())
        return std::nullopt;
    changed.PASSWORDLASTCHANGED = DateTime::today();
    return changed;
}

Status ChangePassword(ThreadContext& ctx, Users& user, const QString& newPassword)
{
    std::optional<Users> changed = withNewPassword(user, newPassword);
    if (!changed)
        return Status::fail(Status::Code::Invalid, QStringLiteral("Change Password"),
                            QStringLiteral("The password could not be stored."));
    // The unchanged `user` is passed as the old record; on failure `user` keeps its old values.
    if (Status s = ctx.file<Users>().update(user, *changed); !s)
        return s;
    user = *changed;
    return Status::ok();
}

} // namespace zarn

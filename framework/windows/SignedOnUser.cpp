/*
 * Keeps this station's sign-on matched to the Users record it names, and turns a mismatch into a
 * sign-off. ConfirmSignedOnUser reads the record by the signed-on code and compares its row and
 * name with the sign-on. SignedOnWriteCheck, installed as the write check when this file's statics
 * are initialised, turns a false answer into one of two Restricted refusals. IsSignedOnRefusal
 * recognises those refusals by their title and message. TakeSavedOwnUser and TakeDeletedOwnUser
 * apply this station's own save or delete of its user without reading the record again.
 */
#include "framework/windows/SignedOnUser.h"

#include <array>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteCheck.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessArea.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// These texts are both shown and matched by IsSignedOnRefusal, so any Status built with the same
// title and one of these messages counts as the check's refusal.
const QString kTitle = QStringLiteral("User");
const QString kNotSaved = QStringLiteral("Your changes were not saved.");
const QString kNotSavedSignedOff = QStringLiteral("Your changes were not saved: this station is signed off.");

// The same sign-on again under the record's new name: code, row, id and the
// rights as held now are kept (each area's mask as it answers now, which is
// all that rights are ever asked through).
void renameSignedOnUser(AccessRightsClass& security, const QString& name)
{
    // An area with no element leaves its slot at zero. areaElement numbers from 1, so element 1
    // fills rights[0].
    std::array<int32_t, kAccessRightsElements> rights{};
    for (const AreaName& a : kAreaNames)
        if (const std::optional<int> element = areaElement(a.area))
            rights[std::size_t(*element - 1)] = security.GetPermissions(a.area);
    security.SetUser(security.GetUserCode(), name, security.GetUserId(), rights, security.GetUserRow());
}

// Every write of a process that has windows passes the check, whatever window,
// form, list or worker makes it.
const bool g_checkInstalled = [] {
    // Runs when this file's statics are initialised; the constant itself is never read.
    setWriteCheck(&SignedOnWriteCheck);
    setWriteCheckRefusal(&IsSignedOnRefusal);
    return true;
}();

} // namespace

bool ConfirmSignedOnUser(ThreadContext& ctx, std::optional<Users>* user)
{
    AccessRightsClass& security = GlobalSecurity();
    const int32_t code = security.GetUserCode();
    const int64_t row = security.GetUserRow();
    std::optional<Users> found;
    // Cleared first, so every false answer, and a true one that skips the read, leaves it empty.
    if (user)
        user->reset();
    if (RefusedSignedOff())
        return false;
    // A code of zero or below names no record, so there is nothing to compare.
    if (code <= 0)
        return true;
    // With no row to compare and no record asked for, the read is skipped.
    if (row == 0 && !user)
        return true;
    if (Status s = ctx.file<Users>().fetch(found, Users::UserKey, {code}); !s) {
        showFileError(s);
        return false;
    }
    // A row of zero skips this test: a sign-on with a code but no row is never signed off here,
    // though it still receives the record read.
    if (row != 0 && (!found || found->zRow.id != row)) {
        // Taken before SignOff so the message can still name the user.
        const QString name = security.GetUserName().trimmed();
        security.SignOff();
        showMessage(kTitle,
                    QStringLiteral("%1 is no longer a user of this data file: another station deleted or replaced "
                                   "the user.|This station is signed off. Close the data file and open it again "
                                   "to sign on.")
                        .arg(name),
                    Icon::Exclamation);
        return false;
    }
    // Renamed at another station: the station shows the name the record has.
    if (row != 0 && found && found->UserName != security.GetUserName())
        renameSignedOnUser(security, found->UserName);
    if (user)
        *user = std::move(found);
    return true;
}

bool RefusedSignedOff()
{
    if (!GlobalSecurity().SignedOff())
        return false;
    showMessage(kTitle, QStringLiteral("This station is signed off.|Close the data file and open it again to sign on."),
                Icon::Exclamation);
    return true;
}

bool IsSignedOnUser(const Users& u)
{
    // A user's code is never given to another record.
    const AccessRightsClass& security = GlobalSecurity();
    // A code of zero or below never matches, even when the record carries it.
    return !security.SignedOff() && u.USERCODE > 0 && u.USERCODE == security.GetUserCode();
}

void TakeSavedOwnUser(const Users& saved)
{
    // Trailing blanks count in this comparison, so a name differing only in padding still renames.
    if (IsSignedOnUser(saved) && saved.UserName != GlobalSecurity().GetUserName())
        renameSignedOnUser(GlobalSecurity(), saved.UserName);
}

void TakeDeletedOwnUser(const Users& deleted)
{
    if (!IsSignedOnUser(deleted))
        return;
    GlobalSecurity().SignOff();
    showMessage(kTitle,
                QStringLiteral("You deleted %1, the user this station was signed on as: this station is signed "
                               "off.|Close the data file and open it again to sign on as another user.")
                    .arg(deleted.UserName.trimmed()),
                Icon::Exclamation);
}

Status SignedOnWriteCheck(ThreadContext& ctx)
{
    if (ConfirmSignedOnUser(ctx))
        return Status::ok();
    // Asked after ConfirmSignedOnUser, which may just have signed the station off. Otherwise the
    // false answer came from a failed read, and the plainer refusal is given.
    return GlobalSecurity().SignedOff() ? SignedOffRefusal()
                                        : Status::fail(Status::Code::Restricted, kTitle, kNotSaved);
}

Status SignedOffRefusal()
{
    return Status::fail(Status::Code::Restricted, kTitle, kNotSavedSignedOff);
}

bool IsSignedOnRefusal(const Status& s)
{
    return s.code == Status::Code::Restricted && s.title == kTitle
           && (s.message == kNotSaved || s.message == kNotSavedSignedOff);
}

} // namespace zarn

#include "framework/windows/SignedOnUser.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Prompt.h"

namespace zarn {

bool ConfirmSignedOnUser(ThreadContext& ctx, std::optional<Users>* user)
{
    AccessRightsClass& security = GlobalSecurity();
    const int32_t code = security.GetUserCode();
    const int64_t row = security.GetUserRow();
    std::optional<Users> found;
    if (user)
        user->reset();
    if (security.SignedOff()) {
        showMessage(QStringLiteral("User"),
                    QStringLiteral("This station is signed off.|Close the data file and open it again to sign on."),
                    Icon::Exclamation);
        return false;
    }
    if (code <= 0)
        return true;
    if (row == 0 && !user)
        return true;
    if (Status s = ctx.file<Users>().fetch(found, Users::UserKey, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (row != 0 && (!found || found->zRow.id != row)) {
        const QString name = security.GetUserName().trimmed();
        security.SignOff();
        showMessage(QStringLiteral("User"),
                    QStringLiteral("%1 is no longer a user of this data file: another station deleted or replaced "
                                   "the user.|This station is signed off. Close the data file and open it again "
                                   "to sign on.")
                        .arg(name),
                    Icon::Exclamation);
        return false;
    }
    if (user)
        *user = std::move(found);
    return true;
}

} // namespace zarn

/*
 * Signs on from the Users table without asking anything. It reads at most two users in UserKey
 * order and refuses on a read error. It then sets the global security user from the single user
 * without a password, or to nobody when there are no users.
 */
#include "app/StandInLogon.h"

#include <vector>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Prompt.h"

namespace zarn {

bool StandInLogon(ThreadContext& ctx)
{
    auto& fm = ctx.file<Users>();
    std::vector<Users> users;
    // Two rows are enough to tell one user from several, so the range stops there instead of
    // reading the whole table.
    for (const Users& u : fm.range(Users::UserKey)) {
        users.push_back(u);
        if (users.size() > 1)
            break;
    }
    if (!fm.lastError().isOk()) {
        showMessage(fm.lastError().title, fm.lastError().message, Icon::Exclamation);
        return false;
    }
    if (users.empty()) {
        GlobalSecurity().SetUser(0, {}, {}, {});
        return true;
    }
    if (users.size() > 1 || !users.front().USERPASSWORD.isEmpty()) {
        showMessage(QStringLiteral("Logon"),
                    QStringLiteral("This data file has more than one user, or a user with a password.|Signing on to it is not "
                                   "available in this version of Zarn."),
                    Icon::Information);
        return false;
    }
    const Users& u = users.front();
    GlobalSecurity().SetUser(u.USERCODE, u.UserName, u.USERID, u.ACCESSRIGHTS);
    return true;
}

} // namespace zarn

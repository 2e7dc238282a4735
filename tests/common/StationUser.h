#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessRightsClass.h"

namespace zarn::test {

// A user of the data file of `ctx` with every right, signed on at this
// station as the logon signs one on: with its record's row, so another
// station's deletion of the record is seen.
inline Users signOnStationUser(ThreadContext& ctx, const QString& name)
{
    Users u = ctx.file<Users>().prime();
    u.UserName = name;
    u.FullName = name;
    u.ACCESSRIGHTS = allRights();
    EXPECT_TRUE(ctx.file<Users>().insert(u).isOk());
    GlobalSecurity().SetUser(u.USERCODE, u.UserName, u.USERID, u.ACCESSRIGHTS, u.zRow.id);
    return u;
}

// Deletes `user` as another station does: on a connection of its own to the
// data file of `ctx`.
inline void deleteUserElsewhere(ThreadContext& ctx, const Users& user)
{
    ThreadContext other(ctx.dataFile());
    EXPECT_TRUE(other.file<Users>().remove(user).isOk());
    other.close();
}

} // namespace zarn::test

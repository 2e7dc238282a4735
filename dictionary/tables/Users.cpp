/*
 * Describes the Users table: a user's identity, a password hash, forty access-right masks, charge
 * rates per hour and per day, and contact details. It has one relation, to Appointment through
 * UserDateTimeKey, linked on USERCODE. Users::table builds the shared TableDef from it once.
 */
#include "dictionary/tables/Users.h"

namespace zarn {

namespace {

TableDecl<Users> usersDeclaration()
{
    // Of the three keys, only UserKey is primary, auto-numbered and marked neverReused. UserIdKey
    // is unique and opt, while UsernameKey is unique without opt. The Appointment relation is
    // declared to cascade on both update and delete.
    return {
        .label = "Users",
        .stored = "Users",
        .prefix = "USR",
        .fields =
            {
                field(&Users::USERCODE, "USERCODE", Long{}),
                field(&Users::USERID, "USERID", Text{5}),
                field(&Users::UserName, "UserName", Text{40}),
                // Wide enough for a libsodium password hash string.
                field(&Users::USERPASSWORD, "USERPASSWORD", Text{255}),
                field(&Users::FullName, "FullName", Text{255}),
                field(&Users::ACCESSRIGHTS, "ACCESSRIGHTS", Long{}),
                field(&Users::PASSWORDLASTCHANGED, "PASSWORDLASTCHANGED", Long{}),
                field(&Users::RATEPERHOUR, "RATEPERHOUR", Dec{13, 2}),
                field(&Users::RATEPERDAY, "RATEPERDAY", Dec{13, 2}),
                field(&Users::Position, "Position", Text{100}),
                field(&Users::Phone1, "Phone1", Text{20}),
                field(&Users::PHONE2, "PHONE2", Text{20}),
                field(&Users::FAX1, "FAX1", Text{20}),
                field(&Users::FAX2, "FAX2", Text{20}),
                field(&Users::Mobile, "Mobile", Text{20}),
                field(&Users::Email, "Email", Text{255}),
                field(&Users::STATUS, "STATUS", Text{20}),
                field(&Users::Comment, "Comment", Memo{10000}),
            },
        .keys =
            {
                {.name = "UserKey", .fields = {"USERCODE"}, .primary = true, .autoNumber = true, .neverReused = true},
                {.name = "UserIdKey", .fields = {"USERID"}, .unique = true, .opt = true},
                {.name = "UsernameKey", .fields = {"UserName"}, .unique = true},
            },
        // A user's appointments follow the user's code and go with the user.
        .relations =
            {
                {.child = "Appointment",
                 .childKey = "UserDateTimeKey",
                 .link = {{"USERCODE", "USERCODE"}},
                 .onUpdate = Rule::Cascade,
                 .onDelete = Rule::Cascade},
            },
    };
}

} // namespace

const TableDef& Users::table()
{
    static const TableDef def{usersDeclaration()};
    return def;
}

} // namespace zarn

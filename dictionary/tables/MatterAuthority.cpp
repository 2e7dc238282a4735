/*
 * Declares the MatterAuthority link table: two Long codes joined by a primary key on matter then
 * authority and a unique key the other way round, so links can be walked from either side. Each
 * code is checked against Matter or Authority.
 */
#include "dictionary/tables/MatterAuthority.h"

namespace zarn {

namespace {

TableDecl<MatterAuthority> matterAuthorityDeclaration()
{
    return {
        .label = "MatterAuthority",
        .stored = "MatterAuthority",
        .prefix = "MAU",
        .fields =
            {
                field(&MatterAuthority::JobCode, "JobCode", Long{}),
                field(&MatterAuthority::AuthorityCode, "AuthorityCode", Long{}),
            },
        .keys =
            {
                {.name = "MatterAuthorityKey", .fields = {"JobCode", "AuthorityCode"}, .primary = true},
                {.name = "AuthorityMatterKey", .fields = {"AuthorityCode", "JobCode"}, .unique = true},
            },
        .checks =
            {
                mustExist("JobCode", "Matter", "JobCode"),
                mustExist("AuthorityCode", "Authority", "AuthorityCode"),
            },
    };
}

} // namespace

const TableDef& MatterAuthority::table()
{
    // Built once, on the first call, then shared by reference.
    static const TableDef def{matterAuthorityDeclaration()};
    return def;
}

} // namespace zarn

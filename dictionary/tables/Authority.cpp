/*
 * Declares the Authority table and its Authority1 alias, which shares the stored "Authority"
 * table; each table() builds its TableDef once on the first call.
 */
#include "dictionary/tables/Authority.h"

namespace zarn {

namespace {

// TopicCode must name an existing Topic through mustExist, and a Restrict rule blocks deleting an
// authority that MatterAuthority rows reach through AuthorityMatterKey. TopicKey orders a topic's
// authorities by name; neither secondary key is declared unique.
TableDecl<Authority> authorityDeclaration()
{
    return {
        .label = "Authority",
        .stored = "Authority",
        .prefix = "AUT",
        .fields =
            {
                field(&Authority::AuthorityCode, "AuthorityCode", Long{}),
                field(&Authority::Authority, "Authority", Text{255}),
                field(&Authority::Citation, "Citation", Text{255}),
                field(&Authority::WebAddress, "WebAddress", Text{1024}),
                field(&Authority::TopicCode, "TopicCode", Long{}),
                field(&Authority::Reference, "Reference", Memo{1000}),
                field(&Authority::Comment, "Comment", Memo{10000}),
            },
        .keys =
            {
                {.name = "AuthorityKey", .fields = {"AuthorityCode"}, .primary = true, .autoNumber = true},
                {.name = "TopicKey", .fields = {"TopicCode", "Authority"}},
                {.name = "AuthorityNameKey", .fields = {"Authority"}},
            },
        .checks = {mustExist("TopicCode", "Topic", "TopicCode")},
        .relations =
            {
                {.child = "MatterAuthority",
                 .childKey = "AuthorityMatterKey",
                 .link = {{"AuthorityCode", "AuthorityCode"}},
                 .onDelete = Rule::Restrict},
            },
    };
}

TableDecl<Authority1> authorityAliasDeclaration()
{
    return {.label = "Authority1", .stored = "Authority", .prefix = "AUT1", .aliasOf = &Authority::table};
}

} // namespace

const TableDef& Authority::table()
{
    // Built once on the first call, so the address allTables keeps stays valid.
    static const TableDef def{authorityDeclaration()};
    return def;
}

const TableDef& Authority1::table()
{
    static const TableDef def{authorityAliasDeclaration()};
    return def;
}

} // namespace zarn

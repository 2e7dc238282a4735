/*
 * Describes the Version table, a single Dec{7, 2} VERSION column with no keys; Version::table
 * builds its TableDef once.
 */
#include "dictionary/tables/Version.h"

namespace zarn {

namespace {

TableDecl<Version> versionDeclaration()
{
    return {.label = "Version",
            .stored = "Version",
            .prefix = "VER",
            .fields = {field(&Version::VERSION, "VERSION", Dec{7, 2})}};
}

} // namespace

const TableDef& Version::table()
{
    static const TableDef def{versionDeclaration()};
    return def;
}

} // namespace zarn

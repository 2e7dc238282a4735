/*
 * Declares user-maintained lists, one row per value, through Lookups::table(), which builds the
 * TableDef once.
 */
#include "dictionary/tables/Lookups.h"

namespace zarn {

namespace {

TableDecl<Lookups> lookupsDeclaration()
{
    // The only key is the list name followed by the value, so one list's values read back in order
    // and none repeats within a list.
    return {.label = "Lookups",
            .stored = "Lookups",
            .prefix = "LU",
            .fields = {field(&Lookups::LOOKUPTYPE, "LOOKUPTYPE", Text{20}),
                       field(&Lookups::LOOKUPVALUE, "LOOKUPVALUE", Text{255})},
            .keys = {{.name = "LookupKey", .fields = {"LOOKUPTYPE", "LOOKUPVALUE"}, .primary = true, .opt = true}}};
}

} // namespace

const TableDef& Lookups::table()
{
    static const TableDef def{lookupsDeclaration()};
    return def;
}

} // namespace zarn

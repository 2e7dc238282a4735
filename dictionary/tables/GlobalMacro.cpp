#include "dictionary/tables/GlobalMacro.h"

namespace zarn {

namespace {

TableDecl<GlobalMacro> declaration()
{
    return {
        .label = "GlobalMacro",
        .stored = "GlobalMacro",
        .prefix = "GMac",
        .fields =
            {
                field(&GlobalMacro::MACROCODE, "MACROCODE", Text{6}),
                field(&GlobalMacro::TEXT, "TEXT", Text{255}),
            },
        .keys =
            {
                {.name = "CodeKey", .fields = {"MACROCODE"}, .primary = true},
            },
    };
}

} // namespace

const TableDef& GlobalMacro::table()
{
    static const TableDef def{declaration()};
    return def;
}

} // namespace zarn

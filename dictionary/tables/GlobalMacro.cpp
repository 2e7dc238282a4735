/*
 * Declares the practice-wide macro table to the dictionary; GlobalMacro::table() builds its
 * TableDef once, on first use.
 */
#include "dictionary/tables/GlobalMacro.h"

namespace zarn {

namespace {

TableDecl<GlobalMacro> globalMacroDeclaration()
{
    // MACROCODE alone is the primary key and is not numbered, so the caller supplies the code and
    // each code occurs once.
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
    static const TableDef def{globalMacroDeclaration()};
    return def;
}

} // namespace zarn

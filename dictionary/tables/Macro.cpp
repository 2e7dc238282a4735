/*
 * Declares per-matter macros, each of which must name an existing Matter; Macro::table() builds
 * the TableDef once, on first use.
 */
#include "dictionary/tables/Macro.h"

namespace zarn {

namespace {

TableDecl<Macro> macroDeclaration()
{
    // The primary key pairs JobCode with MACROCODE, so one code may be defined once in each matter
    // and again in any other.
    return {
        .label = "Macro",
        .stored = "Macro",
        .prefix = "Mac",
        .fields =
            {
                field(&Macro::JobCode, "JobCode", Long{}),
                field(&Macro::MACROCODE, "MACROCODE", Text{6}),
                field(&Macro::TEXT, "TEXT", Text{255}),
            },
        .keys =
            {
                {.name = "CodeKey", .fields = {"JobCode", "MACROCODE"}, .primary = true},
            },
        .checks = {mustExist("JobCode", "Matter", "JobCode")},
    };
}

} // namespace

const TableDef& Macro::table()
{
    static const TableDef def{macroDeclaration()};
    return def;
}

} // namespace zarn

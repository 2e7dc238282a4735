/*
 * Describes the Tips table, declared with the side file Tips.dat. TipKey numbers the tips,
 * TopicNameKey orders them by topic and then by name, and NameKey orders them by name alone.
 * Tips::table builds the shared TableDef from it once.
 */
#include "dictionary/tables/Tips.h"

namespace zarn {

namespace {

TableDecl<Tips> tipsDeclaration()
{
    return {.label = "Tips",
            .stored = "Tips",
            .prefix = "TIP",
            .sideFile = "Tips.dat",
            .fields = {field(&Tips::TIPCODE, "TIPCODE", Long{}), field(&Tips::NAME, "NAME", Text{255}),
                       field(&Tips::TOPIC, "TOPIC", Text{100}), field(&Tips::READ, "READ", Byte{}),
                       field(&Tips::Description, "Description", Memo{1000})},
            .keys = {{.name = "TipKey", .fields = {"TIPCODE"}, .primary = true, .opt = true, .autoNumber = true},
                     {.name = "TopicNameKey", .fields = {"TOPIC", "NAME"}, .opt = true},
                     {.name = "NameKey", .fields = {"NAME"}, .opt = true}}};
}

} // namespace

const TableDef& Tips::table()
{
    static const TableDef def{tipsDeclaration()};
    return def;
}

} // namespace zarn

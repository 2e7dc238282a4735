/*
 * Declares document packs, stored in the table Pack under the label Kit, with their cascade to
 * KitItem; Kit::table() builds the TableDef once, on first use.
 */
#include "dictionary/tables/Kit.h"

namespace zarn {

namespace {

TableDecl<Kit> kitDeclaration()
{
    // A new pack gets the Context Matter from defaults, and Context must be one of the five listed
    // words, stored as shown. KitNameKey makes pack names unique across all contexts. Deleting a
    // pack cascades to the KitItem rows whose KitCode matches its KITCODE.
    return {
        .label = "Kit",
        .stored = "Pack",
        .prefix = "KIT",
        .fields =
            {
                field(&Kit::KITCODE, "KITCODE", Long{}),
                field(&Kit::KITNAME, "KITNAME", Text{255}),
                field(&Kit::Context, "Context", Text{20}),
            },
        .keys =
            {
                {.name = "KitKey", .fields = {"KITCODE"}, .primary = true, .autoNumber = true},
                {.name = "KitNameKey", .fields = {"KITNAME"}, .unique = true},
                {.name = "KitContextKey", .fields = {"Context", "KITNAME"}},
            },
        .defaults = [](Kit& r) { r.Context = QStringLiteral("Matter"); },
        .checks =
            {
                inList("Context", {"Matter", "Invoice", "Receipt", "Firm", "Contact"},
                       {"Matter", "Invoice", "Receipt", "Firm", "Contact"}),
            },
        .relations =
            {
                {.child = "KitItem",
                 .childKey = "KitItemKey",
                 .link = {{"KITCODE", "KitCode"}},
                 .onDelete = Rule::Cascade},
            },
    };
}

} // namespace

const TableDef& Kit::table()
{
    static const TableDef def{kitDeclaration()};
    return def;
}

} // namespace zarn

/*
 * Declares the catalogue of template fields, kept in its side file Fields.dat. CODE is
 * auto-numbered as the primary key, NameKey allows each Name only once, and Fields::table() builds
 * the definition once.
 */
#include "dictionary/tables/Fields.h"

namespace zarn {

namespace {

TableDecl<Fields> fieldsDeclaration()
{
    return {.label = "Fields",
            .stored = "Fields",
            .prefix = "Fie",
            .sideFile = "Fields.dat",
            .fields = {field(&Fields::CODE, "CODE", Long{}), field(&Fields::Name, "Name", Text{35}),
                       field(&Fields::FORMULA, "FORMULA", Text{255}),
                       field(&Fields::Description, "Description", Text{60}),
                       field(&Fields::DEFAULTFORMAT, "DEFAULTFORMAT", Text{20}),
                       field(&Fields::PROMPTFORCONTACT, "PROMPTFORCONTACT", Byte{})},
            .keys = {{.name = "OrderKey", .fields = {"CODE"}, .primary = true, .autoNumber = true},
                     {.name = "NameKey", .fields = {"Name"}, .unique = true}}};
}

} // namespace

const TableDef& Fields::table()
{
    // Built on first call only; later calls return the same object.
    static const TableDef def{fieldsDeclaration()};
    return def;
}

} // namespace zarn

/*
 * Declares address-label templates to the dictionary; LabelTemplate::table() builds the TableDef
 * once, on first use.
 */
#include "dictionary/tables/LabelTemplate.h"

namespace zarn {

namespace {

TableDecl<LabelTemplate> labelTemplateDeclaration()
{
    // Template is a memo sized at 1000. LabelDescKey is unique, so two templates cannot share a
    // description, and LABELTEMPLATEID is numbered automatically.
    return {
        .label = "LabelTemplate",
        .stored = "LabelTemplate",
        .prefix = "LBT",
        .fields =
            {
                field(&LabelTemplate::LABELTEMPLATEID, "LABELTEMPLATEID", Long{}),
                field(&LabelTemplate::TEMPLATEDESCRIPTION, "TEMPLATEDESCRIPTION", Text{255}),
                field(&LabelTemplate::Template, "Template", Memo{1000}),
            },
        .keys =
            {
                {.name = "LabelKey", .fields = {"LABELTEMPLATEID"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "LabelDescKey", .fields = {"TEMPLATEDESCRIPTION"}, .unique = true, .opt = true},
            },
    };
}

} // namespace

const TableDef& LabelTemplate::table()
{
    static const TableDef def{labelTemplateDeclaration()};
    return def;
}

} // namespace zarn

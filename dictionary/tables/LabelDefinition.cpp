/*
 * Declares label-sheet layouts to the dictionary; LabelDefinition::table() builds the TableDef
 * once, on first use.
 */
#include "dictionary/tables/LabelDefinition.h"

namespace zarn {

namespace {

TableDecl<LabelDefinition> labelDefinitionDeclaration()
{
    // Every dimension is a Dec{7, 2} with two decimal places. The gap between neighbouring labels
    // is pitch less size, so WIDTH 63.50 with HORIZONTALPITCH 66.00 leaves 2.50. Only CODE is
    // unique and it is numbered automatically; NAME may repeat, and Typekey groups layouts by TYPE
    // and then by name.
    return {
        .label = "LabelDefinition",
        .stored = "LabelDefinition",
        .prefix = "LBD",
        .fields =
            {
                field(&LabelDefinition::CODE, "CODE", Long{}),
                field(&LabelDefinition::TYPE, "TYPE", Long{}),
                field(&LabelDefinition::NAME, "NAME", Text{100}),
                field(&LabelDefinition::WIDTH, "WIDTH", Dec{7, 2}),
                field(&LabelDefinition::HEIGHT, "HEIGHT", Dec{7, 2}),
                field(&LabelDefinition::HORIZONTALPITCH, "HORIZONTALPITCH", Dec{7, 2}),
                field(&LabelDefinition::VERTICALPITCH, "VERTICALPITCH", Dec{7, 2}),
                field(&LabelDefinition::SIDEMARGIN, "SIDEMARGIN", Dec{7, 2}),
                field(&LabelDefinition::TOPMARGIN, "TOPMARGIN", Dec{7, 2}),
                field(&LabelDefinition::LABELSPERSHEET, "LABELSPERSHEET", Long{}),
                field(&LabelDefinition::LABELSPERCOLUMN, "LABELSPERCOLUMN", Long{}),
            },
        .keys =
            {
                {.name = "CodeKey", .fields = {"CODE"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "Typekey", .fields = {"TYPE", "NAME"}, .opt = true},
                {.name = "NameKey", .fields = {"NAME"}, .opt = true},
            },
    };
}

} // namespace

const TableDef& LabelDefinition::table()
{
    // Built once, on the first call, and shared by reference after that.
    static const TableDef def{labelDefinitionDeclaration()};
    return def;
}

} // namespace zarn

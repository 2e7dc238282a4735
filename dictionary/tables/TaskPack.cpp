/*
 * Describes the TaskPack table to the dictionary: taskPackDeclaration lists its two columns, its
 * two keys and one child relation to TaskPackItem, which is declared to cascade on both update and
 * delete. TaskPack::table turns that declaration into the TableDef that callers share.
 */
#include "dictionary/tables/TaskPack.h"

namespace zarn {

namespace {

TableDecl<TaskPack> taskPackDeclaration()
{
    return {
        .label = "TaskPack",
        .stored = "TaskPack",
        .prefix = "TKP",
        .fields =
            {
                field(&TaskPack::TASKPACKID, "TASKPACKID", Long{}),
                field(&TaskPack::TASKPACKDESCRIPTION, "TASKPACKDESCRIPTION", Text{255}),
            },
        .keys =
            {
                {.name = "TaskPackKey", .fields = {"TASKPACKID"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "TaskPackDescriptionKey", .fields = {"TASKPACKDESCRIPTION"}, .unique = true, .opt = true},
            },
        .relations =
            {
                {.child = "TaskPackItem",
                 .childKey = "TaskPackItemKey",
                 .link = {{"TASKPACKID", "TASKPACKID"}},
                 .onUpdate = Rule::Cascade,
                 .onDelete = Rule::Cascade},
            },
    };
}

} // namespace

const TableDef& TaskPack::table()
{
    // A function-local static is built on the first call and reused on later calls; C++ runs that
    // first build once even when threads race to it.
    static const TableDef def{taskPackDeclaration()};
    return def;
}

} // namespace zarn

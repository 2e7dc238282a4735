/*
 * Describes the TaskPackItem table: thirteen columns keyed by pack number and item number, a
 * default for BEFORE, and checks that hold UnitType and Priority to listed values.
 * TaskPackItem::table builds the shared TableDef from it once.
 */
#include "dictionary/tables/TaskPackItem.h"

namespace zarn {

namespace {

TableDecl<TaskPackItem> taskPackItemDeclaration()
{
    // TASKPACKID leads the primary key, so items are numbered and found within their pack, and
    // this key is the childKey that TaskPack's cascade relation uses. The defaults lambda sets
    // BEFORE to 1, so a new item starts with 1 unless the caller sets it. UnitType stores and
    // shows the same words, while Priority stores 0 to 2 and shows them as Low, Medium and High.
    return {
        .label = "TaskPackItem",
        .stored = "TaskPackItem",
        .prefix = "TPI",
        .fields =
            {
                field(&TaskPackItem::TASKPACKID, "TASKPACKID", Long{}),
                field(&TaskPackItem::TASKPACKITEMID, "TASKPACKITEMID", Long{}),
                field(&TaskPackItem::UNITS, "UNITS", Dec{7, 2}),
                field(&TaskPackItem::UnitType, "UnitType", Text{20}),
                field(&TaskPackItem::BEFORE, "BEFORE", Byte{}),
                field(&TaskPackItem::WHICHFIELD, "WHICHFIELD", Text{20}),
                field(&TaskPackItem::DESCRIPTION, "DESCRIPTION", Text{1000}),
                field(&TaskPackItem::REMIND, "REMIND", Byte{}),
                field(&TaskPackItem::DAYSBEFOREDUEDATE, "DAYSBEFOREDUEDATE", Long{}),
                field(&TaskPackItem::Priority, "Priority", Byte{}),
                field(&TaskPackItem::TEMPLATETYPE, "TEMPLATETYPE", Byte{}),
                field(&TaskPackItem::TEMPLATE, "TEMPLATE", Text{255}),
                field(&TaskPackItem::KITCODE, "KITCODE", Long{}),
            },
        .keys =
            {
                {.name = "TaskPackItemKey",
                 .fields = {"TASKPACKID", "TASKPACKITEMID"},
                 .primary = true,
                 .opt = true,
                 .autoNumber = true},
            },
        .defaults = [](TaskPackItem& r) { r.BEFORE = 1; },
        .checks =
            {
                inList("UnitType", {"Days", "Weeks", "Months"}, {"Days", "Weeks", "Months"}),
                inList("Priority", {0, 1, 2}, {"Low", "Medium", "High"}),
            },
    };
}

} // namespace

const TableDef& TaskPackItem::table()
{
    static const TableDef def{taskPackItemDeclaration()};
    return def;
}

} // namespace zarn

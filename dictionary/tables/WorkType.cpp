/*
 * Describes the WorkType table: a numbered work type with a unique short ID and a unique
 * description, and hourly and daily rates. GSTType is held to 0 for exclusive, 1 for inclusive or
 * 2 for free. A work type that a Rate row still names through WorkTypeKey cannot be deleted,
 * because that relation restricts deletes. WorkType::table builds the shared TableDef once.
 */
#include "dictionary/tables/WorkType.h"

namespace zarn {

namespace {

TableDecl<WorkType> workTypeDeclaration()
{
    return {
        .label = "WorkType",
        .stored = "WorkType",
        .prefix = "WKT",
        .fields =
            {
                field(&WorkType::WORKTYPECODE, "WORKTYPECODE", Long{}),
                field(&WorkType::WORKTYPEID, "WORKTYPEID", Text{10}),
                field(&WorkType::Description, "Description", Text{255}),
                field(&WorkType::GSTType, "GSTType", Byte{}),
                field(&WorkType::RatePerHour, "RatePerHour", Dec{13, 2}),
                field(&WorkType::RatePerDay, "RatePerDay", Dec{13, 2}),
            },
        .keys =
            {
                {.name = "WorkTypeKey", .fields = {"WORKTYPECODE"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "WorkTypeIdKey", .fields = {"WORKTYPEID"}, .unique = true},
                {.name = "WorkTypeDescKey", .fields = {"Description"}, .unique = true},
            },
        .checks =
            {
                inList("GSTType", {0, 1, 2}, {"GST Exclusive", "GST Inclusive", "GST Free"}),
            },
        .relations =
            {
                {.child = "Rate",
                 .childKey = "WorkTypeKey",
                 .link = {{"WORKTYPECODE", "WORKTYPECODE"}},
                 .onDelete = Rule::Restrict},
            },
    };
}

} // namespace

const TableDef& WorkType::table()
{
    static const TableDef def{workTypeDeclaration()};
    return def;
}

} // namespace zarn

/*
 * Declares the estimate header table. It has an auto-numbered EstimateCode as primary key, a
 * second key that lists a matter's estimates in code order, and a check that JobCode is either
 * unset or names an existing matter.
 */
#include "dictionary/tables/Estimate.h"

namespace zarn {

namespace {

TableDecl<Estimate> estimateDeclaration()
{
    return {
        .label = "Estimate",
        .stored = "Estimate",
        .prefix = "EST",
        .fields =
            {
                field(&Estimate::EstimateCode, "EstimateCode", Long{}),
                field(&Estimate::JobCode, "JobCode", Long{}),
                field(&Estimate::Description, "Description", Text{255}),
                field(&Estimate::FROMTOTAL, "FROMTOTAL", Dec{13, 2}),
                field(&Estimate::TOTOTAL, "TOTOTAL", Dec{13, 2}),
            },
        .keys =
            {
                {.name = "EstimateKey", .fields = {"EstimateCode"}, .primary = true, .autoNumber = true},
                {.name = "EstimateJobKey", .fields = {"JobCode", "EstimateCode"}, .opt = true},
            },
        .checks = {parentOrNone("JobCode", "Matter", "JobCode")},
    };
}

} // namespace

const TableDef& Estimate::table()
{
    // Built on first call only and reused afterwards.
    static const TableDef def{estimateDeclaration()};
    return def;
}

} // namespace zarn

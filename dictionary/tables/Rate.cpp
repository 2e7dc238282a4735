/*
 * Declares the Rates table, in which a rate joins a matter, a work type and a fee earner to a
 * billing method and hourly and daily amounts. RATECODE is auto-numbered under the primary
 * RateKey, and each of the other three codes has its own index for lookups. table() builds the
 * definition on its first call.
 */
#include "dictionary/tables/Rate.h"

namespace zarn {

namespace {

TableDecl<Rate> rateDeclaration()
{
    // A primed rate gets BillingMethod "T", one of the four one-character codes the check accepts.
    // Only JobCode is checked against a parent table; work type and fee earner are not.
    return {
        .label = "Rate",
        .stored = "Rates",
        .prefix = "RAT",
        .fields =
            {
                field(&Rate::RATECODE, "RATECODE", Long{}),
                field(&Rate::WORKTYPECODE, "WORKTYPECODE", Long{}),
                field(&Rate::JobCode, "JobCode", Long{}),
                field(&Rate::FEEEARNERCODE, "FEEEARNERCODE", Long{}),
                field(&Rate::BillingMethod, "BillingMethod", Text{1}),
                field(&Rate::RatePerHour, "RatePerHour", Dec{9, 2}),
                field(&Rate::RatePerDay, "RatePerDay", Dec{9, 2}),
            },
        .keys =
            {
                {.name = "RateKey", .fields = {"RATECODE"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "MatterKey", .fields = {"JobCode"}, .opt = true},
                {.name = "WorkTypeKey", .fields = {"WORKTYPECODE"}, .opt = true},
                {.name = "FeeEarnerKey", .fields = {"FEEEARNERCODE"}, .opt = true},
            },
        .defaults = [](Rate& r) { r.BillingMethod = QStringLiteral("T"); },
        .checks =
            {
                parentOrNone("JobCode", "Matter", "JobCode"),
                inList("BillingMethod", {"T", "F", "P", "S"}, {"Time Costed", "Fixed", "Pro Bono", "Speculative"}),
            },
    };
}

} // namespace

const TableDef& Rate::table()
{
    static const TableDef def{rateDeclaration()};
    return def;
}

} // namespace zarn

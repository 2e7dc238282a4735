/*
 * Declares the estimate line table with two auto-numbered keys: ESTIMATEITEMCODE runs across all
 * lines, and Order runs within the lines sharing one EstimateCode. The defaults and checks hold
 * both quantity types to one of five one-letter codes, and EstimateCode must match a Matter's
 * JobCode.
 */
#include "dictionary/tables/EstimateItem.h"

namespace zarn {

namespace {

TableDecl<EstimateItem> estimateItemDeclaration()
{
    return {
        .label = "EstimateItem",
        .stored = "EstimateItem",
        .prefix = "ESI",
        .fields =
            {
                field(&EstimateItem::EstimateCode, "EstimateCode", Long{}),
                field(&EstimateItem::ESTIMATEITEMCODE, "ESTIMATEITEMCODE", Long{}),
                field(&EstimateItem::Order, "Order", Long{}),
                field(&EstimateItem::QUANTITYFROM, "QUANTITYFROM", Dec{13, 2}),
                field(&EstimateItem::QuantityTypeFrom, "QuantityTypeFrom", Text{1}),
                field(&EstimateItem::PriceFrom, "PriceFrom", Dec{13, 2}),
                field(&EstimateItem::GSTFROM, "GSTFROM", Dec{13, 2}),
                field(&EstimateItem::PRICEINCGSTFROM, "PRICEINCGSTFROM", Dec{13, 2}),
                field(&EstimateItem::QUANTITYTO, "QUANTITYTO", Dec{13, 2}),
                field(&EstimateItem::QuantityTypeTo, "QuantityTypeTo", Text{1}),
                field(&EstimateItem::PriceTo, "PriceTo", Dec{13, 2}),
                field(&EstimateItem::GSTTO, "GSTTO", Dec{13, 2}),
                field(&EstimateItem::PRICEINCGSTTO, "PRICEINCGSTTO", Dec{13, 2}),
                field(&EstimateItem::Service, "Service", Memo{10000}),
            },
        .keys =
            {
                {.name = "EstimateItemKey", .fields = {"ESTIMATEITEMCODE"}, .primary = true, .autoNumber = true},
                {.name = "EstimateOrderKey", .fields = {"EstimateCode", "Order"}, .autoNumber = true},
            },
        .defaults =
            [](EstimateItem& r) {
                // Both ends start as hours ('H'), which the list checks accept. A type left empty
                // would fail them.
                r.QuantityTypeFrom = QStringLiteral("H");
                r.QuantityTypeTo = QStringLiteral("H");
            },
        .checks =
            {
                mustExist("EstimateCode", "Matter", "JobCode"),
                inList("QuantityTypeFrom", {"X", "H", "M", "D", "F"}, {"hh:mm", "Hours", "Minutes", "Days", "Fixed"}),
                inList("QuantityTypeTo", {"X", "H", "M", "D", "F"}, {"hh:mm", "Hours", "Minutes", "Days", "Fixed"}),
            },
    };
}

} // namespace

const TableDef& EstimateItem::table()
{
    // Built on first call only and shared afterwards.
    static const TableDef def{estimateItemDeclaration()};
    return def;
}

} // namespace zarn

/*
 * Fills the two matter-total slots of Services with lambdas that pass the context and matter code
 * straight to the recalculations.
 */
#include "costing/pricing/PricingServices.h"

#include "costing/pricing/MatterTotals.h"
#include "dictionary/Services.h"

namespace zarn {

void installPricingServices(Services& services)
{
    services.RecalcMatterWorkTotals = [](ThreadContext& ctx, int32_t jobCode) {
        return RecalcMatterWorkTotals(ctx, jobCode);
    };
    services.RecalcMatterInvoiceTotals = [](ThreadContext& ctx, int32_t jobCode) {
        return RecalcMatterInvoiceTotals(ctx, jobCode);
    };
}

} // namespace zarn

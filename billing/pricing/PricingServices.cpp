/*
 * Exposes the matter work-total and invoice-total recalculations through the shared Services
 * table, so code that holds only Services can refresh a matter's totals.
 */
#include "billing/pricing/PricingServices.h"

#include "billing/pricing/MatterTotals.h"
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

#pragma once

namespace zarn {

struct Services;

// Fills in the matter-total services the transactions call before COMMIT
// (RecalcMatterWorkTotals, RecalcMatterInvoiceTotals).
void installPricingServices(Services& services);

} // namespace zarn

#pragma once

#include <cstdint>

namespace zarn {

class ThreadContext;

// Offers the matter's and its firm's unused credits for a new invoice
// (flag 1: open even when there are none). No credit can exist before
// receipts are recorded, so for now there is nothing to offer.
void AllocateCreditsToInvoice(ThreadContext& ctx, int32_t invoiceCode, uint8_t flag);

} // namespace zarn

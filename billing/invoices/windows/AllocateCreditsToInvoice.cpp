#include "billing/invoices/windows/AllocateCreditsToInvoice.h"

namespace zarn {

void AllocateCreditsToInvoice(ThreadContext&, int32_t, uint8_t) {}

} // namespace zarn

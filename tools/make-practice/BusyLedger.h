#pragma once

#include <cstdint>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct PracticeCounts;

// The busiest corner of a large practice, so that the ledger, time and
// billing and reconciliation are timed at the size a busy practice reaches:
// one matter ("BUSIEST") with 5,000 work items over ten years, billed by
// 1,000 invoices each paid by a receipt, and a bank account of its own
// ("1-1150 Operating Account") with 50,000 items never reconciled. All go
// through the program's own saves: the work item insert, the invoice and
// receipt saves and the journal posting.
Status addBusyLedger(ThreadContext& ctx, int32_t today, PracticeCounts& counts);

} // namespace zarn

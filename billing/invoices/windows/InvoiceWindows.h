#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the invoice procedures other windows start by name:
// "PrepareInstantInvoice" (the caller, the matter's code).
void registerInvoiceWindows(ThreadManagerClass& tm);

} // namespace zarn

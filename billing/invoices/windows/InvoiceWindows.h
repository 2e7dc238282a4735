#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the invoice procedures other windows start by name:
// "PrepareInstantInvoice" (the caller, the matter's code) and "UpdateInvoice"
// (the caller, the write-off flag, the invoice number).
void registerInvoiceWindows(ThreadManagerClass& tm);

} // namespace zarn

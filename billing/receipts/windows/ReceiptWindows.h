#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers "UpdateReceipt": (caller, request 1 insert | 3 delete | 6 view,
// code: the matter for an insert, the receipt otherwise), or (caller, matter)
// with the request left in the caller's context. Answers Opened when a
// receipt was saved or removed, or a view was shown.
void registerReceiptWindows(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

namespace zarn {

class ThreadContext;

// Signs a user on to the data file being opened (the context holds it):
// silently where the file's users allow it, otherwise through the logon
// window, or by naming the first user of a file that has none. True when a
// user with a record of their own is signed on; false abandons the open.
bool Logon(ThreadContext& ctx);

} // namespace zarn

#pragma once

#include <optional>

namespace zarn {

class ThreadContext;
struct Users;

// Whether the user signed on at this station is still the Users record it
// signed on as: another station may have deleted that user, and the code may
// name another record since. True when it is (or when the sign-on carries no
// record to compare, as tools and tests sign on); `user`, when given,
// receives the record read by the signed-on code (empty when there is none).
// A record gone or another is named and this station is signed off, so it
// acts as nobody until its user signs on again; a station already signed off
// is told so. A failed read is shown and answers false, the sign-on kept.
//
// Windows ask it as they open, and every save and delete asks it again
// inside its write transaction, before anything is written (its message then
// waits until the transaction has ended).
bool ConfirmSignedOnUser(ThreadContext& ctx, std::optional<Users>* user = nullptr);

} // namespace zarn

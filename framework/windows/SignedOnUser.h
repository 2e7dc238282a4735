#pragma once

#include <optional>

#include "platform/Status.h"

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
// is told so. A record renamed at another station stays signed on under its
// new name. A failed read is shown and answers false, the sign-on kept.
//
// Windows ask it as they open, and every write transaction of the station
// asks it again, with the file taken and before anything is written (its
// message then waits until the transaction has ended): see
// SignedOnWriteCheck.
bool ConfirmSignedOnUser(ThreadContext& ctx, std::optional<Users>* user = nullptr);

// Whether this station is signed off; when it is, it is told so.
bool RefusedSignedOff();

// This station saved `saved`: when it is the user signed on here, its name
// as saved is the name shown at once (the rights stay as signed on).
void TakeSavedOwnUser(const Users& saved);
// This station deleted `deleted`: when it is the user signed on here, the
// station is signed off at once and told so in its own words.
void TakeDeletedOwnUser(const Users& deleted);
// Whether `u` is the record of the user signed on here.
bool IsSignedOnUser(const Users& u);

// The write check of the station (dictionary/WriteCheck.h), installed
// when this library is linked: ConfirmSignedOnUser, and when it answers false
// the refusal every write of the transaction meets, titled "User" and saying
// the changes were not saved (and why, when the station is signed off).
Status SignedOnWriteCheck(ThreadContext& ctx);
// Whether `s` is that refusal (refusedByWriteCheck asks it from below).
bool IsSignedOnRefusal(const Status& s);
// The refusal every write of a station signed off meets.
Status SignedOffRefusal();

} // namespace zarn

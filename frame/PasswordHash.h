#pragma once

#include <QString>

namespace zarn {

// The most characters a password may have, in every window that takes one.
constexpr int kPasswordLength = 128;

// Users' passwords as the data file keeps them: salted slow hashes (Argon2id
// at libsodium's interactive limits), never the password itself. A blank
// stored value means the user has no password. Trailing blanks of a typed
// password do not count, as they never did when passwords were fixed-width
// texts; letter case does.

// The text to store for a password; blank for a blank password, and blank
// too when hashing fails (out of memory), which the caller must refuse.
QString HashPassword(const QString& password);

// Whether the typed password is the one stored. A blank stored value is
// matched by a blank entry only; a stored value that is not a hash matches
// nothing.
bool VerifyPassword(const QString& stored, const QString& typed);

// Whether a stored hash was made with weaker settings than today's, so that
// a successful sign-on should store a fresh one.
bool PasswordNeedsRehash(const QString& stored);

} // namespace zarn

/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string functions at the interactive
 * limits, initialising the library once through ready(). Hashing and checking both strip trailing
 * spaces first, so "abc  " and "abc" match.
 */
#include "frame/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

namespace zarn {

namespace {

bool ready()
{
    // Idempotent and thread-safe; -1 only when no random source exists.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QByteArray normalised(const QString& password)
{
    qsizetype n = password.size();
    // Only trailing spaces go: " abc " becomes " abc", and tabs stay.
    while (n > 0 && password.at(n - 1) == QLatin1Char(' '))
        --n;
    return password.left(n).toUtf8();
}

} // namespace

QString HashPassword(const QString& password)
{
    const QByteArray plain = normalised(password);
    // A password of spaces only hashes to a blank value, which means no password.
    if (plain.isEmpty() || !ready())
        return {};
    // libsodium writes a NUL-terminated text of at most this size.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // The hash text is ASCII, so Latin-1 keeps it as written.
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& stored, const QString& typed)
{
    const QByteArray plain = normalised(typed);
    // A blank stored value is matched by a blank entry only, and an entry of spaces counts as
    // blank.
    if (stored.isEmpty())
        return plain.isEmpty();
    if (plain.isEmpty() || !ready())
        return false;
    const QByteArray hash = stored.toLatin1();
    // A value this long cannot be a terminated hash string, so it is refused without going to
    // libsodium.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(), static_cast<unsigned long long>(plain.size()))
           == 0;
}

bool PasswordNeedsRehash(const QString& stored)
{
    if (stored.isEmpty() || !ready())
        return false;
    const QByteArray hash = stored.toLatin1();
    // libsodium answers 1 for weaker settings, 0 for current ones and -1 for a value that is not a
    // valid hash, so an unrecognised value is never rehashed.
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
           == 1;
}

} // namespace zarn

#pragma once

#include <QString>

namespace zarn {

// SMTP passwords live in the secrets file (readable by its owner only), never
// in "zarn.ini", each under a key of the "SMTP" section such as
// "BackUpSMTPPassword". They are never logged.

// The stored password, or an empty text when none is stored.
QString smtpPassword(const QString& key);
// Stores the password; an empty one removes the entry. False when the secrets
// file cannot be written.
bool setSmtpPassword(const QString& key, const QString& password);

} // namespace zarn

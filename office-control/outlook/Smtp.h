#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "office-control/outlook/MailStore.h"

namespace zarn::office::outlook {

// Sends a composed message through the account's SMTP server with libcurl:
// TLS with certificate checks (port 465 at once, otherwise STARTTLS, which
// only a server on this machine may leave out), the mailbox's user and
// password. Throws Failure.
void sendSmtp(const MailAccount& account, const QString& from, const QStringList& recipients,
              const QByteArray& message);

// The sender address of the account: its user when that is an address.
QString senderOf(const MailAccount& account);

} // namespace zarn::office::outlook

#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The properties of an e-mail as GetEmailProperty reads them, by name and as
// text. Read only: the mailbox keeps messages as they were received.
//
//   EmailFacts facts{id, received, size};
//   std::optional<QString> v = emailProperty(mail, facts, "SenderEmailAddress");
//   // std::nullopt: not a name of an e-mail

namespace zarn::office::outlook {

class Email;
struct ListedHeaders;

// What the mailbox knows of a message beside its bytes.
struct EmailFacts {
    QString id;         // "<mailbox>/<UIDVALIDITY>/<UID>"
    QDateTime received; // the server's internal date
    qint64 size = -1;   // octets as the server holds them; -1 when unknown
    // Set when received already reads as the local zone's clock.
    bool localClock = false;
};

// The facts with the received time put on the local zone's clock by the zone
// the C library last read (tzset): Qt reads the zone's file again for each
// conversion, which a walk over thousands of e-mails feels.
void toLocalClock(EmailFacts& facts);

// The value of the named property, or nothing for a name an e-mail does not have.
std::optional<QString> emailProperty(const Email& mail, const EmailFacts& facts, const QString& name);
// The value of a property that the mailbox's facts or the list's plain
// headers hold, the same as emailProperty gives; nothing for the others, which
// need the message parsed.
std::optional<QString> listedEmailProperty(const ListedHeaders* headers, const EmailFacts& facts,
                                           const QString& name);
// Whether an e-mail has a property of that name (exact, letter case included).
bool isEmailProperty(const QString& name);
// Whether the name needs the whole message rather than its headers.
bool needsWholeEmail(const QString& name);

} // namespace zarn::office::outlook

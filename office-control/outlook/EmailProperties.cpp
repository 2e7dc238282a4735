/*
 * Serves an e-mail's properties by name as text, from the mailbox's facts about the message and
 * either its plain list headers or the parsed Email. listedEmailProperty answers what it can
 * without parsing and returns nothing for the rest, so the caller then parses the message and asks
 * emailProperty. Both format the received moment through the same local-clock rule, so a listed
 * value matches the parsed one. toLocalClock may run first, once per message, to fix the received
 * time's offset through the C library. kNames and needsWholeEmail tell a caller whether a name
 * exists and whether headers alone will do.
 */
#include "office-control/outlook/EmailProperties.h"

#include <ctime>

#include <QStringList>

#include "office-control/outlook/Email.h"
#include "office-control/outlook/PropertyValues.h"

namespace zarn::office::outlook {

namespace {

// The class number of a received e-mail.
constexpr int kMailClass = 43;

// The mailbox an entry id names: everything before its last two parts.
QString mailboxOf(const QString& id)
{
    // For "Work/Sent/17/42", b is the last slash and a is the slash before "17", so the mailbox is
    // "Work/Sent"; "INBOX/5/9" gives "Inbox". An id with fewer than two slashes, or one whose
    // second-to-last slash is at position 0, gives an empty mailbox.
    const qsizetype b = id.lastIndexOf(QLatin1Char('/'));
    const qsizetype a = b > 0 ? id.lastIndexOf(QLatin1Char('/'), b - 1) : -1;
    const QString box = a > 0 ? id.left(a) : QString();
    return box.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Inbox") : box;
}

QDateTime local(const QDateTime& t)
{
    return t.timeSpec() == Qt::LocalTime ? t : t.toLocalTime();
}

QDateTime localReceived(const EmailFacts& facts)
{
    // Once toLocalClock has run, the stored offset already is the local one, so Qt's zone
    // conversion is skipped.
    return facts.localClock ? facts.received : local(facts.received);
}

QDateTime receivedOf(const Email& mail, const EmailFacts& facts)
{
    // A missing or unparsable Date header gives an invalid time, which emailProperty turns into
    // empty text.
    if (facts.received.isValid())
        return localReceived(facts);
    // A message from a file has no internal date: its own Date header stands in.
    return QDateTime::fromString(mail.header("Date"), Qt::RFC2822Date).toLocalTime();
}

// The exact names isEmailProperty accepts, letter case included; each has its own branch in
// emailProperty.
const char* const kNames[] = {"Attachment Count",
                              "Attachments",
                              "BCC",
                              "Body",
                              "CC",
                              "Class",
                              "EntryID",
                              "HTMLBody",
                              "Importance",
                              "Parent",
                              "ReceivedDate",
                              "ReceivedTime",
                              "Recipients",
                              "SenderEmailAddress",
                              "SenderName",
                              "Sensitivity",
                              "Size",
                              "Subject",
                              "To"};

} // namespace

void toLocalClock(EmailFacts& facts)
{
    if (facts.localClock || !facts.received.isValid())
        return;
    const qint64 ms = facts.received.toMSecsSinceEpoch();
    // Rounds toward minus infinity rather than zero: ms = -1 gives (-1 - 999) / 1000 = -1 second,
    // not 0, so the zone offset looked up is the one in force at that instant.
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    // localtime_r reports the zone's offset at that moment in tm_gmtoff (3600 for one hour east);
    // the same instant is kept with that offset, and Qt converts only if the C library fails.
    if (localtime_r(&seconds, &parts))
        facts.received = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, int(parts.tm_gmtoff));
    else
        facts.received = facts.received.toLocalTime();
    // Set on either path, so a second call does nothing.
    facts.localClock = true;
}

bool isEmailProperty(const QString& name)
{
    for (const char* n : kNames)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool needsWholeEmail(const QString& name)
{
    return name == QLatin1String("Attachment Count") || name == QLatin1String("Attachments")
           || name == QLatin1String("Body") || name == QLatin1String("HTMLBody");
}

std::optional<QString> listedEmailProperty(const ListedHeaders* headers, const EmailFacts& facts,
                                           const QString& name)
{
    const auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("EntryID"))
        return facts.id;
    // With no valid received time these fall through to nothing rather than empty text, because
    // emailProperty would then read the message's Date header.
    if (is("ReceivedDate") && facts.received.isValid())
        return dateText(localReceived(facts).date());
    if (is("ReceivedTime") && facts.received.isValid())
        return timeText(localReceived(facts).time());
    // Without plain headers only the facts' values can be given; the caller must parse the message
    // for the others.
    if (!headers)
        return std::nullopt;
    if (is("Subject"))
        return headers->subject;
    if (is("To"))
        return headers->to;
    if (is("SenderName"))
        return headers->senderName;
    if (is("SenderEmailAddress"))
        return headers->senderAddress;
    return std::nullopt;
}

std::optional<QString> emailProperty(const Email& mail, const EmailFacts& facts, const QString& name)
{
    const auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("Attachment Count"))
        return QString::number(mail.attachmentNames().size());
    if (is("Attachments"))
        return mail.attachmentNames().join(QLatin1Char(';'));
    if (is("BCC"))
        return mail.recipients("Bcc");
    if (is("Body"))
        return mail.textBody();
    if (is("CC"))
        return mail.recipients("Cc");
    if (is("Class"))
        return QString::number(kMailClass);
    if (is("EntryID"))
        return facts.id;
    if (is("HTMLBody"))
        return mail.htmlBody();
    if (is("Importance"))
        return QString::number(mail.importance());
    if (is("Parent"))
        return mailboxOf(facts.id);
    if (is("ReceivedDate")) {
        const QDateTime t = receivedOf(mail, facts);
        return t.isValid() ? dateText(t.date()) : QString();
    }
    if (is("ReceivedTime")) {
        const QDateTime t = receivedOf(mail, facts);
        return t.isValid() ? timeText(t.time()) : QString();
    }
    // Empty lists are left out so no stray separators appear: To "A <a@x>", no Cc and Bcc "B
    // <b@y>" give "A <a@x>; B <b@y>".
    if (is("Recipients")) {
        QStringList all;
        for (const char* h : {"To", "Cc", "Bcc"})
            if (const QString r = mail.recipients(h); !r.isEmpty())
                all << r;
        return all.join(QLatin1String("; "));
    }
    if (is("SenderEmailAddress"))
        return mail.senderAddress();
    if (is("SenderName"))
        return mail.senderName();
    if (is("Sensitivity"))
        return QString::number(mail.sensitivity());
    // An unknown size reads as "-1".
    if (is("Size"))
        return QString::number(facts.size);
    if (is("Subject"))
        return mail.subject();
    if (is("To"))
        return mail.recipients("To");
    return std::nullopt;
}

} // namespace zarn::office::outlook

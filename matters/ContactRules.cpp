/*
 * Holds stateless rules for contact records: priming a new contact, duplicating one, checks before
 * saving, warnings on the name, building web and call links from typed text, and confirming that a
 * referenced contact still exists. Each function works only on the record, strings or context it
 * is given.
 */
#include "matters/ContactRules.h"

#include <optional>

#include <QRegularExpression>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "matters/RecordCopy.h"
#include "platform/Prompt.h"

namespace zarn {

// A firm code above 0 overrides the type given. The contact becomes a person linked to that firm
// and uses the firm's address.
void primeContact(Contact& rec, int32_t firmCode, uint8_t contactType)
{
    rec.ContactType = contactType;
    if (firmCode > 0) {
        rec.CompanyContactCode = firmCode;
        rec.USEPARENTADDRESS = 1;
        rec.ContactType = ContactKind::Person;
    }
}

Contact duplicateContact(const Contact& primed, const Contact& source)
{
    Contact c = source;
    // The copy takes the primed record's ContactCode instead of the source's.
    c.ContactCode = primed.ContactCode;
    takeNewIdentity(c, primed);
    return c;
}

void clearFirmLink(Contact& rec)
{
    rec.CompanyContactCode = 0;
    rec.USEPARENTADDRESS = 0;
}

// Checks run in this order: name, then firm, then address, and the first failure decides which
// field is returned. Saving a firm also clears any firm link on it.
ContactField checkContactSave(Contact& rec)
{
    if (rec.ContactName.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Contact Name"), QStringLiteral("You must enter a name for the contact."),
                    Icon::Information);
        return ContactField::Name;
    }
    if (rec.ContactType == ContactKind::Firm) {
        clearFirmLink(rec);
        return ContactField::None;
    }
    if (rec.USEPARENTADDRESS == 1 && rec.CompanyContactCode <= 0) {
        showMessage(QStringLiteral("Contact Address"),
                    QStringLiteral(
                        "You need to select which firm the person belongs to in order to use the firm address"),
                    Icon::Information);
        return ContactField::Firm;
    }
    return ContactField::None;
}

QString contactNameWarning(const QString& name)
{
    // A carriage return or a line feed anywhere in the name triggers the warning.
    return name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))
               ? QStringLiteral("Contact name is more than one line!")
               : QString();
}

QUrl webSiteUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // A scheme is a word before ":" without dots (a host with a port has them).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+\\-]*):"));
    const QRegularExpressionMatch m = scheme.match(text);
    QUrl url;
    if (m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https"))
            return {};
        url = QUrl(text, QUrl::StrictMode);
    } else {
        url = QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
    }
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

QString skypeCallLink(const QString& userName)
{
    const QString name = userName.trimmed();
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._:,\\-]+$"));
    // Text that is empty or holds any character outside the allowed set gives an empty string.
    // Otherwise every character except ".", "_" and "-" is percent-encoded, so ":" and "," become
    // escapes.
    if (name.isEmpty() || !allowed.match(name).hasMatch())
        return {};
    return QStringLiteral("skype:") + QString::fromLatin1(QUrl::toPercentEncoding(name, "._-"))
           + QStringLiteral("?call");
}

Status contactStillThere(ThreadContext& ctx, int32_t code, const QString& shownAs)
{
    // A code of 0 refers to no contact, so there is nothing to check. A failed read is passed back
    // as it is, and a contact that is gone gives the file's refusal, naming it as shownAs.
    if (code == 0)
        return Status::ok();
    std::optional<Contact> now;
    if (Status s = ctx.file<Contact>().fetch(now, Contact::CodeKey, {code}); !s)
        return s;
    if (now)
        return Status::ok();
    return ctx.file<Contact>().absentRefusal(Contact::CodeKey, code, shownAs);
}

} // namespace zarn

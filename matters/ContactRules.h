#pragma once

#include <cstdint>

#include <QString>
#include <QUrl>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct Contact;

// Kinds of contact (PER:ContactType).
namespace ContactKind {
constexpr uint8_t Person = 0;
constexpr uint8_t Firm = 1;
constexpr uint8_t Party = 2;
constexpr uint8_t PayeePayor = 3;
} // namespace ContactKind

// A new contact as the contact form starts it, on a record the table primed:
// of the given kind; for a firm's code, a person of that firm who uses the
// firm's address.
void primeContact(Contact& rec, int32_t firmCode, uint8_t contactType);

// A duplicate of `source` as a new contact primed as `primed`: everything
// the user typed, without what belongs to the stored contact alone (its
// number and its synchronising details).
Contact duplicateContact(const Contact& primed, const Contact& source);

// A firm belongs to no firm and uses no firm's address.
void clearFirmLink(Contact& rec);

// The field a failed save check puts the focus on.
enum class ContactField : uint8_t { None, Name, Firm };

// The contact form's checks at Save: a name is needed; a firm loses any firm
// link; any other kind that uses its firm's address needs a firm. Shows the
// message of a failed check and answers the field to focus.
ContactField checkContactSave(Contact& rec);

// The warning under the name: a name of more than one line.
QString contactNameWarning(const QString& name);

// The address a contact's web site opens at: http and https only, with
// "https://" put in front of an address that names no scheme. An invalid
// URL for any other scheme or for an address without a host.
QUrl webSiteUrl(const QString& address);
// The call link of an internet-telephony user name ("skype:name?call"),
// percent-encoded; blank for a blank name or one with characters other than
// letters, digits and . _ : , -
QString skypeCallLink(const QString& userName);

// Whether contact `code` is still in the file, read inside the write that
// names it (a matter's firm, a person's firm, a person put on a matter):
// NotFound naming it as the window showed it (`shownAs`) when it is not
// there, saying whether a station deleted it as far as the file can tell.
// Contact 0 (none) passes.
[[nodiscard]] Status contactStillThere(ThreadContext& ctx, int32_t code, const QString& shownAs);

} // namespace zarn

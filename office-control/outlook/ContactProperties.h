#pragma once

#include <optional>
#include <string_view>

#include <QList>
#include <QString>

#include "office-control/outlook/VCard.h"

// The properties of a contact by the names GetContactProperty and
// SetContactProperty take, over its vCard 3.0 card. FullName is FN (and N),
// Nickname NICKNAME, CompanyName ORG, JobTitle TITLE, Title and FirstName
// parts of N, the business, home and other addresses ADR with WORK, HOME and
// POSTAL (the mailing address is whichever of them is PREF), telephone and
// fax numbers TEL with WORK, HOME, CELL, CAR and FAX, Email1 to 3 the EMAIL
// lines in order, WebPage and BusinesshomePage URL, Body NOTE; a name with
// no vCard counterpart is X-ZARN-<NAME>. A write changes only the lines it
// concerns and stamps REV; UID and every line of other programs stay.

namespace zarn::office::outlook {

class Item;

// A card parsed once for many reads.
struct ContactCard {
    QList<vcard::Property> props;
};
ContactCard parseCard(const QList<QByteArray>& lines);

bool isContactWriteName(const QString& name);

// The place of a read name among the names, looked up once for a read; -1
// for a name GetContactProperty does not have.
int contactReadName(std::string_view name);
// The value of a read name, by name or by its place; EntryID and Folder are
// the control's. Nothing for a name GetContactProperty does not have.
std::optional<QString> contactProperty(const ContactCard& card, const QString& name);
QString contactProperty(const ContactCard& card, int place);
// Writes a write name into the card's lines; throws Failure on a value that
// does not convert.
void setContactProperty(QList<QByteArray>& lines, const QString& name, const QString& value);

} // namespace zarn::office::outlook

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A small vCard 3.0 reader and writer: a card is its unfolded content lines,
// each a property with an optional group, parameters and a raw value.
// Writing folds lines at 75 octets, never inside a UTF-8 character. Text
// values escape "\", ",", ";" and line breaks, and leave out the other
// control characters (a vertical tab or form feed goes as a break);
// structured values (N, ADR, ORG) are components joined by ";".
//
//   QList<vcard::Property> card = vcard::read(text);
//   for (const vcard::Property& p : card)
//       if (p.name == "TEL" && p.hasType("CELL"))
//           mobile = vcard::unescape(p.value);

namespace zarn::office::outlook::vcard {

struct Parameter {
    QByteArray name; // upper case; a bare vCard 2.1 type is a TYPE
    QList<QByteArray> values;
};

struct Property {
    QByteArray group;
    QByteArray name; // upper case, without the group
    QList<Parameter> params;
    QByteArray value; // as written, escaped

    // Whether a TYPE parameter names t (upper case), in any of its spellings.
    bool hasType(const char* t) const;
    QByteArray param(const char* name) const;
    void setParam(const QByteArray& name, const QByteArray& value);
    void removeParam(const char* name);
};

QList<QByteArray> unfold(const QByteArray& text);
QByteArray fold(const QList<QByteArray>& lines);

// The name of a content line (upper case, without its group), cheaply.
QByteArray nameOf(const QByteArray& line);
// The same as the line spells it, without a copy.
QByteArrayView nameIn(const QByteArray& line);
// Where a content line's value starts: after the first colon outside quotes.
qsizetype valueOffset(const QByteArray& line);
// Whether the line has that colon at all.
bool hasValue(const QByteArray& line);
Property parse(const QByteArray& line);
QByteArray format(const Property& p);

// The reader and the writer of a whole card.
QList<Property> read(const QByteArray& text);
QByteArray write(const QList<Property>& card);

// Text values.
QByteArray escape(const QString& text);
QString unescape(const QByteArray& raw);
// A value that is not text (an address, a number, a link) cannot carry a
// line break: breaks become blanks.
QByteArray plain(const QString& text);
// Structured values: components split at unescaped ";" (or any of
// `separators`), each unescaped; and joined again, each escaped.
QStringList components(const QByteArray& raw, const char* separators = ";");
QByteArray joinComponents(const QStringList& parts, const QByteArray& separator = ";");

} // namespace zarn::office::outlook::vcard

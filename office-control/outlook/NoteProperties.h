#pragma once

#include <QString>

// The properties of a note by the names GetNoteProperty and SetNoteProperty
// take, over its iCalendar VJOURNAL. Body is DESCRIPTION and Subject SUMMARY,
// the body's first line, written with it; Categories is CATEGORIES; the
// note's colour, position, size and message class are X-ZARN-* properties.

namespace zarn::office::outlook {

class Item;

bool isNoteReadName(const QString& name);
bool isNoteWriteName(const QString& name);

// The value of a read name; EntryID, Folder and Parent are the control's.
QString noteProperty(const Item& item, const QString& name);
// Writes a write name; throws Failure on a value that does not convert.
void setNoteProperty(Item& item, const QString& name, const QString& value);

} // namespace zarn::office::outlook

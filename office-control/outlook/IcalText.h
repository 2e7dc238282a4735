#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Text and stamps of a calendar item's iCalendar component, as the
// appointment, task and note properties read and write them: line breaks as
// escaped newlines with the program's break kept beside them (LineBreaks.h),
// our own values in X-ZARN-* properties.

struct icalcomponent_impl;
typedef struct icalcomponent_impl icalcomponent;

namespace zarn::office::outlook {

class Item;

// The text of a property (standard or X-), as the program wrote it; empty when absent.
QString icalText(icalcomponent* c, const char* name);
// Sets a text property; an empty value removes it.
void setIcalText(icalcomponent* c, const char* name, const QString& value);
// Every value of a property that may repeat (CATEGORIES), in order.
QStringList icalTexts(icalcomponent* c, const char* name);
void setIcalTexts(icalcomponent* c, const char* name, const QStringList& values);

// CREATED or LAST-MODIFIED as a local moment, DTSTAMP when it is missing.
QDateTime icalStamp(icalcomponent* c, int propertyKind);
// After a write: DTSTAMP and LAST-MODIFIED now, and CREATED on a new item.
void stampChange(Item& item, icalcomponent* c);

// The main component of a to-do or journal item; throws Failure when it has none.
icalcomponent* componentOf(const Item& item);

} // namespace zarn::office::outlook

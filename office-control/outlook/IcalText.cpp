/*
 * Reads and writes the text properties of a libical component, picking standard kinds by kind and
 * X- properties by name. Values go through storedText and programText (LineBreaks.h), and the
 * program's line-break style travels in a kBreakParameter parameter on each property. The setters
 * remove every property of that name before adding, so old and new values never mix. The file also
 * stamps a component after a change and gets an item's main component, throwing when there is
 * none.
 */
#include "office-control/outlook/IcalText.h"

#include <libical/ical.h>

#include "office-control/Control.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/LineBreaks.h"
#include "office-control/outlook/Recurrence.h"

namespace zarn::office::outlook {

namespace {

bool named(icalproperty* p, icalproperty_kind k, const char* name)
{
    // Every X- property shares ICAL_X_PROPERTY, so only those need their name compared, ignoring
    // letter case.
    return k != ICAL_X_PROPERTY || qstricmp(icalproperty_get_x_name(p), name) == 0;
}

// The first break parameter's value, or empty, which programText takes as the style.
QByteArray breakStyle(icalproperty* p)
{
    for (icalparameter* a = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); a;
         a = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER))
        if (qstricmp(icalparameter_get_xname(a), kBreakParameter) == 0)
            return QByteArray(icalparameter_get_xvalue(a));
    return {};
}

QString valueText(icalproperty* p)
{
    icalvalue* v = icalproperty_get_value(p);
    const char* s = nullptr;
    // TEXT and X values come back unescaped; other kinds fall back to libical's string form, and a
    // null string becomes empty.
    if (v && icalvalue_isa(v) == ICAL_TEXT_VALUE)
        s = icalvalue_get_text(v);
    else if (v && icalvalue_isa(v) == ICAL_X_VALUE)
        s = icalvalue_get_x(v);
    else
        s = icalproperty_get_value_as_string(p);
    return programText(QString::fromUtf8(s ? s : ""), breakStyle(p));
}

icalproperty* made(icalproperty_kind k, const char* name, const QString& value)
{
    const StoredText s = storedText(value);
    const QByteArray text = s.text.toUtf8();
    icalproperty* p = icalproperty_new(k);
    if (k == ICAL_X_PROPERTY) {
        // An X- value of its own kind: libical escapes its breaks, and no
        // VALUE=TEXT is added for other programs to trip over.
        icalproperty_set_x_name(p, name);
        icalproperty_set_value(p, icalvalue_new_x(text.constData()));
    } else {
        icalproperty_set_value(p, icalvalue_new_text(text.constData()));
    }
    // The break parameter is added only when storedText reports a style.
    if (!s.style.isEmpty()) {
        icalparameter* a = icalparameter_new_x(s.style.constData());
        icalparameter_set_xname(a, kBreakParameter);
        icalproperty_add_parameter(p, a);
    }
    return p;
}

void removeNamed(icalcomponent* c, icalproperty_kind k, const char* name)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, k); p;) {
        // The next property is fetched before the current one is removed and freed, because
        // removal would otherwise upset the component's iteration.
        icalproperty* next = icalcomponent_get_next_property(c, k);
        if (named(p, k, name)) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
        }
        p = next;
    }
}

} // namespace

QString icalText(icalcomponent* c, const char* name)
{
    const icalproperty_kind k = icalproperty_string_to_kind(name);
    // A null component reads as absent; only the first matching property counts.
    for (icalproperty* p = c ? icalcomponent_get_first_property(c, k) : nullptr; p;
         p = icalcomponent_get_next_property(c, k))
        if (named(p, k, name))
            return valueText(p);
    return {};
}

void setIcalText(icalcomponent* c, const char* name, const QString& value)
{
    const icalproperty_kind k = icalproperty_string_to_kind(name);
    removeNamed(c, k, name);
    if (!value.isEmpty())
        icalcomponent_add_property(c, made(k, name, value));
}

QStringList icalTexts(icalcomponent* c, const char* name)
{
    QStringList out;
    const icalproperty_kind k = icalproperty_string_to_kind(name);
    for (icalproperty* p = c ? icalcomponent_get_first_property(c, k) : nullptr; p;
         p = icalcomponent_get_next_property(c, k))
        if (named(p, k, name))
            out << valueText(p);
    return out;
}

void setIcalTexts(icalcomponent* c, const char* name, const QStringList& values)
{
    const icalproperty_kind k = icalproperty_string_to_kind(name);
    removeNamed(c, k, name);
    // Empty entries are skipped: "a", "" and "b" write two properties.
    for (const QString& v : values)
        if (!v.isEmpty())
            icalcomponent_add_property(c, made(k, name, v));
}

QDateTime icalStamp(icalcomponent* c, int propertyKind)
{
    QDateTime t = localTime(nullptr, c, propertyKind);
    // Falls back to DTSTAMP when the asked-for stamp is missing or unreadable.
    if (!t.isValid())
        t = localTime(nullptr, c, ICAL_DTSTAMP_PROPERTY);
    return t;
}

void stampChange(Item& item, icalcomponent* c)
{
    // One moment for all three stamps, so they agree exactly.
    const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    auto put = [&](icalproperty_kind k) {
        // Every existing copy is removed first, so exactly one of each stamp remains.
        while (icalproperty* p = icalcomponent_get_first_property(c, k)) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
        }
        icalproperty* p = icalproperty_new(k);
        icalproperty_set_value(p, icalvalue_new_datetime(now));
        icalcomponent_add_property(c, p);
    };
    put(ICAL_DTSTAMP_PROPERTY);
    put(ICAL_LASTMODIFIED_PROPERTY);
    // CREATED is written only on a new item that lacks it, so an existing creation time is kept.
    if (item.isNew() && !icalcomponent_get_first_property(c, ICAL_CREATED_PROPERTY))
        put(ICAL_CREATED_PROPERTY);
}

// Throws Failure with kErrorNoObject, naming the item's kind and the component it should hold.
icalcomponent* componentOf(const Item& item)
{
    icalcomponent* c = item.mainComponent();
    if (!c)
        throw Failure{kErrorNoObject, QStringLiteral("The %1 holds no %2.")
                                          .arg(kindWord(item.kind()), QString::fromLatin1(componentName(item.kind())))
                                          .toStdString()};
    return c;
}

} // namespace zarn::office::outlook

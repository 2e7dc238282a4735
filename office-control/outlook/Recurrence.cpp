/*
 * Translates between iCalendar recurrence (libical components and RRULE text) and the Pattern the
 * appointment members use, and computes a pattern's dates without libical. Series wraps a master
 * VEVENT in its calendar. pattern() accepts an RRULE only when libical's expansion and the
 * Pattern's own expansion give the same starts over ten years. exceptions() gathers EXDATEs and
 * RECURRENCE-ID overrides by date, and write() replaces the rule and re-anchors or drops those
 * exceptions. Times cross as local wall-clock QDateTimes: setLocalTime writes them in the system
 * zone and adds that zone's VTIMEZONE to the calendar. setAsideUnheldRules runs on the raw text
 * before parsing and turns rules whose numbers libical would wrap into X-LIC-ERROR lines, which
 * pattern() refuses.
 */
#include "office-control/outlook/Recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <limits>
#include <map>

#include <QTimeZone>

#include "office-control/Control.h"

namespace zarn::office::outlook {

namespace {

// Indexed as dayIndex counts, Sunday 0, so bit i of a day mask is kDayCodes[i]. libical numbers
// days 1 (Sunday) to 7, so patternOfRule's 1 << (dow - 1) lands on the same bits.
const char* const kDayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr int kSpanYears = 10;     // how far a foreign rule is weighed against its pattern
// nthOccurrence searches this many days for each hundred occurrences it is asked for.
constexpr int kSearchDays = 11000; // about thirty years

int dayIndex(const QDate& d)
{
    // Qt counts Monday 1 to Sunday 7; % 7 turns Sunday into 0 and leaves the other days as they
    // are.
    return d.dayOfWeek() % 7; // Sunday 0 ... Saturday 6
}

int dayBit(const QDate& d)
{
    // Sunday is bit value 1 and Saturday 64; all seven days together make 127.
    return 1 << dayIndex(d);
}

int monthsBetween(const QDate& s, const QDate& d)
{
    // Counts calendar months and ignores the days: 31 January to 1 February is 1.
    return (d.year() - s.year()) * 12 + d.month() - s.month();
}

int every(int interval)
{
    return interval < 1 ? 1 : interval;
}

bool positive(int n, int interval)
{
    // A negative count (a date before the start) never matches. With interval 3, n = 6 matches and
    // n = 4 does not.
    return n >= 0 && n % every(interval) == 0;
}

// The position of d among the days of its month whose weekday is in the mask.
int maskPosition(const QDate& d, int mask)
{
    // Counts the days of the mask from the 1st up to and including d. With Mondays only, if the
    // 15th is a Monday after the 1st and the 8th, the result is 3.
    int pos = 0;
    for (int day = 1; day <= d.day(); ++day)
        if (mask & dayBit(QDate(d.year(), d.month(), day)))
            ++pos;
    return pos;
}

bool lastOfMask(const QDate& d, int mask)
{
    for (int day = d.day() + 1; day <= d.daysInMonth(); ++day)
        if (mask & dayBit(QDate(d.year(), d.month(), day)))
            return false;
    return true;
}

int maskOf(const Pattern& p)
{
    // A positive mask keeps only its seven low bits. A mask of zero or less falls back to the
    // start's weekday.
    return p.dayOfWeekMask > 0 ? (p.dayOfWeekMask & 127) : dayBit(p.patternStart);
}

bool nthMatch(const Pattern& p, const QDate& d)
{
    const int mask = maskOf(p);
    if (!(mask & dayBit(d)))
        return false;
    // Instances 1 to 4 are positions among the mask's days, and 5 is the last of them; any other
    // instance never matches. With Monday to Friday (62) and instance 1, a month beginning on a
    // Saturday gets its occurrence on Monday the 3rd.
    if (p.instance >= 1 && p.instance <= 4)
        return maskPosition(d, mask) == p.instance;
    if (p.instance == 5)
        return lastOfMask(d, mask);
    return false;
}

QByteArray dayList(int mask)
{
    QByteArrayList days;
    for (int i = 0; i < 7; ++i)
        if (mask & (1 << i))
            days << kDayCodes[i];
    // Days come out in bit order, Sunday first: mask 34 (bits 1 and 5) gives "MO,FR".
    return days.join(',');
}

int bitCount(int mask)
{
    int n = 0;
    for (int i = 0; i < 7; ++i)
        n += (mask >> i) & 1;
    return n;
}

// BYDAY (and BYSETPOS) of "the n-th of these days".
QByteArray nthDays(const Pattern& p)
{
    const int mask = maskOf(p);
    // Instance 5 is written as -1, the last.
    const int pos = p.instance == 5 ? -1 : p.instance;
    // A single day carries the ordinal itself ("BYDAY=2TU", the second Tuesday). Several days take
    // BYSETPOS ("BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", the last weekday).
    if (bitCount(mask) == 1)
        return "BYDAY=" + QByteArray::number(pos) + dayList(mask);
    return "BYDAY=" + dayList(mask) + ";BYSETPOS=" + QByteArray::number(pos);
}

// ---- libical values ----

struct FreeText {
    // Owns the string the _r call allocates; the destructor frees it even if the copy into
    // QByteArray throws.
    char* text;
    ~FreeText() { free(text); }
};

QByteArray ruleString(icalrecurrencetype r)
{
    FreeText t{icalrecurrencetype_as_string_r(&r)};
    return QByteArray(t.text ? t.text : "");
}

icaltimezone* utc()
{
    return icaltimezone_get_utc_timezone();
}

// The zone of a time property: its TZID resolved in the calendar, then among
// libical's zones; null for a floating time or a date.
icaltimezone* zoneOf(icalcomponent* calendar, icalproperty* prop)
{
    // Lookup order: the calendar's own VTIMEZONE, then libical's built-in zones by location name,
    // then by libical's TZID form. If none is found, the time stays floating.
    icalparameter* tzid = prop ? icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) : nullptr;
    if (!tzid)
        return nullptr;
    const char* id = icalparameter_get_tzid(tzid);
    if (!id)
        return nullptr;
    icaltimezone* z = calendar ? icalcomponent_get_timezone(calendar, id) : nullptr;
    if (!z)
        z = icaltimezone_get_builtin_timezone(id);
    if (!z)
        z = icaltimezone_get_builtin_timezone_from_tzid(id);
    return z;
}

// The value of a time property with its zone attached.
icaltimetype timeValue(icalcomponent* calendar, icalproperty* prop)
{
    icalvalue* v = icalproperty_get_value(prop);
    if (!v)
        return icaltime_null_time();
    // A DATE value comes back with is_date set. A zone is attached only to a date-time that is not
    // UTC; UTC values keep their own zone.
    icaltimetype t = icalvalue_isa(v) == ICAL_DATE_VALUE ? icalvalue_get_date(v) : icalvalue_get_datetime(v);
    if (!t.is_date && !icaltime_is_utc(t))
        t.zone = zoneOf(calendar, prop);
    return t;
}

QDateTime toLocal(icaltimetype t)
{
    // A null time gives an invalid QDateTime, which callers treat as unset.
    if (icaltime_is_null_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    // A date becomes local midnight of that date, whatever zone it came with.
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    if (t.zone) {
        // A zoned time goes through epoch seconds into the system zone, so 09:00 in another zone
        // can read as another hour, or another date, here.
        const time_t secs = icaltime_as_timet_with_zone(t, t.zone);
        return QDateTime::fromSecsSinceEpoch(qint64(secs), QTimeZone::utc()).toLocalTime();
    }
    // A floating time keeps its wall clock as written.
    return QDateTime(date, QTime(t.hour, t.minute, t.second));
}

// A local moment in a zone (null: floating wall clock), or a date.
icaltimetype fromLocal(const QDateTime& local, bool isDate, const icaltimezone* zone)
{
    icaltimetype t = icaltime_null_time();
    // For a date the clock is ignored.
    if (isDate) {
        const QDate d = local.date();
        t.year = d.year();
        t.month = d.month();
        t.day = d.day();
        t.is_date = 1;
        return t;
    }
    if (zone) {
        // The local moment's epoch seconds are expressed in the target zone, and zone is set so
        // that the property writer and icaltime_is_utc see it.
        t = icaltime_from_timet_with_zone(time_t(local.toSecsSinceEpoch()), 0, zone);
        t.zone = zone;
        return t;
    }
    const QDate d = local.date();
    const QTime c = local.time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = c.hour();
    t.minute = c.minute();
    t.second = c.second();
    return t;
}

QDate dateOf(const QByteArray& text)
{
    // Only the first eight characters are read, so "20240305" and "20240305T000000" both work;
    // anything else gives an invalid date.
    return QDate::fromString(QString::fromLatin1(text.left(8)), QStringLiteral("yyyyMMdd"));
}

// A time property of the kind with the value, its VALUE and TZID.
icalproperty* newTimeProperty(icalproperty_kind kind, icaltimetype t, const QByteArray& tzid)
{
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
    // A date gets VALUE=DATE. A date-time gets a TZID only when one is given and the time is not
    // UTC, so UTC keeps its Z form.
    if (t.is_date)
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    else if (!tzid.isEmpty() && !icaltime_is_utc(t))
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
    return p;
}

void removeAll(icalcomponent* c, icalproperty_kind kind)
{
    // The first matching property is fetched again after each removal, so iteration never
    // continues from a property already freed.
    for (icalproperty* p = icalcomponent_get_first_property(c, kind); p;
         p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void removeX(icalcomponent* c, const char* name)
{
    // Repeats until xProperty finds no property of that name left, in any letter case.
    while (icalproperty* p = xProperty(c, name)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// libical's zones split a rule that never changed at 2037 (a rule with an
// UNTIL, then the same rule again without one); some readers drop such a
// rule and lose summer time. One rule without an end says the same.
void joinObservances(icalcomponent* vtz)
{
    // Compares rules with their UNTIL dropped, so an ended rule and its open-ended copy read the
    // same.
    auto ruleWithoutEnd = [](icalcomponent* c) -> QByteArray {
        icalproperty* r = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (!r)
            return {};
        icalrecurrencetype rule = icalproperty_get_rrule(r);
        rule.until = icaltime_null_time();
        return ruleString(rule);
    };
    // Two missing properties count as equal; exactly one missing does not.
    auto same = [](icalcomponent* a, icalcomponent* b, icalproperty_kind k) {
        icalproperty* x = icalcomponent_get_first_property(a, k);
        icalproperty* y = icalcomponent_get_first_property(b, k);
        if (!x || !y)
            return !x && !y;
        return qstrcmp(icalproperty_get_value_as_string(x), icalproperty_get_value_as_string(y)) == 0;
    };
    // The scan restarts after each join, because b has been freed and the component list has
    // changed.
    bool joined = true;
    while (joined) {
        joined = false;
        std::vector<icalcomponent*> obs;
        for (icalcomponent* c = icalcomponent_get_first_component(vtz, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(vtz, ICAL_ANY_COMPONENT))
            obs.push_back(c);
        for (icalcomponent* a : obs) {
            icalproperty* ra = icalcomponent_get_first_property(a, ICAL_RRULE_PROPERTY);
            // a must end with an UNTIL. b must be the same kind (standard or daylight), have the
            // same rule apart from its end, the same offsets and name, and no UNTIL. a then loses
            // its UNTIL and b goes.
            if (!ra || icaltime_is_null_time(icalproperty_get_rrule(ra).until))
                continue;
            for (icalcomponent* b : obs) {
                if (a == b || icalcomponent_isa(a) != icalcomponent_isa(b) || ruleWithoutEnd(a) != ruleWithoutEnd(b)
                    || !same(a, b, ICAL_TZOFFSETFROM_PROPERTY) || !same(a, b, ICAL_TZOFFSETTO_PROPERTY)
                    || !same(a, b, ICAL_TZNAME_PROPERTY))
                    continue;
                icalproperty* rb = icalcomponent_get_first_property(b, ICAL_RRULE_PROPERTY);
                if (!icaltime_is_null_time(icalproperty_get_rrule(rb).until))
                    continue;
                icalrecurrencetype open = icalproperty_get_rrule(ra);
                open.until = icaltime_null_time();
                icalproperty_set_rrule(ra, open);
                icalcomponent_remove_component(vtz, b);
                icalcomponent_free(b);
                joined = true;
                break;
            }
            if (joined)
                break;
        }
    }
}

void ensureVTimezone(icalcomponent* calendar, const LocalZone& z, const QDate& from, bool renew)
{
    // UTC times are written with Z and need no VTIMEZONE. An unnamed or unfound zone writes
    // floating times, so nothing is added for it either.
    if (!calendar || !z.zone || z.zone == utc() || z.name.isEmpty())
        return;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        // A zone already there under our name is kept, unless renew asks for it to be rebuilt so
        // that its rules reach back to a new start.
        if (id && z.name == icalproperty_get_tzid(id)) {
            if (!renew)
                return;
            icalcomponent_remove_component(calendar, c);
            icalcomponent_free(c);
            break;
        }
    }
    icalcomponent* source = icaltimezone_get_component(z.zone);
    if (!source)
        return;
    icalcomponent* vtz = icalcomponent_new_clone(source);
    // Our TZID is the zone's own name, without libical's prefix.
    if (icalproperty* id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(id, z.name.constData());
    icaltimetype start = icaltime_null_time();
    // Rules are kept from 1 January of the year before the start (or before this year). A start of
    // 10/06/2024 keeps them from 2023.
    start.year = (from.isValid() ? from.year() : QDate::currentDate().year()) - 1;
    start.month = 1;
    start.day = 1;
    start.zone = utc();
    icaltimezone_truncate_vtimezone(vtz, start, icaltime_null_time(), 0);
    joinObservances(vtz);
    // Zones first, as other programs expect them before the events.
    icalcomponent* first = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
    icalcomponent_add_component(calendar, vtz);
    if (first) {
        // Move the events behind the zone.
        std::vector<icalcomponent*> others;
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
            if (c != vtz && icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
                others.push_back(c);
        // Removing and adding again each non-zone component puts it after the zones, keeping the
        // order among them.
        for (icalcomponent* c : others) {
            icalcomponent_remove_component(calendar, c);
            icalcomponent_add_component(calendar, c);
        }
    }
}

// Expands a rule from DTSTART as local starts, up to `limit` (a local date)
// and, when given, up to the moment `until` (UNTIL), counting COUNT itself;
// at most kMostOccurrences of them (`cut` then says so).
QList<QDateTime> expandRule(icalrecurrencetype rule, icaltimetype dtstart, const QDate& limit, bool* cut = nullptr)
{
    QList<QDateTime> out;
    const icaltimetype until = rule.until;
    // UNTIL is taken out of the iterator's rule and applied below, to each occurrence after it has
    // been given DTSTART's zone. COUNT stays in the rule, so the iterator counts it itself.
    rule.until = icaltime_null_time();
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    // If the iterator cannot be made, no starts are returned.
    if (!it)
        return out;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        t.zone = dtstart.zone;
        if (!icaltime_is_null_time(until)) {
            // If either side is a date, only dates are compared; otherwise icaltime_compare weighs
            // the two across their zones.
            if (until.is_date || t.is_date) {
                if (QDate(t.year, t.month, t.day) > QDate(until.year, until.month, until.day))
                    break;
            } else if (icaltime_compare(t, until) > 0) {
                break;
            }
        }
        const QDateTime local = toLocal(t);
        // The limit is a local date; the first start past it ends the expansion.
        if (local.date() > limit)
            break;
        // cut is set only when a start beyond the cap exists. A caller that passes no cut just
        // gets the capped list.
        if (out.size() == kMostOccurrences) {
            if (cut)
                *cut = true;
            break;
        }
        out.push_back(local);
    }
    icalrecur_iterator_free(it);
    return out;
}

bool anySet(const short* list)
{
    // libical ends each BY list with ICAL_RECURRENCE_ARRAY_MAX, so a marker in the first slot
    // means the list is empty.
    return list[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

int countSet(const short* list, int size)
{
    int n = 0;
    // The size bounds a list that is full and has no end marker.
    while (n < size && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

[[noreturn]] void refuse(const QByteArray& rule, const QString& why)
{
    // The QString thrown is caught in Series::pattern and handed back through why.
    throw QStringLiteral("The recurrence rule %1 cannot be kept: %2").arg(QString::fromLatin1(rule), why);
}

// The pattern of a rule without its start and end: refused (thrown as a
// message) when it uses what a pattern cannot hold.
Pattern patternOfRule(const icalrecurrencetype& r, const QByteArray& text, const QDate& start)
{
    Pattern p;
    // libical orders frequencies secondly, minutely, hourly before daily, so anything below daily
    // repeats within a day.
    if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_DAILY_RECURRENCE)
        refuse(text, QStringLiteral("it repeats more often than daily"));
    if (anySet(r.by_second) || anySet(r.by_minute) || anySet(r.by_hour))
        refuse(text, QStringLiteral("it repeats within a day (BYHOUR, BYMINUTE or BYSECOND)"));
    if (anySet(r.by_week_no) || anySet(r.by_year_day))
        refuse(text, QStringLiteral("it names weeks or days of the year (BYWEEKNO, BYYEARDAY)"));
    // At most one month, one day of the month and one BYSETPOS are taken.
    if (countSet(r.by_month, ICAL_BY_MONTH_SIZE) > 1)
        refuse(text, QStringLiteral("it names several months"));
    if (countSet(r.by_month_day, ICAL_BY_MONTHDAY_SIZE) > 1)
        refuse(text, QStringLiteral("it names several days of the month"));
    if (countSet(r.by_set_pos, ICAL_BY_SETPOS_SIZE) > 1)
        refuse(text, QStringLiteral("it names several positions (BYSETPOS)"));
    // The library keeps an interval in 16 bits: one it could not hold reads
    // as 0 or less, and is refused rather than taken as 1.
    if (r.interval < 1)
        refuse(text, QStringLiteral("its interval is out of the range a pattern can hold"));
    p.interval = r.interval;

    // The days of BYDAY: a mask and one ordinal for all of them.
    int mask = 0;
    bool ordinals = false, plain = false;
    int ordinal = 0;
    // Each BYDAY entry is a weekday with an optional ordinal: "2TU" gives Tuesday and 2, "-1FR"
    // gives Friday and -1, "MO" gives Monday and 0.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int dow = int(icalrecurrencetype_day_day_of_week(r.by_day[i])); // 1 Sunday ... 7 Saturday
        const int pos = icalrecurrencetype_day_position(r.by_day[i]);
        if (dow < 1 || dow > 7)
            refuse(text, QStringLiteral("a day it names is not a weekday"));
        mask |= 1 << (dow - 1);
        if (pos == 0) {
            plain = true;
        } else {
            if (ordinals && pos != ordinal)
                refuse(text, QStringLiteral("its days carry different ordinals"));
            ordinals = true;
            ordinal = pos;
        }
    }
    // An ordinal may stand on exactly one day with no plain days beside it. "1MO" is held;
    // "1MO,TU" is refused here; "1MO,2TU" was already refused above.
    if (ordinals && (plain || bitCount(mask) > 1))
        refuse(text, QStringLiteral("it gives an ordinal to each of several days"));
    if (ordinals && !(ordinal == -1 || (ordinal >= 1 && ordinal <= 4)))
        refuse(text, QStringLiteral("it asks for weekday number %1 of a month; only the first to fourth and the "
                                    "last can be held")
                         .arg(ordinal));
    // BYSETPOS is taken only over a plain weekday list, as in "BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1".
    const int setPos = anySet(r.by_set_pos) ? r.by_set_pos[0] : 0;
    if (setPos && (ordinals || !plain))
        refuse(text, QStringLiteral("BYSETPOS is only taken over a list of weekdays"));
    if (setPos && !(setPos == -1 || (setPos >= 1 && setPos <= 4)))
        refuse(text, QStringLiteral("BYSETPOS %1 is not the first to fourth or the last").arg(setPos));
    const int monthDay = anySet(r.by_month_day) ? r.by_month_day[0] : 0;
    const int month = anySet(r.by_month) ? r.by_month[0] : 0;
    if (monthDay && mask)
        refuse(text, QStringLiteral("it names both days of the month and weekdays"));
    if (monthDay && !(monthDay == -1 || (monthDay >= 1 && monthDay <= 31)))
        refuse(text, QStringLiteral("BYMONTHDAY %1 is not a day the pattern can hold").arg(monthDay));
    if (month && (month < 1 || month > 12))
        refuse(text, QStringLiteral("BYMONTH %1 is not a month").arg(month));
    // -1, the last, is held as instance 5.
    auto instanceOf = [](int pos) { return pos == -1 ? 5 : pos; };

    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (monthDay || month || ordinals || setPos)
            refuse(text, QStringLiteral("a daily rule may not limit its days"));
        // An interval of 1 with BYDAY, such as "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", becomes weekly
        // on those days.
        if (mask) {
            // "Every weekday" and the like: weekly on those days.
            if (p.interval != 1)
                refuse(text, QStringLiteral("it repeats every few days on some weekdays only"));
            p.recurrenceType = kRecursWeekly;
            p.dayOfWeekMask = mask;
        } else {
            p.recurrenceType = kRecursDaily;
        }
        break;
    case ICAL_WEEKLY_RECURRENCE:
        if (monthDay || month || ordinals || setPos)
            refuse(text, QStringLiteral("a weekly rule may only name weekdays"));
        p.recurrenceType = kRecursWeekly;
        // A weekly rule without BYDAY repeats on its start's weekday.
        p.dayOfWeekMask = mask ? mask : dayBit(start);
        break;
    case ICAL_MONTHLY_RECURRENCE:
        if (month)
            refuse(text, QStringLiteral("a monthly rule may not name months"));
        // BYMONTHDAY=-1 is taken as the last of all seven weekdays (mask 127, instance 5), which
        // is the month's last day.
        if (monthDay == -1) {
            p.recurrenceType = kRecursMonthNth;
            p.dayOfWeekMask = 127;
            p.instance = 5;
        } else if (monthDay) {
            p.recurrenceType = kRecursMonthly;
            p.dayOfMonth = monthDay;
        } else if (ordinals) {
            p.recurrenceType = kRecursMonthNth;
            p.dayOfWeekMask = mask;
            p.instance = instanceOf(ordinal);
        } else if (setPos) {
            p.recurrenceType = kRecursMonthNth;
            p.dayOfWeekMask = mask;
            p.instance = instanceOf(setPos);
        } else if (mask) {
            refuse(text, QStringLiteral("it repeats on every such weekday of a month"));
        } else {
            // Without any BY part, a monthly rule repeats on its start's day.
            p.recurrenceType = kRecursMonthly;
            p.dayOfMonth = start.day();
        }
        break;
    case ICAL_YEARLY_RECURRENCE:
        // BYMONTH, or else the start's month.
        p.monthOfYear = month ? month : start.month();
        if (monthDay == -1)
            refuse(text, QStringLiteral("the last day of a month of the year is not a yearly pattern"));
        // Never a date: the library would search centuries for its first one.
        if (month && monthDay > QDate(2000, month, 1).daysInMonth())
            refuse(text, QStringLiteral("month %1 has no day %2").arg(month).arg(monthDay));
        // An ordinal weekday of the year is held only within a named month, such as
        // "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH".
        if (ordinals || setPos) {
            if (!month)
                refuse(text, QStringLiteral("an ordinal weekday of the year needs its month (BYMONTH)"));
            p.recurrenceType = kRecursYearNth;
            p.dayOfWeekMask = mask;
            p.instance = instanceOf(ordinals ? ordinal : setPos);
        } else if (mask) {
            refuse(text, QStringLiteral("it repeats on every such weekday of a year"));
        } else {
            p.recurrenceType = kRecursYearly;
            p.dayOfMonth = monthDay ? monthDay : start.day();
        }
        break;
    default: refuse(text, QStringLiteral("its frequency is not one the pattern can hold"));
    }
    // A pattern holds every so many days up to 9999, and weeks, months or
    // years up to 255: a larger interval is refused before anything is expanded.
    const int most = p.recurrenceType == kRecursDaily ? 9999 : 255;
    if (r.interval > most)
        refuse(text,
               QStringLiteral("its interval %1 is more than the %2 a pattern can hold").arg(r.interval).arg(most));
    return p;
}

// The master's start, length and all-day flag.
struct Timing {
    icaltimetype dtstart = icaltime_null_time(); // with its zone
    QByteArray tzid;
    QDateTime start; // local
    // The length in minutes. For an all-day series it is whole days times 1440.
    int minutes = 0;
    bool allDay = false;
};

Timing timingOf(icalcomponent* calendar, icalcomponent* master)
{
    Timing t;
    icalproperty* ds = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    // Without DTSTART the start stays invalid, which pattern() reports.
    if (!ds)
        return t;
    t.dtstart = timeValue(calendar, ds);
    // The TZID text is kept as written, so that likeStart can write it back unchanged.
    if (icalparameter* z = icalproperty_get_first_parameter(ds, ICAL_TZID_PARAMETER))
        t.tzid = icalparameter_get_tzid(z);
    t.allDay = t.dtstart.is_date;
    t.start = toLocal(t.dtstart);
    QDateTime end;
    // The end comes from DTEND, else from the start plus DURATION, else one day for an all-day
    // start, else the start itself (no length).
    if (icalproperty* de = icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY)) {
        end = toLocal(timeValue(calendar, de));
    } else if (icalproperty* du = icalcomponent_get_first_property(master, ICAL_DURATION_PROPERTY)) {
        end = t.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(du)));
    } else if (t.allDay) {
        end = t.start.addDays(1);
    } else {
        end = t.start;
    }
    // All day, whole days, whatever the clock does between them.
    t.minutes = t.allDay ? int(t.start.date().daysTo(end.date())) * 1440 : int(t.start.secsTo(end) / 60);
    return t;
}

// The local moment written in the zone and value type of the master's DTSTART.
icalproperty* likeStart(icalproperty_kind kind, const Timing& t, const QDateTime& local)
{
    // All-day series write dates, and UTC starts write UTC. Otherwise the value goes in DTSTART's
    // zone under its TZID text; a floating DTSTART (no zone) writes floating times.
    if (t.allDay)
        return newTimeProperty(kind, fromLocal(local, true, nullptr), {});
    if (icaltime_is_utc(t.dtstart))
        return newTimeProperty(kind, fromLocal(local, false, utc()), {});
    return newTimeProperty(kind, fromLocal(local, false, t.dtstart.zone), t.tzid);
}

QByteArray uidOf(icalcomponent* c)
{
    const char* uid = icalcomponent_get_uid(c);
    return uid ? QByteArray(uid) : QByteArray();
}

std::vector<icalcomponent*> overridesOf(icalcomponent* calendar, icalcomponent* master)
{
    std::vector<icalcomponent*> out;
    // A master that is the calendar itself has no sibling overrides.
    if (!calendar || calendar == master)
        return out;
    const QByteArray uid = uidOf(master);
    // Overrides are the other VEVENTs that carry a RECURRENCE-ID and the master's UID.
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        if (c != master && icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) && uidOf(c) == uid)
            out.push_back(c);
    return out;
}

QByteArray endOfRule(const Pattern& p)
{
    // An open-ended pattern gets no UNTIL.
    if (p.noEndDate || !p.patternEnd.isValid())
        return {};
    if (p.allDay)
        return ";UNTIL=" + p.patternEnd.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    // The end of the end date where the series lives, in UTC.
    const QDateTime last(p.patternEnd, QTime(23, 59, 59));
    // With the local zone two hours ahead of UTC, an end of 30/06/2024 gives
    // UNTIL=20240630T215959Z.
    return ";UNTIL=" + last.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

Pattern filled(Pattern p)
{
    // An unset start becomes today, and every field at zero or below is taken from the start.
    // Start 19/03/2024, a Tuesday, gives Tuesday's bit, day 19, month 3 and instance 18 / 7 + 1 =
    // 3, the third Tuesday.
    const QDate s = p.patternStart.isValid() ? p.patternStart : QDate::currentDate();
    p.patternStart = s;
    if (p.dayOfWeekMask <= 0)
        p.dayOfWeekMask = dayBit(s);
    if (p.dayOfMonth <= 0)
        p.dayOfMonth = s.day();
    if (p.monthOfYear <= 0)
        p.monthOfYear = s.month();
    if (p.instance <= 0)
        p.instance = qMin(5, (s.day() - 1) / 7 + 1);
    return p;
}

} // namespace

// ---- the pattern's meaning ----

bool occursOn(const Pattern& p, const QDate& d)
{
    // Dates before the start, after a set end, or invalid never occur.
    if (!d.isValid() || !p.patternStart.isValid() || d < p.patternStart)
        return false;
    if (!p.noEndDate && p.patternEnd.isValid() && d > p.patternEnd)
        return false;
    const QDate& s = p.patternStart;
    switch (p.recurrenceType) {
    case kRecursDaily: return positive(int(s.daysTo(d)), p.interval);
    // Weeks are seven-day blocks from the start, not calendar weeks. Take a start on a Wednesday,
    // interval 2, Monday and Wednesday: the Monday 5 days later is in block 0 and occurs, while
    // the Monday 12 days later is in block 1 and does not.
    case kRecursWeekly: return (maskOf(p) & dayBit(d)) && positive(int(s.daysTo(d) / 7), p.interval);
    // A month without dayOfMonth, such as 31 in April, has no occurrence.
    case kRecursMonthly: return positive(monthsBetween(s, d), p.interval) && d.day() == p.dayOfMonth;
    case kRecursMonthNth: return positive(monthsBetween(s, d), p.interval) && nthMatch(p, d);
    case kRecursYearly:
        return positive(d.year() - s.year(), p.interval) && d.month() == p.monthOfYear && d.day() == p.dayOfMonth;
    case kRecursYearNth:
        return positive(d.year() - s.year(), p.interval) && d.month() == p.monthOfYear && nthMatch(p, d);
    default: return false;
    }
}

QList<QDate> occurrenceDates(const Pattern& p, const QDate& from, const QDate& to, bool* cut)
{
    QList<QDate> out;
    // Walks day by day from the later of from and the start to the earlier of to and the end,
    // testing each day with occursOn.
    QDate d = qMax(from, p.patternStart);
    QDate last = to;
    if (!p.noEndDate && p.patternEnd.isValid())
        last = qMin(last, p.patternEnd);
    for (; d.isValid() && d <= last; d = d.addDays(1))
        if (occursOn(p, d)) {
            if (out.size() == kMostOccurrences) {
                if (cut)
                    *cut = true;
                break;
            }
            out.push_back(d);
        }
    return out;
}

QDate firstOccurrence(const Pattern& p)
{
    return nthOccurrence(p, 1);
}

QDate nthOccurrence(const Pattern& p, int n)
{
    // n outside 1 to kMostOccurrences gives an invalid date.
    if (!p.patternStart.isValid() || n < 1 || n > kMostOccurrences)
        return {};
    int seen = 0;
    QDate d = p.patternStart;
    // The window grows with n: n = 1 searches 11000 days, and n = 250 searches 3 × 11000 = 33000.
    const QDate stop = p.patternStart.addDays(qint64(kSearchDays) * qMax(1, n / 100 + 1));
    for (; d <= stop; d = d.addDays(1)) {
        // A pattern that ends before its n-th date gives an invalid date.
        if (!p.noEndDate && p.patternEnd.isValid() && d > p.patternEnd)
            return {};
        if (occursOn(p, d) && ++seen == n)
            return d;
    }
    return {};
}

int occurrenceCount(const Pattern& p)
{
    // An open-ended pattern gives 0, and one with more than kMostOccurrences dates gives -1.
    if (p.noEndDate || !p.patternEnd.isValid())
        return 0;
    bool cut = false;
    const qsizetype n = occurrenceDates(p, p.patternStart, p.patternEnd, &cut).size();
    return cut ? -1 : int(n);
}

QByteArray ruleText(const Pattern& given)
{
    // Filling first means a pattern with unset fields still gives a whole rule.
    const Pattern p = filled(given);
    const QByteArray n = QByteArray::number(every(p.interval));
    switch (p.recurrenceType) {
    case kRecursDaily: return "FREQ=DAILY;INTERVAL=" + n;
    case kRecursWeekly:
        // The pattern's weeks start on its start's weekday.
        return "FREQ=WEEKLY;INTERVAL=" + n + ";BYDAY=" + dayList(maskOf(p))
               + ";WKST=" + kDayCodes[dayIndex(p.patternStart)];
    case kRecursMonthly: return "FREQ=MONTHLY;INTERVAL=" + n + ";BYMONTHDAY=" + QByteArray::number(p.dayOfMonth);
    case kRecursMonthNth: return "FREQ=MONTHLY;INTERVAL=" + n + ";" + nthDays(p);
    case kRecursYearly:
        return "FREQ=YEARLY;INTERVAL=" + n + ";BYMONTH=" + QByteArray::number(p.monthOfYear)
               + ";BYMONTHDAY=" + QByteArray::number(p.dayOfMonth);
    case kRecursYearNth:
        return "FREQ=YEARLY;INTERVAL=" + n + ";BYMONTH=" + QByteArray::number(p.monthOfYear) + ";" + nthDays(p);
    // An unknown type is written as daily.
    default: return "FREQ=DAILY;INTERVAL=" + n;
    }
}

LocalZone localZone()
{
    LocalZone z;
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // With no system zone id, the name stays empty and the zone null, so setLocalTime writes
    // floating times and no VTIMEZONE.
    if (id.isEmpty())
        return z;
    // Every common spelling of UTC maps to libical's UTC zone under the one name "UTC".
    if (id == "UTC" || id == "Etc/UTC" || id == "Etc/GMT" || id == "GMT") {
        z.name = "UTC";
        z.zone = utc();
        return z;
    }
    // Other ids are looked up among libical's built-in zones. An id it lacks leaves zone null and
    // name empty, and times are then written floating.
    z.zone = icaltimezone_get_builtin_timezone(id.constData());
    if (z.zone)
        z.name = id;
    return z;
}

icalproperty* xProperty(icalcomponent* c, const char* name)
{
    // The first X property whose name matches in any letter case.
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (qstricmp(icalproperty_get_x_name(p), name) == 0)
            return p;
    return nullptr;
}

// ---- a series in its calendar ----

Series::Series(icalcomponent* calendar, icalcomponent* master) : m_calendar(calendar), m_master(master) {}

namespace {
// The text of a rule the parser could not read and removed, leaving an
// error in its place (a number beyond its range: an interval, a count, a
// date); empty when there is none.
QString unreadRule(icalcomponent* master)
{
    // Only errors that name RRULE, EXRULE or RDATE count. What follows "property: " is returned,
    // which for a line setAsideUnheldRules wrote is the rule's value.
    for (icalproperty* e = icalcomponent_get_first_property(master, ICAL_XLICERROR_PROPERTY); e;
         e = icalcomponent_get_next_property(master, ICAL_XLICERROR_PROPERTY)) {
        const QString text = QString::fromUtf8(icalproperty_get_xlicerror(e));
        if (!text.contains(QLatin1String("RRULE")) && !text.contains(QLatin1String("EXRULE"))
            && !text.contains(QLatin1String("RDATE")))
            continue;
        const qsizetype at = text.indexOf(QLatin1String("property: "));
        return at < 0 ? text : text.mid(at + 10);
    }
    return {};
}
} // namespace

bool Series::recurs() const
{
    // A rule that was set aside still counts as recurring, so pattern() refuses it instead of
    // reading a single appointment.
    return m_master
           && (icalcomponent_get_first_property(m_master, ICAL_RRULE_PROPERTY)
               || icalcomponent_get_first_property(m_master, ICAL_RDATE_PROPERTY) || !unreadRule(m_master).isEmpty());
}

std::optional<Pattern> Series::pattern(QString* why) const
{
    if (!m_master)
        return std::nullopt;
    const Timing t = timingOf(m_calendar, m_master);
    if (!t.start.isValid()) {
        if (why)
            *why = QStringLiteral("The appointment has no start.");
        return std::nullopt;
    }
    Pattern base;
    base.startTime = t.allDay ? QTime(0, 0) : t.start.time();
    base.duration = t.minutes;
    base.allDay = t.allDay;
    base.patternStart = t.start.date();
    // A single appointment reads as weekly on its start's weekday, with the start's time, length
    // and all-day flag.
    if (!recurs()) {
        base.recurrenceType = kRecursWeekly;
        base.dayOfWeekMask = dayBit(base.patternStart);
        return base;
    }
    try {
        // Each form a Pattern has no room for is refused before the rule is read.
        if (const QString unread = unreadRule(m_master); !unread.isEmpty())
            refuse(unread.toUtf8(), QStringLiteral("a number in it is out of range (an interval, a count or a date)"));
        if (icalcomponent_get_first_property(m_master, ICAL_RDATE_PROPERTY))
            throw QStringLiteral("The series has extra dates (RDATE), which a pattern cannot hold.");
        if (icalcomponent_get_first_property(m_master, ICAL_EXRULE_PROPERTY))
            throw QStringLiteral("The series leaves dates out by a rule (EXRULE), which a pattern cannot hold.");
        icalproperty* rp = icalcomponent_get_first_property(m_master, ICAL_RRULE_PROPERTY);
        if (icalcomponent_get_next_property(m_master, ICAL_RRULE_PROPERTY))
            throw QStringLiteral("The series has several rules (RRULE), which a pattern cannot hold.");
        const icalrecurrencetype rule = icalproperty_get_rrule(rp);
        const QByteArray text = ruleString(rule);
        for (icalcomponent* o : overridesOf(m_calendar, m_master)) {
            icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            icalparameter* range = icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER);
            if (range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE)
                throw QStringLiteral("A change of the series (RANGE=THISANDFUTURE) applies to all later "
                                     "occurrences, which a pattern cannot hold.");
        }

        // The rule alone refuses what no pattern holds before anything is
        // expanded: a rule every second has millions of occurrences a year.
        Pattern p = patternOfRule(rule, text, t.start.date());
        // Checked before the ten-year expansion, so a huge COUNT is never expanded.
        if (rule.count > kMostOccurrences)
            refuse(text, QStringLiteral("it counts %1 occurrences; a series is taken with at most %2")
                             .arg(rule.count)
                             .arg(kMostOccurrences));

        // What the server means: the rule from DTSTART over ten years.
        const QDate limit = t.start.date().addYears(kSpanYears);
        const QList<QDateTime> theirs = expandRule(rule, t.dtstart, limit);
        // A pattern always begins on an occurrence, so libical's first start must equal the local
        // start exactly, clock included.
        if (theirs.isEmpty() || theirs.first() != t.start)
            refuse(text, QStringLiteral("its start (DTSTART) is not one of its occurrences"));

        p.startTime = base.startTime;
        p.duration = base.duration;
        p.allDay = base.allDay;
        // With a COUNT the end is the date of the last occurrence. If ten years already hold the
        // whole count, that expansion is reused; otherwise the rule is expanded up to 31/12/9999.
        if (rule.count > 0) {
            // Ten years hold the whole count, or the count is expanded to its end.
            const QList<QDateTime> all =
                theirs.size() >= rule.count ? theirs : expandRule(rule, t.dtstart, QDate(9999, 12, 31));
            if (all.isEmpty())
                refuse(text, QStringLiteral("it has no occurrence"));
            p.noEndDate = false;
            p.patternEnd = all.last().date();
        } else if (!icaltime_is_null_time(rule.until)) {
            icaltimetype until = rule.until;
            p.noEndDate = false;
            if (until.is_date) {
                p.patternEnd = QDate(until.year, until.month, until.day);
            } else {
                if (!icaltime_is_utc(until))
                    until.zone = t.dtstart.zone; // a floating or local UNTIL is in the series' time
                const QDateTime end = toLocal(until);
                p.patternEnd = end.date();
                if (!t.allDay && end.time() < p.startTime)
                    p.patternEnd = p.patternEnd.addDays(-1);
            }
        }

        // An end libical gave beyond year 9999, or no end date at all, is refused.
        if (!p.noEndDate && (!p.patternEnd.isValid() || p.patternEnd.year() > 9999))
            refuse(text, QStringLiteral("its end is not a date a pattern can hold"));

        // The pattern's start: ours, else the start. A weekly rule whose week
        // start (WKST) groups other days into its weeks than seven-day blocks
        // from there fails the comparison below and is refused.
        QList<QDate> starts;
        // write() stores the pattern's own start here. It is tried first, and only when it is not
        // after DTSTART.
        if (icalproperty* x = xProperty(m_master, "X-ZARN-PATTERN-START")) {
            const char* v = icalproperty_get_value_as_string(x);
            const QDate s = dateOf(QByteArray(v ? v : ""));
            if (s.isValid() && s <= t.start.date())
                starts << s;
        }
        starts << t.start.date();
        // A candidate must have its first occurrence on DTSTART's date and give exactly the same
        // starts, in order and with their times, over the ten years.
        for (const QDate& s : starts) {
            Pattern candidate = p;
            candidate.patternStart = s;
            const QDate first = firstOccurrence(candidate);
            if (first != t.start.date())
                continue;
            QList<QDateTime> ours;
            for (const QDate& d : occurrenceDates(candidate, s, limit))
                ours.push_back(QDateTime(d, candidate.startTime));
            if (ours == theirs)
                return candidate;
        }
        refuse(text, QStringLiteral("its occurrences are not those of any pattern"));
    } catch (const QString& message) {
        // Every refusal ends here as nullopt, with its message in why when the caller asked.
        if (why)
            *why = message;
        return std::nullopt;
    }
}

std::vector<SeriesException> Series::exceptions() const
{
    std::vector<SeriesException> out;
    if (!m_master || !recurs())
        return out;
    const Timing t = timingOf(m_calendar, m_master);
    // By date: a series may leave out thousands of dates, and the same date
    // may come as an EXDATE and as an override.
    std::map<QDate, SeriesException> byDate;
    // The first entry for a date keeps its times and override. A later one can only mark the date
    // deleted, and a deleted date keeps no override. An EXDATE and a cancelled override on the
    // same date make one deleted entry.
    auto add = [&](const QDateTime& original, bool deleted, icalcomponent* o) {
        const QDate date = original.date();
        const auto [at, added] =
            byDate.try_emplace(date, SeriesException{date, QDateTime(date, t.allDay ? QTime(0, 0) : t.start.time()),
                                                     deleted, deleted ? nullptr : o});
        if (added)
            return;
        SeriesException& x = at->second;
        x.deleted = x.deleted || deleted;
        if (x.deleted)
            x.override = nullptr;
    };
    for (icalproperty* p = icalcomponent_get_first_property(m_master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m_master, ICAL_EXDATE_PROPERTY)) {
        icaltimetype v = timeValue(m_calendar, p);
        // A floating EXDATE is read in DTSTART's zone, as the series' other times are.
        if (!v.is_date && !icaltime_is_utc(v) && !v.zone)
            v.zone = t.dtstart.zone;
        const QDateTime at = toLocal(v);
        // An EXDATE that is no occurrence's start leaves out nothing.
        if (at.isValid() && (t.allDay || v.is_date || at.time() == t.start.time()))
            add(at, true, nullptr);
    }
    for (icalcomponent* o : overridesOf(m_calendar, m_master)) {
        icaltimetype v = timeValue(m_calendar, icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY));
        if (!v.is_date && !icaltime_is_utc(v) && !v.zone)
            v.zone = t.dtstart.zone;
        // A cancelled override counts as a deleted occurrence.
        add(toLocal(v), icalcomponent_get_status(o) == ICAL_STATUS_CANCELLED, o);
    }
    // std::map keeps the dates ascending, so the list comes out in date order.
    out.reserve(byDate.size());
    for (auto& [date, x] : byDate)
        out.push_back(x);
    return out;
}

void Series::write(const Pattern& given)
{
    if (!m_master)
        return;
    const Pattern p = filled(given);
    // Read before the rule changes. The new pattern's occursOn then decides which of these
    // exceptions stay.
    const std::vector<SeriesException> before = exceptions();
    // DTSTART moves to the pattern's first occurrence. If none lies within nthOccurrence's search,
    // it moves to the pattern start.
    QDate first = firstOccurrence(p);
    if (!first.isValid())
        first = p.patternStart;
    const QDateTime start(first, p.allDay ? QTime(0, 0) : p.startTime);

    // The EXDATEs go with the old rule; those on dates the new pattern still has are added back
    // below.
    removeAll(m_master, ICAL_DTSTART_PROPERTY);
    removeAll(m_master, ICAL_DTEND_PROPERTY);
    removeAll(m_master, ICAL_DURATION_PROPERTY);
    removeAll(m_master, ICAL_RRULE_PROPERTY);
    removeAll(m_master, ICAL_EXDATE_PROPERTY);
    removeX(m_master, "X-ZARN-PATTERN-START");
    setLocalTime(m_calendar, m_master, ICAL_DTSTART_PROPERTY, start, p.allDay);
    // An all-day length is rounded up to whole days, at least one: 1441 minutes gives 2 days, and
    // 0 gives 1.
    const QDateTime end =
        p.allDay ? start.addDays(qMax(1, (p.duration + 1439) / 1440)) : start.addSecs(qint64(p.duration) * 60);
    setLocalTime(m_calendar, m_master, ICAL_DTEND_PROPERTY, end, p.allDay);
    const QByteArray rule = ruleText(p) + endOfRule(p);
    icalcomponent_add_property(m_master, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
    // The pattern start is stored in the component, so pattern() can recover a start that lies
    // before the first occurrence.
    icalproperty* ps = icalproperty_new_x(p.patternStart.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    icalproperty_set_x_name(ps, "X-ZARN-PATTERN-START");
    icalproperty_add_parameter(ps, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(m_master, ps);

    // Exceptions keep their dates; those the pattern no longer has go.
    const Timing now = timingOf(m_calendar, m_master);
    for (const SeriesException& x : before) {
        // The original start moves to the new start time on the same date.
        const QDateTime original(x.originalDate, p.allDay ? QTime(0, 0) : p.startTime);
        const bool kept = occursOn(p, x.originalDate);
        // A deleted date the pattern still has becomes an EXDATE again; one it no longer has is
        // dropped.
        if (x.deleted && kept)
            icalcomponent_add_property(m_master, likeStart(ICAL_EXDATE_PROPERTY, now, original));
        if (x.override) {
            // An override on a date the pattern still has gets its RECURRENCE-ID rewritten; any
            // other override is removed and freed.
            if (kept) {
                removeAll(x.override, ICAL_RECURRENCEID_PROPERTY);
                icalcomponent_add_property(x.override, likeStart(ICAL_RECURRENCEID_PROPERTY, now, original));
            } else {
                icalcomponent_remove_component(m_calendar, x.override);
                icalcomponent_free(x.override);
            }
        }
    }
    // Cancelled overrides were counted as deleted occurrences above.
    for (icalcomponent* o : overridesOf(m_calendar, m_master))
        if (icalcomponent_get_status(o) == ICAL_STATUS_CANCELLED) {
            // These had no override in the list above, so the loop neither re-anchored nor freed
            // them. The EXDATE now stands for them.
            icalcomponent_remove_component(m_calendar, o);
            icalcomponent_free(o);
        }
}

void Series::clear()
{
    if (!m_master)
        return;
    // DTSTART and DTEND stay, so what remains is a single appointment at the series' start.
    removeAll(m_master, ICAL_RRULE_PROPERTY);
    removeAll(m_master, ICAL_RDATE_PROPERTY);
    removeAll(m_master, ICAL_EXRULE_PROPERTY);
    removeAll(m_master, ICAL_EXDATE_PROPERTY);
    removeX(m_master, "X-ZARN-PATTERN-START");
    for (icalcomponent* o : overridesOf(m_calendar, m_master)) {
        icalcomponent_remove_component(m_calendar, o);
        icalcomponent_free(o);
    }
}

void Series::deleteOccurrence(const QDateTime& originalStart)
{
    // Any override on that date goes first. An EXDATE is then added unless the date is already
    // deleted, so deleting the same date twice adds no second EXDATE.
    if (icalcomponent* o = overrideAt(originalStart, false)) {
        icalcomponent_remove_component(m_calendar, o);
        icalcomponent_free(o);
    }
    const Timing t = timingOf(m_calendar, m_master);
    for (const SeriesException& x : exceptions())
        if (x.deleted && x.originalDate == originalStart.date())
            return;
    icalcomponent_add_property(m_master, likeStart(ICAL_EXDATE_PROPERTY, t, originalStart));
}

icalcomponent* Series::overrideAt(const QDateTime& originalStart, bool make)
{
    // Overrides are matched by the local date of their RECURRENCE-ID, not by its time.
    const Timing t = timingOf(m_calendar, m_master);
    for (icalcomponent* o : overridesOf(m_calendar, m_master)) {
        icaltimetype v = timeValue(m_calendar, icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY));
        if (!v.is_date && !icaltime_is_utc(v) && !v.zone)
            v.zone = t.dtstart.zone;
        if (toLocal(v).date() == originalStart.date())
            return o;
    }
    // With make false, or without a calendar to hold a new component, nothing is made.
    if (!make || !m_calendar || m_calendar == m_master)
        return nullptr;
    // The new override is a clone of the master without its rule, exceptions and times. It gets a
    // RECURRENCE-ID and a DTSTART at the original start, and an end at the series' length.
    icalcomponent* o = icalcomponent_new_clone(m_master);
    for (icalproperty_kind k : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXRULE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY})
        removeAll(o, k);
    removeX(o, "X-ZARN-PATTERN-START");
    icalcomponent_add_property(o, likeStart(ICAL_RECURRENCEID_PROPERTY, t, originalStart));
    icalcomponent_add_property(o, likeStart(ICAL_DTSTART_PROPERTY, t, originalStart));
    const QDateTime end =
        t.allDay ? originalStart.addDays(qMax(1, t.minutes / 1440)) : originalStart.addSecs(qint64(t.minutes) * 60);
    icalcomponent_add_property(o, likeStart(ICAL_DTEND_PROPERTY, t, end));
    icalcomponent_add_component(m_calendar, o);
    return o;
}

QList<QDateTime> Series::patternStarts(const QDate& from, const QDate& to, bool* cut) const
{
    QList<QDateTime> out;
    // A rule pattern() refuses gives no starts here.
    const std::optional<Pattern> p = pattern(nullptr);
    if (!p)
        return out;
    // A single appointment gives its start when that falls between from and to.
    if (!recurs()) {
        if (p->patternStart >= from && p->patternStart <= to)
            out.push_back(QDateTime(p->patternStart, p->startTime));
        return out;
    }
    for (const QDate& d : occurrenceDates(*p, from, to, cut))
        out.push_back(QDateTime(d, p->startTime));
    return out;
}

QDateTime localTime(icalcomponent* calendar, icalcomponent* comp, int propertyKind, bool* isDate)
{
    // A null component or a missing property gives an invalid moment.
    icalproperty* p = comp ? icalcomponent_get_first_property(comp, icalproperty_kind(propertyKind)) : nullptr;
    if (!p)
        return {};
    const icaltimetype t = timeValue(calendar, p);
    if (isDate)
        *isDate = t.is_date;
    return toLocal(t);
}

void setLocalTime(icalcomponent* calendar, icalcomponent* comp, int propertyKind, const QDateTime& t, bool isDate)
{
    const icalproperty_kind kind = icalproperty_kind(propertyKind);
    // The old value always goes, so an invalid moment leaves the property absent.
    removeAll(comp, kind);
    if (!t.isValid())
        return;
    const LocalZone z = localZone();
    // The series' own start sets how far back the zone's rules go; an
    // occurrence's start only needs them there.
    const bool seriesStart =
        kind == ICAL_DTSTART_PROPERTY && !icalcomponent_get_first_property(comp, ICAL_RECURRENCEID_PROPERTY);
    if (!isDate)
        ensureVTimezone(calendar, z, t.date(), seriesStart);
    // Dates carry no zone. Date-times go in the system zone with its name as TZID, or floating
    // when libical has no such zone.
    icalcomponent_add_property(comp, newTimeProperty(kind, fromLocal(t, isDate, isDate ? nullptr : z.zone), z.name));
}

namespace {

// Whether the library keeps every number of a rule's value as written: it
// holds an interval and the BY lists in 16 bits (a day's ordinal times 8
// with it) and a count in 32, and a number beyond that wraps silently.
bool numbersHeld(const QByteArray& value)
{
    // 32767. BYDAY holds the ordinal times 8, so its limit is 32767 / 8 = 4095.
    constexpr qlonglong kShort = std::numeric_limits<short>::max();
    for (const QByteArray& part : value.split(';')) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = part.left(eq).trimmed().toUpper();
        qlonglong most = 0;
        // Only INTERVAL, COUNT and the BY lists are checked; FREQ, UNTIL, WKST and other parts
        // pass.
        if (name == "INTERVAL")
            most = kShort;
        else if (name == "COUNT")
            most = std::numeric_limits<int>::max();
        else if (name == "BYDAY")
            most = kShort / 8;
        else if (name.startsWith("BY"))
            most = kShort;
        else
            continue;
        for (QByteArray n : part.mid(eq + 1).split(',')) {
            n = n.trimmed();
            if (name == "BYDAY") {
                // "-2MO" is cut to "-2". "MO" and "+MO", which have no ordinal, are skipped.
                while (!n.isEmpty() && !QChar::isDigit(uchar(n.back())))
                    n.chop(1); // the day's code after its ordinal
                if (n.isEmpty() || n == "+" || n == "-")
                    continue;
            }
            bool ok = false;
            const qlonglong v = n.toLongLong(&ok);
            // A value that is not a whole number also sets the rule aside.
            if (!ok || v > most || v < -most)
                return false;
        }
    }
    return true;
}

QByteArray escapedText(QByteArray t)
{
    // Backslashes are escaped first, so the escapes added after them are not doubled.
    return t.replace('\\', "\\\\").replace(';', "\\;").replace(',', "\\,");
}

} // namespace

QByteArray setAsideUnheldRules(const QByteArray& text)
{
    // Every item read goes through here: one without a rule is not copied.
    const QByteArrayView rule("RULE");
    // Only the text's character is raised to upper case, because "RULE" already is; so "rrule" and
    // "EXRule" are found. Text with no "RULE" anywhere comes back unchanged.
    const auto noCase = [](char a, char b) { return QChar::toUpper(uchar(a)) == uchar(b); };
    if (std::search(text.begin(), text.end(), rule.begin(), rule.end(), noCase) == text.end())
        return text;
    QByteArray unfolded = text;
    // Folded lines (a line break followed by a blank or a tab) are joined, so a rule split across
    // lines is checked whole. The unfolded text replaces the original only when a rule was set
    // aside.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    QList<QByteArray> lines = unfolded.split('\n');
    bool setAside = false;
    for (QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // The property name stops before any parameter: "RRULE;X-A=1:FREQ=DAILY" gives "RRULE".
        const QByteArray name = line.left(colon).split(';').front().trimmed().toUpper();
        if (name != "RRULE" && name != "EXRULE")
            continue;
        QByteArray value = line.mid(colon + 1);
        // The CR is kept out of the value and put back at the end of the new line, so CRLF line
        // ends survive the join.
        if (value.endsWith('\r'))
            value.chop(1);
        if (numbersHeld(value))
            continue;
        // The error names the property and ends with "property: " and the rule, which is the form
        // unreadRule looks for after parsing.
        line = "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:"
               + escapedText("A number is beyond what the RECUR value holds in " + name
                             + " property. Removing entire property: " + value)
               + '\r';
        setAside = true;
    }
    // Nothing set aside gives back the original, still folded.
    return setAside ? lines.join('\n') : text;
}

QList<QDateTime> expandCalendarText(const QByteArray& text, int days, bool* cut)
{
    QList<QDateTime> out;
    // Each master VEVENT with an RRULE and a start is expanded up to `days` days after its start.
    // Overrides, and events whose rule was set aside, are skipped. The starts are appended event
    // by event, not sorted, and cut is shared by all events. A text the parser cannot read gives
    // an empty list.
    icalcomponent* calendar = icalparser_parse_string(setAsideUnheldRules(text).constData());
    if (!calendar)
        return out;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            continue;
        icalproperty* rp = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        const Timing t = timingOf(calendar, c);
        if (!rp || !t.start.isValid())
            continue;
        out += expandRule(icalproperty_get_rrule(rp), t.dtstart, t.start.date().addDays(days), cut);
    }
    icalcomponent_free(calendar);
    return out;
}

} // namespace zarn::office::outlook

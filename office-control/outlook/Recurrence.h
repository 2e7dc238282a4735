#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

// The recurrence of an appointment as the control's callers see it (type,
// interval, days, instance, pattern start and end, start time, duration)
// and as an iCalendar series holds it (DTSTART, RRULE, EXDATE and override
// events of the same UID). The pattern's meaning is the diary's: weeks are
// seven-day blocks counted from the pattern start, months and years are
// counted from the start's month and year, a month without the day has no
// occurrence, and "instance 5" is the last. A rule written by another
// program is taken only when it means exactly what a pattern can hold: the
// rule alone must name what a pattern has (no more often than daily, at most
// kMostOccurrences), then it is turned into a pattern and back, both are
// expanded over ten years, and any difference refuses it, with the reason
// naming the rule.

struct icalcomponent_impl;
typedef struct icalcomponent_impl icalcomponent;
struct _icaltimezone;
typedef struct _icaltimezone icaltimezone;
struct icalproperty_impl;
typedef struct icalproperty_impl icalproperty;

namespace zarn::office::outlook {

// RecurrenceType values.
enum RecurrenceType : int {
    kRecursDaily = 0,
    kRecursWeekly = 1,
    kRecursMonthly = 2,
    kRecursMonthNth = 3,
    kRecursYearly = 5,
    kRecursYearNth = 6,
};

struct Pattern {
    int recurrenceType = kRecursWeekly;
    int interval = 1;
    int dayOfWeekMask = 0; // Sunday 1, Monday 2 ... Saturday 64
    int dayOfMonth = 0;
    int instance = 0; // 1 to 4, 5 the last
    int monthOfYear = 0;
    QDate patternStart;
    QDate patternEnd; // the last date that may hold an occurrence; invalid with noEndDate
    bool noEndDate = true;
    QTime startTime;
    int duration = 0; // minutes
    bool allDay = false;

    bool operator==(const Pattern&) const = default;
};

// The most occurrences one expansion makes. An expansion that reaches it
// stops there and says so (`cut`); a rule that counts more (COUNT) is
// refused like any rule a pattern cannot hold, so its series is left as the
// other program wrote it.
constexpr int kMostOccurrences = 100000;

// Whether the pattern puts an occurrence on the date.
bool occursOn(const Pattern& p, const QDate& d);
// The pattern's dates from `from` to `to`, both included, at most kMostOccurrences.
QList<QDate> occurrenceDates(const Pattern& p, const QDate& from, const QDate& to, bool* cut = nullptr);
// The first occurrence on or after the pattern start; invalid when none comes
// within thirty years (or before the end).
QDate firstOccurrence(const Pattern& p);
// The date of the n-th occurrence (from 1); invalid when there is none or
// n is above kMostOccurrences.
QDate nthOccurrence(const Pattern& p, int n);
// The number of occurrences from the start to the end; 0 without an end, -1
// when there are more than kMostOccurrences.
int occurrenceCount(const Pattern& p);
// The RRULE value of the pattern, without its end.
QByteArray ruleText(const Pattern& p);

// The zone the control writes times in: the system's, by its IANA name.
struct LocalZone {
    QByteArray name;              // "Australia/Sydney"; empty: floating times
    icaltimezone* zone = nullptr; // libical's zone of that name
};
LocalZone localZone();

// One moved or deleted occurrence of a series.
struct SeriesException {
    QDate originalDate;
    QDateTime originalStart; // local
    bool deleted = false;
    icalcomponent* override = nullptr; // the changed occurrence; null when deleted
};

// The series of a master event inside its VCALENDAR.
class Series {
public:
    Series(icalcomponent* calendar, icalcomponent* master);

    bool recurs() const;
    // The pattern the master holds; std::nullopt with `why` when the rule is
    // one a pattern cannot hold exactly (why names the rule). A master that
    // does not recur gives the default pattern of the appointment (weekly on
    // its start's weekday, no end).
    std::optional<Pattern> pattern(QString* why) const;
    // Exceptions by original date: EXDATEs, cancelled overrides (deleted) and
    // overrides (moved or changed).
    std::vector<SeriesException> exceptions() const;

    // Writes the pattern: DTSTART at the first occurrence, DTEND, RRULE with
    // its end, the pattern start; deleted occurrences and overrides follow a
    // changed start time.
    void write(const Pattern& p);
    // Removes the rule, the deleted occurrences and the overrides.
    void clear();
    // Marks the occurrence that starts (by the pattern) at `originalStart` deleted.
    void deleteOccurrence(const QDateTime& originalStart);
    // The override of an occurrence, made from the master when missing.
    icalcomponent* overrideAt(const QDateTime& originalStart, bool make);

    // The series' occurrences by the pattern from `from` to `to` (local
    // starts), before exceptions; at most kMostOccurrences.
    QList<QDateTime> patternStarts(const QDate& from, const QDate& to, bool* cut = nullptr) const;

private:
    icalcomponent* m_calendar;
    icalcomponent* m_master;
};

// Time values of a component: local moments, whatever zone they were written in.
QDateTime localTime(icalcomponent* calendar, icalcomponent* comp, int propertyKind, bool* isDate = nullptr);
// Writes a local moment (or a date) with the local zone's TZID and VTIMEZONE.
void setLocalTime(icalcomponent* calendar, icalcomponent* comp, int propertyKind, const QDateTime& t, bool isDate);

// A property of our own (X-ZARN-...) or another program's by its name.
icalproperty* xProperty(icalcomponent* c, const char* name);

// The iCalendar text with each rule (RRULE, EXRULE) that holds a number the
// library cannot keep (it keeps an interval in 16 bits, so 65537 would read
// as 1 and a daily series) set aside before it is parsed, as the parser sets
// aside a rule it cannot read: an error property naming the rule as written.
// A text without such a rule comes back as it is.
QByteArray setAsideUnheldRules(const QByteArray& text);

// Expands the iCalendar texts' master events with libical (their rules, from
// DTSTART, for `days` days), as the local starts of the occurrences, at most
// kMostOccurrences for each event; used to weigh what a synchronisation costs.
QList<QDateTime> expandCalendarText(const QByteArray& text, int days, bool* cut = nullptr);

} // namespace zarn::office::outlook

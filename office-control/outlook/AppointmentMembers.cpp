/*
 * Answers and changes the appointment members of a control, working on items that hold iCalendar
 * data. dispatch routes a member name to its handler. Reads take the item's main event, or, when
 * an occurrence is selected, that occurrence's override or the series' times moved to its date.
 * Writes go through Item::edit with lambdas that locate their component again on whatever copy
 * they run on. Three pieces of state are shared between calls: the item whose pattern
 * GetRecurrencePattern fetched, together with a working copy of that pattern that
 * SetRecurrenceProperty changes and writes back at once; the selected occurrence's item and
 * original start; and a cache of the held pattern's exceptions. The recurrence and exception
 * members need GetRecurrencePattern (or GetAppointmentInstance) to run first.
 */
#include "office-control/outlook/AppointmentMembers.h"

#include <algorithm>

#include <libical/ical.h>

#include "office-control/outlook/DavStore.h"
#include "office-control/outlook/IcalText.h"
#include "office-control/outlook/PropertyValues.h"

namespace zarn::office::outlook {

namespace {

constexpr int kRecurrencePatternClass = 28; // the class number of a recurrence pattern object
// The reminder minutes answered when there is neither a start-relative alarm nor a stored number.
constexpr int kDefaultReminder = 15;

// Throws, so callers need no value after it. The number defaults to kErrorBadValue (5).
[[noreturn]] void fail(const QString& text, int32_t number = kErrorBadValue)
{
    throw Failure{number, text.toStdString()};
}

// An item with no main component fails the call with kErrorNoObject instead of being read as
// empty.
icalcomponent* needMaster(const Item& item)
{
    icalcomponent* m = item.mainComponent();
    if (!m)
        fail(QStringLiteral("The appointment holds no event."), kErrorNoObject);
    return m;
}

// allDay comes from DTSTART. For a timed event, 09:00 to 10:30 gives minutes() of 90. For an
// all-day event, 1 to 3 March gives 2 × 1440 = 2880.
struct Times {
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    // An all-day appointment lasts whole days, whatever the clock does between them.
    int minutes() const { return allDay ? int(start.date().daysTo(end.date())) * 1440 : int(start.secsTo(end) / 60); }
    // An all-day length is rounded up to whole days, with at least one: 1500 minutes gives
    // (1500+1439)/1440 = 2 days, and 0 gives 1 day. A timed end is the start plus `length`
    // minutes.
    void last(int length)
    {
        end = allDay ? QDateTime(start.date().addDays(qMax(1, (length + 1439) / 1440)), QTime(0, 0))
                     : start.addSecs(qint64(length) * 60);
    }
};

// The end comes from DTEND if present, else from DTSTART plus DURATION, else one day later for an
// all-day event and the start itself for a timed one.
Times timesOf(icalcomponent* calendar, icalcomponent* c)
{
    Times t;
    t.start = localTime(calendar, c, ICAL_DTSTART_PROPERTY, &t.allDay);
    bool endIsDate = false;
    t.end = localTime(calendar, c, ICAL_DTEND_PROPERTY, &endIsDate);
    if (!t.end.isValid()) {
        if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
            t.end = t.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(d)));
        else
            t.end = t.allDay ? t.start.addDays(1) : t.start;
    }
    return t;
}

// DURATION is removed because DTEND is always written here, and iCalendar forbids an event from
// carrying both.
void writeTimes(icalcomponent* calendar, icalcomponent* c, const Times& t)
{
    if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        icalcomponent_remove_property(c, d);
        icalproperty_free(d);
    }
    setLocalTime(calendar, c, ICAL_DTSTART_PROPERTY, t.start, t.allDay);
    setLocalTime(calendar, c, ICAL_DTEND_PROPERTY, t.end, t.allDay);
}

// The alarm that stands for the reminder: the first with a trigger relative to the start.
icalcomponent* reminderAlarm(icalcomponent* c)
{
    // A trigger with a null time is a duration trigger rather than an absolute moment, which is
    // how the reminder is told apart from other alarms. Alarms without any trigger are skipped.
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty* tr = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!tr)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(tr);
        if (icaltime_is_null_time(t.time))
            return a;
    }
    return nullptr;
}

int reminderMinutes(icalcomponent* c)
{
    if (icalcomponent* a = reminderAlarm(c)) {
        const icaltriggertype t = icalproperty_get_trigger(icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY));
        // A trigger fifteen minutes before the start is -900 seconds, which gives 15.
        return -icaldurationtype_as_int(t.duration) / 60;
    }
    // Without an alarm, the stored number is used, so the minutes survive while the reminder is
    // off. A missing or non-numeric value gives 15.
    bool ok = false;
    const int stored = icalText(c, "X-ZARN-REMINDER-MINUTES").toInt(&ok);
    return ok ? stored : kDefaultReminder;
}

void setTrigger(icalcomponent* alarm, int minutes)
{
    // Every trigger is removed first, so the alarm ends with exactly one.
    while (icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
        icalcomponent_remove_property(alarm, p);
        icalproperty_free(p);
    }
    // Minutes become a negative offset: 15 gives -900 seconds, before the start.
    icaltriggertype t = icaltriggertype_from_int(-minutes * 60);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(t));
}

void setReminder(icalcomponent* c, bool on)
{
    if (!on) {
        // The search restarts after each removal, so every start-relative alarm goes, not just the
        // first.
        while (icalcomponent* a = reminderAlarm(c)) {
            icalcomponent_remove_component(c, a);
            icalcomponent_free(a);
        }
        return;
    }
    // A reminder that is already on keeps its alarm and trigger. A new alarm takes
    // reminderMinutes, which, with no alarm present yet, is the stored number or 15.
    if (reminderAlarm(c))
        return;
    icalcomponent* a = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(a, icalproperty_new_description("Reminder"));
    setTrigger(a, reminderMinutes(c));
    icalcomponent_add_component(c, a);
}

// CREATED or LAST-MODIFIED fall back to DTSTAMP, so both date pairs still answer for items written
// without them.
QDateTime stampOf(icalcomponent* c, icalproperty_kind kind)
{
    QDateTime t = localTime(nullptr, c, kind);
    if (!t.isValid())
        t = localTime(nullptr, c, ICAL_DTSTAMP_PROPERTY);
    return t;
}

// PRIORITY 1–4 answers 2, 6 and above answers 0, and 5, 0 or an absent PRIORITY answer 1.
int importanceOf(icalcomponent* c)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
    const int pr = p ? icalproperty_get_priority(p) : 0;
    if (pr >= 1 && pr <= 4)
        return 2;
    if (pr >= 6)
        return 0;
    return 1;
}

// Cancellation is checked first, so a cancelled meeting answers 5 even with attendees. Any
// organizer or attendee gives 1, otherwise 0.
int meetingStatusOf(icalcomponent* c)
{
    if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED)
        return 5;
    if (icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY))
        return 1;
    return 0;
}

// Only PRIVATE and CONFIDENTIAL answer 2. PUBLIC, any other class or no CLASS answer 0, matching
// the write side, which writes PRIVATE for 2 and PUBLIC otherwise.
int sensitivityOf(icalcomponent* c)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_CLASS_PROPERTY);
    if (!p)
        return 0;
    const icalproperty_class k = icalproperty_get_class(p);
    return k == ICAL_CLASS_PRIVATE || k == ICAL_CLASS_CONFIDENTIAL ? 2 : 0;
}

// The names the two appointment members take, in the order they are tried.
struct Row {
    const char* name;
    const char* stored; // a text property, else null
};

// setProperty writes all six names through this table. getProperty reads only the first three
// through it and has its own branches for Location, Mileage and Subject, which read the same
// properties.
const Row kTextRows[] = {{"Billing", "X-ZARN-BILLING"},     {"Body", "DESCRIPTION"},
                         {"Companies", "X-ZARN-COMPANIES"}, {"Location", "LOCATION"},
                         {"Mileage", "X-ZARN-MILEAGE"},     {"Subject", "SUMMARY"}};

// Names are matched exactly, with case. Any other name gives null.
const char* textRow(const QString& name)
{
    for (const Row& r : kTextRows)
        if (name == QLatin1String(r.name))
            return r.stored;
    return nullptr;
}

} // namespace

// Only a reference to the store is kept, so the store must outlive these members.
AppointmentMembers::AppointmentMembers(DavStore& store) : m_store(store) {}

// An occurrence applies only to the very Item it was selected on, compared by address, not to
// another copy of the same appointment.
std::optional<QDateTime> AppointmentMembers::occurrenceOf(const Item& item) const
{
    if (m_occurrenceItem.get() == &item)
        return m_occurrenceStart;
    return std::nullopt;
}

// Answers false for a name it does not know, leaving it for other member sets. A missing text
// argument reads as empty. Members that select an occurrence may replace `current`.
bool AppointmentMembers::dispatch(std::string_view name, const Args& args, std::shared_ptr<Item>& current,
                                  Answer& answer)
{
    auto text = [&](size_t i) { return QString::fromStdString(i < args.size() ? args[i].text : std::string()); };
    auto item = [&]() -> Item& {
        if (!current)
            fail(QStringLiteral("No Appointment is current."), kErrorNoObject);
        return *current;
    };
    if (name == "GetAppointmentProperty")
        answer = Answer::string(getProperty(item(), text(0)).toStdString());
    else if (name == "SetAppointmentProperty")
        answer = Answer::boolean(setProperty(item(), text(0), text(1)));
    else if (name == "GetRecurrencePattern") {
        // Called only for its failure when nothing is current, because getRecurrencePattern needs
        // the shared pointer itself.
        item();
        answer = Answer::boolean(getRecurrencePattern(current));
    } else if (name == "ClearRecurrencePattern")
        answer = Answer::boolean(clearRecurrencePattern(item()));
    else if (name == "GetRecurrenceProperty")
        answer = Answer::string(getRecurrenceProperty(text(0)).toStdString());
    else if (name == "SetRecurrenceProperty") {
        // SetRecurrenceProperty works on the held pattern, not on `current`. `current` is used
        // only for message captions, and the member answers an empty string.
        setRecurrenceProperty(current, text(0), text(1));
        answer = Answer::string({});
    } else if (name == "GetExceptionProperty")
        answer =
            Answer::string(getExceptionProperty(current, args.empty() ? 0 : args[0].number, text(1)).toStdString());
    else if (name == "GetAppointmentInstance")
        answer = Answer::boolean(getAppointmentInstance(current, text(0)));
    else
        return false;
    return true;
}

QString AppointmentMembers::getProperty(Item& item, const QString& name)
{
    icalcomponent* calendar = item.calendar();
    icalcomponent* master = needMaster(item);
    // With an occurrence selected, its override is read if there is one. Otherwise the series'
    // times are moved to the occurrence's date with the same length: a series at 09:00–10:30 on 1
    // March, read for its occurrence on 8 March, answers 09:00–10:30 on 8 March.
    const std::optional<QDateTime> occ = occurrenceOf(item);
    Series series(calendar, master);
    icalcomponent* c = master;
    Times times = timesOf(calendar, master);
    bool overridden = false;
    if (occ) {
        if (icalcomponent* o = overrideOf(item, *occ)) {
            c = o;
            times = timesOf(calendar, o);
            overridden = true;
        } else {
            // The length is taken before the start moves, because last() rebuilds the end from the
            // new start.
            const int minutes = times.minutes();
            times.start = QDateTime(occ->date(), times.start.time());
            times.last(minutes);
        }
    }
    auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("AllDayEvent"))
        return yesNoText(times.allDay);
    if (const char* stored = textRow(name); stored && (is("Billing") || is("Body") || is("Companies")))
        return icalText(c, stored);
    if (is("CreatedDate"))
        return dateText(stampOf(c, ICAL_CREATED_PROPERTY).date());
    if (is("CreatedTime"))
        return timeText(stampOf(c, ICAL_CREATED_PROPERTY).time());
    if (is("Duration"))
        return numberText(times.minutes());
    if (is("End"))
        return dateTimeText(times.end);
    if (is("EndDate"))
        return dateText(times.end.date());
    if (is("EndTime"))
        return timeText(times.end.time());
    // The href belongs to the whole series, so every occurrence answers the same EntryID.
    if (is("EntryID"))
        return item.href();
    if (is("Folder"))
        return m_store.folderName(Kind::Appointment);
    if (is("IsRecurring"))
        return yesNoText(series.recurs());
    if (is("Importance"))
        return numberText(importanceOf(c));
    if (is("ModifiedDate"))
        return dateText(stampOf(c, ICAL_LASTMODIFIED_PROPERTY).date());
    if (is("ModifiedTime"))
        return timeText(stampOf(c, ICAL_LASTMODIFIED_PROPERTY).time());
    if (is("Location"))
        return icalText(c, "LOCATION");
    if (is("MeetingStatus"))
        return numberText(meetingStatusOf(c));
    if (is("MessageClass")) {
        const QString mc = icalText(c, "X-ZARN-MESSAGE-CLASS");
        return mc.isEmpty() ? QStringLiteral("IPM.Appointment") : mc;
    }
    if (is("Mileage"))
        return icalText(c, "X-ZARN-MILEAGE");
    // Answers 3 for a selected occurrence with an override, 2 for one without, 1 for a recurring
    // item with no occurrence selected, and 0 otherwise.
    if (is("RecurrenceState"))
        return numberText(occ ? (overridden ? 3 : 2) : series.recurs() ? 1 : 0);
    if (is("ReminderMinutesBeforeStart"))
        return numberText(reminderMinutes(c));
    if (is("ReminderSet"))
        return yesNoText(reminderAlarm(c) != nullptr);
    if (is("Sensitivity"))
        return numberText(sensitivityOf(c));
    if (is("Start"))
        return dateTimeText(times.start);
    if (is("StartDate"))
        return dateText(times.start.date());
    if (is("StartTime"))
        return timeText(times.start.time());
    if (is("Subject"))
        return icalText(c, "SUMMARY");
    // An unknown name only sends a message and answers empty text. The call does not fail.
    sendMessage("Unknown Property " + name.toStdString());
    return {};
}

bool AppointmentMembers::setProperty(Item& item, const QString& name, const QString& value)
{
    // Called up front so that an item without an event fails before any edit is queued.
    needMaster(item);
    const std::optional<QDateTime> occ = occurrenceOf(item);
    // Every write finds its component again, so that it can be made again on
    // a newer copy of the item.
    auto target = [occ](Item& it) {
        icalcomponent* master = it.mainComponent();
        if (!master)
            return master;
        return occ ? Series(it.calendar(), master).overrideAt(*occ, true) : master;
    };
    auto is = [&](const char* n) { return name == QLatin1String(n); };

    if (const char* stored = textRow(name)) {
        // Captured by value: the lambda may run after this call, when `name` and `value` are gone.
        item.edit([=](Item& it) {
            if (icalcomponent* c = target(it))
                setIcalText(c, stored, value);
        });
        return true;
    }
    if (is("MessageClass")) {
        item.edit([=](Item& it) {
            if (icalcomponent* c = target(it))
                setIcalText(c, "X-ZARN-MESSAGE-CLASS", value);
        });
        return true;
    }
    if (is("Sensitivity")) {
        // A value that is not a number counts as not 2 and writes PUBLIC instead of failing. Every
        // CLASS is removed first, so exactly one remains.
        bool two = false;
        try {
            two = parseNumber(value) == 2;
        } catch (const Failure&) {
        }
        item.edit([=](Item& it) {
            if (icalcomponent* c = target(it)) {
                while (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CLASS_PROPERTY)) {
                    icalcomponent_remove_property(c, p);
                    icalproperty_free(p);
                }
                icalcomponent_add_property(c, icalproperty_new_class(two ? ICAL_CLASS_PRIVATE : ICAL_CLASS_PUBLIC));
            }
        });
        return true;
    }
    if (is("ReminderSet")) {
        // The value is parsed before edit, so a parse failure leaves the item untouched.
        const bool on = parseYesNo(value);
        item.edit([=](Item& it) {
            if (icalcomponent* c = target(it))
                setReminder(c, on);
        });
        return true;
    }
    if (is("ReminderMinutesBeforeStart")) {
        const int minutes = parseNumber(value);
        item.edit([=](Item& it) {
            if (icalcomponent* c = target(it)) {
                // The number is always stored, so it survives ReminderSet False and is used when
                // the reminder is turned on again. An existing alarm's trigger is updated at once.
                setIcalText(c, "X-ZARN-REMINDER-MINUTES", QString::number(minutes));
                if (icalcomponent* a = reminderAlarm(c))
                    setTrigger(a, minutes);
            }
        });
        return true;
    }
    if (is("AllDayEvent") || is("Duration") || is("End") || is("Start")) {
        const Form form = is("AllDayEvent") ? Form::YesNo : is("Duration") ? Form::Number : Form::DateTime;
        const Value v = parseValue(form, value);
        icalcomponent* master = item.mainComponent();
        Series series(item.calendar(), master);
        // For a recurring series with no occurrence selected, the four time properties change the
        // pattern rather than DTSTART and DTEND, and the pattern is written back whole.
        if (!occ && series.recurs()) {
            // The series' times are its pattern's.
            QString why;
            std::optional<Pattern> p = series.pattern(&why);
            if (!p)
                fail(why);
            if (is("AllDayEvent")) {
                p->allDay = v.yes;
                if (v.yes) {
                    p->startTime = QTime(0, 0);
                    // Turning all-day on rounds the length up to whole days: 90 becomes 1440, and
                    // 1500 becomes 2880.
                    p->duration = qMax(1, (p->duration + 1439) / 1440) * 1440;
                }
            } else if (is("Duration")) {
                p->duration = v.number;
            } else if (is("End")) {
                // The end of the first date the series was given.
                const QDateTime start(p->patternStart, p->startTime);
                // A time-only End is measured from the pattern's start time, a full one from its
                // first date. With a start of 09:00, 10:30 gives 90. A negative length is clamped
                // to 0.
                p->duration = isTimeOnly(v.moment) ? int(p->startTime.secsTo(v.moment.time()) / 60)
                                                   : int(start.secsTo(v.moment) / 60);
                if (p->duration < 0)
                    p->duration = 0;
            } else {
                p->startTime = v.moment.time();
                // A time-only Start moves the time and keeps the first date.
                if (!isTimeOnly(v.moment))
                    p->patternStart = v.moment.date();
            }
            // Copied so that the lambda owns the pattern after this call returns.
            const Pattern written = *p;
            item.edit([written](Item& it) {
                if (icalcomponent* m = it.mainComponent())
                    Series(it.calendar(), m).write(written);
            });
            return true;
        }
        // The write is made again on a newer copy after this call has
        // returned: it holds which property it sets, never `name` itself.
        enum class Which { AllDay, Duration, End, Start };
        const Which which = is("AllDayEvent") ? Which::AllDay
                            : is("Duration")  ? Which::Duration
                            : is("End")       ? Which::End
                                              : Which::Start;
        item.edit([target, occ, v, which](Item& it) {
            icalcomponent* c = target(it);
            if (!c)
                return;
            Times t = timesOf(it.calendar(), c);
            // An override without its own DTSTART takes the master's times as the base for the
            // change.
            if (occ && c != it.mainComponent() && !t.start.isValid()) {
                t = timesOf(it.calendar(), it.mainComponent());
            }
            // Taken before any change so that a new Start keeps the old length.
            const int minutes = t.minutes();
            if (which == Which::AllDay) {
                if (v.yes && !t.allDay) {
                    // Turning all-day on widens to midnights around every day touched. 09:00–10:30
                    // on 1 March gives last = 2 March, so the event runs from 1 March 00:00 to 2
                    // March 00:00. qMax ensures at least one day. Turning it off only clears the
                    // flag and keeps the times.
                    const QDate last = t.end.time() > QTime(0, 0) ? t.end.date().addDays(1) : t.end.date();
                    t.start = QDateTime(t.start.date(), QTime(0, 0));
                    t.end = QDateTime(qMax(last, t.start.date().addDays(1)), QTime(0, 0));
                }
                t.allDay = v.yes;
            } else if (which == Which::Duration) {
                t.last(v.number);
            } else if (which == Which::End) {
                t.end = isTimeOnly(v.moment) ? QDateTime(t.start.date(), v.moment.time()) : v.moment;
            } else {
                t.start = isTimeOnly(v.moment) ? QDateTime(t.start.date(), v.moment.time()) : v.moment;
                t.last(minutes);
            }
            writeTimes(it.calendar(), c, t);
        });
        return true;
    }
    // An unknown name still answers true after the message.
    sendMessage("Unknown Property " + name.toStdString());
    return true;
}

// When the pattern cannot be read, the held item is dropped before failing, so later recurrence
// members fail too. On success, the item and a copy of its pattern are held for the later members.
bool AppointmentMembers::getRecurrencePattern(const std::shared_ptr<Item>& current)
{
    Series series(current->calendar(), needMaster(*current));
    QString why;
    const std::optional<Pattern> p = series.pattern(&why);
    if (!p) {
        m_patternItem.reset();
        fail(why);
    }
    m_patternItem = current;
    m_pattern = *p;
    return true;
}

bool AppointmentMembers::clearRecurrencePattern(Item& item)
{
    // A non-recurring item answers false with a message instead of failing.
    if (!Series(item.calendar(), needMaster(item)).recurs()) {
        sendMessage("not Recurrence");
        return false;
    }
    item.edit([](Item& it) {
        if (icalcomponent* m = it.mainComponent())
            Series(it.calendar(), m).clear();
    });
    // The series no longer has occurrences, so a selection on this item is dropped. The held
    // pattern is kept.
    if (m_occurrenceItem.get() == &item)
        m_occurrenceItem.reset();
    return true;
}

// Answers from the held copy, including unwritten defaults, not from the item. A field that does
// not apply to the type answers 0: DayOfMonth for a weekly pattern gives 0.
QString AppointmentMembers::getRecurrenceProperty(const QString& name)
{
    if (!m_patternItem)
        fail(QStringLiteral("No recurrence pattern is held (GetRecurrencePattern)."), kErrorNoObject);
    const Pattern& p = m_pattern;
    auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("Class"))
        return numberText(kRecurrencePatternClass);
    if (is("DayOfMonth"))
        return numberText(p.recurrenceType == kRecursMonthly || p.recurrenceType == kRecursYearly ? p.dayOfMonth : 0);
    if (is("DayOfWeekMask"))
        return numberText(p.recurrenceType == kRecursWeekly || p.recurrenceType == kRecursMonthNth
                                  || p.recurrenceType == kRecursYearNth
                              ? p.dayOfWeekMask
                              : 0);
    if (is("Duration"))
        return numberText(p.duration);
    if (is("EndTime"))
        return dateTimeText(QDateTime(timeOnlyDate(), p.startTime).addSecs(qint64(p.duration) * 60));
    if (is("Interval"))
        return numberText(p.interval);
    if (is("Instance"))
        return numberText(p.recurrenceType == kRecursMonthNth || p.recurrenceType == kRecursYearNth ? p.instance : 0);
    if (is("MonthOfYear"))
        return numberText(p.recurrenceType == kRecursYearly || p.recurrenceType == kRecursYearNth ? p.monthOfYear : 0);
    if (is("NoEndDate"))
        return yesNoText(p.noEndDate);
    if (is("Occurrences")) {
        const int n = occurrenceCount(p);
        // A negative count stands for a series beyond kMostOccurrences, which fails instead of
        // being answered.
        if (n < 0)
            fail(QStringLiteral("The series has more than %1 occurrences.").arg(kMostOccurrences));
        return numberText(n);
    }
    if (is("PatternEndDate"))
        return dateText(p.noEndDate ? QDate() : p.patternEnd);
    if (is("PatternStartDate"))
        return dateText(p.patternStart);
    if (is("RecurrenceType"))
        return numberText(p.recurrenceType);
    if (is("StartTime"))
        return dateTimeText(QDateTime(timeOnlyDate(), p.startTime));
    if (is("Exception Count"))
        return numberText(qint64(patternExceptions().size()));
    // The changed and deleted dates, comma-joined, each marked '-' for deleted and '+' otherwise,
    // in the order of the exceptions.
    if (is("Exception List")) {
        QStringList entries;
        for (const SeriesException& x : patternExceptions())
            entries << (x.deleted ? QLatin1Char('-') : QLatin1Char('+')) + dateText(x.originalDate);
        return entries.join(QLatin1Char(','));
    }
    sendMessage("Unknown Property : " + name.toStdString());
    return {};
}

// Subject and Start are read through getProperty, so with an occurrence selected the caption shows
// that occurrence's start.
QString AppointmentMembers::boxTitle(const std::shared_ptr<Item>& current)
{
    if (!current)
        fail(QStringLiteral("No Appointment is current."), kErrorNoObject);
    return getProperty(*current, QStringLiteral("Subject")) + QLatin1Char(' ')
           + getProperty(*current, QStringLiteral("Start"));
}

// Each change is written to the held item at once. An out-of-range value is replaced by a default
// after a warning captioned with boxTitle. An unknown name only sends a message, before the check
// that a pattern is held.
void AppointmentMembers::setRecurrenceProperty(const std::shared_ptr<Item>& current, const QString& name,
                                               const QString& value)
{
    auto is = [&](const char* n) { return name == QLatin1String(n); };
    auto warn = [&](const QString& text) { sendMessage(boxTitle(current).toStdString(), text.toStdString()); };
    static const char* const kNames[] = {"DayOfMonth",  "DayOfWeekMask",  "Duration",         "EndTime",
                                         "Interval",    "Instance",       "MonthOfYear",      "NoEndDate",
                                         "Occurrences", "PatternEndDate", "PatternStartDate", "RecurrenceType",
                                         "StartTime"};
    bool known = false;
    for (const char* n : kNames)
        known = known || is(n);
    if (!known) {
        sendMessage("Unknown property " + name.toStdString());
        return;
    }
    try {
        if (!m_patternItem)
            fail(QStringLiteral("No recurrence pattern is held (GetRecurrencePattern)."), kErrorNoObject);
        Pattern& p = m_pattern;
        if (is("DayOfMonth")) {
            int n = parseNumber(value);
            if (n < 1 || n > 31) {
                warn(QStringLiteral("The DayOfMonth is invalid %1 it will use a default value of the first day")
                         .arg(value));
                n = 1;
            }
            p.dayOfMonth = n;
        } else if (is("DayOfWeekMask")) {
            int n = parseNumber(value);
            // Masks above 127 become 127. Masks below 1 become 2, which the message calls Mondays
            // only.
            if (n > 127) {
                warn(QStringLiteral("The DayOfWeekMask is invalid %1 it will use a default value of Every Day").arg(n));
                n = 127;
            }
            if (n < 1) {
                warn(QStringLiteral("The DayOfWeekMask is invalid %1 it will use a default value of Mondays only")
                         .arg(n));
                n = 2;
            }
            p.dayOfWeekMask = n;
        } else if (is("Duration")) {
            p.duration = parseNumber(value);
        } else if (is("EndTime")) {
            const QTime end = parseDateTime(value).time();
            // An end before the start wraps past midnight: 22:00 to 01:00 gives -1260 + 1440 =
            // 180.
            int minutes = p.startTime.secsTo(end) / 60;
            if (minutes < 0)
                minutes += 24 * 60;
            p.duration = minutes;
        } else if (is("Interval")) {
            p.interval = parseNumber(value);
        } else if (is("Instance")) {
            p.instance = parseNumber(value);
        } else if (is("MonthOfYear")) {
            int n = parseNumber(value);
            if (n < 1 || n > 12) {
                warn(QStringLiteral("The MonthOfYear is invalid %1 it will use a default value of January").arg(value));
                n = 1;
            }
            p.monthOfYear = n;
        } else if (is("NoEndDate")) {
            p.noEndDate = parseYesNo(value);
            // Giving a series an end when it had no end date puts the end at its tenth occurrence.
            if (!p.noEndDate && !p.patternEnd.isValid())
                p.patternEnd = nthOccurrence(p, 10);
        } else if (is("Occurrences")) {
            const int n = parseNumber(value);
            if (n > kMostOccurrences)
                fail(QStringLiteral("A series may have at most %1 occurrences.").arg(kMostOccurrences));
            // Counted on an open-ended copy, so the current end date cannot cut the count short.
            // With n = 5, the end becomes the date of the fifth occurrence.
            Pattern open = p;
            open.noEndDate = true;
            const QDate last = nthOccurrence(open, n);
            if (!last.isValid())
                fail(QStringLiteral("The pattern has no occurrence number %1.").arg(n));
            p.noEndDate = false;
            p.patternEnd = last;
        } else if (is("PatternEndDate")) {
            const QDateTime t = parseDateTime(value);
            // A date for which isNoDate holds means the series has no end.
            p.noEndDate = isNoDate(t.date());
            p.patternEnd = p.noEndDate ? QDate() : t.date();
        } else if (is("PatternStartDate")) {
            p.patternStart = parseDateTime(value).date();
        } else if (is("RecurrenceType")) {
            int n = parseNumber(value);
            // Types 0–3, 5 and 6 are kept. 4 and anything out of range become 0.
            if (n < 0 || n > 6 || n == 4) {
                warn(
                    QStringLiteral("The RecurranceType is invalid %1 it will use a default value of Daily").arg(value));
                n = 0;
            }
            p.recurrenceType = n;
        } else if (is("StartTime")) {
            // A date with the time is the series' first date too.
            const QDateTime t = parseDateTime(value);
            // An all-day pattern keeps a midnight start whatever time is given.
            p.startTime = p.allDay ? QTime(0, 0) : t.time();
            if (!isTimeOnly(t))
                p.patternStart = t.date();
        }
        // Written after every accepted change, including a replaced default.
        writePattern();
    } catch (const Failure& f) {
        sendMessage(boxTitle(current).toStdString(),
                    name.toStdString() + " : " + value.toStdString() + " : " + f.description);
        throw;
    }
}

// Writes to the held pattern's item, which need not be `current`. The copy lets the lambda run
// later on a newer copy of the item.
void AppointmentMembers::writePattern()
{
    const Pattern written = m_pattern;
    m_patternItem->edit([written](Item& it) {
        if (icalcomponent* m = it.mainComponent())
            Series(it.calendar(), m).write(written);
    });
}

QString AppointmentMembers::getExceptionProperty(std::shared_ptr<Item>& current, int instance, const QString& name)
{
    auto is = [&](const char* n) { return name == QLatin1String(n); };
    // Any other name answers empty text without needing a held pattern.
    if (!is("OriginalDate") && !is("Deleted") && !is("Get Appointment"))
        return {};
    if (!m_patternItem)
        fail(QStringLiteral("No recurrence pattern is held (GetRecurrencePattern)."), kErrorNoObject);
    const std::vector<SeriesException>& all = patternExceptions();
    // instance is 1-based over the held pattern's exceptions. Out of range fails with number 9.
    if (instance < 1 || size_t(instance) > all.size())
        fail(QStringLiteral("There is no exception %1 (the pattern has %2).").arg(instance).arg(all.size()), 9);
    const SeriesException& x = all[size_t(instance - 1)];
    if (is("OriginalDate"))
        return dateText(x.originalDate);
    if (is("Deleted"))
        return yesNoText(x.deleted);
    if (x.deleted)
        fail(QStringLiteral("The occurrence of %1 was deleted; it has no appointment.").arg(dateText(x.originalDate)),
             kErrorOfficeCall);
    // Get Appointment selects the occurrence: the pattern's item becomes current, and later reads
    // find its override by the original start.
    current = m_patternItem;
    m_occurrenceItem = m_patternItem;
    m_occurrenceStart = x.originalStart;
    return QStringLiteral("Appointment Found");
}

bool AppointmentMembers::getAppointmentInstance(std::shared_ptr<Item>& current, const QString& entryDate)
{
    // Parse and lookup failures are kept, not thrown, so the search by original start below can
    // still succeed. If it finds nothing, the kept failure is thrown.
    std::optional<Failure> failure;
    QDateTime at;
    try {
        at = parseDateTime(entryDate);
        if (!current)
            fail(QStringLiteral("No Appointment is current."), kErrorNoObject);
        if (!getRecurrencePattern(current))
            return false;
        Series series(m_patternItem->calendar(), needMaster(*m_patternItem));
        const std::vector<SeriesException>& all = patternExceptions();
        const Pattern& p = m_pattern;
        if (series.recurs()) {
            // A regular occurrence at that moment, or a changed one that starts then.
            const bool regular = occursOn(p, at.date()) && (p.allDay || at.time() == p.startTime);
            const auto x = std::find_if(all.begin(), all.end(),
                                        [&](const SeriesException& e) { return e.originalDate == at.date(); });
            if (regular && x == all.end()) {
                m_occurrenceItem = m_patternItem;
                m_occurrenceStart = QDateTime(at.date(), p.startTime);
                return true;
            }
            // An override whose current DTSTART equals `at` is a moved occurrence, found by where
            // it went.
            for (const SeriesException& e : all)
                if (e.override && localTime(m_patternItem->calendar(), e.override, ICAL_DTSTART_PROPERTY) == at) {
                    m_occurrenceItem = m_patternItem;
                    m_occurrenceStart = e.originalStart;
                    return true;
                }
        }
        fail(QStringLiteral("No occurrence of the appointment starts at %1.").arg(dateTimeText(at)), kErrorOfficeCall);
    } catch (const Failure& f) {
        failure = f;
    }
    // A moved or changed occurrence is found by where it was.
    if (!m_patternItem)
        throw *failure;
    // An invalid `at` (a failed parse) matches nothing. A deleted occurrence at that original
    // start stops the search and fails.
    for (const SeriesException& e : patternExceptions())
        if (at.isValid() && e.originalStart == at) {
            if (e.deleted)
                break;
            current = m_patternItem;
            m_occurrenceItem = m_patternItem;
            m_occurrenceStart = e.originalStart;
            return true;
        }
    throw *failure;
}

// Other items ask the series directly. For the held item, the cached exceptions are
// binary-searched, which relies on their being sorted by original date. For example, an occurrence
// on 8 March is found only by an exception dated 8 March.
icalcomponent* AppointmentMembers::overrideOf(Item& item, const QDateTime& occurrence)
{
    if (m_patternItem.get() != &item)
        return Series(item.calendar(), needMaster(item)).overrideAt(occurrence, false);
    // Every override is among the exceptions, by date.
    const std::vector<SeriesException>& all = patternExceptions();
    const auto at = std::lower_bound(all.begin(), all.end(), occurrence.date(),
                                     [](const SeriesException& x, const QDate& d) { return x.originalDate < d; });
    if (at == all.end() || at->originalDate != occurrence.date())
        return nullptr;
    // A deleted occurrence keeps no override among them.
    return at->override ? at->override : Series(item.calendar(), needMaster(item)).overrideAt(occurrence, false);
}

// Rebuilt whenever the held item or its revision differs from the cache's. The weak pointer keeps
// the cache from holding an item alive. A rebuild replaces the vector, so references from an
// earlier call must not be kept.
const std::vector<SeriesException>& AppointmentMembers::patternExceptions()
{
    if (m_exceptionsItem.lock() != m_patternItem || m_exceptionsRevision != m_patternItem->revision()) {
        m_exceptions = Series(m_patternItem->calendar(), needMaster(*m_patternItem)).exceptions();
        m_exceptionsItem = m_patternItem;
        m_exceptionsRevision = m_patternItem->revision();
    }
    return m_exceptions;
}

// Fails only for a recurring item whose pattern cannot be read. An item without an event, or a
// non-recurring one, passes.
void AppointmentMembers::checkSave(Item& item) const
{
    icalcomponent* master = item.mainComponent();
    if (!master)
        return;
    Series series(item.calendar(), master);
    if (!series.recurs())
        return;
    QString why;
    if (!series.pattern(&why))
        fail(why + QStringLiteral(" The appointment is left as it is on the server."));
}

// Answers false when nothing is current or no occurrence is selected on it. The occurrence is
// deleted by its original start, so a moved occurrence is found where it was.
bool AppointmentMembers::deleteOccurrence(std::shared_ptr<Item>& current)
{
    if (!current)
        return false;
    const std::optional<QDateTime> occ = occurrenceOf(*current);
    if (!occ)
        return false;
    checkSave(*current);
    const QDateTime original = *occ;
    current->edit([original](Item& it) {
        if (icalcomponent* m = it.mainComponent())
            Series(it.calendar(), m).deleteOccurrence(original);
    });
    // What is left current is the series.
    m_occurrenceItem.reset();
    return true;
}

} // namespace zarn::office::outlook

/*
 * Expands stored appointments into dated occurrences for a range of days. expand takes the
 * once-only appointments first, then each recurring frequency, and tests every day in the range
 * against a Pattern built from the appointment while walking that series' exceptions in date
 * order. occurrenceValues decides whether an occurrence is listed in the mode, and at which date
 * and time; addOccurrence then appends it. Reads of the shared lists happen under
 * AppointmentQueueLock. FetchAppointment keeps a private copy so that OccursOn can test the
 * pattern outside the lock.
 */
#include "diary/AppointmentSourceClass.h"

#include <algorithm>
#include <mutex>

#include "diary/AppointmentQueues.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// What the patterns ask of a day, worked out once per day of an expansion.
struct Day {
    int32_t date = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0;          // 0 Sunday .. 6 Saturday
    bool lastOfMonth = false; // the next day is in another month
    bool lastWeek = false;    // a week later is in another month
};

// Computes the calendar facts once per date. For example, day 25 of a 31-day month has lastWeek
// true (25 + 7 > 31) and lastOfMonth false, while day 24 has lastWeek false because 31 is not
// above 31.
Day dayOf(int32_t date)
{
    const DateTime::Ymd ymd = DateTime::toYmd(date);
    const int length = DateTime::daysInMonth(ymd.year, ymd.month);
    return {date, ymd.year, ymd.month, ymd.day, DateTime::weekday(date), ymd.day == length, ymd.day + 7 > length};
}

// 1 .. 4 for "First" .. "Fourth", 5 for "Last", 0 for any other text.
int weekNumber(const QString& word)
{
    static const char* const words[] = {"First", "Second", "Third", "Fourth", "Last"};
    for (int i = 0; i < 5; ++i)
        if (word == QLatin1String(words[i]))
            return i + 1;
    return 0;
}

// 0 .. 6 for "Sun" .. "Sat", -1 for any other text.
int weekdayNumber(const QString& word)
{
    static const char* const words[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i)
        if (word == QLatin1String(words[i]))
            return i;
    return -1;
}

// An appointment's pattern with its texts and first date worked out once.
struct Pattern {
    // Holds a reference to the appointment, so a Pattern must not outlive it. The first date and
    // the two month-option texts are converted once here rather than for every day.
    explicit Pattern(const Appointment& a)
        : a(a),
          first(DateTime::toYmd(a.APPOINTMENTDATE)),
          week(weekNumber(a.MONTHWHICHWEEK)),
          weekday(weekdayNumber(a.MONTHWHICHDAY))
    {}

    bool within(int32_t date) const
    {
        // A day belongs to the series from its first date on. RECURRINGUNTILDATE ends the series
        // only when RECURRINGUNTIL is 1, and that date itself still counts.
        return date >= a.APPOINTMENTDATE && !(a.RECURRINGUNTIL == 1 && date > a.RECURRINGUNTILDATE);
    }

    bool matches(const Day& d) const
    {
        if (!within(d.date))
            return false;
        switch (a.FREQUENCY) {
        case 0:
        // Frequencies 0 and 1 occur only on the first date.
        case 1: return d.date == a.APPOINTMENTDATE;
        // Occurs every DAYFREQUENCY days, with 0 or less treated as 1. For example, DAYFREQUENCY 3
        // matches first + 6 (6 % 3 == 0) but not first + 7; the difference is never negative
        // because within has already rejected earlier days.
        case 2: return (d.date - a.APPOINTMENTDATE) % std::max<int32_t>(1, a.DAYFREQUENCY) == 0;
        // Bit n of WEEKDAYMASK selects weekday n, with 0 as Sunday. For example, a day 10 days
        // after the first date falls in block 1; with WEEKFREQUENCY 2, 1 % 2 is 1, so that block
        // is skipped.
        case 3:
            // Weeks are seven-day blocks counted from the first date, not calendar weeks.
            return (a.WEEKDAYMASK & (1 << d.weekday)) != 0
                   && ((d.date - a.APPOINTMENTDATE) / 7) % std::max<int>(1, a.WEEKFREQUENCY) == 0;
        case 4: {
            // Counts whole calendar months from the first date. For example, a first date in month
            // 11 and a day in month 2 of the next year give 12 + 2 - 11 = 3, which passes
            // MONTHFREQUENCY 1 or 3 but not 2.
            const int months = (d.year - first.year) * 12 + d.month - first.month;
            if (months % std::max<int>(1, a.MONTHFREQUENCY) != 0)
                return false;
            switch (a.MONTHOPTIONS) {
            // MONTHOPTIONS 1 is the first of the month, 2 the last day, 3 day number
            // MONTHOPTIONDAY and 4 a weekday in a given week; any other value never matches.
            case 1: return d.day == 1;
            case 2: return d.lastOfMonth;
            case 3: return d.day == a.MONTHOPTIONDAY;
            case 4:
                if (d.weekday != weekday || week == 0)
                    return false;
                // Week 5 means the final such weekday, which is any matching day in the month's
                // last seven days; other weeks count from day 1. For example, day 15 gives 1 + 14
                // / 7 = 3. Unrecognised texts (week 0, weekday -1) never match.
                return week == 5 ? d.lastWeek : 1 + (d.day - 1) / 7 == week;
            default: return false;
            }
        }
        // Recurs yearly on the first date's day and month, so a first date of 29 February matches
        // only in years that have that day.
        case 5: return d.day == first.day && d.month == first.month;
        default: return false;
        }
    }

    const Appointment& a;
    DateTime::Ymd first;
    int week;
    int weekday;
};

// The values of one occurrence in the mode, from the appointment and the
// occurrence's exception (null when none); false when the mode leaves it out.
bool occurrenceValues(const Appointment& a, const AptmntExc* x, int32_t date, uint8_t mode, int32_t& outDate,
                      int32_t& outTime, uint8_t& outReminder)
{
    // The outputs start as the plain occurrence, so they are set on every return path, including
    // the ones that return false.
    outDate = date;
    outTime = a.APPOINTMENTTIME;
    outReminder = a.REMINDER;
    if (x) {
        if (x->APPOINTMENTREMOVED != 0 || x->EXCEPTIONAPPOINTMENTID > 0)
            return false; // deleted, or replaced by an appointment listed on its own
        // A dismissed reminder only clears the flag here; in the other two modes the occurrence is
        // still listed.
        if (a.REMINDER != 0 && x->REMINDERCANCELLED != 0)
            outReminder = 0;
        if (mode == AppointmentSourceClass::TimeEntries && x->WORKITEMID != 0)
            return false;
        if (mode == AppointmentSourceClass::Reminders) {
            if (x->REMINDERCANCELLED != 0 || a.REMINDER == 0)
                return false;
            // A row written for another reason (a time entry) has no moment
            // of its own and reminds at the normal one.
            if (x->REMINDERDATE > 0) {
                // A moved reminder is listed at its own date and time instead of the occurrence's.
                outDate = x->REMINDERDATE;
                outTime = x->REMINDERTIME;
                return true;
            }
        }
    }
    if (mode == AppointmentSourceClass::Reminders) {
        if (a.REMINDER == 0)
            return false;
        // Otherwise the reminder is due the given minutes before the start, on the occurrence's
        // date. For example, REMINDERMINUTESBEFORE 15 gives APPOINTMENTTIME - 15 * kMinute.
        outTime = a.APPOINTMENTTIME - a.REMINDERMINUTESBEFORE * DateTime::kMinute;
    }
    return true;
}

// Lists one occurrence; with `texts`, the appointment's type, subject,
// location and note are copied into it.
AppointmentInstance& addOccurrence(AppointmentInstanceQueue& queue, const Appointment& a, int32_t originalDate,
                                   int32_t date, int32_t time, uint8_t reminder, bool texts)
{
    // The returned reference points into the vector and stays valid only until the next
    // emplace_back, which may reallocate. expand uses it at once through visit.
    AppointmentInstance& e = queue.emplace_back();
    e.APPOINTMENTID = a.AppointmentId;
    e.ORIGINALDATE = originalDate;
    e.DATE = date;
    e.TIME = time;
    e.DURATION = a.DURATION;
    e.ALLDAYEVENT = a.ALLDAYEVENT;
    e.REMINDER = reminder;
    if (texts) {
        e.APPOINTMENTTYPE = a.APPOINTMENTTYPE;
        e.SUBJECT = a.SUBJECT;
        e.LOCATION = a.LOCATION;
        e.DESCRIPTION = a.Note.size() > 1000 ? a.Note.left(1000) : a.Note;
    }
    return e;
}

} // namespace

bool patternOccursOn(const Appointment& a, int32_t date)
{
    // Builds a fresh Pattern and Day on every call, whereas expand shares one Day per date across
    // all series.
    return Pattern(a).matches(dayOf(date));
}

bool occurrenceStands(const Appointment& a, const AptmntExc* x, int32_t date)
{
    // Frequencies outside 2..5 are treated as once only, so only the first date can stand.
    const bool once = a.FREQUENCY < 2 || a.FREQUENCY > 5;
    if (once ? date != a.APPOINTMENTDATE : !patternOccursOn(a, date))
        return false;
    return !x || (x->APPOINTMENTREMOVED == 0 && x->EXCEPTIONAPPOINTMENTID == 0);
}

void AppointmentSourceClass::BindAppointmentQueues()
{
    BindAppointmentQueues(appointmentQueues());
}

void AppointmentSourceClass::BindAppointmentQueues(AppointmentQueues& queues)
{
    m_queues = &queues;
}

uint8_t AppointmentSourceClass::ExpandAppointments(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate,
                                                   int32_t endDate, uint8_t mode)
{
    return expand(queue, user, startDate, endDate, mode, nullptr);
}

uint8_t AppointmentSourceClass::ExpandAppointments(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate,
                                                   int32_t endDate, uint8_t mode, const Visit& visit,
                                                   uint64_t* revision)
{
    return expand(queue, user, startDate, endDate, mode, &visit, revision);
}

uint64_t AppointmentSourceClass::changedAt(const Appointment& a) const
{
    return m_queues ? m_queues->changedAt(a) : 0;
}

uint64_t AppointmentSourceClass::placedAt() const
{
    return m_queues ? m_queues->placedAt() : 0;
}

uint8_t AppointmentSourceClass::expand(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate,
                                       int32_t endDate, uint8_t mode, const Visit* visit, uint64_t* revision)
{
    // When the source is unbound, it shows the message and returns 5 before clearing, so the queue
    // keeps its old contents.
    if (!m_queues) {
        showMessage(QStringLiteral("Appointments"), QStringLiteral("Lock is null"), Icon::Exclamation);
        return 5;
    }
    // The lock is held for the whole expansion, including every visit call; this is why a visit
    // must not call back into the source.
    std::lock_guard lock(m_queues->AppointmentQueueLock);
    if (revision)
        *revision = m_queues->revision();
    queue.clear();
    // An inverted range gives an empty queue and returns 0.
    if (endDate < startDate)
        return 0;

    // occurrenceValues writes these and add reads them, so each add must directly follow a
    // successful occurrenceValues for the same occurrence.
    int32_t outDate = 0, outTime = 0;
    uint8_t outReminder = 0;
    const auto add = [&](const Appointment& a, int32_t originalDate) {
        // When a visit is given, the texts are left out because the visitor reads them from the
        // appointment it is handed.
        AppointmentInstance& e = addOccurrence(queue, a, originalDate, outDate, outTime, outReminder, !visit);
        if (visit)
            (*visit)(e, a);
    };
    m_queues->forOneOff(user, startDate, endDate, [&](const Appointment& a) {
        if (mode == Reminders && a.REMINDER == 0)
            return;
        const AptmntExc* x = m_queues->findException(a.AppointmentId, a.APPOINTMENTDATE);
        if (occurrenceValues(a, x, a.APPOINTMENTDATE, mode, outDate, outTime, outReminder))
            add(a, a.APPOINTMENTDATE);
    });

    // Computes one Day per date in the range, indexed by date - startDate. The loop below always
    // stays within startDate..endDate, so every index is in range.
    std::vector<Day> days;
    days.reserve(std::size_t(endDate - startDate + 1));
    for (int32_t d = startDate; d <= endDate; ++d)
        days.push_back(dayOf(d));

    const auto expandSeries = [&](const Appointment& a) {
        if (mode == Reminders && a.REMINDER == 0)
            return;
        const Pattern p(a);
        int32_t last = endDate;
        if (a.RECURRINGUNTIL == 1)
            last = std::min(last, a.RECURRINGUNTILDATE);
        // Walks the exceptions with a single forward pointer alongside the ascending days, which
        // needs them in ascending ExceptionDate order. Exceptions on days the pattern skips are
        // passed over.
        auto [x, end] = m_queues->exceptionsOf(a.AppointmentId);
        for (int32_t d = std::max(startDate, a.APPOINTMENTDATE); d <= last; ++d) {
            const Day& day = days[std::size_t(d - startDate)];
            if (!p.matches(day))
                continue;
            while (x != end && x->ExceptionDate < d)
                ++x;
            const AptmntExc* own = (x != end && x->ExceptionDate == d) ? x : nullptr;
            if (occurrenceValues(a, own, d, mode, outDate, outTime, outReminder))
                add(a, d);
        }
    };
    // The queue ends up ordered as once-only appointments, then series grouped by frequency 2 to
    // 5, with until flag 0 before flag 1 within each frequency; callers that need date order sort
    // it themselves.
    for (uint8_t frequency = 2; frequency <= 5; ++frequency) {
        m_queues->forRecurring(user, frequency, 0, INT32_MIN, expandSeries);
        // A series that ended before the range adds nothing.
        m_queues->forRecurring(user, frequency, 1, startDate, expandSeries);
    }
    return 0;
}

bool AppointmentSourceClass::FetchAppointment(int32_t id)
{
    if (!m_queues)
        return false;
    std::lock_guard lock(m_queues->AppointmentQueueLock);
    const Appointment* a = m_queues->find(id);
    if (!a)
        return false;
    // The copy is taken under the lock, so later reads of current() need no lock.
    m_current = *a;
    return true;
}

bool AppointmentSourceClass::OccursOn(int32_t id, int32_t date, uint8_t mode, int32_t* occurrenceDate,
                                      int32_t* occurrenceTime, uint8_t* reminder)
{
    // Requires an earlier FetchAppointment for the same id; otherwise, or when unbound, it returns
    // false without looking anything up.
    if (!m_queues || m_current.AppointmentId != id)
        return false;
    int32_t outDate = 0, outTime = 0;
    uint8_t outReminder = 0;
    {
        // Only the exception lookup needs the lock; the pattern test below works on the private
        // copy.
        std::lock_guard lock(m_queues->AppointmentQueueLock);
        const AptmntExc* x = m_queues->findException(id, date);
        if (!occurrenceValues(m_current, x, date, mode, outDate, outTime, outReminder))
            return false;
    }
    if (!patternOccursOn(m_current, date))
        return false;
    // The outputs are written only after both the exception and the pattern checks pass.
    if (occurrenceDate)
        *occurrenceDate = outDate;
    if (occurrenceTime)
        *occurrenceTime = outTime;
    if (reminder)
        *reminder = outReminder;
    return true;
}

int32_t AppointmentSourceClass::FindConflict(int32_t id, int32_t date, int32_t time, int32_t untilDate,
                                             uint8_t untilFlag, int32_t user, uint8_t allDay, int32_t duration)
{
    (void)untilDate;
    (void)untilFlag; // only the start date is examined, for a series too
    AppointmentInstanceQueue queue;
    // Expands only the start date, in Occurrences mode; an unbound source reports no conflict.
    if (ExpandAppointments(queue, user, date, date, Occurrences) != 0)
        return 0;
    const auto span = [](bool wholeDay, int32_t start, int32_t minutes) {
        // An all-day entry is treated as starting at 1 and lasting 1440 minutes.
        return wholeDay ? std::pair<int64_t, int64_t>{1, 1440} : std::pair<int64_t, int64_t>{start, minutes};
    };
    const auto [t, length] = span(allDay != 0, time, duration);
    for (const AppointmentInstance& e : queue) {
        if (e.APPOINTMENTID == id)
            continue;
        const auto [t2, length2] = span(e.ALLDAYEVENT != 0, e.TIME, e.DURATION);
        // When the other entry starts earlier, it conflicts only if its end passes the new start.
        // Otherwise, equal starts conflict, as does a new end that passes the other's start. An
        // end exactly equal to a start is not greater, so entries that only touch pass.
        const bool overlap =
            t2 < t ? t2 + length2 * DateTime::kMinute > t : (t2 == t || t + length * DateTime::kMinute > t2);
        if (overlap)
            return date;
    }
    return 0;
}

} // namespace zarn

/*
 * Maps the task property names used by the control onto the iCalendar VTODO of an Item.
 * taskProperty reads from the component and turns stamps, dates, priority and status into the
 * control's texts and numbers. setTaskProperty first checks the value and builds a change closure,
 * then applies it in Item::edit and stamps the change. Values that cannot convert therefore throw
 * or return before anything is edited. Status, priority and reminders are translated in both
 * directions by paired helpers, such as statusOf and writeStatus, or priorityOf and the Priority
 * writer.
 */
#include "office-control/outlook/TaskProperties.h"

#include <libical/ical.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include "office-control/Control.h"
#include "office-control/outlook/IcalText.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/LineBreaks.h"
#include "office-control/outlook/PropertyValues.h"
#include "office-control/outlook/Recurrence.h"

namespace zarn::office::outlook {

namespace {

// Indexed by TaskStatus, so position i is the text of status i; taskStatusOf relies on that order.
const char* const kStatusTexts[] = {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"};
// Indexed by TaskPriority: 0 Low, 1 Medium, 2 High.
const char* const kPriorityTexts[] = {"Low", "Medium", "High"};

// EntryID and Folder are accepted here but taskProperty returns an empty string for them. Creation
// and modification stamps can only be read.
const char* const kReadNames[] = {"Body",     "CreationDate", "CreationTime", "DueDate",         "EntryID",
                                  "Folder",   "ModifiedDate", "ModifiedTime", "PercentComplete", "Priority",
                                  "Reminder", "ReminderDate", "ReminderTime", "Subject",         "StartDate",
                                  "Status"};
const char* const kWriteNames[] = {"Subject",  "Body",         "StartDate", "DueDate", "PercentComplete",
                                   "Priority", "ReminderDate", "Reminder",  "Status"};

// Exact, case-sensitive match against each name in turn.
template <size_t N>
bool among(const char* const (&names)[N], const QString& name)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

[[noreturn]] void refuse(const QString& text)
{
    throw Failure{kErrorBadValue, text.toStdString()};
}

// Removes and frees every property of the kind, however many there are.
void removeAll(icalcomponent* c, icalproperty_kind k)
{
    while (icalproperty* p = icalcomponent_get_first_property(c, k)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// Maps STATUS back to the five statuses. CANCELLED reads as Deferred, and an open to-do may be
// narrowed by X-ZARN-STATUS, where only Waiting or Deferred count. A missing STATUS with a
// COMPLETED stamp reads as Completed. With STATUS:NEEDS-ACTION and a COMPLETED stamp the result is
// still NotStarted, because p is set.
TaskStatus statusOf(icalcomponent* c)
{
    const icalproperty* p = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    switch (p ? icalproperty_get_status(p) : ICAL_STATUS_NONE) {
    case ICAL_STATUS_INPROCESS: return TaskStatus::InProgress;
    case ICAL_STATUS_COMPLETED: return TaskStatus::Completed;
    case ICAL_STATUS_CANCELLED: return TaskStatus::Deferred;
    case ICAL_STATUS_NEEDSACTION:
    case ICAL_STATUS_NONE:
        // Waiting and deferred tasks are open to-dos that say which they are;
        // another program setting the status itself overrules that.
        if (const std::optional<TaskStatus> s = taskStatusOf(icalText(c, "X-ZARN-STATUS")))
            if (*s == TaskStatus::Waiting || *s == TaskStatus::Deferred)
                return *s;
        if (!p && icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
            return TaskStatus::Completed;
        return TaskStatus::NotStarted;
    default: return TaskStatus::NotStarted;
    }
}

// Resets both the standard status and the marker, then writes one STATUS. Waiting and Deferred
// become NEEDS-ACTION plus the marker text, so that statusOf can read them back.
void writeStatus(icalcomponent* c, TaskStatus s)
{
    removeAll(c, ICAL_STATUS_PROPERTY);
    setIcalText(c, "X-ZARN-STATUS", {});
    const icalproperty_status st = s == TaskStatus::InProgress  ? ICAL_STATUS_INPROCESS
                                   : s == TaskStatus::Completed ? ICAL_STATUS_COMPLETED
                                                                : ICAL_STATUS_NEEDSACTION;
    icalcomponent_add_property(c, icalproperty_new_status(st));
    if (s == TaskStatus::Waiting || s == TaskStatus::Deferred)
        setIcalText(c, "X-ZARN-STATUS", taskStatusText(s));
    // Completion keeps an existing COMPLETED time and adds the current UTC time only when none
    // exists. Any other status drops the stamp, so statusOf cannot read it as done.
    if (s == TaskStatus::Completed) {
        if (!icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
            icalcomponent_add_property(c, icalproperty_new_completed(
                                              icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    } else {
        removeAll(c, ICAL_COMPLETED_PROPERTY);
    }
}

// The priority as its number: iCalendar 1 to 4 high, 5 (and none) medium, 6 to 9 low.
int priorityOf(icalcomponent* c)
{
    const icalproperty* p = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
    // A missing property counts as 0, which falls through to Medium, like 5.
    const int v = p ? icalproperty_get_priority(p) : 0;
    if (v >= 1 && v <= 4)
        return int(TaskPriority::High);
    if (v >= 6)
        return int(TaskPriority::Low);
    return int(TaskPriority::Medium);
}

// The first alarm of the task and when it goes off (local), or null.
icalcomponent* alarmOf(icalcomponent* c)
{
    return icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT);
}

// Reads only the first alarm's first trigger. An absolute trigger in UTC is converted to local
// time and a floating one is used unchanged. A relative trigger is added to DTSTART, or to DUE
// with RELATED=END: a duration of -900 seconds before a 09:00 start gives 08:45. With no trigger
// or no base time the result is invalid.
QDateTime reminderOf(const Item& item, icalcomponent* c)
{
    icalcomponent* a = alarmOf(c);
    icalproperty* p = a ? icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY) : nullptr;
    if (!p)
        return {};
    const icaltriggertype t = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(t.time)) {
        // An absolute trigger is UTC (or floating, taken as local).
        const icaltimetype u = t.time;
        QDateTime when(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, u.second));
        if (icaltime_is_utc(u)) {
            when.setTimeZone(QTimeZone::utc());
            return when.toLocalTime();
        }
        return when;
    }
    // Relative to the start, or to the due date with RELATED=END.
    icalparameter* rel = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
    const bool end = rel && icalparameter_get_related(rel) == ICAL_RELATED_END;
    const QDateTime base = localTime(item.calendar(), c, end ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
    if (!base.isValid())
        return {};
    return base.addSecs(icaldurationtype_as_int(t.duration));
}

// Reuses the first alarm or creates a DISPLAY alarm whose description is the subject, or
// "Reminder" when there is none. Its triggers are always replaced by one absolute UTC trigger,
// whatever kind was there before.
void writeReminder(icalcomponent* c, const QDateTime& when)
{
    icalcomponent* a = alarmOf(c);
    if (!a) {
        a = icalcomponent_new_valarm();
        icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        const QString subject = storedText(icalText(c, "SUMMARY")).text;
        icalcomponent_add_property(a, icalproperty_new_description(subject.isEmpty() ? "Reminder"
                                                                                     : subject.toUtf8().constData()));
        icalcomponent_add_component(c, a);
    }
    removeAll(a, ICAL_TRIGGER_PROPERTY);
    const QDateTime u = when.toUTC();
    // Starts from a null time so every field not set below stays cleared; the zone marks it as
    // UTC.
    icaltimetype t = icaltime_null_time();
    t.year = u.date().year();
    t.month = u.date().month();
    t.day = u.date().day();
    t.hour = u.time().hour();
    t.minute = u.time().minute();
    t.second = u.time().second();
    t.zone = icaltimezone_get_utc_timezone();
    icaltriggertype trigger;
    trigger.time = t;
    trigger.duration = icaldurationtype_null_duration();
    icalproperty* p = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(a, p);
}

// Local date of a DTSTART or DUE property, invalid when it is missing.
QDate dateOf(const Item& item, icalcomponent* c, icalproperty_kind k)
{
    return localTime(item.calendar(), c, k).date();
}

} // namespace

QString taskStatusText(TaskStatus s)
{
    return QString::fromLatin1(kStatusTexts[int(s)]);
}

std::optional<TaskStatus> taskStatusOf(const QString& text)
{
    for (int i = 0; i < int(std::size(kStatusTexts)); ++i)
        if (text == QLatin1String(kStatusTexts[i]))
            return TaskStatus(i);
    return std::nullopt;
}

QString taskPriorityText(TaskPriority p)
{
    return QString::fromLatin1(kPriorityTexts[int(p)]);
}

bool isTaskReadName(const QString& name)
{
    return among(kReadNames, name);
}

bool isTaskWriteName(const QString& name)
{
    return among(kWriteNames, name);
}

// A long form is rebuilt as day/month/year before parsing: "December 7, 2026 9:30AM" becomes
// "07/12/2026 9:30AM". Month names are matched in English long or short form, ignoring case, so
// "dec" also works. An unknown month word falls back to parsing the whole text unchanged.
QDateTime parseTaskMoment(const QString& text)
{
    // "December 7, 2026" and "December 7, 2026 9:30AM": the long date the
    // program writes for tasks, in English month names whatever the locale.
    static const QRegularExpression longForm(
        QStringLiteral("^\\s*([A-Za-z]+)\\s+(\\d{1,2}),\\s*(\\d{4})(?:\\s+(.+?))?\\s*$"));
    if (const QRegularExpressionMatch m = longForm.match(text); m.hasMatch()) {
        const QLocale english(QLocale::English);
        int month = 0;
        for (int i = 1; i <= 12 && !month; ++i)
            if (m.captured(1).compare(english.monthName(i, QLocale::LongFormat), Qt::CaseInsensitive) == 0
                || m.captured(1).compare(english.monthName(i, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
                month = i;
        if (month) {
            const QString date = QStringLiteral("%1/%2/%3")
                                     .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                                     .arg(month, 2, 10, QLatin1Char('0'))
                                     .arg(m.captured(3));
            return parseDateTime(m.captured(4).isEmpty() ? date : date + QLatin1Char(' ') + m.captured(4));
        }
    }
    return parseDateTime(text);
}

// Unknown names give an empty string. Missing values give defaults: 0 for PercentComplete, and an
// invalid date for dates and reminders.
QString taskProperty(const Item& item, const QString& name)
{
    icalcomponent* c = componentOf(item);
    const auto is = [&](const char* n) { return name == QLatin1String(n); };
    if (is("Body"))
        return icalText(c, "DESCRIPTION");
    if (is("CreationDate"))
        return dateText(icalStamp(c, ICAL_CREATED_PROPERTY).date());
    if (is("CreationTime"))
        return timeText(icalStamp(c, ICAL_CREATED_PROPERTY).time());
    if (is("DueDate"))
        return dateText(dateOf(item, c, ICAL_DUE_PROPERTY));
    if (is("ModifiedDate"))
        return dateText(icalStamp(c, ICAL_LASTMODIFIED_PROPERTY).date());
    if (is("ModifiedTime"))
        return timeText(icalStamp(c, ICAL_LASTMODIFIED_PROPERTY).time());
    if (is("PercentComplete")) {
        const icalproperty* p = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY);
        return numberText(p ? icalproperty_get_percentcomplete(p) : 0);
    }
    if (is("Priority"))
        return numberText(priorityOf(c));
    if (is("Reminder"))
        return yesNoText(alarmOf(c) != nullptr);
    if (is("ReminderDate"))
        return dateText(reminderOf(item, c).date());
    if (is("ReminderTime")) {
        const QDateTime t = reminderOf(item, c);
        // Without a reminder the time reads as midnight rather than empty.
        return timeText(t.isValid() ? t.time() : QTime(0, 0));
    }
    if (is("Subject"))
        return icalText(c, "SUMMARY");
    if (is("StartDate"))
        return dateText(dateOf(item, c, ICAL_DTSTART_PROPERTY));
    if (is("Status"))
        return numberText(int(statusOf(c)));
    return {};
}

TaskWrite setTaskProperty(Item& item, const QString& name, const QString& value)
{
    const auto is = [&](const char* n) { return name == QLatin1String(n); };
    // A blank date leaves the task unchanged, so these properties cannot be cleared through this
    // call.
    const bool dated = is("StartDate") || is("DueDate") || is("ReminderDate");
    if (dated && value.trimmed().isEmpty())
        return TaskWrite::Done;
    componentOf(item);
    std::function<void(Item&, icalcomponent*)> change;
    if (is("Subject") || is("Body")) {
        const char* stored = is("Subject") ? "SUMMARY" : "DESCRIPTION";
        change = [=](Item&, icalcomponent* c) { setIcalText(c, stored, value); };
    } else if (is("StartDate") || is("DueDate")) {
        // Only the date is kept: "December 7, 2026 9:30AM" is written as 2026-12-07 at midnight.
        const QDate d = parseTaskMoment(value).date();
        const icalproperty_kind k = is("StartDate") ? ICAL_DTSTART_PROPERTY : ICAL_DUE_PROPERTY;
        change = [=](Item& it, icalcomponent* c) {
            setLocalTime(it.calendar(), c, k, QDateTime(d, QTime(0, 0)), true);
        };
    } else if (is("PercentComplete")) {
        const int n = parseNumber(value);
        if (n < 0 || n > 100)
            refuse(QStringLiteral("The percentage complete %1 is not between 0 and 100.").arg(n));
        change = [=](Item&, icalcomponent* c) {
            removeAll(c, ICAL_PERCENTCOMPLETE_PROPERTY);
            icalcomponent_add_property(c, icalproperty_new_percentcomplete(n));
        };
    } else if (is("Priority")) {
        // The number the program keeps (0, 1, 2), or its text.
        const QString v = value.trimmed();
        // Scans all three levels, so "2" or "high" give 2 and "Normal" gives Medium. An empty
        // value keeps -1, which removes PRIORITY and later reads back as Medium.
        int level = -1;
        for (int i = 0; i < 3; ++i)
            if (v == QString::number(i) || v.compare(taskPriorityText(TaskPriority(i)), Qt::CaseInsensitive) == 0)
                level = i;
        if (v.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0)
            level = int(TaskPriority::Medium);
        if (level < 0 && !v.isEmpty())
            throw Failure{kErrorTypeMismatch, QStringLiteral("Type mismatch: \"%1\" is not a priority (0, 1 or 2).")
                                                  .arg(value)
                                                  .toStdString()};
        change = [=](Item&, icalcomponent* c) {
            removeAll(c, ICAL_PRIORITY_PROPERTY);
            if (level >= 0)
                icalcomponent_add_property(c, icalproperty_new_priority(level == 2 ? 1 : level == 1 ? 5 : 9));
        };
    } else if (is("ReminderDate")) {
        // Unlike the start and due dates, the reminder keeps its time of day.
        const QDateTime when = parseTaskMoment(value);
        change = [=](Item&, icalcomponent* c) { writeReminder(c, when); };
    } else if (is("Reminder")) {
        // Off removes the alarms, so a reminder dismissed in the program is
        // not raised again elsewhere; on leaves them to ReminderDate. The
        // removal is recorded even with no alarm in this copy: a newer one
        // met on saving may have gained one.
        if (parseYesNo(value))
            return TaskWrite::Done;
        item.edit([](Item& it) {
            icalcomponent* c = it.mainComponent();
            if (!c || !alarmOf(c))
                return;
            // alarmOf returns the first alarm still present, so the loop removes every VALARM, not
            // only the first one.
            while (icalcomponent* a = alarmOf(c)) {
                icalcomponent_remove_component(c, a);
                icalcomponent_free(a);
            }
            stampChange(it, c);
        });
        return TaskWrite::Done;
    } else if (is("Status")) {
        const std::optional<TaskStatus> s = taskStatusOf(value);
        // A status text that does not match exactly is reported back to the caller and nothing is
        // edited.
        if (!s)
            return TaskWrite::UnknownStatus;
        change = [=](Item&, icalcomponent* c) { writeStatus(c, *s); };
    } else {
        // Names that cannot be written are accepted silently.
        return TaskWrite::Done;
    }
    // The change runs only when the item has a main component. Because every check ran earlier, a
    // refused value leaves the item untouched.
    item.edit([change](Item& it) {
        if (icalcomponent* c = it.mainComponent()) {
            change(it, c);
            stampChange(it, c);
        }
    });
    return TaskWrite::Done;
}

} // namespace zarn::office::outlook

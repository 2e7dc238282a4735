#include "diary/sync/AppointmentSync.h"

#include <QDate>

#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kRecurrence = QStringLiteral("Recurrance");
const QStringList kWeeks{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                         QStringLiteral("Fourth"), QStringLiteral("Last")};
const QStringList kDays{QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};

QString trimmedRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString shortDate(int32_t date)
{
    return DateTime::toQDate(date).toString(QStringLiteral("dd/MM/yyyy"));
}

QString num(int n)
{
    return QString::number(n);
}

void tell(const QString& text)
{
    showMessage(QString(), text);
}

} // namespace

Status findMatterReference(ThreadContext& ctx, const QString& reference, MatterReference& out)
{
    out = {};
    std::vector<Matter> two;
    const Filter f = reference.isEmpty() ? Filter() : Filter::begins(QStringLiteral("ShortName"), reference);
    if (Status s = ctx.file<Matter>().readSome(two, 2, Matter::ShortnameKey, {}, f); !s)
        return s;
    if (two.size() == 1) {
        out.kind = MatterReference::Kind::Unique;
        out.jobCode = two.front().JobCode;
    } else if (two.size() > 1) {
        out.kind = MatterReference::Kind::Ambiguous;
    }
    return Status::ok();
}

AppointmentSyncClass::AppointmentSyncClass(ThreadContext& ctx, automation::Object& control, int32_t userCode)
    : OutlookSyncClass(ctx, control, QStringLiteral("Appointment")), m_userCode(userCode)
{}

QString AppointmentSyncClass::RecordDescription(const Appointment& a)
{
    QString s = a.SUBJECT;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    const QString whole = trimmedRight(s);
    return whole.size() > 30 ? whole.left(30) + QStringLiteral("...") : whole;
}

void AppointmentSyncClass::SetOutlookValues(Appointment& a)
{
    SetProperty(QStringLiteral("AllDayEvent"), a.ALLDAYEVENT == 1 ? QStringLiteral("True") : QStringLiteral("False"));
    const QString start = a.ALLDAYEVENT == 1
                              ? outlookDate(a.APPOINTMENTDATE)
                              : outlookDate(a.APPOINTMENTDATE) + QLatin1Char(' ') + outlookTime(a.APPOINTMENTTIME);
    SetProperty(QStringLiteral("Start"), start);
    if (a.ALLDAYEVENT != 1)
        SetProperty(QStringLiteral("Duration"), num(a.DURATION));

    QString subject = trimmedRight(a.SUBJECT);
    if (a.JOBCODE != 0) {
        std::optional<Matter> m;
        if (context().file<Matter>().fetch(m, Matter::CodeKey, {a.JOBCODE}) && m)
            subject = trimmedRight(m->ShortName) + QStringLiteral("::") + subject;
    }
    SetProperty(QStringLiteral("Subject"), subject);
    SetProperty(QStringLiteral("Body"), a.Note);
    SetProperty(QStringLiteral("Location"), a.LOCATION);
    SetProperty(QStringLiteral("Sensitivity"),
                trimmedRight(a.CATEGORY) == QLatin1String("Personal") ? QStringLiteral("2") : QStringLiteral("1"));

    if (a.FREQUENCY < 2 || a.FREQUENCY > 5) {
        if (GetProperty(QStringLiteral("IsRecurring")) == QLatin1String("True"))
            call(QStringLiteral("ClearRecurrencePattern"));
        return;
    }
    if (call(QStringLiteral("GetRecurrencePattern")) != QLatin1String("-1")) {
        a.FREQUENCY = 1;
        tell(QStringLiteral("Couldnt locate Recurrence pattern : ") + call(QStringLiteral("GetRecurrencePattern")));
        return;
    }
    auto set = [&](const char* name, const QString& value) {
        SetItemProperty(kRecurrence, QString::fromLatin1(name), value);
    };
    set("StartTime", start);
    if (a.ALLDAYEVENT != 1)
        set("Duration", num(a.DURATION));
    const QString subjectText = trimmedRight(a.SUBJECT);
    switch (a.FREQUENCY) {
    case 2:
        set("RecurrenceType", QStringLiteral("0"));
        set("Interval", num(a.DAYFREQUENCY));
        break;
    case 3:
        set("RecurrenceType", QStringLiteral("1"));
        set("Interval", num(a.WEEKFREQUENCY));
        set("DayOfWeekMask", num(a.WEEKDAYMASK));
        break;
    case 4:
        switch (a.MONTHOPTIONS) {
        case 1:
            set("RecurrenceType", QStringLiteral("2"));
            set("Interval", num(a.MONTHFREQUENCY));
            set("DayOfMonth", QStringLiteral("1"));
            break;
        case 2:
            set("RecurrenceType", QStringLiteral("3"));
            set("Interval", num(a.MONTHFREQUENCY));
            set("Instance", QStringLiteral("5"));
            set("DayOfWeekMask", QStringLiteral("127"));
            break;
        case 3:
            set("RecurrenceType", QStringLiteral("2"));
            set("Interval", num(a.MONTHFREQUENCY));
            set("DayOfMonth", num(a.MONTHOPTIONDAY));
            break;
        case 4: {
            set("RecurrenceType", QStringLiteral("3"));
            set("Interval", num(a.MONTHFREQUENCY));
            const int week = int(kWeeks.indexOf(trimmedRight(a.MONTHWHICHWEEK)));
            if (week < 0)
                tell(QStringLiteral("Invalid month which week : ") + trimmedRight(a.MONTHWHICHWEEK)
                     + QStringLiteral(" for appointment ") + subjectText + QLatin1Char(' ')
                     + shortDate(a.APPOINTMENTDATE));
            else
                set("Instance", num(week + 1));
            const int day = int(kDays.indexOf(trimmedRight(a.MONTHWHICHDAY)));
            if (day < 0)
                tell(QStringLiteral("Unspported DayOfWeekMask for Month ") + trimmedRight(a.MONTHWHICHDAY)
                     + QStringLiteral(".||Subject = ") + subjectText + QStringLiteral("|Start Date = ")
                     + shortDate(a.APPOINTMENTDATE) + QStringLiteral("|Time = ") + outlookTime(a.APPOINTMENTTIME));
            else
                set("DayOfWeekMask", num(1 << day));
            break;
        }
        default:
            tell(QStringLiteral("Invalid month option : ") + num(a.MONTHOPTIONS) + QStringLiteral(" for appointment ")
                 + subjectText + QLatin1Char(' ') + shortDate(a.APPOINTMENTDATE));
        }
        break;
    case 5: {
        const QDate d = DateTime::toQDate(a.APPOINTMENTDATE);
        set("RecurrenceType", QStringLiteral("5"));
        set("DayOfMonth", num(d.day()));
        set("MonthOfYear", num(d.month()));
        break;
    }
    }
    if (a.RECURRINGUNTIL == 1) {
        set("NoEndDate", QStringLiteral("0"));
        set("PatternEndDate", outlookDate(a.RECURRINGUNTILDATE));
    } else {
        set("NoEndDate", QStringLiteral("-1"));
    }
}

void AppointmentSyncClass::readOccurrence(Appointment& a)
{
    a.APPOINTMENTDATE = OutlookDateToDate(GetProperty(QStringLiteral("StartDate")));
    a.APPOINTMENTTIME = OutlookTimeToTime(GetProperty(QStringLiteral("StartTime")));
    a.ALLDAYEVENT = GetProperty(QStringLiteral("AllDayEvent")) == QLatin1String("True") ? 1 : 0;
    a.DURATION = GetProperty(QStringLiteral("Duration")).toInt();
}

void AppointmentSyncClass::GetOutlookValues(Appointment& a, std::vector<ExceptionValues>& exceptions)
{
    exceptions.clear();
    a.USERCODE = m_userCode;
    readOccurrence(a);

    const QString whole = trimmedRight(GetProperty(QStringLiteral("Subject")));
    const qsizetype p = whole.indexOf(QStringLiteral("::"));
    if (p < 0) {
        a.SUBJECT = whole;
    } else {
        a.SUBJECT = whole.mid(p + 2);
        const QString reference = trimmedRight(whole.left(std::min<qsizetype>(p, 30)));
        MatterReference found;
        const Status s = findMatterReference(context(), reference, found);
        if (!s)
            showFileError(s);
        if (found.kind == MatterReference::Kind::Unique) {
            a.JOBCODE = found.jobCode;
            a.CATEGORY = QStringLiteral("Billable");
        } else if (s) {
            showMessage(QStringLiteral("Select Matter"),
                        QStringLiteral("The matter reference \"") + reference
                            + QStringLiteral("\" at the start of the subject (") + whole
                            + QStringLiteral(") for this appointment is not unique.|As such ZARN is unable to "
                                             "determine which matter it is for.||Please select the matter this "
                                             "appointment belongs to."),
                        Icon::Exclamation);
            const int32_t chosen = m_chooseMatter ? m_chooseMatter() : 0;
            if (chosen != 0) {
                a.JOBCODE = chosen;
                a.CATEGORY = QStringLiteral("Billable");
            }
        }
    }
    a.Note = GetProperty(QStringLiteral("Body")).left(10000);
    a.LOCATION = GetProperty(QStringLiteral("Location"));
    a.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));

    if (GetProperty(QStringLiteral("Sensitivity")) == QLatin1String("2"))
        a.CATEGORY = QStringLiteral("Personal");
    else if (trimmedRight(a.CATEGORY) == QLatin1String("Personal"))
        a.CATEGORY = QStringLiteral("Other");
    if (a.APPOINTMENTTYPE.trimmed().isEmpty())
        a.APPOINTMENTTYPE = QStringLiteral("Other");
    if (a.CATEGORY.trimmed().isEmpty())
        a.CATEGORY = QStringLiteral("Other");

    if (GetProperty(QStringLiteral("ReminderSet")) == QLatin1String("True")) {
        a.REMINDER = 1;
        a.REMINDERMINUTESBEFORE = GetProperty(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
    }

    readPattern(a);
    if (a.FREQUENCY <= 1)
        return;

    const int n = GetItemProperty(kRecurrence, QStringLiteral("Exception Count")).toInt();
    for (int i = 1; i <= n; ++i) {
        ExceptionValues x;
        const QString index = num(i);
        x.originalDate =
            OutlookDateToDate(call(QStringLiteral("GetExceptionProperty"), {index, QStringLiteral("OriginalDate")}));
        x.deleted =
            call(QStringLiteral("GetExceptionProperty"), {index, QStringLiteral("Deleted")}) != QLatin1String("False");
        if (!x.deleted
            && call(QStringLiteral("GetExceptionProperty"), {index, QStringLiteral("Get Appointment")})
                   == QLatin1String("Appointment Found")) {
            // The changed occurrence is now the current item.
            x.changed = true;
            Appointment& r = x.values;
            readOccurrence(r);
            r.SUBJECT = GetProperty(QStringLiteral("Subject"));
            r.Note = GetProperty(QStringLiteral("Body")).left(10000);
            r.LOCATION = GetProperty(QStringLiteral("Location"));
            r.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
            if (GetProperty(QStringLiteral("ReminderSet")) == QLatin1String("True")) {
                r.REMINDER = 1;
                r.REMINDERMINUTESBEFORE = GetProperty(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
            }
        }
        exceptions.push_back(std::move(x));
    }
}

void AppointmentSyncClass::readPattern(Appointment& a)
{
    if (GetProperty(QStringLiteral("IsRecurring")) != QLatin1String("True")) {
        a.FREQUENCY = 1;
        return;
    }
    if (call(QStringLiteral("GetRecurrencePattern")) != QLatin1String("-1")) {
        a.FREQUENCY = 1;
        tell(QStringLiteral("Couldnt locate Recurrence pattern : ") + call(QStringLiteral("GetRecurrencePattern")));
        return;
    }
    auto get = [&](const char* name) { return GetItemProperty(kRecurrence, QString::fromLatin1(name)); };
    const QString type = get("RecurrenceType");
    const QString subject = trimmedRight(a.SUBJECT);
    auto weekAndDay = [&] {
        const int instance = get("Instance").toInt();
        if (instance >= 1 && instance <= 5)
            a.MONTHWHICHWEEK = kWeeks[instance - 1];
        const int mask = get("DayOfWeekMask").toInt();
        for (int i = 0; i < 7; ++i)
            if (mask == 1 << i) {
                a.MONTHWHICHDAY = kDays[i];
                return;
            }
        const QString where = QStringLiteral(" day.||Subject = ") + subject + QStringLiteral("|Start Date = ")
                              + shortDate(a.APPOINTMENTDATE) + QStringLiteral("|Time = ")
                              + outlookTime(a.APPOINTMENTTIME);
        if (mask == 62 || mask == 65 || mask == 127) {
            if (mask == 62)
                tell(QStringLiteral("Any weekday is not supported for monthly recurrances. It has been set as the ")
                     + a.MONTHWHICHWEEK + where);
            else if (mask == 65)
                tell(QStringLiteral("Any weekend day is not supported for monthly recurrances. It has been set as the ")
                     + a.MONTHWHICHWEEK + where);
            if (instance != 5) {
                a.MONTHOPTIONS = 3;
                a.MONTHOPTIONDAY = uint8_t(instance);
            } else {
                a.MONTHOPTIONS = 2;
            }
            return;
        }
        tell(QStringLiteral("Unspported DayOfWeekMask for Month ") + num(mask)
             + QStringLiteral(". It has been set as the ") + a.MONTHWHICHWEEK + QStringLiteral(" monday.||Subject = ")
             + subject + QStringLiteral("|Start Date = ") + shortDate(a.APPOINTMENTDATE) + QStringLiteral("|Time = ")
             + outlookTime(a.APPOINTMENTTIME));
        a.MONTHWHICHDAY = QStringLiteral("Mon");
    };
    if (type == QLatin1String("0")) {
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = get("Interval").toInt();
    } else if (type == QLatin1String("1")) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = uint8_t(get("Interval").toInt());
        a.WEEKDAYMASK = uint8_t(get("DayOfWeekMask").toInt());
    } else if (type == QLatin1String("2")) {
        a.FREQUENCY = 4;
        a.MONTHFREQUENCY = uint8_t(get("Interval").toInt());
        a.MONTHOPTIONS = 3;
        a.MONTHOPTIONDAY = uint8_t(get("DayOfMonth").toInt());
    } else if (type == QLatin1String("3") || type == QLatin1String("6")) {
        a.FREQUENCY = 4;
        a.MONTHFREQUENCY = uint8_t(type == QLatin1String("3") ? get("Interval").toInt() : 12);
        a.MONTHOPTIONS = 4;
        weekAndDay();
    } else if (type == QLatin1String("5")) {
        a.FREQUENCY = 5;
        const QDate start = DateTime::toQDate(a.APPOINTMENTDATE);
        const int32_t moved = DateTime::fromYmd(start.year(), get("MonthOfYear").toInt(), get("DayOfMonth").toInt());
        if (DateTime::isValidDate(moved))
            a.APPOINTMENTDATE = moved;
    } else {
        tell(QStringLiteral("Unknown Recurrence Type : ") + type);
    }
    if (get("NoEndDate") != QLatin1String("True")) {
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = OutlookDateToDate(get("PatternEndDate"));
    } else {
        a.RECURRINGUNTIL = 0;
    }
}

} // namespace zarn

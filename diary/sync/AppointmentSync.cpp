#include "diary/sync/AppointmentSync.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include <QDate>

#include "diary/AppointmentSourceClass.h"
#include "diary/sync/RecordLink.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/DeletedOutlookItem.h"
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

// The whole days an appointment of `minutes` spans, at least one.
int days(int32_t minutes)
{
    return std::max(1, (minutes + 1439) / 1440);
}

// The length sent: an all-day appointment's is its whole days.
QString sentDuration(const Appointment& a)
{
    return num(a.ALLDAYEVENT == 1 ? days(a.DURATION) * 1440 : a.DURATION);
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
    : RecordSyncBase(ctx, control, QStringLiteral("Appointment"), QStringLiteral("Appointment Sync")),
      m_userCode(userCode)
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
    SetProperty(QStringLiteral("Duration"), sentDuration(a));

    const QString prefix = matterPrefix(a.JOBCODE);
    // A value the diary shows shortened goes back whole unless it was changed here.
    SetFittedProperty(QStringLiteral("Subject"), prefix + trimmedRight(a.SUBJECT),
                      int(prefix.size()) + fieldSize<Appointment>("SUBJECT"));
    SetFittedProperty(QStringLiteral("Body"), a.Note, fieldSize<Appointment>("Note"));
    SetFittedProperty(QStringLiteral("Location"), a.LOCATION, fieldSize<Appointment>("LOCATION"));
    SetProperty(QStringLiteral("Sensitivity"),
                trimmedRight(a.CATEGORY) == QLatin1String("Personal") ? QStringLiteral("2") : QStringLiteral("1"));

    // Another program's series keeps its rule: it is never written from here.
    if (a.FREQUENCY == Appointment::KeptSeries)
        return;
    if (a.FREQUENCY < 2 || a.FREQUENCY > 5) {
        // An occurrence (a replacement appointment) leaves its series' pattern alone.
        if (!replacementRow(a) && GetProperty(QStringLiteral("IsRecurring")) == QLatin1String("True"))
            call(QStringLiteral("ClearRecurrencePattern"));
        return;
    }
    if (call(QStringLiteral("GetRecurrencePattern")) != QLatin1String("-1")) {
        // The item's rule is another program's: the record keeps its pattern
        // and nothing is saved over that rule.
        m_ruleKept = true;
        tellRuleKept(a);
        return;
    }
    auto set = [&](const char* name, const QString& value) {
        SetItemProperty(kRecurrence, QString::fromLatin1(name), value);
    };
    set("StartTime", start);
    set("Duration", sentDuration(a));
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

QString AppointmentSyncClass::matterPrefix(int32_t jobCode)
{
    std::optional<Matter> m;
    if (jobCode != 0 && context().file<Matter>().fetch(m, Matter::CodeKey, {jobCode}) && m)
        return trimmedRight(m->ShortName) + QStringLiteral("::");
    return {};
}

void AppointmentSyncClass::tellRuleKept(const Appointment& a)
{
    showMessage(QStringLiteral("Synchronise Appointments"),
                QStringLiteral("\"%1\" of %2 is a series made in another calendar program.||%3||The Diary shows it "
                               "as one appointment, and Zarn leaves it on the server as it is.")
                    .arg(trimmedRight(a.SUBJECT), shortDate(a.APPOINTMENTDATE), GetLastErrorDescription()),
                Icon::Exclamation);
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

    m_read.subject = GetProperty(QStringLiteral("Subject"));
    m_read.body = GetProperty(QStringLiteral("Body"));
    m_read.location = GetProperty(QStringLiteral("Location"));
    const QString whole = trimmedRight(m_read.subject);
    const qsizetype p = whole.indexOf(QStringLiteral("::"));
    const int subjectSize = fieldSize<Appointment>("SUBJECT");
    if (p < 0) {
        a.SUBJECT = fitted(whole, subjectSize, whole, QStringLiteral("Subject"));
    } else {
        a.SUBJECT = fitted(whole.mid(p + 2), subjectSize, whole, QStringLiteral("Subject"));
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
    a.Note = fitted(m_read.body, fieldSize<Appointment>("Note"), whole, QStringLiteral("Notes"));
    a.LOCATION = fitted(m_read.location, fieldSize<Appointment>("LOCATION"), whole, QStringLiteral("Location"));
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
    if (a.FREQUENCY < 2 || a.FREQUENCY > 5)
        return;
    readExceptions(exceptions);
}

void AppointmentSyncClass::readExceptions(std::vector<ExceptionValues>& exceptions)
{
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
            const QString item = trimmedRight(GetProperty(QStringLiteral("Subject")));
            r.SUBJECT = fitted(item, fieldSize<Appointment>("SUBJECT"), item, QStringLiteral("Subject"));
            r.Note = fitted(GetProperty(QStringLiteral("Body")), fieldSize<Appointment>("Note"), item,
                            QStringLiteral("Notes"));
            r.LOCATION = fitted(GetProperty(QStringLiteral("Location")), fieldSize<Appointment>("LOCATION"), item,
                                QStringLiteral("Location"));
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
        a.FREQUENCY = Appointment::KeptSeries;
        tellRuleKept(a);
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

// ---------------------------------------------------------------------------
// The run

namespace zarn {

namespace {

// The values the store carries, so that an item read again unchanged writes nothing.
bool sameMapped(const Appointment& x, const Appointment& y)
{
    auto key = [](const Appointment& a) {
        return std::tuple(a.APPOINTMENTDATE, a.APPOINTMENTTIME, a.ALLDAYEVENT, a.DURATION, a.JOBCODE, a.USERCODE,
                          a.SUBJECT, a.LOCATION, a.APPOINTMENTTYPE, a.CATEGORY, a.REMINDER, a.REMINDERMINUTESBEFORE,
                          a.FREQUENCY, a.DAYFREQUENCY, a.WEEKFREQUENCY, a.WEEKDAYMASK, a.MONTHFREQUENCY, a.MONTHOPTIONS,
                          a.MONTHOPTIONDAY, a.MONTHWHICHWEEK, a.MONTHWHICHDAY, a.RECURRINGUNTIL, a.RECURRINGUNTILDATE,
                          a.OutlookEntryId, a.Note);
    };
    return key(x) == key(y);
}

// The record with what its item, read into `read`, changed: the item's
// value of each property it carries where it differs beyond the server's
// forms (line breaks, trailing blanks, an all-day appointment's time and
// part of a day). The item carries no type, and of the category only
// whether it is private and, by its subject's matter, billable: the
// record's stay unless those changed. A text of `joinedThere` the item
// holds with its lines joined is taken: the phone removed the break.
Appointment received(const Appointment& record, const Appointment& read,
                     const std::vector<QString Appointment::*>& joinedThere = {})
{
    Appointment a = read;
    a.APPOINTMENTTYPE = record.APPOINTMENTTYPE;
    const auto personal = [](const Appointment& x) { return x.CATEGORY.trimmed() == QLatin1String("Personal"); };
    if (read.JOBCODE == record.JOBCODE && personal(read) == personal(record))
        a.CATEGORY = record.CATEGORY;
    OutlookSyncClass::keepServerForms(record, a, {&Appointment::SUBJECT, &Appointment::Note, &Appointment::LOCATION});
    // Nor is a record written over by its own text with its lines joined.
    for (QString Appointment::*text : {&Appointment::SUBJECT, &Appointment::Note, &Appointment::LOCATION})
        if (OutlookSyncClass::joinedLines(read.*text, record.*text)
            && std::find(joinedThere.begin(), joinedThere.end(), text) == joinedThere.end())
            a.*text = record.*text;
    if (read.ALLDAYEVENT == 1 && record.ALLDAYEVENT == 1) {
        a.APPOINTMENTTIME = record.APPOINTMENTTIME;
        if (days(read.DURATION) == days(record.DURATION))
            a.DURATION = record.DURATION;
    }
    return a;
}

} // namespace

QString AppointmentSyncClass::recordsWord() const
{
    return QStringLiteral("appointments in the Diary");
}

Status AppointmentSyncClass::countLinked(const QStringList& ids, int64_t& among, int64_t& all)
{
    auto& file = context().file<Appointment>();
    const Filter mine = Filter::eq(QStringLiteral("USERCODE"), m_userCode);
    if (Status s = file.count(all, mine && !Filter::isBlank(QStringLiteral("OutlookEntryId"))); !s)
        return s;
    return file.count(among, mine
                                 && Filter::in(QStringLiteral("OutlookEntryId"),
                                               std::vector<FieldValue>(ids.begin(), ids.end())));
}

std::optional<AptmntExc> AppointmentSyncClass::replacementRow(const Appointment& a)
{
    std::optional<AptmntExc> row;
    if (!context().file<AptmntExc>().fetch(row, AptmntExc::ExceptionAppointmentIdKey, {a.AppointmentId}) || !row)
        return std::nullopt;
    // A row left on a day its series no longer falls on (the pattern changed
    // since) replaces nothing: the Diary lists the appointment on its own, so
    // it travels as an item of its own.
    std::optional<Appointment> master;
    if (context().file<Appointment>().fetch(master, Appointment::AppointmentKey, {row->APPOINTMENTID}) && master
        && !patternOccursOn(*master, row->ExceptionDate))
        return std::nullopt;
    return row;
}

int AppointmentSyncClass::GetItemAt(const QString& entryId, int32_t occurrenceDate, int32_t masterId)
{
    const int found = OutlookSyncClass::GetItem(entryId);
    if (found != 0 || occurrenceDate <= 0)
        return found;
    std::optional<Appointment1> master;
    const bool hasMaster =
        context().file<Appointment1>().fetch(master, Appointment1::AppointmentKey, {masterId}) && master;
    // An item that is no series and not the series' own is the appointment's
    // own item (one that replaced no occurrence).
    if (GetProperty(QStringLiteral("IsRecurring")) != QLatin1String("True")
        && (!hasMaster || master->OutlookEntryId.trimmed() != entryId.trimmed()))
        return 0;
    if (!hasMaster)
        return 5;
    const QString at = outlookDate(occurrenceDate) + QLatin1Char(' ') + outlookTime(master->APPOINTMENTTIME);
    return call(QStringLiteral("GetAppointmentInstance"), {at}) == QLatin1String("-1") ? 0 : 5;
}

bool AppointmentSyncClass::storeEntryId(Appointment& a, bool itemMadeNow, int failed)
{
    bool gone = false;
    Appointment stored = a;
    const Status s = storeLink(context(), a, agreedStamp(&Appointment::DateModified, &Appointment::TimeModified),
                               readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId), gone, &stored);
    noteSent(a.OutlookEntryId);
    if (!s) {
        fileFailed(s);
    } else if (gone && itemMadeNow && DeleteItem() != 0) {
        // Deleted meanwhile before it had an entry id, so no deletion row
        // would take its new item away: one is written for a later run.
        noteRefusedDeletion(RecordDescription(a));
        deleteLater(a.OutlookEntryId, m_userCode, failed);
    } else if (!gone) {
        a = std::move(stored);
        // A replacement shares its series' address; a record saved meanwhile keeps its own stamp.
        if (!replacementRow(a))
            SetItemStamp(a.OutlookEntryId, agreedStampText());
    }
    return !gone;
}

Status AppointmentSyncClass::SaveRecord(Appointment& a)
{
    StampsSuppressed quiet(context());
    std::tie(a.DateModified, a.TimeModified) = agreedStampValue();
    return context().file<Appointment>().update(a);
}

Status AppointmentSyncClass::LocateRecordByEntryId(const QString& entryId, std::optional<Appointment>& out)
{
    out.reset();
    std::vector<Appointment> same;
    if (Status s = context().file<Appointment>().read(same, Appointment::OutlookEntryIdKey, {m_userCode, entryId}); !s)
        return s;
    for (Appointment& a : same)
        if (!replacementRow(a)) {
            out = std::move(a);
            break;
        }
    return Status::ok();
}

QString AppointmentSyncClass::linkedName(const QString& entryId)
{
    std::optional<Appointment> found;
    return LocateRecordByEntryId(entryId, found) && found ? RecordDescription(*found) : QString();
}

void AppointmentSyncClass::SyncDeleted()
{
    // A row of a removed occurrence names its series and the day.
    removeDeletedItems(
        itemType(),
        [this](const DeletedOutlookItem& row) {
            return GetItemAt(row.OUTLOOKENTRYID.trimmed(), row.ORIGINALDATE, row.ORIGINALPARENTID);
        },
        [this] { return ItemDescription(); });
}

void AppointmentSyncClass::SyncDeletedOutlook()
{
    forEachStoreChange(true, [this](const QString& id) {
        std::optional<Appointment> found;
        if (Status s = LocateRecordByEntryId(id, found); !s) {
            fileFailed(s);
            return;
        }
        if (!found || !allowed(rights().remove, "delete", ItemDescription()))
            return;
        SetStatus(2, QStringLiteral("Deleting ") + ItemDescription());
        WriteTransaction tx(context());
        Status s = tx.status();
        if (s)
            s = context().relate<Appointment>().remove(*found);
        if (s)
            s = removeEchoes(id);
        if (s)
            s = tx.commit();
        if (!s)
            tx.rollback();
        report(s);
    });
}

void AppointmentSyncClass::SyncModified()
{
    CurrentOperation = 2;
    SetStatus(1, QStringLiteral("Synchronising Updated ") + itemType() + QStringLiteral("s"));
    std::vector<Appointment> records;
    if (Status s = context().file<Appointment>().read(records, Appointment::AppointmentKey, {},
                                                      Filter::eq(QStringLiteral("USERCODE"), m_userCode)
                                                          && !Filter::isBlank(QStringLiteral("OutlookEntryId"))
                                                          && changedSince(QStringLiteral("DateModified"),
                                                                          QStringLiteral("TimeModified")));
        !s) {
        fileFailed(s);
        return;
    }
    // A forced run reads every record before this pass takes a series'
    // changes into its occurrences: a copy written since (by that, or by a
    // user) is not sent over what the record now holds.
    const auto asRead = [this](const Appointment& a) {
        std::optional<Appointment> now;
        if (Status s = context().file<Appointment>().fetch(now, Appointment::AppointmentKey, {a.AppointmentId}); !s) {
            fileFailed(s);
            return false;
        }
        return now && now->DateModified == a.DateModified && now->TimeModified == a.TimeModified;
    };
    for (Appointment& a : records) {
        if (writesRefused())
            return;
        if (a.FREQUENCY == Appointment::KeptSeries)
            continue; // never written back without its rule
        const std::optional<AptmntExc> x = replacementRow(a);
        // A replacement shares its series' address: only a series or a single
        // appointment has a mark of its own.
        const QString stamp = stampText(a.DateModified, a.TimeModified);
        const Mark mark = x ? Mark{} : markOf(a.OutlookEntryId);
        // Its item holds these values: a later change there comes to it.
        const bool held = (!x && agreed(mark, stamp)) || !changedHere(a.DateModified, a.TimeModified);
        if (held && (!forced() || !asRead(a)))
            continue;
        if (const Unreadable* u = unreadableAt(a.OutlookEntryId)) {
            if (!held)
                keepUnsent(a, &Appointment::DateModified, &Appointment::TimeModified,
                           readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId), RecordDescription(a),
                           u->why);
            continue;
        }
        SetStatus(2, QStringLiteral("Updating ") + RecordDescription(a));
        const auto again = readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId);
        const int failed = failures();
        const int found = GetItemAt(a.OutlookEntryId, x ? x->ExceptionDate : 0, x ? x->APPOINTMENTID : 0);
        if (failures() != failed) {
            // Its item could not be read: the change waits, named, for a later run.
            keepUnread(a, &Appointment::DateModified, &Appointment::TimeModified, again, RecordDescription(a), failed);
            continue;
        }
        if (found == 0 && !sends(held))
            continue;
        // An item changed there too: after the save its series' occurrences
        // (or, for an occurrence, the series) are read back where the diary
        // did not change them.
        const bool there = found == 0 && (x || (a.FREQUENCY >= 2 && a.FREQUENCY <= 5)) && changedThere();
        Update step = Update::Send;
        if (x) {
            if (found != 0) {
                const int choice = askMissing(RecordDescription(a));
                if (choice == 2)
                    continue;
                if (choice != 1)
                    return;
                if (CreateItem() != 0) {
                    tellNotCreated(RecordDescription(a));
                    holdChange(a, &Appointment::DateModified, &Appointment::TimeModified, again, failed);
                    continue;
                }
                step = Update::Made;
            }
        } else {
            step = itemForUpdate(found, a.OutlookEntryId, mark, stamp, RecordDescription(a));
            if (step == Update::Stop)
                return;
            if (step == Update::Skip
                || (step == Update::NewAddress
                    && !takeNewAddress(a, &Appointment::DateModified, &Appointment::TimeModified, again,
                                       a.OutlookEntryId, RecordDescription(a)))) {
                holdChange(a, &Appointment::DateModified, &Appointment::TimeModified, again, failed);
                continue;
            }
        }
        const bool created = step != Update::Send;
        // The server's rule stays when it is another program's: nothing is sent over it.
        const auto setValues = [&] {
            m_ruleKept = false;
            SetOutlookValues(a);
            return !m_ruleKept;
        };
        if (created && !x) {
            const int saved = saveNewItem(a, &Appointment::DateModified, &Appointment::TimeModified, again, setValues,
                                          RecordDescription(a));
            if (saved > 0) {
                tellNewNotSaved(RecordDescription(a));
                // The record keeps its link and its item is made there by a later run.
                holdNew(a, &Appointment::DateModified, &Appointment::TimeModified, again, failed);
            }
            if (saved != 0)
                continue;
        } else if (const int sent = sendValues(RecordDescription(a), setValues, !x); sent != 0) {
            // (An occurrence's values are not the item's own: what its save writes over is not noted.)
            if (sent > 0)
                holdChange(a, &Appointment::DateModified, &Appointment::TimeModified, again, failed);
            continue;
        }
        if (!x)
            a.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        if (x && there)
            takeSeries(a.OutlookEntryId);
        // A pattern written again, or sent to a new item, keeps the removed occurrences out.
        if (storeEntryId(a, created && !x, failed) && !x && a.FREQUENCY >= 2 && a.FREQUENCY <= 5) {
            removeOccurrences(a);
            if (there)
                takeOccurrences(a);
        }
    }
}

void AppointmentSyncClass::takeSeries(const QString& id)
{
    std::optional<Appointment> master;
    if (Status s = LocateRecordByEntryId(id, master); !s) {
        fileFailed(s);
        return;
    }
    // A series changed here as well is the program's: this pass sends it.
    if (!master || master->DateModified > PreviousSyncDate
        || (master->DateModified == PreviousSyncDate && master->TimeModified > PreviousSyncTime) || GetItem(id) != 0)
        return;
    report(storeItem(std::move(master)));
}

void AppointmentSyncClass::takeOccurrences(const Appointment& master)
{
    // The series' own values were the program's to send; its occurrences
    // changed there stay the other program's unless changed here too.
    if (GetItem(master.OutlookEntryId) != 0 || call(QStringLiteral("GetRecurrencePattern")) != QLatin1String("-1"))
        return;
    std::vector<ExceptionValues> exceptions;
    readExceptions(exceptions);
    std::vector<ExceptionValues> theirs;
    for (ExceptionValues& x : exceptions) {
        std::optional<AptmntExc> row;
        std::optional<Appointment> replacement;
        Status s =
            context().file<AptmntExc>().fetch(row, AptmntExc::ExceptionKey, {master.AppointmentId, x.originalDate});
        if (s && row && row->EXCEPTIONAPPOINTMENTID != 0)
            s = context().file<Appointment>().fetch(replacement, Appointment::AppointmentKey,
                                                    {row->EXCEPTIONAPPOINTMENTID});
        if (!s) {
            fileFailed(s);
            return;
        }
        if (x.deleted || !replacement || !changedHere(replacement->DateModified, replacement->TimeModified))
            theirs.push_back(std::move(x));
    }
    WriteTransaction tx(context());
    Status s = tx.status();
    if (s)
        s = writeExceptions(master, theirs);
    if (s)
        s = tx.commit();
    if (!s)
        tx.rollback();
    report(s);
}

void AppointmentSyncClass::removeOccurrences(const Appointment& master)
{
    // Occurrences removed before the series had an item left no deletion
    // row (there was no entry id to keep): the new item loses them here.
    std::vector<AptmntExc> rows;
    if (Status s = context().file<AptmntExc>().read(rows, AptmntExc::ExceptionKey, {master.AppointmentId}); !s) {
        fileFailed(s);
        return;
    }
    const int failed = failures();
    for (const AptmntExc& x : rows)
        if (x.APPOINTMENTREMOVED == 1 && GetItemAt(master.OutlookEntryId, x.ExceptionDate, master.AppointmentId) == 0
            && DeleteItem() != 0)
            noteRefusedDeletion(RecordDescription(master) + QStringLiteral(" on ") + shortDate(x.ExceptionDate));
    // The series is sent again by a later run, and its removed occurrences with it.
    holdChange(master, &Appointment::DateModified, &Appointment::TimeModified,
               readAgain<Appointment>(Appointment::AppointmentKey, master.AppointmentId), failed);
}

void AppointmentSyncClass::SyncModifiedOutlook()
{
    forEachStoreChange(false, [this](const QString& id) {
        std::optional<Appointment> found;
        if (Status s = LocateRecordByEntryId(id, found); !s) {
            fileFailed(s);
            return;
        }
        // Written by this run, the program's values are already on both
        // sides; a change not sent is kept for the next run. A series the
        // diary holds as another program's is never sent: the server's
        // values are its own.
        if (found
            && (sentByThisRun(id) || (found->DateModified == CurrentSyncDate && found->TimeModified == CurrentSyncTime)
                || (found->FREQUENCY != Appointment::KeptSeries
                    && changeUnsent(found->DateModified, found->TimeModified, id))))
            return;
        if (!allowed(found ? rights().change : rights().create, found ? "change" : "add", ItemDescription()))
            return;
        SetStatus(2, (found ? QStringLiteral("Updating ") : QStringLiteral("Creating ")) + ItemDescription());
        report(storeItem(std::move(found)));
    });
}

Status AppointmentSyncClass::storeItem(std::optional<Appointment> found)
{
    Appointment read = found ? *found : context().file<Appointment>().prime();
    std::vector<ExceptionValues> exceptions;
    // Everything is read and asked before the data file is locked.
    GetOutlookValues(read, exceptions);
    // A text the server holds with its lines joined is the record's as an
    // earlier save left it, unless it changed there since the two last agreed.
    std::vector<QString Appointment::*> joinedThere;
    for (const auto& [text, property] :
         {std::pair{&Appointment::SUBJECT, "Subject"}, std::pair{&Appointment::Note, "Body"},
          std::pair{&Appointment::LOCATION, "Location"}})
        if (found && OutlookSyncClass::joinedLines(read.*text, (*found).*text)
            && changedSinceAgreed(QString::fromLatin1(property)))
            joinedThere.push_back(text);
    // A record takes what its item changed; a new one the item as read.
    Appointment a = found ? received(*found, read, joinedThere) : read;
    WriteTransaction tx(context());
    if (!tx)
        return tx.status();
    Status s = Status::ok();
    if (!found) {
        // A new master first, so its exceptions have its number. Received,
        // it is stamped as agreed: no station takes it for a change made in
        // Zarn, whether or not this run completes.
        StampsSuppressed quiet(context());
        std::tie(a.DateModified, a.TimeModified) = agreedStampValue();
        s = context().file<Appointment>().insert(a);
    }
    if (s)
        s = writeExceptions(a, exceptions);
    const bool written = !found || !sameMapped(*found, a);
    if (s && found && written)
        s = SaveRecord(a);
    if (s)
        s = tx.commit();
    if (!s) {
        tx.rollback();
        return s;
    }
    // The record holds the item's values as of this run, or agreed with them
    // already as of its own stamp: once the item holds all the record would
    // send (another program's series is never sent), its version now is the
    // one a later change on the server is judged against.
    if (a.OutlookEntryId.trimmed().isEmpty())
        return s;
    const int failed = failures();
    if (a.FREQUENCY == Appointment::KeptSeries || sendUnheld(a) == 0)
        SetItemStamp(a.OutlookEntryId,
                     written ? agreedStampText() : stampText(found->DateModified, found->TimeModified));
    else // what the item lacks is sent by a later run
        holdChange(a, &Appointment::DateModified, &Appointment::TimeModified,
                   readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId), failed);
    return s;
}

int AppointmentSyncClass::sendUnheld(const Appointment& a)
{
    const QString prefix = matterPrefix(a.JOBCODE);
    const struct {
        const char* name;
        QString sent;
        const QString& there;
        int size;
    } texts[] = {
        {"Subject", prefix + trimmedRight(a.SUBJECT), m_read.subject,
         int(prefix.size()) + fieldSize<Appointment>("SUBJECT")},
        {"Body", a.Note, m_read.body, fieldSize<Appointment>("Note")},
        {"Location", a.LOCATION, m_read.location, fieldSize<Appointment>("LOCATION")},
    };
    std::vector<Dropped> unheld;
    for (const auto& t : texts)
        if (!keepsValue(t.there, t.sent, t.size))
            unheld.push_back(Dropped{RecordDescription(a), QString::fromLatin1(t.name), t.sent, t.there});
    if (unheld.empty())
        return 0;
    // Reading the series' occurrences made one of them current.
    if (GetItem(a.OutlookEntryId) != 0)
        return 5;
    for (Dropped& d : unheld) {
        SetProperty(d.field, d.kept);
        d.kept = serverForm(d.kept);
        noteDroppedValue(std::move(d));
    }
    const int saved = SaveItem();
    keepDropped(saved == 0);
    if (saved != 0)
        noteRefused(RecordDescription(a));
    return saved;
}

Status AppointmentSyncClass::writeExceptions(const Appointment& master, const std::vector<ExceptionValues>& exceptions)
{
    auto& rows = context().file<AptmntExc>();
    // Replacements are written through Appointment, so the diary's lists hear of them.
    auto& others = context().file<Appointment>();
    StampsSuppressed quiet(context());
    for (const ExceptionValues& x : exceptions) {
        if (x.originalDate <= 0)
            continue;
        std::optional<AptmntExc> found;
        if (Status s = rows.fetch(found, AptmntExc::ExceptionKey, {master.AppointmentId, x.originalDate}); !s)
            return s;
        AptmntExc row;
        if (found)
            row = *found;
        else {
            row = rows.prime();
            row.APPOINTMENTID = master.AppointmentId;
            row.ExceptionDate = x.originalDate;
            row.USERCODE = master.USERCODE;
            if (Status s = rows.insert(row); !s)
                return s;
        }
        if (x.deleted) {
            if (row.EXCEPTIONAPPOINTMENTID != 0) {
                std::optional<Appointment> replacement;
                if (Status s = context().file<Appointment>().fetch(replacement, Appointment::AppointmentKey,
                                                                   {row.EXCEPTIONAPPOINTMENTID});
                    !s)
                    return s;
                if (replacement)
                    if (Status s = context().file<Appointment>().remove(*replacement); !s)
                        return s;
            }
            if (row.APPOINTMENTREMOVED == 1 && row.EXCEPTIONAPPOINTMENTID == 0)
                continue;
            row.EXCEPTIONAPPOINTMENTID = 0;
            row.APPOINTMENTREMOVED = 1;
            if (Status s = rows.update(row); !s)
                return s;
            continue;
        }
        if (!x.changed)
            continue;
        Appointment r;
        std::optional<Appointment> existing;
        if (row.EXCEPTIONAPPOINTMENTID != 0)
            if (Status s = others.fetch(existing, Appointment::AppointmentKey, {row.EXCEPTIONAPPOINTMENTID}); !s)
                return s;
        // An occurrence changed in the diary that this run did not send
        // keeps its values: the next run sends it.
        if (existing && !(existing->DateModified == CurrentSyncDate && existing->TimeModified == CurrentSyncTime)
            && changedHere(existing->DateModified, existing->TimeModified))
            continue;
        if (existing)
            r = *existing;
        else {
            r = others.prime();
            r.USERCODE = master.USERCODE;
            if (Status s = others.insert(r); !s)
                return s;
            row.EXCEPTIONAPPOINTMENTID = r.AppointmentId;
            if (Status s = rows.update(row); !s)
                return s;
            // A new replacement is of its series' type and category.
            if (r.APPOINTMENTTYPE.trimmed().isEmpty())
                r.APPOINTMENTTYPE = master.APPOINTMENTTYPE;
            if (r.CATEGORY.trimmed().isEmpty())
                r.CATEGORY = master.CATEGORY;
            if (r.APPOINTMENTTYPE.trimmed().isEmpty())
                r.APPOINTMENTTYPE = QStringLiteral("Other");
            if (r.CATEGORY.trimmed().isEmpty())
                r.CATEGORY = QStringLiteral("Other");
        }
        r.APPOINTMENTDATE = x.values.APPOINTMENTDATE;
        r.APPOINTMENTTIME = x.values.APPOINTMENTTIME;
        r.ALLDAYEVENT = x.values.ALLDAYEVENT;
        r.DURATION = x.values.DURATION;
        r.SUBJECT = x.values.SUBJECT;
        r.Note = x.values.Note;
        r.LOCATION = x.values.LOCATION;
        r.OutlookEntryId = x.values.OutlookEntryId;
        r.USERCODE = master.USERCODE;
        r.JOBCODE = master.JOBCODE;
        r.FREQUENCY = 1;
        // The occurrence carries its series' matter before "::"; the record
        // keeps the matter in JOBCODE, so the prefix is not stored twice.
        if (const QString prefix = matterPrefix(r.JOBCODE);
            !prefix.isEmpty() && r.SUBJECT.startsWith(prefix, Qt::CaseInsensitive))
            r.SUBJECT = r.SUBJECT.mid(prefix.size());
        if (x.values.REMINDER == 1) {
            r.REMINDER = 1;
            r.REMINDERMINUTESBEFORE = x.values.REMINDERMINUTESBEFORE;
        }
        if (existing) {
            r = received(*existing, r);
            if (sameMapped(*existing, r))
                continue;
        }
        std::tie(r.DateModified, r.TimeModified) = agreedStampValue();
        if (Status s = others.update(r); !s)
            return s;
    }
    return Status::ok();
}

void AppointmentSyncClass::SyncNew()
{
    CurrentOperation = 1;
    SetStatus(1, QStringLiteral("Synchronising New ") + itemType() + QStringLiteral("s"));
    std::vector<Appointment> records;
    if (Status s = context().file<Appointment>().read(records, Appointment::AppointmentKey, {},
                                                      Filter::eq(QStringLiteral("USERCODE"), m_userCode)
                                                          && Filter::isBlank(QStringLiteral("OutlookEntryId")));
        !s) {
        fileFailed(s);
        return;
    }
    // Masters before their replacements: a replacement is sent as a change
    // of its master's occurrence, which needs the master's item.
    std::stable_partition(records.begin(), records.end(), [this](const Appointment& a) { return !replacementRow(a); });
    for (Appointment& a : records) {
        if (writesRefused())
            return;
        if (a.FREQUENCY == Appointment::KeptSeries)
            continue; // its rule is on no server to send
        SetStatus(2, QStringLiteral("Creating ") + RecordDescription(a));
        const std::optional<AptmntExc> x = replacementRow(a);
        const int failed = failures();
        int made = 5;
        if (x) {
            std::optional<Appointment1> master;
            if (context().file<Appointment1>().fetch(master, Appointment1::AppointmentKey, {x->APPOINTMENTID}) && master
                && !master->OutlookEntryId.trimmed().isEmpty())
                made = GetItemAt(master->OutlookEntryId, x->ExceptionDate, x->APPOINTMENTID);
        } else {
            made = CreateItem();
        }
        if (made != 0) {
            // Still without an item, the record is made by a later run.
            tellNotCreated(RecordDescription(a));
            madeGoodSince(failed);
            continue;
        }
        // The record holds its item's address before the item is sent.
        if (!x
            && !reserveCurrent(a, &Appointment::DateModified, &Appointment::TimeModified,
                               readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId)))
            continue;
        // Refused: a new item's record keeps its link and the item is made there next run.
        const int saved = x ? (SetOutlookValues(a), SaveItem())
                            : saveNewItem(
                                a, &Appointment::DateModified, &Appointment::TimeModified,
                                readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId),
                                [&] {
                                    SetOutlookValues(a);
                                    return true;
                                },
                                RecordDescription(a));
        if (saved != 0) {
            tellNewNotSaved(RecordDescription(a));
            // A replacement, still without an item, is sent again by a later
            // run; a new item is made at the record's address.
            if (x)
                madeGoodSince(failed);
            else
                holdNew(a, &Appointment::DateModified, &Appointment::TimeModified,
                        readAgain<Appointment>(Appointment::AppointmentKey, a.AppointmentId), failed);
            continue;
        }
        a.OutlookEntryId = GetProperty(QStringLiteral("EntryID"));
        if (storeEntryId(a, !x, failed) && !x && a.FREQUENCY >= 2 && a.FREQUENCY <= 5)
            removeOccurrences(a);
    }
}

} // namespace zarn

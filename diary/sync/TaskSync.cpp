/*
 * Maps a diary task to an item in the external store's task list and back, as the task
 * specialisation of RecordSyncClass. SetOutlookValues writes the record's fields as item
 * properties and GetOutlookValues reads them back into a record. The subject is built as "<matter
 * short name> : <first 40 characters of the description>". The body carries the whole description,
 * limited to the field's size. sameMapped compares only the fields this mapping carries, and
 * keepUnchanged copies back onto a read record what the store never holds.
 */
#include "diary/sync/TaskSync.h"

#include <tuple>

#include "dictionary/tables/Matter.h"
#include "platform/Characters.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// Only spaces are chopped, not tabs or newlines, so the padding of fixed-size text fields goes but
// other whitespace stays; an empty or all-space string gives an empty one.
QString trimmedRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString longDate(int32_t date)
{
    static const Picture picture(u"@D4B");
    return picture.format(int64_t(date)).trimmed();
}

QString shortTime(int32_t time)
{
    static const Picture picture(u"@T03B");
    return picture.format(int64_t(time)).trimmed();
}

// Listed in the same order as taskStatusTexts, because the store sends the status as an index: "2"
// maps to "Completed".
const char* const kStatusWords[] = {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"};

} // namespace

// Hands the base the record kind, the sync's name, the entry-id and modified date and time fields,
// the task key and the task code field.
TaskSyncClass::TaskSyncClass(ThreadContext& ctx, automation::Object& control)
    : RecordSyncClass(ctx, control, QStringLiteral("Task"), QStringLiteral("Task Sync"),
                      {&Tasks::OutlookEntryId, &Tasks::ModifiedDate, &Tasks::ModifiedTime, Tasks::TaskKey,
                       &Tasks::TaskCode})
{}

QString TaskSyncClass::shortName(const Tasks& t)
{
    // A general task (code 0) or a negative code never reaches the matter file.
    if (t.JobCode <= 0)
        return {};
    std::optional<Matter> m;
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {t.JobCode}); !s)
        showFileError(s);
    // If the fetch fails, the error is shown and the result falls back to a blank name, just as
    // when no matter has that code.
    return m ? trimmedRight(m->ShortName) : QString();
}

QString TaskSyncClass::RecordDescription(const Tasks& t)
{
    // With no matter the text starts with " : ", because the "General Task" wording is added only
    // in SetOutlookValues.
    return shortName(t) + QStringLiteral(" : ") + leftCharacters(t.Description, 40);
}

void TaskSyncClass::SetOutlookValues(Tasks& t)
{
    const QString matter = shortName(t);
    const QString start = leftCharacters(t.Description, 40);
    const QString subject = GetProperty(QStringLiteral("Subject"));
    const QString body = GetProperty(QStringLiteral("Body"));
    // The subject is composed here from the description: another program's
    // stays whole while the description it was read with is unchanged, and
    // so does its blank body.
    const int size = fieldSize<Tasks>("Description");
    // Another program may keep the text in the subject and leave the body blank, so the body is
    // preferred and the subject is the fallback.
    const QString theirs = body.trimmed().isEmpty() ? subject : body;
    // The item counts as already holding the description when it holds its start within the field
    // size, or when it matches apart from trailing spaces.
    const bool described =
        holdsStart(theirs, t.Description, size) || trimmedRight(theirs) == trimmedRight(t.Description);
    const bool composed = trimmedRight(subject).endsWith(QStringLiteral(" : ") + trimmedRight(start));
    // A subject that already ends in " : <start>" was written by this code, so it is rebuilt to
    // follow a changed matter or description. For example, "Smith : Call client" becomes "Jones :
    // Call client" after the task moves to matter Jones.
    if (!described || composed || subject.trimmed().isEmpty())
        SetProperty(QStringLiteral("Subject"),
                    (t.JobCode > 0 && !matter.isEmpty() ? matter : QStringLiteral("General Task"))
                        + QStringLiteral(" : ") + start);
    // A description Zarn shows shortened goes back whole unless it was changed here.
    if (!described || !body.trimmed().isEmpty())
        SetFittedProperty(QStringLiteral("Body"), t.Description, size);
    SetProperty(QStringLiteral("DueDate"), longDate(t.DueDate));
    SetProperty(QStringLiteral("StartDate"), longDate(t.StartDate));
    SetProperty(QStringLiteral("Status"), t.Status.trimmed());
    SetProperty(QStringLiteral("Priority"), QString::number(t.Priority));
    SetProperty(QStringLiteral("PercentComplete"), QString::number(t.PercentComplete));
    // The reminder date and time go out only while the reminder is on; when it is off, the old
    // values stay in the store.
    if (t.REMINDER)
        SetProperty(QStringLiteral("ReminderDate"),
                    QString(longDate(t.REMINDERDATE) + QLatin1Char(' ') + shortTime(t.REMINDERTIME)).trimmed());
    // Off removes the store's alarm: a reminder dismissed here stays dismissed there.
    SetProperty(QStringLiteral("Reminder"), t.REMINDER ? QStringLiteral("True") : QStringLiteral("False"));
}

void TaskSyncClass::GetOutlookValues(Tasks& t)
{
    const QString subject = GetProperty(QStringLiteral("Subject"));
    const QString body = GetProperty(QStringLiteral("Body"));
    // The subject is passed alongside the text, with the field's size and name, so fitted can
    // handle text longer than the description field.
    t.Description = fitted(body.trimmed().isEmpty() ? subject : body, fieldSize<Tasks>("Description"), subject,
                           QStringLiteral("Description"));
    t.DueDate = OutlookDateToDate(GetProperty(QStringLiteral("DueDate")));
    t.StartDate = OutlookDateToDate(GetProperty(QStringLiteral("StartDate")));
    bool numeric = false;
    const int status = GetProperty(QStringLiteral("Status")).trimmed().toInt(&numeric);
    // A status that is not a number, or is outside 0 to 4, leaves the record's status as it was.
    if (numeric && status >= 0 && status < int(std::size(kStatusWords)))
        t.Status = QString::fromLatin1(kStatusWords[status]);
    // The value is clamped to 0 to 2: "5" becomes 2, and blank or non-numeric text gives 0 (Low).
    t.Priority = uint8_t(std::clamp(GetProperty(QStringLiteral("Priority")).trimmed().toInt(), 0, 2));
    t.PercentComplete = uint8_t(std::clamp(GetProperty(QStringLiteral("PercentComplete")).trimmed().toInt(), 0, 100));
    // Only the exact text "True" (after trimming) turns the reminder on. Anything else clears the
    // reminder's date and time as well.
    if (GetProperty(QStringLiteral("Reminder")).trimmed() == QLatin1String("True")) {
        t.REMINDER = 1;
        t.REMINDERDATE = OutlookDateToDate(GetProperty(QStringLiteral("ReminderDate")));
        t.REMINDERTIME = OutlookTimeToTime(GetProperty(QStringLiteral("ReminderTime")));
    } else {
        t.REMINDER = 0;
        t.REMINDERDATE = 0;
        t.REMINDERTIME = 0;
    }
    // Only template operations 1 and 2 survive a read. Any other value resets the operation, the
    // template and the document pack together.
    if (t.TemplateOperation != 1 && t.TemplateOperation != 2) {
        t.TemplateOperation = 0;
        t.TEMPLATE.clear();
        t.DOCUMENTPACKID = 0;
    }
}

void TaskSyncClass::keepUnchanged(const Tasks& record, Tasks& read) const
{
    // The description is passed as the one field handled by keepServerForms.
    keepServerForms(record, read, {&Tasks::Description});
    // The item carries no document to generate: the record keeps its own.
    read.TemplateOperation = record.TemplateOperation;
    read.TEMPLATE = record.TEMPLATE;
    read.DOCUMENTPACKID = record.DOCUMENTPACKID;
}

// The job code, user code and task code are left out, because the store never supplies them. Only
// differences in the fields carried both ways count as a change.
bool TaskSyncClass::sameMapped(const Tasks& x, const Tasks& y) const
{
    auto key = [](const Tasks& t) {
        return std::tie(t.Description, t.DueDate, t.StartDate, t.Status, t.Priority, t.PercentComplete, t.REMINDER,
                        t.REMINDERDATE, t.REMINDERTIME, t.TemplateOperation, t.TEMPLATE, t.DOCUMENTPACKID);
    };
    return key(x) == key(y);
}

} // namespace zarn

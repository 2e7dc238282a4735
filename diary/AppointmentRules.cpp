/*
 * Turns the appointment form's records into save checks and into ChangeSet writes for saves and
 * deletions, with no widgets involved. Each save or delete first reads the file and refuses at
 * once when the appointment or occurrence shown is gone. It then registers the same check with
 * changes.require, so the check runs again inside the write's transaction. Recurring series hide
 * or move single dates through AptmntExc rows keyed by series number and date; a moved occurrence
 * is a once-only Appointment that its exception names. The collect functions only fill a
 * ChangeSet, and nothing is written until applyChanges applies it in one transaction.
 */
#include "diary/AppointmentRules.h"

#include <algorithm>

#include "diary/AppointmentSourceClass.h"
#include "dictionary/ChangeSet.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// Shared by the three count checks in checkAppointment (day, week and month frequency), so each
// refuses with the same words.
const QString kHowOften =
    QStringLiteral("You must enter a how often you want the recurrance to occur for the appointment");

// Exact, case-sensitive match against a fixed list, so an empty, misspelt or differently cased
// value fails.
bool oneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

// Resets every recurrence field to the once-only state (FREQUENCY 1, counts, mask and end zero,
// week and day words empty), so a copied record keeps nothing of its source's pattern.
void clearPattern(Appointment& a)
{
    a.FREQUENCY = 1;
    a.DAYFREQUENCY = 0;
    a.WEEKFREQUENCY = 0;
    a.WEEKDAYMASK = 0;
    a.MONTHFREQUENCY = 0;
    a.MONTHOPTIONS = 0;
    a.MONTHOPTIONDAY = 0;
    a.MONTHWHICHWEEK.clear();
    a.MONTHWHICHDAY.clear();
    a.RECURRINGUNTIL = 0;
    a.RECURRINGUNTILDATE = 0;
}

// A new record: no number, no stamps, no stored version.
void makeNew(Appointment& a)
{
    a.AppointmentId = 0;
    a.DATECREATED = 0;
    a.TIMECREATED = 0;
    a.DateModified = 0;
    a.TimeModified = 0;
    // Clearing zRow drops the row id and version the record was read with.
    a.zRow = {};
}

// Removes (with their replacements, by the table's rules) the exceptions
// left under numbers that new appointments will take, when their own
// appointment went without them.
Status dropLeftExceptions(ThreadContext& ctx, ChangeSet& changes)
{
    // Exceptions filed at or above this number would attach to the next inserted appointment: with
    // next 120, a stale exception under 120 would hide or move a date of the appointment about to
    // be inserted.
    const int64_t next = ctx.file<Appointment>().nextNumber(Appointment::AppointmentKey);
    std::vector<AptmntExc> left;
    if (Status s = ctx.file<AptmntExc>().read(left, AptmntExc::ExceptionKey, {},
                                              Filter::ge(QStringLiteral("APPOINTMENTID"), int32_t(next)));
        !s)
        return s;
    for (const AptmntExc& x : left)
        changes.remove(x);
    return Status::ok();
}

// Only the first key part is given, so every exception filed under `id` is read, whatever its
// date.
Status exceptionsOf(ThreadContext& ctx, int32_t id, std::vector<AptmntExc>& out)
{
    return ctx.file<AptmntExc>().read(out, AptmntExc::ExceptionKey, {id});
}

// An empty result with an ok `s` means there is no exception at (id, date); callers must test `s`
// before treating an empty result as absent.
std::optional<AptmntExc> exceptionAt(ThreadContext& ctx, int32_t id, int32_t date, Status& s)
{
    auto& fm = ctx.file<AptmntExc>();
    std::optional<AptmntExc> x;
    s = fm.fetch(x, AptmntExc::ExceptionKey, {id, date});
    return x;
}

// The appointment as it was shown, named in a refusal: its subject.
QString shownAs(const QString& subject)
{
    // Trimmed and quoted, so a subject of "  Lunch " is named as "Lunch" inside quotes.
    return QStringLiteral("\"") + subject.trimmed() + QStringLiteral("\"");
}

Status gone(const QString& message)
{
    // NotFound with an empty title and only the message; both refusals below go through here.
    return Status::fail(Status::Code::NotFound, QString(), message);
}

Status appointmentGone(const QString& subject)
{
    return gone(QStringLiteral("The appointment ") + shownAs(subject)
                + QStringLiteral(" has been deleted since it was shown."));
}

Status occurrenceGone(const QString& subject, int32_t date)
{
    return gone(QStringLiteral("The occurrence of ") + shownAs(subject) + QStringLiteral(" on ")
                + Picture(u"@d17").format(int64_t(date)).trimmed()
                + QStringLiteral(" has been deleted or changed since it was shown."));
}

// The appointment as the file holds it now; NotFound, naming it as it was
// shown, when it is gone. Its number is never given to another appointment,
// so what the key finds is the appointment shown.
Status stored(ThreadContext& ctx, int32_t id, const QString& subject, std::optional<Appointment>& out)
{
    // A failed read is passed on as it is; only a successful read that finds nothing becomes the
    // NotFound refusal.
    if (Status s = ctx.file<Appointment>().fetch(out, Appointment::AppointmentKey, {id}); !s)
        return s;
    return out ? Status::ok() : appointmentGone(subject);
}

// Whether the series still has its occurrence on `date` as its own: the
// series still there, its pattern as stored still putting an occurrence on
// the date, and the occurrence neither removed nor replaced by an
// appointment of its own. A window may have shown it before another write
// took it away or changed the series.
Status occurrenceLive(ThreadContext& ctx, int32_t seriesId, const QString& subject, int32_t date)
{
    std::optional<Appointment> series;
    if (Status s = stored(ctx, seriesId, subject, series); !s)
        return s;
    // A series whose stored FREQUENCY has fallen below 2 no longer recurs, so none of its
    // occurrences can still stand.
    if (series->FREQUENCY < 2)
        return occurrenceGone(subject, date);
    Status s;
    // The exception at that date, if any, decides together with the pattern whether the date still
    // shows the series' own occurrence; occurrenceStands gets null when there is none.
    const std::optional<AptmntExc> x = exceptionAt(ctx, seriesId, date, s);
    if (!s)
        return s;
    if (!occurrenceStands(*series, x ? &*x : nullptr, date))
        return occurrenceGone(subject, date);
    return Status::ok();
}

// The same checks again inside the write's transaction, where nothing can
// change between them and the writes.
void requireOccurrence(ChangeSet& changes, int32_t seriesId, const QString& subject, int32_t date)
{
    // The ids, date and subject are captured by value, so the check can run after the caller's
    // values are gone.
    changes.require(
        [seriesId, subject, date](ThreadContext& ctx) { return occurrenceLive(ctx, seriesId, subject, date); });
}

void requireStored(ChangeSet& changes, int32_t id, const QString& subject)
{
    // Only whether the row still exists matters here; the fetched copy is discarded.
    changes.require([id, subject](ThreadContext& ctx) {
        std::optional<Appointment> a;
        return stored(ctx, id, subject, a);
    });
}

// The matter a row takes must still be there as it is written: a new row, or
// a change to another matter than the row holds (the row it holds cannot be
// deleted under it).
void requireMatter(ChangeSet& changes, const Appointment& a, bool newRow, const QString& shownAs)
{
    // A JOBCODE of 0 takes no matter, so nothing is queued.
    if (a.JOBCODE == 0)
        return;
    changes.require([id = a.AppointmentId, job = a.JOBCODE, newRow, shownAs](ThreadContext& ctx) -> Status {
        // For a changed row, a matter equal to the stored row's passes without a lookup; a
        // different matter, or a row no longer found, goes on to matterStillThere.
        if (!newRow) {
            std::optional<Appointment> now;
            if (Status s = ctx.file<Appointment>().fetch(now, Appointment::AppointmentKey, {id}); !s)
                return s;
            if (now && now->JOBCODE == job)
                return Status::ok();
        }
        std::optional<Matter> matter;
        return matterStillThere(ctx, job, shownAs, matter);
    });
}

// Rows as (number, version): the same rows as read, unchanged since.
template <class T>
std::vector<std::pair<int64_t, int64_t>> rowsAsRead(const std::vector<T>& rows)
{
    // Sorting makes the comparison ignore read order: reads returning rows 7 and 3 in either order
    // both give [(3,v),(7,v)], while any new version on a row makes the vectors differ.
    std::vector<std::pair<int64_t, int64_t>> out;
    out.reserve(rows.size());
    for (const T& r : rows)
        out.emplace_back(r.zRow.id, r.zRow.version);
    std::sort(out.begin(), out.end());
    return out;
}

// What a change of the whole appointment takes away with it, as the file
// holds it inside the write, must be what was read (and asked about) before:
// another station may have moved or removed an occurrence meanwhile.
void requireSameLeftBehind(ChangeSet& changes, const AppointmentSave& save,
                           const std::vector<AptmntExc>& exceptionsRead)
{
    // Captures copies of the record, subject, question list, flag pointer and the sorted pairs
    // read now, so the check inside the transaction compares against what was read at this moment.
    changes.require([changed = save.record, subject = save.shownSubject, asked = save.movedAskedAbout,
                     flag = save.movedChanged, read = rowsAsRead(exceptionsRead)](ThreadContext& ctx) -> Status {
        std::vector<AptmntExc> exceptions;
        if (Status s = exceptionsLeftBehind(ctx, changed, exceptions); !s)
            return s;
        bool same = rowsAsRead(exceptions) == read;
        // Moved replacements are compared only when the user was asked about them; otherwise the
        // exceptions alone decide.
        if (same && asked) {
            std::vector<Appointment> moved;
            if (Status s = movedOccurrencesLeftBehind(ctx, changed, moved); !s)
                return s;
            same = rowsAsRead(moved) == rowsAsRead(*asked);
        }
        if (same)
            return Status::ok();
        // The form that asked asks again, saying what happened; its words
        // are the refusal, so this one carries none.
        if (flag) {
            *flag = true;
            return Status::fail(Status::Code::Changed, QString(), QString());
        }
        // Without a flag the refusal carries its own title and words.
        return Status::fail(Status::Code::Changed, QStringLiteral("Appointment"),
                            QStringLiteral("Another station has moved or removed an occurrence of ") + shownAs(subject)
                                + QStringLiteral(" since this change was prepared. Nothing was saved."));
    });
}

} // namespace

const std::vector<ReminderInterval>& reminderIntervals()
{
    // Ordered by ascending minutes, which reminderIntervalFor relies on to return the first fit.
    static const std::vector<ReminderInterval> list = {
        {"0 minutes", 0},   {"5 minutes", 5},  {"10 minutes", 10},  {"15 minutes", 15}, {"30 minutes", 30},
        {"45 minutes", 45}, {"1 hour", 60},    {"1 1/2 hours", 90}, {"2 hours", 120},   {"3 hours", 180},
        {"4 hours", 240},   {"5 hours", 300},  {"6 hours", 360},    {"7 hours", 420},   {"8 hours", 480},
        {"9 hours", 540},   {"10 hours", 600}, {"11 hours", 660},   {"0.5 days", 720},  {"18 hours", 1080},
        {"1 day", 1440},    {"2 days", 2880},  {"3 days", 4320},    {"4 days", 5760},   {"5 days", 7200},
        {"6 days", 8640},   {"1 week", 10080}, {"2 weeks", 20160},
    };
    return list;
}

int reminderIntervalFor(int32_t minutes)
{
    const auto& list = reminderIntervals();
    // Returns an index into the list: 20 minutes gives 4 ("30 minutes") and 20000 gives 27 ("2
    // weeks"). Above 20160, for example 30000, nothing fits and index 3 is returned. Zero or
    // negative input gives 0.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].minutes >= minutes)
            return int(i);
    return 3;
}

const std::vector<DiaryColour>& appointmentTypes()
{
    static const std::vector<DiaryColour> list = {
        {"Conference", "Conferences", 15178884}, {"Meeting", "Meeting", 15198166},
        {"Court Date", "CourtDates", 8165599},   {"Preparation", "Preparation", 12706021},
        {"Phone Call", "PhoneCall", 7596031},    {"Reminder", "Reminder", 13029029},
        {"Other", "TypeOther", 16229830},
    };
    return list;
}

const std::vector<DiaryColour>& appointmentCategories()
{
    static const std::vector<DiaryColour> list = {
        {"Billable", nullptr, 0},
        {"Non-Billable", nullptr, 8165599},
        {"Personal", nullptr, 32768},
        {"Other", nullptr, 15065281},
    };
    return list;
}

bool categoryTakesMatter(const QString& category)
{
    // Exact, case-sensitive comparison; "Personal" and "Other" take no matter.
    return category == QLatin1String("Billable") || category == QLatin1String("Non-Billable");
}

Appointment newAppointment(int32_t user, int32_t date, int32_t start, int32_t duration)
{
    Appointment a;
    // A date of 0 or less leaves APPOINTMENTDATE as a default-constructed Appointment holds it.
    if (date > 0)
        a.APPOINTMENTDATE = date;
    // A zero or negative start or duration falls back to 09:00 and 30, so newAppointment(u, d, 0,
    // -5) starts at 09:00 and lasts 30.
    a.APPOINTMENTTIME = start > 0 ? start : DateTime::fromHms(9, 0);
    a.DURATION = duration > 0 ? duration : 30;
    a.USERCODE = user;
    a.APPOINTMENTTYPE = QStringLiteral("Conference");
    a.CATEGORY = QStringLiteral("Other");
    a.REMINDER = 1;
    a.REMINDERMINUTESBEFORE = 15;
    a.FREQUENCY = 1;
    return a;
}

Appointment copiedAppointment(const Appointment& source)
{
    Appointment a = source;
    makeNew(a);
    clearPattern(a);
    a.OutlookEntryId.clear();
    return a;
}

Appointment instanceOf(const Appointment& series, int32_t date)
{
    Appointment a = series;
    // FREQUENCY 1 makes the copy once-only while its other pattern fields stay as the series had
    // them; a date of 0 or less keeps the series' first date.
    a.FREQUENCY = 1;
    if (date > 0)
        a.APPOINTMENTDATE = date;
    return a;
}

std::optional<SaveProblem> checkAppointment(const Appointment& a)
{
    using F = AppointmentField;
    // Checks run in this order and the first failure is returned, so a record with no subject and
    // zero duration reports FinishTime.
    if (a.DURATION <= 0)
        return SaveProblem{F::FinishTime, QStringLiteral("The Finish Time must be after the Start Time")};
    if (a.SUBJECT.trimmed().isEmpty())
        return SaveProblem{F::Subject, QStringLiteral("You must enter a subject for the appointment")};
    if (a.APPOINTMENTDATE == 0)
        return SaveProblem{F::Date, QStringLiteral("You must enter a date for the appointment")};
    // An all-day event may have a start time of 0.
    if (a.APPOINTMENTTIME == 0 && a.ALLDAYEVENT == 0)
        return SaveProblem{F::StartTime, QStringLiteral("You must enter a time for the appointment")};
    // Only Billable requires a matter; Non-Billable may take one but need not.
    if (a.CATEGORY == QLatin1String("Billable") && a.JOBCODE == 0)
        return SaveProblem{F::Category,
                           QStringLiteral(
                               "When entering a Billable item, you must select a matter for the appointment")};
    // Only FREQUENCY 2, 3 and 4 have further checks; any other value goes straight to the end-date
    // check.
    switch (a.FREQUENCY) {
    case 2:
        if (a.DAYFREQUENCY <= 0)
            return SaveProblem{F::DayFrequency, kHowOften};
        break;
    case 3:
        if (a.WEEKFREQUENCY == 0)
            return SaveProblem{F::WeekFrequency, kHowOften};
        // Only the low seven bits count: a mask of 128 alone selects no day and is refused.
        if ((a.WEEKDAYMASK & 127) == 0)
            return SaveProblem{F::Monday,
                               QStringLiteral(
                                   "You must select which days of the week you want this recurrance to occur on")};
        break;
    case 4:
        if (a.MONTHFREQUENCY == 0)
            return SaveProblem{F::MonthFrequency, kHowOften};
        // Options 1 and 2 need no further field; any value outside 1 to 4 is refused.
        switch (a.MONTHOPTIONS) {
        case 1:
        case 2: break;
        case 3:
            // Accepts a day of the month from 1 to 31 inclusive.
            if (a.MONTHOPTIONDAY < 1 || a.MONTHOPTIONDAY > 31)
                return SaveProblem{F::MonthOptionDay,
                                   QStringLiteral("You must enter what day of the month you want the recurrance to "
                                                  "occur for the appointment")};
            break;
        case 4:
            if (!oneOf(a.MONTHWHICHWEEK, {"First", "Second", "Third", "Fourth", "Last"}))
                return SaveProblem{F::MonthWhichWeek,
                                   QStringLiteral("You must select which week of the month you want the recurrance "
                                                  "to occur for the appointment")};
            if (!oneOf(a.MONTHWHICHDAY, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}))
                return SaveProblem{F::MonthWhichDay,
                                   QStringLiteral("You must select which day of the week in the month you want the "
                                                  "recurrance to occur for the appointment")};
            break;
        default:
            return SaveProblem{F::MonthOptions, QStringLiteral("You must enter the monthly type for the recurrance.")};
        }
        break;
    default: break;
    }
    // A series the user limited must not quietly become endless.
    if (a.FREQUENCY >= 2 && a.RECURRINGUNTIL == 1 && a.RECURRINGUNTILDATE < a.APPOINTMENTDATE)
        return SaveProblem{F::EndByDate,
                           QStringLiteral("The End By date must not be before the date of the appointment")};
    // A limited series ending on its first date passes: until 1000 with a start of 1000 is
    // accepted, and 999 is refused.
    return std::nullopt;
}

bool appointmentInPast(const Appointment& a, int32_t today, int32_t now)
{
    // Any earlier date is past whatever the time. Today, an all-day event is never past, and a
    // timed one is past once its start is before now.
    if (a.APPOINTMENTDATE < today)
        return true;
    return a.APPOINTMENTDATE == today && a.ALLDAYEVENT == 0 && a.APPOINTMENTTIME < now;
}

Status collectAppointmentSave(ThreadContext& ctx, const AppointmentSave& save, ChangeSet& changes,
                              ChangeSet::Ref* written)
{
    // Lets every branch assign *written without testing for null.
    ChangeSet::Ref ignored;
    if (!written)
        written = &ignored;
    // Links an exception to a replacement inserted in the same set: the new row's AppointmentId is
    // paired with the exception's EXCEPTIONAPPOINTMENTID.
    const ChangeSet::Link namesReplacement{{QStringLiteral("AppointmentId"), QStringLiteral("EXCEPTIONAPPOINTMENTID")}};
    if (save.instance) {
        // One occurrence becomes one appointment: a recurrence would not be kept.
        if (save.record.FREQUENCY >= 2)
            return Status::fail(Status::Code::Invalid, QStringLiteral("Appointment"),
                                QStringLiteral("One occurrence of a recurring appointment cannot recur on its own.|"
                                               "Change all instances to change the recurrence."));
        // The series stays as it is: the changed occurrence becomes an
        // appointment of its own, which the series' exception names.
        if (Status s = occurrenceLive(ctx, save.seriesId, save.shownSubject, save.occurrenceDate); !s)
            return s;
        requireOccurrence(changes, save.seriesId, save.shownSubject, save.occurrenceDate);
        // Dropped before the insert, since the replacement will take the next number.
        if (Status s = dropLeftExceptions(ctx, changes); !s)
            return s;
        Appointment replacement = save.record;
        makeNew(replacement);
        // FREQUENCY 0 or 1 still passes the check above; this pins it to 1.
        replacement.FREQUENCY = 1;
        // Checked as a new row, so the matter is always looked up.
        requireMatter(changes, replacement, true, save.matterShownAs);
        const ChangeSet::Ref added = changes.insert(replacement);
        *written = added;
        Status s;
        // An existing exception at that date is updated to name the new replacement; otherwise a
        // new one is inserted under the series with the series' user. A failed fetch is returned
        // rather than taken as no exception.
        if (std::optional<AptmntExc> x = exceptionAt(ctx, save.seriesId, save.occurrenceDate, s)) {
            changes.update(*x, added, namesReplacement);
        } else {
            if (!s)
                return s;
            AptmntExc fresh;
            fresh.APPOINTMENTID = save.seriesId;
            fresh.ExceptionDate = save.occurrenceDate;
            fresh.USERCODE = save.seriesUser;
            changes.insert(fresh, added, namesReplacement);
        }
        return Status::ok();
    }

    const Appointment& a = save.record;
    // A new record, a copy included, needs no stored-row check; only the stale exceptions are
    // dropped and its matter is checked.
    if (save.isNew) {
        if (Status s = dropLeftExceptions(ctx, changes); !s)
            return s;
        Appointment fresh = a;
        makeNew(fresh);
        requireMatter(changes, fresh, true, save.matterShownAs);
        *written = changes.insert(fresh);
        return Status::ok();
    }
    {
        std::optional<Appointment> now;
        // Refused at once when the row is gone; the same check is then queued for the write.
        if (Status s = stored(ctx, a.AppointmentId, save.shownSubject, now); !s)
            return s;
        requireStored(changes, a.AppointmentId, save.shownSubject);
    }
    // Exceptions the changed pattern leaves behind go, with their replacements.
    requireMatter(changes, a, false, save.matterShownAs);
    std::vector<AptmntExc> exceptions;
    if (Status s = exceptionsLeftBehind(ctx, a, exceptions); !s)
        return s;
    // Queued before the removals, so the write is refused when the file's exceptions, or the moved
    // rows asked about, differ from these.
    requireSameLeftBehind(changes, save, exceptions);
    for (const AptmntExc& x : exceptions)
        changes.remove(x);
    *written = changes.update(a);
    return Status::ok();
}

Status exceptionsLeftBehind(ThreadContext& ctx, const Appointment& a, std::vector<AptmntExc>& out)
{
    // Cleared first, so a failed read leaves `out` empty.
    out.clear();
    std::vector<AptmntExc> exceptions;
    if (Status s = exceptionsOf(ctx, a.AppointmentId, exceptions); !s)
        return s;
    // Any FREQUENCY outside 2 to 5 counts as once-only.
    const bool once = a.FREQUENCY < 2 || a.FREQUENCY > 5;
    for (const AptmntExc& x : exceptions) {
        // For a once-only appointment on day 800, an exception on 800 that is neither removed nor
        // replaced stays. One on 800 that is removed or names a replacement goes, and so does one
        // on 795. A series keeps exactly the exceptions whose dates patternOccursOn still accepts.
        const bool hides = x.APPOINTMENTREMOVED != 0 || x.EXCEPTIONAPPOINTMENTID > 0;
        // An occurrence the pattern no longer has; or the only date of a
        // once-only appointment hidden, which would leave it on no day.
        if (once ? x.ExceptionDate != a.APPOINTMENTDATE || hides : !patternOccursOn(a, x.ExceptionDate))
            out.push_back(x);
    }
    return Status::ok();
}

Status movedOccurrencesLeftBehind(ThreadContext& ctx, const Appointment& a, std::vector<Appointment>& out)
{
    out.clear();
    std::vector<AptmntExc> exceptions;
    if (Status s = exceptionsLeftBehind(ctx, a, exceptions); !s)
        return s;
    for (const AptmntExc& x : exceptions) {
        // Only exceptions that name a replacement count; a replacement no longer found is skipped
        // rather than refused.
        if (x.EXCEPTIONAPPOINTMENTID <= 0)
            continue;
        std::optional<Appointment> replacement;
        if (Status s = ctx.file<Appointment>().fetch(replacement, Appointment::AppointmentKey,
                                                     {x.EXCEPTIONAPPOINTMENTID});
            !s)
            return s;
        if (replacement)
            out.push_back(*replacement);
    }
    return Status::ok();
}

Status collectAppointmentDelete(ThreadContext& ctx, const Appointment& series, DeleteScope scope,
                                int32_t occurrenceDate, ChangeSet& changes)
{
    // An occurrence delete re-checks the occurrence; the other scopes only check that the series
    // row still exists.
    if (scope == DeleteScope::Instance) {
        if (Status s = occurrenceLive(ctx, series.AppointmentId, series.SUBJECT, occurrenceDate); !s)
            return s;
        requireOccurrence(changes, series.AppointmentId, series.SUBJECT, occurrenceDate);
    } else {
        std::optional<Appointment> now;
        if (Status s = stored(ctx, series.AppointmentId, series.SUBJECT, now); !s)
            return s;
        requireStored(changes, series.AppointmentId, series.SUBJECT);
    }
    switch (scope) {
    // Only the series row is queued for removal here.
    case DeleteScope::Whole: changes.remove(series); return Status::ok();
    case DeleteScope::Instance: {
        Status s;
        // An existing exception at the date is marked removed with its other fields unchanged;
        // otherwise a removal exception is inserted with the series' user.
        if (std::optional<AptmntExc> x = exceptionAt(ctx, series.AppointmentId, occurrenceDate, s)) {
            x->APPOINTMENTREMOVED = 1;
            changes.update(*x);
        } else {
            if (!s)
                return s;
            AptmntExc removed;
            removed.APPOINTMENTID = series.AppointmentId;
            removed.ExceptionDate = occurrenceDate;
            removed.APPOINTMENTREMOVED = 1;
            removed.USERCODE = series.USERCODE;
            changes.insert(removed);
        }
        return Status::ok();
    }
    case DeleteScope::FromOccurrence: {
        Appointment ended = series;
        ended.RECURRINGUNTIL = 1;
        // Deleting from the occurrence on day 5000 ends the series on 4999 and removes exceptions
        // dated 5000 or later; earlier ones stay.
        ended.RECURRINGUNTILDATE = occurrenceDate - 1;
        // Moved occurrences after the new end go too, or their replacements
        // would stay in the diary as appointments of their own.
        std::vector<AptmntExc> exceptions;
        if (Status s = exceptionsOf(ctx, series.AppointmentId, exceptions); !s)
            return s;
        for (const AptmntExc& x : exceptions)
            if (x.ExceptionDate > ended.RECURRINGUNTILDATE)
                changes.remove(x);
        changes.update(ended);
        return Status::ok();
    }
    }
    // Reached only by a scope value other than the three named.
    return Status::ok();
}

Status applyChanges(ThreadContext& ctx, ChangeSet& changes)
{
    // A failure to open, apply or commit is returned; commit is reached only when every queued
    // change and require check succeeded.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (Status s = changes.apply(tx); !s)
        return s;
    return tx.commit();
}

} // namespace zarn

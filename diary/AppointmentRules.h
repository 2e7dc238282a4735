#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// What the appointment form offers and checks, and the writes of its saves
// and deletions, without widgets.

// The reminder list: its texts and their minutes, from "0 minutes" to "2 weeks".
struct ReminderInterval {
    const char* text;
    int32_t minutes;
};
const std::vector<ReminderInterval>& reminderIntervals();
// The first interval of at least `minutes`; "15 minutes" when none is.
int reminderIntervalFor(int32_t minutes);

// The appointment types with their "Diary" colour keys and default colours,
// and the categories with their fixed colours (red in the low byte).
struct DiaryColour {
    const char* name;
    const char* key; // the types' key in section "Diary"; null for categories
    int32_t colour;
};
const std::vector<DiaryColour>& appointmentTypes();
const std::vector<DiaryColour>& appointmentCategories();
// Whether a category takes a matter ("Billable", "Non-Billable").
bool categoryTakesMatter(const QString& category);

// The record of a new appointment of the user (insert, not a copy): at the
// date, at 09:00 or `start`, for 30 minutes or `duration`, a "Conference" of
// category "Other", once only, reminding 15 minutes before.
Appointment newAppointment(int32_t user, int32_t date, int32_t start, int32_t duration);
// A copy of `source` as a new once-only appointment: no pattern, no stamps,
// no Outlook link, no number.
Appointment copiedAppointment(const Appointment& source);
// The once-only appointment that takes the place of one occurrence of a
// series while the form changes it.
Appointment instanceOf(const Appointment& series, int32_t date);

// The controls a save check names.
enum class AppointmentField {
    Subject,
    Date,
    StartTime,
    FinishTime,
    Category,
    DayFrequency,
    WeekFrequency,
    Monday,
    MonthFrequency,
    MonthOptions,
    MonthOptionDay,
    MonthWhichWeek,
    MonthWhichDay,
    EndByDate,
};

struct SaveProblem {
    AppointmentField field;
    QString message;
};

// The checks of a save, in their order, on the record as the form holds it
// (duration and weekday mask already taken from the controls): the first
// that fails. A series that ends before its first date is refused; one that
// ends on it is a series of one.
std::optional<SaveProblem> checkAppointment(const Appointment& a);
// Whether a new appointment lies in the past: before today, or today before
// now and not all-day.
bool appointmentInPast(const Appointment& a, int32_t today, int32_t now);

// One save of the form.
struct AppointmentSave {
    Appointment record;         // as the form holds it; for a change with the version read
    bool isNew = false;         // an insert (a copy included)
    bool instance = false;      // a change of one occurrence of the series `seriesId`
    int32_t seriesId = 0;       // the series whose occurrence changes
    int32_t seriesUser = 0;     // its user
    int32_t occurrenceDate = 0; // that occurrence's date by the pattern
    QString shownSubject;       // the subject the form opened on: named when the appointment has gone
    QString matterShownAs;      // the matter as the form shows it: named when it has gone
    // A change of the whole appointment: the moved occurrences the user was
    // asked to let go with it (none asked: empty). When set, the write goes
    // only while the file still holds exactly these; otherwise it is refused
    // and `movedChanged` (when given) is set, so the form asks again: the
    // refusal then carries no words of its own (the question says it).
    std::optional<std::vector<Appointment>> movedAskedAbout;
    bool* movedChanged = nullptr;
};

// Puts the writes of a save into `changes`, in one set: for one occurrence,
// the once-only appointment that replaces it and the series' exception that
// names it (refused when the record recurs); otherwise the record itself, and
// the removal (with their replacements) of the exceptions its pattern leaves
// behind (exceptionsLeftBehind), refused when another station changed those
// before the write. A new record also drops exceptions left under the
// numbers new appointments will take. A matter the record takes (a new row,
// or another matter than the row held) must still exist when it is written,
// else the save is refused naming it. A failed read is returned.
// `written`, when given, receives the entry of the appointment written last:
// the record, or the replacement of the occurrence.
Status collectAppointmentSave(ThreadContext& ctx, const AppointmentSave& save, ChangeSet& changes,
                              ChangeSet::Ref* written = nullptr);

// The stored exceptions of `a` (as changed, by its number) that no occurrence
// of its pattern holds any more: dates the pattern no longer has, and for a
// once-only appointment any that would hide its only date. Kept, each would
// hide the appointment or leave a moved occurrence beside the series' own.
Status exceptionsLeftBehind(ThreadContext& ctx, const Appointment& a, std::vector<AptmntExc>& out);
// The replacements of moved occurrences among those, which go with them.
Status movedOccurrencesLeftBehind(ThreadContext& ctx, const Appointment& a, std::vector<Appointment>& out);

// How a deletion of a series is meant; a once-only appointment is deleted whole.
enum class DeleteScope { Whole, Instance, FromOccurrence };

// Puts the writes of a deletion into `changes`: the whole appointment with
// its exceptions and their replacements; one occurrence marked removed; or
// the series ended the day before the occurrence, its exceptions after the
// new end going with their replacements.
Status collectAppointmentDelete(ThreadContext& ctx, const Appointment& series, DeleteScope scope,
                                int32_t occurrenceDate, ChangeSet& changes);

// Writes a set in one transaction.
Status applyChanges(ThreadContext& ctx, ChangeSet& changes);

} // namespace zarn

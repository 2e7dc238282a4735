#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"

namespace zarn {

class AppointmentQueues;

// One occurrence of an appointment, as ExpandAppointments lists it.
struct AppointmentInstance {
    int32_t KEYID{};         // 0 when listed; a view keeps its calendar's key of the occurrence here
    int32_t APPOINTMENTID{}; // for a recurring appointment: the series
    int32_t ORIGINALDATE{};  // the occurrence's date by the pattern
    int32_t DATE{};          // its date, or in mode 1 the date of its reminder
    int32_t TIME{};          // its start, or in mode 1 the time of its reminder
    int32_t DURATION{};      // minutes
    uint8_t ALLDAYEVENT{};
    uint8_t REMINDER{}; // 0 also when this occurrence's reminder was dismissed
    QString APPOINTMENTTYPE;
    QString SUBJECT;
    QString LOCATION;
    QString DESCRIPTION; // the note, cut to 1000 characters
};
using AppointmentInstanceQueue = std::vector<AppointmentInstance>;

// Turns the stored appointments, their patterns and the exceptions of single
// occurrences into the occurrences of a diary. Each user of the engine (a
// diary view, the appointment form, a reminder load, the time entries) makes
// its own source and binds it to the program's lists:
//
//     AppointmentSourceClass source;
//     source.BindAppointmentQueues();
//     AppointmentInstanceQueue q;
//     source.ExpandAppointments(q, user, first, last, AppointmentSourceClass::Occurrences);
//
// The source's current appointment (FetchAppointment) is a copy of its own,
// so a caller reads it without the lock.
class AppointmentSourceClass {
public:
    // The modes of ExpandAppointments and OccursOn.
    enum Mode : uint8_t {
        Occurrences = 0, // every occurrence at its date and start
        Reminders = 1,   // occurrences with a reminder not dismissed, at the moment it is due
        TimeEntries = 2, // occurrences without a time entry
    };

    void BindAppointmentQueues();
    void BindAppointmentQueues(AppointmentQueues& queues);

    // Empties `queue` and fills it with the occurrences of the user's
    // appointments from startDate to endDate inclusive: the once-only ones by
    // date, then the recurring ones by frequency, until flag and until date,
    // each one's occurrences by day. 0, or 5 (after "Lock is null") for a
    // source bound to no lists, which leaves the queue as it was.
    uint8_t ExpandAppointments(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate, int32_t endDate,
                               uint8_t mode);
    // As above for a caller that reads each occurrence's appointment itself
    // (a diary view): the occurrences are listed without their texts, and
    // `visit` is called with each one as it is listed and its appointment,
    // under the lists' lock. `visit` reads what it is given and must not
    // call the source. `revision`, when given, is set before the first visit
    // to the lists' revision (AppointmentQueues::revision).
    using Visit = std::function<void(AppointmentInstance&, const Appointment&)>;
    uint8_t ExpandAppointments(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate, int32_t endDate,
                               uint8_t mode, const Visit& visit, uint64_t* revision = nullptr);
    // Inside a visit, with the lists' lock held: AppointmentQueues::changedAt
    // and placedAt of the lists bound.
    uint64_t changedAt(const Appointment& a) const;
    uint64_t placedAt() const;
    // Makes the appointment with that id the current one; false when there is none.
    bool FetchAppointment(int32_t id);
    // Whether the current appointment, whose id is `id`, occurs on `date`, with
    // the date, time and reminder flag of the occurrence in the mode.
    bool OccursOn(int32_t id, int32_t date, uint8_t mode, int32_t* occurrenceDate = nullptr,
                  int32_t* occurrenceTime = nullptr, uint8_t* reminder = nullptr);
    // `date` when another appointment of the user overlaps the one being
    // saved on its start date (an all-day one on either side covers the whole
    // day; appointments that only touch do not overlap), else 0. The
    // appointment's own occurrences (`id`) are never a conflict.
    int32_t FindConflict(int32_t id, int32_t date, int32_t time, int32_t untilDate, uint8_t untilFlag, int32_t user,
                         uint8_t allDay, int32_t duration);

    // The current appointment (APTRECORD).
    const Appointment& current() const { return m_current; }

private:
    uint8_t expand(AppointmentInstanceQueue& queue, int32_t user, int32_t startDate, int32_t endDate, uint8_t mode,
                   const Visit* visit, uint64_t* revision = nullptr);

    AppointmentQueues* m_queues = nullptr;
    Appointment m_current;
};

// Whether the pattern of `a` (its frequency, first date and until date) puts
// an occurrence on `date`, exceptions aside.
bool patternOccursOn(const Appointment& a, int32_t date);
// Whether the stored appointment `a` still has the occurrence on `date` as its
// own, with that occurrence's exception `x` (null when none): its pattern
// (a frequency the engine does not know is once only) puts one there, and it
// is neither removed nor replaced by an appointment of its own.
bool occurrenceStands(const Appointment& a, const AptmntExc* x, int32_t date);

} // namespace zarn

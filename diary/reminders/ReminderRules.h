#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "diary/tasks/TaskRules.h"

namespace zarn {

// The kinds of reminder the program registers.
constexpr uint8_t kTaskReminder = 1;
constexpr uint8_t kAppointmentReminder = 2;

// One pending reminder (an entry of TASKQ).
struct ReminderEntry {
    int32_t TASKCODE = 0;     // the task, or the appointment
    int32_t ORIGINALDATE = 0; // an appointment's occurrence date; a task's reminder date
    int32_t REMINDERDATE = 0;
    int32_t REMINDERTIME = 0;
    uint8_t REMINDERTYPE = 0;
};

// A registered kind (an entry of FILEQ).
struct ReminderType {
    uint8_t REMINDERTYPE = 0;
    QString REMINDERTYPEDESC;
    QString REMINDERONIMAGE;
    QString REMINDEROFFIMAGE;
    uint8_t SHOWDETAIL = 0;
};

// Due when its date is before today, or today at or before the time of day.
bool reminderDue(const ReminderEntry& e, const DiaryMoment& now);

// A moment brought into range by whole days (a reminder before midnight
// falls on the day before).
DiaryMoment normaliseMoment(int32_t date, int32_t time);

// Now plus the interval, carried over midnight.
DiaryMoment snoozeMoment(const DiaryMoment& now, int32_t minutes, int32_t days);

struct SnoozeInterval {
    const char* text;
    int32_t minutes;
    int32_t days;
};
// The thirteen choices, "5 minutes" to "1 week".
const std::vector<SnoozeInterval>& snoozeIntervals();

} // namespace zarn

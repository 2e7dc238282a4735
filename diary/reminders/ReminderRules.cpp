/*
 * Decides whether a pending reminder is due and works out snooze moments, carrying times past
 * either end of the day into whole days; snoozeMoment takes each snooze choice's minutes or days
 * from snoozeIntervals.
 */
#include "diary/reminders/ReminderRules.h"

#include "platform/DateTime.h"

namespace zarn {

bool reminderDue(const ReminderEntry& e, const DiaryMoment& now)
{
    // The time of day counts only when the dates are equal.
    return e.REMINDERDATE < now.date || (e.REMINDERDATE == now.date && e.REMINDERTIME <= now.time);
}

DiaryMoment normaliseMoment(int32_t date, int32_t time)
{
    while (time < 0) {
        --date;
        time += DateTime::kDay;
    }
    // Strict comparison: a time exactly equal to kDay stays on the same date.
    while (time > DateTime::kDay) {
        ++date;
        time -= DateTime::kDay;
    }
    return {date, time};
}

DiaryMoment snoozeMoment(const DiaryMoment& now, int32_t minutes, int32_t days)
{
    // Minutes become time units before normalising, so a snooze late in the day lands on the next
    // date.
    return normaliseMoment(now.date + days, now.time + minutes * DateTime::kMinute);
}

const std::vector<SnoozeInterval>& snoozeIntervals()
{
    static const std::vector<SnoozeInterval> intervals{
        {"5 minutes", 5, 0}, {"10 minutes", 10, 0}, {"15 minutes", 15, 0}, {"30 minutes", 30, 0}, {"1 hour", 60, 0},
        {"2 hours", 120, 0}, {"4 hours", 240, 0},   {"8 hours", 480, 0},   {"1 day", 0, 1},       {"2 days", 0, 2},
        {"3 days", 0, 3},    {"4 days", 0, 4},      {"1 week", 0, 7},
    };
    return intervals;
}

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "platform/Status.h"

namespace zarn {

// How many diaries, and how full, makeDiaries writes.
struct DiarySize {
    int users = 5;            // user codes 1 .. users
    int years = 10;           // ending on the last date
    int oneOffsPerYear = 400; // a user's once-only appointments a year
    int seriesPerUser = 60;   // recurring appointments of every frequency and month option
};

struct DiaryCounts {
    int64_t appointments = 0; // once-only ones, replacements included
    int64_t series = 0;
    int64_t exceptions = 0;
};

// Adds the diaries of several users to an existing data file: years of
// once-only appointments, series of every frequency and month option (some
// ending, some not), and the exceptions of their occurrences: removed ones,
// ones replaced by an appointment of their own, snoozed and dismissed
// reminders, and rows left by time entries. Written through the table
// engine, a batch at a time; the same seed gives the same diaries.
Status makeDiaries(const QString& dataFile, const DiarySize& size, int32_t lastDate, uint32_t seed,
                   DiaryCounts* counts = nullptr);

} // namespace zarn

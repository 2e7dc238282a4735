#pragma once

#include <cstdint>

class QDate;
class QTime;

namespace zarn {

// Dates and times as the original runtime kept them, and as records and the
// data file store them (LONG fields):
//
//  - a date is a day number: day 4 is 1 January 1801, so the count starts
//    from 28 December 1800 and day 1 is 29 December 1800; 0 is "no date". The last day is 31 December 9999. A day number
//    modulo 7 is the weekday, 0 on a Sunday.
//  - a time is hundredths of a second since midnight plus one: 1 is midnight,
//    6000 a minute, 8640000 the last moment of a day and 8640001 the end of a
//    day (24:00); 0 is "no time".
//
// These functions only convert and count. Showing a date or a time to the user
// goes through a picture (platform/Picture.h), never through QLocale.
namespace DateTime {

constexpr int32_t kNoDate = 0;
constexpr int32_t kNoTime = 0;
constexpr int32_t kFirstDate = 1;      // 29 December 1800
constexpr int32_t kLastDate = 2994626; // 31 December 9999
constexpr int32_t kSecond = 100;
constexpr int32_t kMinute = 6000;
constexpr int32_t kHour = 360000;
constexpr int32_t kDay = 8640000;       // hundredths in a day
constexpr int32_t kEndOfDay = kDay + 1; // the time value 24:00

struct Ymd {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

struct Hms {
    int hour = 0; // 0..24 (24 only for the end of a day)
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month); // 0 for a month outside 1..12

// The day number of a calendar date; kNoDate when the date does not exist or
// lies outside kFirstDate..kLastDate.
int32_t fromYmd(int year, int month, int day);
// The calendar date of a day number; {0, 0, 0} for kNoDate or a number outside the range.
Ymd toYmd(int32_t date);
bool isValidDate(int32_t date);

int32_t fromQDate(const QDate& date); // kNoDate for an invalid or out-of-range QDate
QDate toQDate(int32_t date);          // an invalid QDate for kNoDate

// 0 Sunday .. 6 Saturday, as the runtime's date % 7; -1 for no date.
int weekday(int32_t date);

// The same day of the month n months later (n may be negative), clamped to the
// last day of the target month: 31 January + 1 month is 28 or 29 February.
// kNoDate stays kNoDate; a result outside the range gives kNoDate.
int32_t addMonths(int32_t date, int months);

int32_t today();

// A time value from its parts; kNoTime when a part is out of range
// (24:00:00.00 is allowed and gives kEndOfDay).
int32_t fromHms(int hour, int minute, int second = 0, int hundredths = 0);
// The parts of a time value; all zero for kNoTime or a value outside 1..kEndOfDay.
Hms toHms(int32_t time);
bool isValidTime(int32_t time);

int32_t fromQTime(const QTime& time); // kNoTime for an invalid QTime
QTime toQTime(int32_t time);          // invalid for kNoTime; the end of a day gives 23:59:59.999

// The time of day now, to the hundredth.
int32_t clockNow();

} // namespace DateTime
} // namespace zarn

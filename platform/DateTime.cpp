/*
 * Converts calendar dates and clock times to and from the integer forms the program stores, and
 * checks them. A date is a day number on which day 4 is 1 January 1801; the static asserts tie
 * kFirstDate and kLastDate to the last days of 1800 and of 9999. A time is a count of hundredths
 * of a second since midnight, plus one, so any value below 1 is no time, and kEndOfDay marks
 * midnight at the end of the day. Each conversion goes through year-month-day or
 * hour-minute-second parts and answers kNoDate, kNoTime or empty parts outside the range.
 */
#include "platform/DateTime.h"

#include <QDate>
#include <QTime>

namespace zarn::DateTime {

namespace {

// Days since 1 March of year 0 of the proleptic Gregorian calendar, shifted to
// days since 1970-01-01 (the civil-from-days algorithm of H. Hinnant).
constexpr int64_t daysFromCivil(int64_t y, int m, int d)
{
    // January and February count with the year before, so a leap day falls at the end of a
    // March-based year.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr Ymd civilFromDays(int64_t z)
{
    z += 719468;
    // The shift by 146096 makes the division round down for days before the algorithm's epoch.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return Ymd{y, m, d};
}

// Day 4 is 1 January 1801.
constexpr int64_t kEpochShift = daysFromCivil(1801, 1, 1) - 4;

static_assert(daysFromCivil(9999, 12, 31) - kEpochShift == kLastDate);
static_assert(daysFromCivil(1800, 12, 29) - kEpochShift == kFirstDate);

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int32_t fromYmd(int year, int month, int day)
{
    // A month outside 1..12 gives daysInMonth 0, so any day then fails the check.
    if (year < 1800 || year > 9999 || day < 1 || day > daysInMonth(year, month))
        return kNoDate;
    const int64_t n = daysFromCivil(year, month, day) - kEpochShift;
    return n >= kFirstDate && n <= kLastDate ? static_cast<int32_t>(n) : kNoDate;
}

Ymd toYmd(int32_t date)
{
    if (!isValidDate(date))
        return {};
    return civilFromDays(date + kEpochShift);
}

bool isValidDate(int32_t date)
{
    return date >= kFirstDate && date <= kLastDate;
}

int32_t fromQDate(const QDate& date)
{
    if (!date.isValid())
        return kNoDate;
    return fromYmd(date.year(), date.month(), date.day());
}

QDate toQDate(int32_t date)
{
    const Ymd d = toYmd(date);
    return d.year == 0 ? QDate() : QDate(d.year, d.month, d.day);
}

int weekday(int32_t date)
{
    // Day 4, 1 January 1801, gives 4.
    return isValidDate(date) ? date % 7 : -1;
}

int32_t addMonths(int32_t date, int months)
{
    const Ymd d = toYmd(date);
    if (d.year == 0)
        return kNoDate;
    // January of year Y minus one month gives index Y*12 - 1, that is December of Y - 1; a day
    // past the new month's end is cut back, so 31 March minus one month is 28 or 29 February.
    const int64_t index = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + months;
    const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = static_cast<int>(index - year * 12) + 1;
    if (year < 1800 || year > 9999)
        return kNoDate;
    const int y = static_cast<int>(year);
    const int last = daysInMonth(y, month);
    return fromYmd(y, month, d.day > last ? last : d.day);
}

int32_t today()
{
    return fromQDate(QDate::currentDate());
}

int32_t fromHms(int hour, int minute, int second, int hundredths)
{
    // 24:00:00.00 is allowed only as the end of the day.
    if (hour == 24 && minute == 0 && second == 0 && hundredths == 0)
        return kEndOfDay;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundredths < 0
        || hundredths > 99)
        return kNoTime;
    return hour * kHour + minute * kMinute + second * kSecond + hundredths + 1;
}

Hms toHms(int32_t time)
{
    if (!isValidTime(time))
        return {};
    // Removing the offset of one leaves plain hundredths since midnight.
    int32_t t = time - 1;
    Hms h;
    h.hour = t / kHour;
    t %= kHour;
    h.minute = t / kMinute;
    t %= kMinute;
    h.second = t / kSecond;
    h.hundredths = t % kSecond;
    return h;
}

bool isValidTime(int32_t time)
{
    return time >= 1 && time <= kEndOfDay;
}

int32_t fromQTime(const QTime& time)
{
    if (!time.isValid())
        return kNoTime;
    // Milliseconds are cut to hundredths, so 999 ms becomes 99.
    return fromHms(time.hour(), time.minute(), time.second(), time.msec() / 10);
}

QTime toQTime(int32_t time)
{
    if (!isValidTime(time))
        return QTime();
    // The end of the day maps to the last millisecond of the day, as QTime cannot hold 24:00.
    if (time == kEndOfDay)
        return QTime(23, 59, 59, 999);
    const Hms h = toHms(time);
    return QTime(h.hour, h.minute, h.second, h.hundredths * 10);
}

int32_t clockNow()
{
    return fromQTime(QTime::currentTime());
}

} // namespace zarn::DateTime

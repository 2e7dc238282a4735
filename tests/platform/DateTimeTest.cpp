/*
 * Checks DateTime's day numbers and time numbers against QDate, QTime and fixed values. Day 1 is
 * 1800-12-29. Any date off the calendar or outside the range gives kNoDate. Times count hundredths
 * of a second since midnight plus one, so midnight is 1. Each conversion should also give the
 * invalid Qt value or the no-value constant back when given one.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "platform/DateTime.h"

using namespace zarn;
namespace dt = zarn::DateTime;

TEST(DateTime, DayNumbersOfTheRuntime)
{
    // Each row pairs a date with its day number and weekday. In every row the weekday equals the
    // day number modulo 7, as 75307 = 7 × 10758 + 1, a Monday.
    const struct {
        int y, m, d;
        int32_t day;
        int weekday; // 0 Sunday
    } cases[] = {
        {1801, 1, 1, 4, 4},     // a Thursday
        {1800, 12, 29, 1, 1},   // the first day there is
        {1900, 1, 1, 36163, 1}, // a Monday
        {2000, 1, 1, 72687, 6}, // a Saturday
        {2007, 3, 5, 75307, 1}, // a Monday
        {9999, 12, 31, dt::kLastDate, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.y).arg(c.m).arg(c.d).toStdString());
        EXPECT_EQ(dt::fromYmd(c.y, c.m, c.d), c.day);
        const dt::Ymd back = dt::toYmd(c.day);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(dt::weekday(c.day), c.weekday);
        // QDate counts Monday as 1 and Sunday as 7, so modulo 7 turns Sunday into the 0 used here.
        EXPECT_EQ(dt::weekday(c.day), QDate(c.y, c.m, c.d).dayOfWeek() % 7);
        EXPECT_EQ(dt::toQDate(c.day), QDate(c.y, c.m, c.d));
        EXPECT_EQ(dt::fromQDate(QDate(c.y, c.m, c.d)), c.day);
    }
    // Every day of a long stretch agrees with QDate, including the century years.
    const QDate start(1899, 1, 1);
    const int32_t first = dt::fromQDate(start);
    // Stepping by 7 from 1899 over 76860 days reaches into 2109. It crosses 1900 and 2100, which
    // are not leap years, and 2000, which is.
    for (int i = 0; i < 366 * 210; i += 7) {
        const QDate q = start.addDays(i);
        ASSERT_EQ(dt::toQDate(first + i), q) << i;
    }
}

TEST(DateTime, LeapYearsAndDaysThatDoNotExist)
{
    EXPECT_FALSE(dt::isLeapYear(1900));
    EXPECT_TRUE(dt::isLeapYear(2000));
    EXPECT_TRUE(dt::isLeapYear(2024));
    EXPECT_FALSE(dt::isLeapYear(2023));
    EXPECT_EQ(dt::fromYmd(1900, 2, 29), dt::kNoDate);
    EXPECT_NE(dt::fromYmd(2000, 2, 29), dt::kNoDate);
    // Day numbers run on without a gap across a leap day: 29 February 2000 plus one is 1 March.
    EXPECT_EQ(dt::fromYmd(2000, 2, 29) + 1, dt::fromYmd(2000, 3, 1));
    EXPECT_EQ(dt::fromYmd(1900, 2, 28) + 1, dt::fromYmd(1900, 3, 1));
    // Each tuple is off the calendar or outside the range: 31 April, month 13, month 0, day 0, the
    // day before day 1, and a year past 9999.
    for (const auto& [y, m, d] :
         {std::tuple{2007, 4, 31}, {2007, 13, 1}, {2007, 0, 1}, {2007, 1, 0}, {1800, 12, 28}, {10000, 1, 1}}) {
        EXPECT_EQ(dt::fromYmd(y, m, d), dt::kNoDate) << y << "-" << m << "-" << d;
    }
    EXPECT_EQ(dt::toYmd(dt::kNoDate).year, 0);
    EXPECT_EQ(dt::weekday(dt::kNoDate), -1);
    EXPECT_FALSE(dt::toQDate(dt::kNoDate).isValid());
    EXPECT_EQ(dt::fromQDate(QDate()), dt::kNoDate);
}

TEST(DateTime, AddMonthsClampsToTheMonthEnd)
{
    const struct {
        int y, m, d, months;
        int ey, em, ed;
    } cases[] = {
        {2007, 1, 31, 1, 2007, 2, 28},  {2008, 1, 31, 1, 2008, 2, 29},   {2007, 3, 31, 1, 2007, 4, 30},
        {2007, 3, 31, -1, 2007, 2, 28}, {2007, 1, 15, -1, 2006, 12, 15}, {2007, 11, 30, 3, 2008, 2, 29},
        {2000, 2, 29, 12, 2001, 2, 28}, {2007, 5, 5, 0, 2007, 5, 5},     {2007, 5, 5, -125, 1996, 12, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3 %4").arg(c.y).arg(c.m).arg(c.d).arg(c.months).toStdString());
        EXPECT_EQ(dt::addMonths(dt::fromYmd(c.y, c.m, c.d), c.months), dt::fromYmd(c.ey, c.em, c.ed));
    }
    EXPECT_EQ(dt::addMonths(dt::kNoDate, 1), dt::kNoDate);
    // One month after 9999-12-31 falls outside the range, so the result is kNoDate rather than a
    // clamped date.
    EXPECT_EQ(dt::addMonths(dt::kLastDate, 1), dt::kNoDate);
}

TEST(DateTime, TimesAreHundredthsPlusOne)
{
    EXPECT_EQ(dt::fromHms(0, 0), 1);
    // One and a half hours is 5400 seconds, or 540000 hundredths, plus one gives 540001.
    EXPECT_EQ(dt::fromHms(1, 30), 540001);
    // 23:59:59.99 is 8639999 hundredths plus one, 8640000, the value named kDay. 24:00 is accepted
    // as kEndOfDay, but 24:01 is not.
    EXPECT_EQ(dt::fromHms(23, 59, 59, 99), dt::kDay);
    EXPECT_EQ(dt::fromHms(24, 0), dt::kEndOfDay);
    EXPECT_EQ(dt::fromHms(24, 1), dt::kNoTime);
    EXPECT_EQ(dt::fromHms(12, 60), dt::kNoTime);
    EXPECT_EQ(dt::fromHms(-1, 0), dt::kNoTime);

    const dt::Hms h = dt::toHms(dt::fromHms(17, 5, 9, 42));
    EXPECT_EQ(h.hour, 17);
    EXPECT_EQ(h.minute, 5);
    EXPECT_EQ(h.second, 9);
    EXPECT_EQ(h.hundredths, 42);
    EXPECT_EQ(dt::toHms(dt::kEndOfDay).hour, 24);
    EXPECT_EQ(dt::toHms(dt::kNoTime).hour, 0);
    EXPECT_FALSE(dt::isValidTime(dt::kNoTime));
    EXPECT_FALSE(dt::isValidTime(dt::kEndOfDay + 1));

    // 427 milliseconds become 42 hundredths, cut rather than rounded to 43, and come back as 420.
    EXPECT_EQ(dt::fromQTime(QTime(17, 5, 9, 427)), dt::fromHms(17, 5, 9, 42));
    EXPECT_EQ(dt::toQTime(dt::fromHms(17, 5, 9, 42)), QTime(17, 5, 9, 420));
    EXPECT_FALSE(dt::toQTime(dt::kNoTime).isValid());
    EXPECT_EQ(dt::fromQTime(QTime()), dt::kNoTime);
}

TEST(DateTime, TodayAndTheClockFollowTheSystem)
{
    const int32_t before = dt::fromQDate(QDate::currentDate());
    const int32_t today = dt::today();
    // Midnight can pass between the two calls, so the next day is also accepted.
    EXPECT_TRUE(today == before || today == before + 1);
    const int32_t now = dt::clockNow();
    EXPECT_TRUE(dt::isValidTime(now));
}

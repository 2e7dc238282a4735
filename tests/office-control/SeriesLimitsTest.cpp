#include <gtest/gtest.h>

#include <QDate>

#include "office-control/outlook/AppointmentMembers.h"
#include "office-control/outlook/DavStore.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/Recurrence.h"

// Series other programs wrote, as hostile as a server may hand them over:
// every rule is judged, and every series expanded, within a bounded amount
// of work, counted in occurrences made and calls answered.

using namespace zarn::office;
using namespace zarn::office::outlook;

namespace {

QByteArray event(const QByteArray& lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Calendar//EN\r\nBEGIN:VEVENT\r\n"
           "UID:hostile@example.net\r\nDTSTAMP:20250301T000000Z\r\nDTSTART:20250301T090000\r\n"
           "DTEND:20250301T091500\r\n"
           + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::shared_ptr<Item> appointment(const QByteArray& lines)
{
    return std::make_shared<Item>(Kind::Appointment, QStringLiteral("/ann/calendar/hostile.ics"), "\"1\"", event(lines),
                                  false);
}

Arg number(int n)
{
    return Arg{n, {}, false};
}

Arg text(const char* t)
{
    return Arg{0, t, true};
}

} // namespace

TEST(SeriesLimits, RulesAPatternCannotHoldAreRefusedByNameWithoutBeingExpanded)
{
    const struct {
        const char* rule;
        const char* why;
    } refused[] = {
        {"FREQ=SECONDLY", "more often than daily"},
        {"FREQ=MINUTELY;INTERVAL=1", "more often than daily"},
        {"FREQ=HOURLY;COUNT=10000000", "more often than daily"},
        {"FREQ=DAILY;COUNT=10000000", "at most 100000"},
        {"FREQ=DAILY;BYHOUR=9,10,11", "within a day"},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "month 2 has no day 30"}, // never: centuries of search
        // Numbers no pattern holds, refused before anything is expanded.
        {"FREQ=DAILY;INTERVAL=2147483647;COUNT=5", "out of range"},
        {"FREQ=WEEKLY;INTERVAL=300", "interval 300"},
        {"FREQ=DAILY;UNTIL=99991231T235959Z;INTERVAL=10000", "interval 10000"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.rule);
        const std::shared_ptr<Item> item = appointment(QByteArray("RRULE:") + c.rule + "\r\n");
        QString why;
        EXPECT_FALSE(Series(item->calendar(), item->mainComponent()).pattern(&why));
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.rule).section(';', 0, 0))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    }
    // The largest count taken still comes back with its end.
    const std::shared_ptr<Item> most = appointment("RRULE:FREQ=DAILY;COUNT=100000\r\n");
    QString why;
    const std::optional<Pattern> p = Series(most->calendar(), most->mainComponent()).pattern(&why);
    ASSERT_TRUE(p) << why.toStdString();
    EXPECT_EQ(p->patternEnd, QDate(2025, 3, 1).addDays(99999));
}

TEST(SeriesLimits, ARuleWithANumberTheLibraryWouldWrapIsRefusedAndNamedAsWritten)
{
    // The library keeps an interval in 16 bits and a count in 32: these would
    // read as other, smaller rules (65537 as a daily series).
    const char* const rules[] = {
        "FREQ=DAILY;INTERVAL=65537",    "FREQ=DAILY;INTERVAL=65538", "FREQ=WEEKLY;INTERVAL=65536;BYDAY=MO",
        "FREQ=DAILY;COUNT=99999999999", "FREQ=MONTHLY;BYDAY=8193MO", "FREQ=YEARLY;BYMONTH=65539",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        const std::shared_ptr<Item> item = appointment(QByteArray("RRULE:") + rule + "\r\n");
        const Series series(item->calendar(), item->mainComponent());
        EXPECT_TRUE(series.recurs());
        QString why;
        EXPECT_FALSE(series.pattern(&why));
        EXPECT_TRUE(why.contains(QLatin1String(rule))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("out of range"))) << why.toStdString();
    }
    // A number the library holds is still read: a pattern's largest interval is taken.
    const std::shared_ptr<Item> held = appointment("RRULE:FREQ=DAILY;INTERVAL=9999;COUNT=2\r\n");
    QString why;
    const std::optional<Pattern> p = Series(held->calendar(), held->mainComponent()).pattern(&why);
    ASSERT_TRUE(p) << why.toStdString();
    EXPECT_EQ(p->interval, 9999);
    // 32767 fits the library but no pattern: refused for what it is, named as written.
    const std::shared_ptr<Item> wide = appointment("RRULE:FREQ=DAILY;INTERVAL=32767\r\n");
    EXPECT_FALSE(Series(wide->calendar(), wide->mainComponent()).pattern(&why));
    EXPECT_TRUE(why.contains(QLatin1String("interval 32767"))) << why.toStdString();
}

TEST(SeriesLimits, EveryExpansionStopsAtItsCountAndSaysSo)
{
    // Ten years of a rule every second: the count, not 315 million.
    bool cut = false;
    const QList<QDateTime> seconds = expandCalendarText(event("RRULE:FREQ=SECONDLY\r\n"), 3650, &cut);
    EXPECT_EQ(seconds.size(), kMostOccurrences);
    EXPECT_TRUE(cut);
    // A window the size of the callers' holds them all, and says nothing was left out.
    cut = false;
    EXPECT_EQ(expandCalendarText(event("RRULE:FREQ=DAILY\r\n"), 365, &cut).size(), 366);
    EXPECT_FALSE(cut);

    // A pattern without an end over a thousand years.
    Pattern daily;
    daily.recurrenceType = kRecursDaily;
    daily.patternStart = QDate(2025, 3, 1);
    cut = false;
    EXPECT_EQ(occurrenceDates(daily, daily.patternStart, daily.patternStart.addYears(1000), &cut).size(),
              kMostOccurrences);
    EXPECT_TRUE(cut);
    // An end far away: more than can be counted, said so rather than a wrong number.
    daily.noEndDate = false;
    daily.patternEnd = QDate(9999, 12, 31);
    EXPECT_EQ(occurrenceCount(daily), -1);
    daily.patternEnd = daily.patternStart.addDays(9);
    EXPECT_EQ(occurrenceCount(daily), 10);
    EXPECT_FALSE(nthOccurrence(daily, kMostOccurrences + 1).isValid());
}

TEST(SeriesLimits, AWalkOverTwentyThousandExceptionsBuildsThemOnceAndAnswersEachCall)
{
    constexpr int kLeftOut = 20000;
    QByteArray lines = "RRULE:FREQ=DAILY\r\n";
    const QDate first(2025, 3, 2);
    for (int i = 0; i < kLeftOut; ++i)
        lines += "EXDATE:" + first.addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T090000\r\n";
    std::shared_ptr<Item> current = appointment(lines);
    DavStore store;
    AppointmentMembers members(store);
    Answer answer;
    ASSERT_TRUE(members.dispatch("GetRecurrencePattern", {}, current, answer));
    ASSERT_EQ(answer.number, -1);
    ASSERT_TRUE(members.dispatch("GetRecurrenceProperty", {text("Exception Count")}, current, answer));
    ASSERT_EQ(answer.text, std::to_string(kLeftOut));
    // As the synchronisation reads them: each one by number, twice over.
    for (int i = 1; i <= kLeftOut; ++i) {
        members.dispatch("GetExceptionProperty", {number(i), text("OriginalDate")}, current, answer);
        ASSERT_EQ(answer.text, first.addDays(i - 1).toString(QStringLiteral("dd/MM/yyyy")).toStdString()) << i;
        members.dispatch("GetExceptionProperty", {number(i), text("Deleted")}, current, answer);
        ASSERT_EQ(answer.text, "True") << i;
    }
    // A change of the series is seen at once.
    current->edit([](Item& it) {
        Series(it.calendar(), it.mainComponent()).deleteOccurrence(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    });
    members.dispatch("GetRecurrenceProperty", {text("Exception Count")}, current, answer);
    EXPECT_EQ(answer.text, std::to_string(kLeftOut + 1));
    members.dispatch("GetExceptionProperty", {number(1), text("OriginalDate")}, current, answer);
    EXPECT_EQ(answer.text, "01/03/2025");
}

TEST(SeriesLimits, ThousandsOfMovedOccurrencesAreEachReadFromTheirOwnOverride)
{
    constexpr int kMoved = 3000;
    QByteArray ics = event("RRULE:FREQ=DAILY\r\nEXDATE:20250302T090000\r\n");
    ics.chop(QByteArrayLiteral("END:VCALENDAR\r\n").size());
    const QDate first(2025, 3, 3);
    for (int i = 0; i < kMoved; ++i) {
        const QByteArray day = first.addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        ics += "BEGIN:VEVENT\r\nUID:hostile@example.net\r\nDTSTAMP:20250301T000000Z\r\nRECURRENCE-ID:" + day
               + "T090000\r\nDTSTART:" + day + "T140000\r\nDTEND:" + day + "T141500\r\nSUMMARY:moved "
               + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    ics += "END:VCALENDAR\r\n";
    std::shared_ptr<Item> current =
        std::make_shared<Item>(Kind::Appointment, QStringLiteral("/ann/calendar/moved.ics"), "\"1\"", ics, false);
    DavStore store;
    AppointmentMembers members(store);
    Answer answer;
    ASSERT_TRUE(members.dispatch("GetRecurrencePattern", {}, current, answer));
    members.dispatch("GetRecurrenceProperty", {text("Exception Count")}, current, answer);
    ASSERT_EQ(answer.text, std::to_string(kMoved + 1));
    members.dispatch("GetExceptionProperty", {number(1), text("Deleted")}, current, answer);
    EXPECT_EQ(answer.text, "True");
    for (int i = 2; i <= kMoved + 1; ++i) {
        members.dispatch("GetExceptionProperty", {number(i), text("Get Appointment")}, current, answer);
        ASSERT_EQ(answer.text, "Appointment Found") << i;
        members.dispatch("GetAppointmentProperty", {text("Subject")}, current, answer);
        ASSERT_EQ(answer.text, "moved " + std::to_string(i - 2));
        members.dispatch("GetAppointmentProperty", {text("StartTime")}, current, answer);
        ASSERT_EQ(answer.text, "14:00:00") << i;
    }
    // A regular occurrence has no override of its own.
    ASSERT_TRUE(members.dispatch("GetAppointmentInstance", {text("01/03/2025 09:00:00")}, current, answer));
    ASSERT_EQ(answer.number, -1);
    members.dispatch("GetAppointmentProperty", {text("Subject")}, current, answer);
    EXPECT_EQ(answer.text, "");
}

/*
 * Tests of AppointmentSourceClass: which dates a stored appointment occurs on, how its exceptions
 * change an occurrence, how a user's appointments expand over a date range into a queue, and how
 * time conflicts are found. Each test writes appointments and exceptions through the DiaryTest
 * fixture, whose hooks keep `lists` current, and then queries a source bound to those lists. The
 * OccursOn tests call FetchAppointment for the appointment first. Later tests write through a
 * second ThreadContext with the hooks off, so only RefreshAppointmentQueues brings those rows in.
 * They then compare the refreshed lists with a fresh whole load.
 */
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "diary/AppointmentSourceClass.h"
#include "dictionary/tables/TableLastChanged.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/diary/DiaryFixture.h"

namespace zarn::test {
namespace {

using Mode = AppointmentSourceClass::Mode;

// The DiaryTest base is constructed first, so its lists are installed and loaded before
// BindAppointmentQueues runs.
class AppointmentSourceTest : public DiaryTest {
protected:
    AppointmentSourceTest() { source.BindAppointmentQueues(); }

    AppointmentSourceClass source;
};

// FREQUENCY 3 is the weekly pattern. `every` is the week interval and `mask` holds one bit for
// each weekday the series falls on.
void weekly(Appointment& a, uint8_t every, uint8_t mask)
{
    a.FREQUENCY = 3;
    a.WEEKFREQUENCY = every;
    a.WEEKDAYMASK = mask;
}

// FREQUENCY 4 is the monthly pattern. The cases use `option` 3 with `day`, 1 and 2 for fixed days
// of the month, and 4 with the `week` and `weekday` words.
void monthly(Appointment& a, uint8_t every, uint8_t option, uint8_t day = 0, const char* week = "",
             const char* weekday = "")
{
    a.FREQUENCY = 4;
    a.MONTHFREQUENCY = every;
    a.MONTHOPTIONS = option;
    a.MONTHOPTIONDAY = day;
    a.MONTHWHICHWEEK = QLatin1String(week);
    a.MONTHWHICHDAY = QLatin1String(weekday);
}

// These are WEEKDAYMASK bits and combine with |, as in kMon | kWed.
constexpr uint8_t kMon = 2, kWed = 8;

// While it lives, writes stand for another copy of the program's: the hooks
// that tell this one's lists of its own writes are off.
class HooksOff {
public:
    // m_saved is initialized before this body runs, so it holds the hooks as they were before they
    // are cleared here.
    HooksOff()
    {
        services().AppointmentQueueChanged = nullptr;
        services().ExceptionQueueChanged = nullptr;
    }
    // The whole Services value is put back, so the hooks return even when an ASSERT leaves the
    // scope early.
    ~HooksOff() { services() = m_saved; }
    // Copies are deleted so that only one object restores the saved services.
    HooksOff(const HooksOff&) = delete;
    HooksOff& operator=(const HooksOff&) = delete;

private:
    Services m_saved = services();
};

// Each case adds an appointment on `first` with its pattern and expects OccursOn to be true on
// every `yes` date and false on every `no` date.
TEST_F(AppointmentSourceTest, OccursOnFollowsEachPatternItsEndAndItsExceptions)
{
    struct Case {
        const char* name;
        int32_t first;
        std::function<void(Appointment&)> pattern;
        std::vector<int32_t> yes;
        std::vector<int32_t> no;
    };
    // Worked example, every 3 days from 1 January: 2 March is 59 + 1 = 60 days on, a multiple of
    // 3, so it occurs, while 5 January is 4 days on and does not. Every 2 weeks from Wednesday 1
    // January counts 7-day blocks from that date. Block 0 (1–7 January) holds 1 and 6 January,
    // block 1 (8–14) is skipped, and block 2 holds 15 and 20 January. A stated day 31 is neither
    // moved to 30 April nor rolled to 1 May.
    const std::vector<Case> cases = {
        {"once only", ymd(2025, 1, 1), [](Appointment&) {}, {ymd(2025, 1, 1)}, {ymd(2025, 1, 2), ymd(2024, 12, 31)}},
        {"a stored frequency of 0 or above 5 is once only",
         ymd(2025, 1, 1),
         [](Appointment& a) { a.FREQUENCY = 9; },
         {ymd(2025, 1, 1)},
         {ymd(2025, 1, 2)}},
        {"every 3 days",
         ymd(2025, 1, 1),
         [](Appointment& a) {
             a.FREQUENCY = 2;
             a.DAYFREQUENCY = 3;
         },
         {ymd(2025, 1, 4), ymd(2025, 3, 2)},
         {ymd(2025, 1, 5), ymd(2024, 12, 29)}},
        {"daily with no interval is every day",
         ymd(2025, 1, 1),
         [](Appointment& a) { a.FREQUENCY = 2; },
         {ymd(2025, 1, 2), ymd(2025, 1, 3)},
         {}},
        {"every 2 weeks on Monday and Wednesday from a Wednesday: weeks are blocks from the first date",
         ymd(2025, 1, 1),
         [](Appointment& a) { weekly(a, 2, kMon | kWed); },
         {ymd(2025, 1, 1), ymd(2025, 1, 6), ymd(2025, 1, 15), ymd(2025, 1, 20)},
         {ymd(2025, 1, 7), ymd(2025, 1, 8), ymd(2025, 1, 13), ymd(2024, 12, 30)}},
        {"every 5 months on day 30 from 30 November runs across the year end",
         ymd(2024, 11, 30),
         [](Appointment& a) { monthly(a, 5, 3, 30); },
         {ymd(2025, 4, 30), ymd(2025, 9, 30)},
         {ymd(2024, 12, 30), ymd(2025, 1, 30), ymd(2026, 2, 28)}},
        {"day 31 skips the shorter months",
         ymd(2025, 1, 31),
         [](Appointment& a) { monthly(a, 1, 3, 31); },
         {ymd(2025, 3, 31), ymd(2025, 5, 31)},
         {ymd(2025, 4, 30), ymd(2025, 5, 1), ymd(2025, 2, 28)}},
        {"the first and the last day of the month",
         ymd(2025, 1, 15),
         [](Appointment& a) { monthly(a, 1, 1); },
         {ymd(2025, 2, 1)},
         {ymd(2025, 1, 1), ymd(2025, 2, 2)}},
        {"the last day",
         ymd(2025, 1, 15),
         [](Appointment& a) { monthly(a, 1, 2); },
         {ymd(2025, 2, 28)},
         {ymd(2025, 2, 27)}},
        {"the last Friday, in months with five and with four",
         ymd(2025, 1, 1),
         [](Appointment& a) { monthly(a, 1, 4, 0, "Last", "Fri"); },
         {ymd(2025, 1, 31), ymd(2025, 9, 26)},
         {ymd(2025, 1, 24), ymd(2025, 9, 19)}},
        {"the fourth Monday, in months with five and with four",
         ymd(2025, 1, 1),
         [](Appointment& a) { monthly(a, 1, 4, 0, "Fourth", "Mon"); },
         {ymd(2025, 9, 22), ymd(2025, 1, 27)},
         {ymd(2025, 9, 29), ymd(2025, 9, 15)}},
        {"an unknown weekday word matches no day",
         ymd(2025, 1, 1),
         [](Appointment& a) { monthly(a, 1, 4, 0, "First", "nMo"); },
         {},
         {ymd(2025, 2, 2), ymd(2025, 2, 3)}},
        {"yearly from 29 February only in leap years",
         ymd(2024, 2, 29),
         [](Appointment& a) { a.FREQUENCY = 5; },
         {ymd(2028, 2, 29)},
         {ymd(2025, 2, 28), ymd(2025, 3, 1)}},
        {"an until date is the last day",
         ymd(2025, 1, 1),
         [](Appointment& a) {
             weekly(a, 1, kWed);
             a.RECURRINGUNTIL = 1;
             a.RECURRINGUNTILDATE = ymd(2025, 1, 15);
         },
         {ymd(2025, 1, 15)},
         {ymd(2025, 1, 22)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's hooks put the insert into `lists`, so the fetch finds it without a
        // refresh.
        const Appointment a = add(c.first, c.pattern);
        ASSERT_TRUE(source.FetchAppointment(a.AppointmentId));
        for (int32_t d : c.yes)
            EXPECT_TRUE(source.OccursOn(a.AppointmentId, d, Mode::Occurrences)) << DateTime::toYmd(d).day;
        for (int32_t d : c.no)
            EXPECT_FALSE(source.OccursOn(a.AppointmentId, d, Mode::Occurrences)) << DateTime::toYmd(d).day;
    }
}

TEST_F(AppointmentSourceTest, ExceptionsDecideEachModesOccurrenceAndMoment)
{
    // 1 January 2025 is a Wednesday, so each date below, 7 days apart, is an occurrence of the
    // weekly series.
    const int32_t wed = ymd(2025, 1, 1);
    const Appointment series = add(wed, [](Appointment& a) { weekly(a, 1, kWed); });
    const Appointment early = add(wed, [](Appointment& a) {
        weekly(a, 1, kWed);
        // The reminder, 30 minutes before 00:10, falls before midnight.
        a.APPOINTMENTTIME = hm(0, 10);
        a.REMINDERMINUTESBEFORE = 30;
    });
    // The series' exception points at this appointment for its replaced date.
    const Appointment replacement = add(ymd(2025, 1, 16));
    const int32_t removed = wed + 7, replaced = wed + 14, snoozed = wed + 21, dismissed = wed + 28,
                  timeEntry = wed + 35;
    except(series.AppointmentId, removed, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
    except(series.AppointmentId, replaced, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = replacement.AppointmentId; });
    except(series.AppointmentId, snoozed, [&](AptmntExc& x) {
        x.REMINDERDATE = snoozed;
        x.REMINDERTIME = hm(9, 55);
    });
    except(series.AppointmentId, dismissed, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    // Written when a time entry was made: no reminder moment of its own.
    except(series.AppointmentId, timeEntry, [](AptmntExc& x) { x.WORKITEMID = 7; });

    struct Case {
        const char* name;
        int32_t id;
        int32_t date;
        uint8_t mode;
        bool occurs;
        int32_t outDate = 0;
        int32_t outTime = 0;
        // This default of 1 is the reminder flag expected whenever a case does not set it.
        uint8_t reminder = 1;
    };
    const int32_t plain = wed + 42;
    // The plain reminder moment is 10:00 less REMINDERMINUTESBEFORE of 15, giving 09:45. A snoozed
    // exception's REMINDERTIME of 09:55 takes its place.
    const Case cases[] = {
        {"plain", series.AppointmentId, plain, Mode::Occurrences, true, plain, hm(10, 0)},
        {"plain reminder", series.AppointmentId, plain, Mode::Reminders, true, plain, hm(9, 45)},
        {"removed", series.AppointmentId, removed, Mode::Occurrences, false},
        {"replaced", series.AppointmentId, replaced, Mode::Occurrences, false},
        {"snoozed", series.AppointmentId, snoozed, Mode::Reminders, true, snoozed, hm(9, 55)},
        {"dismissed is listed without its reminder", series.AppointmentId, dismissed, Mode::Occurrences, true,
         dismissed, hm(10, 0), 0},
        {"dismissed does not remind", series.AppointmentId, dismissed, Mode::Reminders, false},
        {"a time entry's row reminds at the normal moment", series.AppointmentId, timeEntry, Mode::Reminders, true,
         timeEntry, hm(9, 45)},
        {"a time entry's row leaves the occurrence out of mode 2", series.AppointmentId, timeEntry, Mode::TimeEntries,
         false},
        {"00:10 less 30 minutes stays on its date below 1", early.AppointmentId, plain, Mode::Reminders, true, plain,
         hm(0, 10) - 30 * DateTime::kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(source.FetchAppointment(c.id));
        // The sentinels show whether OccursOn wrote each output. The outputs are checked only when
        // the occurrence is expected.
        int32_t date = -1, time = -1;
        uint8_t reminder = 9;
        ASSERT_EQ(source.OccursOn(c.id, c.date, c.mode, &date, &time, &reminder), c.occurs);
        if (!c.occurs)
            continue;
        EXPECT_EQ(date, c.outDate);
        EXPECT_EQ(time, c.outTime);
        EXPECT_EQ(reminder, c.reminder);
    }
}

TEST_F(AppointmentSourceTest, ExpandListsOnceOnlyByDateThenSeriesByFrequencyAndEnd)
{
    // The range first..first + 6 is Monday 3 March to Sunday 9 March.
    const int32_t first = ymd(2025, 3, 3); // a Monday
    const Appointment weeklyOpen = add(first, [](Appointment& a) { weekly(a, 1, kWed); });
    const Appointment dailyEnding = add(first, [&](Appointment& a) {
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = 1;
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = first + 1;
        a.REMINDER = 0;
    });
    // This series starts on Saturday 8 March and repeats every 2 days. 8 March is its only date in
    // range, since the next is 10 March.
    const Appointment dailyOpen = add(first + 5, [](Appointment& a) {
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = 2;
    });
    const Appointment later = add(first + 4);
    const Appointment sooner = add(first + 2, [](Appointment& a) { a.Note = QString(1500, QLatin1Char('n')); });
    // This is another user's appointment, and neither its row nor the one before the range appears
    // in `expected`.
    add(first + 2, [](Appointment& a) { a.USERCODE = 2; });
    add(first - 1);
    add(first - 30, [&](Appointment& a) { // ended before the range
        a.FREQUENCY = 2;
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = first - 1;
    });
    // The work item on the weekly series' Wednesday, 5 March, is what leaves it out of
    // Mode::TimeEntries below.
    except(weeklyOpen.AppointmentId, first + 2, [](AptmntExc& x) { x.WORKITEMID = 3; });

    AppointmentInstanceQueue q;
    // A queue holding only the expected rows afterwards shows the stale entry was cleared.
    q.push_back({}); // emptied first
    // ExpandAppointments returns 0 on success. The unbound test shows it returns 5 when there are
    // no lists.
    ASSERT_EQ(source.ExpandAppointments(q, 1, first, first + 6, Mode::Occurrences), 0);
    struct Row {
        int32_t id;
        int32_t date;
    };
    // Once-only appointments come first, in date order. After them come the daily series with no
    // end, the daily series that ends on first + 1, and the weekly one.
    const std::vector<Row> expected = {
        {sooner.AppointmentId, first + 2},      {later.AppointmentId, first + 4},
        {dailyOpen.AppointmentId, first + 5},   {dailyEnding.AppointmentId, first},
        {dailyEnding.AppointmentId, first + 1}, {weeklyOpen.AppointmentId, first + 2},
    };
    ASSERT_EQ(q.size(), expected.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q[i].APPOINTMENTID, expected[i].id);
        EXPECT_EQ(q[i].DATE, expected[i].date);
        // No exception moved these occurrences, so ORIGINALDATE equals DATE.
        EXPECT_EQ(q[i].ORIGINALDATE, expected[i].date);
        EXPECT_EQ(q[i].KEYID, 0);
    }
    // The 1500-character note comes through as a DESCRIPTION of 1000 characters.
    EXPECT_EQ(q[0].DESCRIPTION.size(), 1000);
    EXPECT_EQ(q[0].SUBJECT, QStringLiteral("Conference"));
    EXPECT_EQ(q[0].DURATION, 60);

    // A caller that reads the appointments itself is handed each occurrence
    // with its appointment, the same occurrences in the same order, no texts copied.
    AppointmentInstanceQueue handed;
    std::vector<int32_t> appointments;
    // The callback gets each filled instance together with the appointment it came from.
    ASSERT_EQ(source.ExpandAppointments(handed, 1, first, first + 6, Mode::Occurrences,
                                        [&](AppointmentInstance& e, const Appointment& a) {
                                            EXPECT_EQ(e.APPOINTMENTID, a.AppointmentId);
                                            appointments.push_back(a.AppointmentId);
                                        }),
              0);
    ASSERT_EQ(handed.size(), q.size());
    ASSERT_EQ(appointments.size(), q.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::tie(handed[i].APPOINTMENTID, handed[i].DATE, handed[i].TIME, handed[i].REMINDER),
                  std::tie(q[i].APPOINTMENTID, q[i].DATE, q[i].TIME, q[i].REMINDER));
        EXPECT_EQ(appointments[i], q[i].APPOINTMENTID);
        EXPECT_TRUE(handed[i].SUBJECT.isNull() && handed[i].DESCRIPTION.isNull());
    }

    // Reminders leave out the series without one; time entries the occurrence that has one.
    ASSERT_EQ(source.ExpandAppointments(q, 1, first, first + 6, Mode::Reminders), 0);
    // Six rows less dailyEnding's two, since its REMINDER is 0, leave 4.
    EXPECT_EQ(q.size(), 4u);
    for (const AppointmentInstance& e : q)
        EXPECT_NE(e.APPOINTMENTID, dailyEnding.AppointmentId);
    ASSERT_EQ(source.ExpandAppointments(q, 1, first, first + 6, Mode::TimeEntries), 0);
    // Six rows less weeklyOpen's 5 March, which has a work item, leave 5.
    EXPECT_EQ(q.size(), 5u);
    for (const AppointmentInstance& e : q)
        EXPECT_NE(e.APPOINTMENTID, weeklyOpen.AppointmentId);
}

TEST_F(AppointmentSourceTest, ASourceBoundToNoListsSaysSoAndLeavesItsQueue)
{
    // No BindAppointmentQueues call is made here, so this source has no lists.
    AppointmentSourceClass unbound;
    AppointmentInstanceQueue q(2);
    // The call fails with 5 and leaves the two default entries as they were.
    EXPECT_EQ(unbound.ExpandAppointments(q, 1, ymd(2025, 1, 1), ymd(2025, 1, 31), Mode::Occurrences), 5);
    EXPECT_EQ(q.size(), 2u);
    // The failure is reported through a prompt, which the recorder captures as title|text.
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Appointments|Lock is null")});
}

TEST_F(AppointmentSourceTest, FindConflictLooksForOverlapsOnTheStartDate)
{
    // The existing appointment runs from 11:00 to 12:00 on 2 June.
    const int32_t day = ymd(2025, 6, 2);
    const Appointment existing = add(day, [](Appointment& a) { a.APPOINTMENTTIME = hm(11, 0); });
    struct Case {
        const char* name;
        int32_t id;
        int32_t start;
        int32_t minutes;
        uint8_t allDay;
        bool conflict;
    };
    // The intervals are half-open. 10:00 for 60 minutes ends exactly at 11:00 and does not
    // conflict, while 10:30 for 60 minutes runs to 11:30 and does. An all-day request conflicts
    // even at 15:00.
    const Case cases[] = {
        {"ends as the other starts", 0, hm(10, 0), 60, 0, false},
        {"starts as the other ends", 0, hm(12, 0), 30, 0, false},
        {"runs into it", 0, hm(10, 30), 60, 0, true},
        {"starts inside it", 0, hm(11, 30), 60, 0, true},
        {"starts with it", 0, hm(11, 0), 5, 0, true},
        {"all day", 0, hm(15, 0), 30, 1, true},
        {"its own occurrence", existing.AppointmentId, hm(11, 0), 60, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FindConflict returns the conflicting date, or 0 when there is none. The sixth argument
        // is the user code.
        EXPECT_EQ(source.FindConflict(c.id, day, c.start, 0, 0, 1, c.allDay, c.minutes), c.conflict ? day : 0);
    }
    // An all-day appointment conflicts with every other of its day.
    add(day + 1, [](Appointment& a) { a.ALLDAYEVENT = 1; });
    EXPECT_EQ(source.FindConflict(0, day + 1, hm(18, 0), 0, 0, 1, 0, 15), day + 1);
    // The same request for user 2 finds nothing, because the all-day row belongs to user 1.
    EXPECT_EQ(source.FindConflict(0, day + 1, hm(18, 0), 0, 0, 2, 0, 15), 0); // another user's diary
}

TEST_F(AppointmentSourceTest, AnotherConnectionsWriteReloadsTheListsOwnWritesDoNot)
{
    const Appointment own = add(ymd(2025, 2, 3));
    except(own.AppointmentId, own.APPOINTMENTDATE, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    // The fixture's own writes already reached the lists through the hooks, so the refresh finds
    // nothing new and returns false.
    EXPECT_FALSE(lists.RefreshAppointmentQueues(ctx));
    EXPECT_TRUE(source.FetchAppointment(own.AppointmentId));

    // Another copy of the program writes: its hooks do not reach these lists.
    Appointment theirs;
    {
        const HooksOff hooksOff;
        ThreadContext other(file.path());
        theirs = other.file<Appointment>().prime();
        theirs.USERCODE = 1;
        theirs.APPOINTMENTDATE = ymd(2025, 2, 4);
        ASSERT_TRUE(isOk(other.file<Appointment>().insert(theirs)));
        // relate<Appointment>().remove also removes the appointment's exception, which the
        // exceptionCount of 0 below confirms.
        ASSERT_TRUE(isOk(other.relate<Appointment>().remove(own)));
    }
    // With the hooks off, the lists cannot hold the new row until a refresh.
    EXPECT_FALSE(source.FetchAppointment(theirs.AppointmentId));
    EXPECT_TRUE(lists.RefreshAppointmentQueues(ctx));
    EXPECT_TRUE(source.FetchAppointment(theirs.AppointmentId));
    EXPECT_FALSE(source.FetchAppointment(own.AppointmentId));
    {
        // The count is read under the lists' lock, as in listed().
        std::lock_guard lock(lists.AppointmentQueueLock);
        EXPECT_EQ(lists.exceptionCount(), 0u); // went with its appointment
    }
    // A second refresh with no writes in between returns false.
    EXPECT_FALSE(lists.RefreshAppointmentQueues(ctx));

    // Opening a data file loads again.
    lists.ResetAppointmentQueueStamps();
    EXPECT_TRUE(lists.RefreshAppointmentQueues(ctx));
}

// What the lists hold of the appointments `ids` and their exceptions, as text to compare.
std::vector<std::string> listed(AppointmentQueues& q, const std::vector<int32_t>& ids)
{
    std::vector<std::string> out;
    std::lock_guard lock(q.AppointmentQueueLock);
    out.push_back(QStringLiteral("%1 appointments, %2 exceptions")
                      .arg(q.appointmentCount())
                      .arg(q.exceptionCount())
                      .toStdString());
    for (const int32_t id : ids) {
        const Appointment* a = q.find(id);
        const QString line = a ? QStringLiteral("%1 %2 %3 %4 v%5")
                                     .arg(id)
                                     .arg(a->APPOINTMENTDATE)
                                     .arg(a->SUBJECT)
                                     .arg(a->FREQUENCY)
                                     .arg(a->zRow.version)
                               : QStringLiteral("%1 none").arg(id);
        out.push_back(line.toStdString());
        // exceptionsOf returns a [begin, end) pair over the exceptions stored for `id`.
        for (auto [x, end] = q.exceptionsOf(id); x != end; ++x)
            out.push_back(QStringLiteral("  %1 removed %2 reminder off %3 v%4")
                              .arg(x->ExceptionDate)
                              .arg(x->APPOINTMENTREMOVED)
                              .arg(x->REMINDERCANCELLED)
                              .arg(x->zRow.version)
                              .toStdString());
    }
    return out;
}

// Counts afterwards: 6 appointments less own[0] plus theirs gives 6. Three exceptions less
// own[0]'s plus own[3]'s new one gives 3, covering own[1], own[3] and own[4]'s redated one.
TEST_F(AppointmentSourceTest, AnotherStationsChangesReachTheListsAsAWholeLoadReadsThem)
{
    const int32_t day = ymd(2025, 3, 3);
    std::vector<Appointment> own;
    for (int i = 0; i < 6; ++i)
        own.push_back(add(day + i, [i](Appointment& a) { a.SUBJECT = QStringLiteral("Mention %1").arg(i); }));
    except(own[0].AppointmentId, own[0].APPOINTMENTDATE, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    except(own[1].AppointmentId, own[1].APPOINTMENTDATE, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    except(own[4].AppointmentId, own[4].APPOINTMENTDATE, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    EXPECT_FALSE(lists.RefreshAppointmentQueues(ctx));

    // Another station adds, changes and removes appointments and exceptions:
    // its hooks do not reach these lists.
    Appointment theirs;
    {
        const HooksOff hooksOff;
        ThreadContext other(file.path());
        theirs = other.file<Appointment>().prime();
        theirs.USERCODE = 1;
        theirs.APPOINTMENTDATE = day + 10;
        theirs.SUBJECT = QStringLiteral("Theirs");
        ASSERT_TRUE(isOk(other.file<Appointment>().insert(theirs)));
        std::optional<Appointment> changed;
        ASSERT_TRUE(
            isOk(other.file<Appointment>().fetch(changed, Appointment::AppointmentKey, {own[2].AppointmentId})));
        ASSERT_TRUE(changed);
        changed->SUBJECT = QStringLiteral("Adjourned");
        changed->APPOINTMENTDATE = day + 20;
        // A frequency of 7 is outside 1..5, so the changed row is expected to occur once only.
        changed->FREQUENCY = 7; // no frequency the engine knows: listed once only
        ASSERT_TRUE(isOk(other.file<Appointment>().update(*changed)));
        ASSERT_TRUE(isOk(other.relate<Appointment>().remove(own[0]))); // its exception goes with it
        std::optional<AptmntExc> x;
        ASSERT_TRUE(isOk(
            other.file<AptmntExc>().fetch(x, AptmntExc::ExceptionKey, {own[1].AppointmentId, own[1].APPOINTMENTDATE})));
        ASSERT_TRUE(x);
        x->APPOINTMENTREMOVED = 1;
        ASSERT_TRUE(isOk(other.file<AptmntExc>().update(*x)));
        except(other, own[3].AppointmentId, own[3].APPOINTMENTDATE, [](AptmntExc& added) {
            added.USERCODE = 1;
            added.REMINDERCANCELLED = 1;
        });
        // The same row under another date: the old date must leave the lists.
        std::optional<AptmntExc> redated;
        ASSERT_TRUE(isOk(other.file<AptmntExc>().fetch(redated, AptmntExc::ExceptionKey,
                                                       {own[4].AppointmentId, own[4].APPOINTMENTDATE})));
        ASSERT_TRUE(redated);
        // Updating ExceptionDate keeps the row but changes its key, so the refresh must drop the
        // entry under the old date.
        redated->ExceptionDate = own[4].APPOINTMENTDATE + 7;
        ASSERT_TRUE(isOk(other.file<AptmntExc>().update(*redated)));
    }
    EXPECT_TRUE(lists.RefreshAppointmentQueues(ctx));

    std::vector<int32_t> ids{theirs.AppointmentId};
    for (const Appointment& a : own)
        ids.push_back(a.AppointmentId);
    // `whole` is a separate AppointmentQueues that is never installed, so its refresh is a full
    // read of the file. It is the reference for the lists' refresh.
    AppointmentQueues whole;
    EXPECT_TRUE(whole.RefreshAppointmentQueues(ctx));
    const std::vector<std::string> expected = listed(whole, ids);
    EXPECT_EQ(listed(lists, ids), expected);
    EXPECT_EQ(expected.front(), "6 appointments, 3 exceptions");

    // Expanded from either, the same diary.
    AppointmentSourceClass fromWhole;
    fromWhole.BindAppointmentQueues(whole);
    // The same range is expanded from the refreshed lists and from the whole load, and the rows
    // must match in order.
    AppointmentInstanceQueue a, b;
    source.ExpandAppointments(a, 1, day - 7, day + 30, Mode::Occurrences);
    fromWhole.ExpandAppointments(b, 1, day - 7, day + 30, Mode::Occurrences);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::tie(a[i].APPOINTMENTID, a[i].DATE, a[i].SUBJECT, a[i].REMINDER),
                  std::tie(b[i].APPOINTMENTID, b[i].DATE, b[i].SUBJECT, b[i].REMINDER));
    // Expanding reads the lists without writing them, so there is still nothing to refresh.
    EXPECT_FALSE(lists.RefreshAppointmentQueues(ctx));

    // Another station's change of one table alone reaches the lists too.
    {
        const HooksOff hooksOff;
        ThreadContext other(file.path());
        // Only the exception table changes here, and the fourth exception brings the count to 4.
        except(other, own[5].AppointmentId, own[5].APPOINTMENTDATE, [](AptmntExc& x) {
            x.USERCODE = 1;
            x.APPOINTMENTREMOVED = 1;
        });
    }
    EXPECT_TRUE(lists.RefreshAppointmentQueues(ctx));
    EXPECT_TRUE(whole.RefreshAppointmentQueues(ctx));
    EXPECT_EQ(listed(lists, ids), listed(whole, ids));
    EXPECT_EQ(listed(whole, ids).front(), "6 appointments, 4 exceptions");
}

// Another station deletes the newest appointment and its exception and adds
// others before this station's lists refresh: the new appointment takes a
// number above the deleted one's, never that number again, and the refresh
// reads them as a whole load does.
TEST_F(AppointmentSourceTest, ADeleteThenAnAddByAnotherStationIsNotTakenForTheDeletedRow)
{
    // The refresh has to match the new rows by their numbers, so the added appointment and its
    // exception on the deleted one's date must not be read as the deleted rows.
    const int32_t day = ymd(2025, 3, 3);
    const Appointment kept = add(day, [](Appointment& a) { a.SUBJECT = QStringLiteral("Kept"); });
    const Appointment last = add(day + 1, [](Appointment& a) { a.SUBJECT = QStringLiteral("Deleted"); });
    except(last.AppointmentId, last.APPOINTMENTDATE, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    EXPECT_FALSE(lists.RefreshAppointmentQueues(ctx));

    Appointment added;
    {
        const HooksOff hooksOff;
        ThreadContext other(file.path());
        // Removing through relate also removes the deleted appointment's exception.
        ASSERT_TRUE(isOk(other.relate<Appointment>().remove(
            *fetched(other.file<Appointment>(), Appointment::AppointmentKey, {last.AppointmentId}))));
        added = other.file<Appointment>().prime();
        added.USERCODE = 1;
        added.APPOINTMENTDATE = day + 2;
        added.APPOINTMENTTIME = hm(15, 0);
        added.SUBJECT = QStringLiteral("Added");
        ASSERT_TRUE(isOk(other.file<Appointment>().insert(added)));
        // This exception has the deleted appointment's date but belongs to the new appointment.
        except(other, added.AppointmentId, last.APPOINTMENTDATE, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
    }
    ASSERT_EQ(added.AppointmentId, last.AppointmentId + 1); // a deleted appointment's number is never given again
    EXPECT_TRUE(lists.RefreshAppointmentQueues(ctx));

    AppointmentQueues whole;
    EXPECT_TRUE(whole.RefreshAppointmentQueues(ctx));
    const std::vector<int32_t> ids{kept.AppointmentId, added.AppointmentId};
    const std::vector<std::string> expected = listed(whole, ids);
    EXPECT_EQ(listed(lists, ids), expected);
    // The four lines are the counts, the kept appointment (which has no exceptions), the added one
    // and its single exception.
    ASSERT_EQ(expected.size(), 4u);
    // Version v0 shows a freshly inserted row. FREQUENCY 1 is the default that add's defaults do
    // not apply here, because `added` was built directly.
    EXPECT_EQ(expected[2], QStringLiteral("%1 %2 Added 1 v0").arg(added.AppointmentId).arg(day + 2).toStdString());
    EXPECT_EQ(expected[3], QStringLiteral("  %1 removed 1 reminder off 0 v0").arg(last.APPOINTMENTDATE).toStdString());
    {
        std::lock_guard lock(lists.AppointmentQueueLock);
        ASSERT_NE(lists.find(added.AppointmentId), nullptr);
        // The time comes from the new row, 15:00, and not from the deleted row's 10:00.
        EXPECT_EQ(lists.find(added.AppointmentId)->APPOINTMENTTIME, hm(15, 0));
    }
}

} // namespace
} // namespace zarn::test

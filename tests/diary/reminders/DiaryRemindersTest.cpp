/*
 * Tests the diary reminder engine, starting with its pure rules: the due check, snooze arithmetic
 * and moving a moment across midnight. A fixture then runs DiaryReminderClass against a practice
 * data file under a diary clock that the test controls. Each test adds tasks or appointments,
 * calls LoadReminders to fill TASKQ, and calls CheckReminders to raise windows, which are answered
 * through whenShown or ReminderAnswers. It then reads the rows back to see what was written. The
 * fixture must set the clock and context and add the reminder types before any load, and it clears
 * the clock when it ends. The last test builds a whole practice and checks that nothing is due at
 * the end of its last day.
 */
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "diary/reminders/DiaryReminders.h"
#include "diary/reminders/ReminderRules.h"
#include "dictionary/tables/Tasks.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/diary/DiaryWindowFixture.h"
#include "tests/diary/reminders/ReminderAnswers.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {
namespace {

// Dates are whole day numbers, so the tests step them by adding or subtracting days, as kToday - 1
// or kToday + 90.
const int32_t kToday = ymd(2024, 5, 15); // a Wednesday

// At 20:00, a reminder set for exactly 20:00 is due, one set for 20:01 is not, and one from the
// day before at 23:59 is due even though its time of day is later than now.
TEST(ReminderRulesTest, DueRuleSnoozeAndMidnight)
{
    const DiaryMoment now{kToday, hm(20, 0)};
    EXPECT_TRUE(reminderDue({1, kToday, kToday, hm(20, 0), 1}, now));
    EXPECT_FALSE(reminderDue({1, kToday, kToday, hm(20, 1), 1}, now));
    EXPECT_TRUE(reminderDue({1, kToday, kToday - 1, hm(23, 59), 1}, now));

    // Each interval is found by its text, not its position, so reordering the table leaves these
    // cases valid. For example, "8 hours" from 20:00 crosses midnight to 04:00 the next day.
    struct Case {
        const char* text;
        int32_t date;
        int32_t time;
    } cases[] = {{"8 hours", kToday + 1, hm(4, 0)},
                 {"1 day", kToday + 1, hm(20, 0)},
                 {"1 week", kToday + 7, hm(20, 0)},
                 {"5 minutes", kToday, hm(20, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto it = std::find_if(snoozeIntervals().begin(), snoozeIntervals().end(),
                                     [&](const SnoozeInterval& i) { return QLatin1String(i.text) == c.text; });
        ASSERT_NE(it, snoozeIntervals().end());
        // Minutes and days are passed separately, so "1 week" is days 7 and keeps the time at
        // 20:00.
        const DiaryMoment m = snoozeMoment(now, it->minutes, it->days);
        EXPECT_EQ(m.date, c.date);
        EXPECT_EQ(m.time, c.time);
    }
    // The exact count catches an interval that is added or removed without this test being
    // updated.
    EXPECT_EQ(snoozeIntervals().size(), 13u);
    // 00:05 less 15 minutes is 23:50 the day before.
    const DiaryMoment early = normaliseMoment(kToday, hm(0, 5) - 15 * DateTime::kMinute);
    EXPECT_EQ(early.date, kToday - 1);
    EXPECT_EQ(early.time, hm(23, 50));
}

// Gives every test a diary window fixture plus a reminder engine bound to the fixture's context,
// with the diary clock reading the member now.
class DiaryRemindersTest : public DiaryWindowTest {
protected:
    // The clock lambda reads now each time it is called, so a test moves time just by assigning
    // now. The reminder types are added here because CheckReminders reports "Invalid reminder
    // type" without them.
    DiaryRemindersTest()
    {
        PracticeSession session = practiceSession();
        session.DataFileOpenText = QStringLiteral("1");
        setPracticeSession(session);
        setDiaryClock([this] { return now; });
        reminders.setContext(&ctx);
        reminders.AddReminderTypes();
    }
    // Clears the clock so that no later code calls a lambda holding a destroyed fixture.
    ~DiaryRemindersTest() override { setDiaryClock(nullptr); }

    // Stores a task row with the given job, reminder flag and reminder moment, with its due date
    // fixed at three days ahead. The description "Task <time>" lets a window's text show which
    // task it is. Returns the TaskCode as it stands after the insert.
    int32_t addTask(int32_t job, uint8_t reminder, int32_t date, int32_t time,
                    const QString& status = QStringLiteral("In Progress"))
    {
        Tasks t = ctx.file<Tasks>().prime();
        t.JobCode = job;
        t.DueDate = kToday + 3;
        t.Status = status;
        t.Description = QStringLiteral("Task %1").arg(time);
        t.REMINDER = reminder;
        t.REMINDERDATE = date;
        t.REMINDERTIME = time;
        EXPECT_TRUE(isOk(ctx.file<Tasks>().insert(t)));
        return t.TaskCode;
    }
    // Reads every exception row whose ExceptionKey matches the appointment id.
    std::vector<AptmntExc> exceptionsOf(int32_t id)
    {
        return rowsOf(ctx.file<AptmntExc>(), AptmntExc::ExceptionKey, {id});
    }
    // Tells whether TASKQ holds an entry of this kind for this code. An occurrence of 0 matches
    // any ORIGINALDATE; any other value matches only that occurrence day.
    bool listed(int32_t code, uint8_t kind, int32_t occurrence = 0)
    {
        for (const ReminderEntry& e : reminders.TASKQ())
            if (e.TASKCODE == code && e.REMINDERTYPE == kind && (occurrence == 0 || e.ORIGINALDATE == occurrence))
                return true;
        return false;
    }

    // Noon on kToday, so a task reminded at 11:00 is due and one at 12:01 is not.
    DiaryMoment now{kToday, hm(12, 0)};
    DiaryReminderClass reminders;
};

// Only tasks with REMINDER set and both a date and a time are loaded, whatever their status.
// Appointments are loaded only within 90 days either side of today, inclusive, and only for the
// diary's own user.
TEST_F(DiaryRemindersTest, LoadTakesArmedTasksAndOccurrencesWithinNinetyDays)
{
    const int32_t armed = addTask(0, 1, kToday, hm(9, 0), QStringLiteral("Completed"));
    const int32_t noDate = addTask(0, 1, 0, hm(9, 0));
    const int32_t noTime = addTask(0, 1, kToday, 0);
    const int32_t off = addTask(0, 0, kToday, hm(9, 0));
    const Appointment midnight = add(kToday, [](Appointment& a) { a.APPOINTMENTTIME = hm(0, 5); });
    const Appointment edgeBack = add(kToday - 90);
    const Appointment edgeOn = add(kToday + 90);
    const Appointment tooOld = add(kToday - 91);
    const Appointment tooFar = add(kToday + 91);
    const Appointment otherUser = add(kToday, [](Appointment& a) { a.USERCODE = 2; });
    // Fills TASKQ from the task and appointment tables according to the clock's today.
    reminders.LoadReminders();

    EXPECT_TRUE(listed(armed, kTaskReminder));
    for (int32_t code : {noDate, noTime, off})
        EXPECT_FALSE(listed(code, kTaskReminder)) << code;
    EXPECT_TRUE(listed(edgeBack.AppointmentId, kAppointmentReminder));
    EXPECT_TRUE(listed(edgeOn.AppointmentId, kAppointmentReminder));
    for (int32_t id : {tooOld.AppointmentId, tooFar.AppointmentId, otherUser.AppointmentId})
        EXPECT_FALSE(listed(id, kAppointmentReminder)) << id;
    // An appointment entry carries the appointment id in TASKCODE. For the 00:05 appointment, the
    // reminder moves back across midnight to 23:50 the day before, while ORIGINALDATE keeps the
    // occurrence day, kToday.
    const auto m = std::find_if(reminders.TASKQ().begin(), reminders.TASKQ().end(),
                                [&](const ReminderEntry& e) { return e.TASKCODE == midnight.AppointmentId; });
    ASSERT_NE(m, reminders.TASKQ().end());
    EXPECT_EQ(m->REMINDERDATE, kToday - 1);
    EXPECT_EQ(m->REMINDERTIME, hm(23, 50));
    EXPECT_EQ(m->ORIGINALDATE, kToday);
    // Earliest first.
    EXPECT_TRUE(std::is_sorted(reminders.TASKQ().begin(), reminders.TASKQ().end(),
                               [](const ReminderEntry& a, const ReminderEntry& b) {
                                   return std::tie(a.REMINDERDATE, a.REMINDERTIME)
                                          < std::tie(b.REMINDERDATE, b.REMINDERTIME);
                               }));
}

// The reminder and Open Item show a personal appointment as the diary's
// views do: "Personal" only, without the Diary right 16.
TEST_F(DiaryRemindersTest, APersonalAppointmentIsMaskedWithoutTheRight)
{
    const Appointment doctor = add(kToday, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Doctor");
        a.LOCATION = QStringLiteral("Clinic");
        a.Note = QStringLiteral("Results");
        a.CATEGORY = QStringLiteral("Personal");
    });
    // Areas are numbered from 1, hence the - 1 when indexing. Only the Diary slot is changed;
    // every other area keeps all its rights.
    const auto signOn = [](int32_t diary) {
        auto rights = allRights();
        rights[std::size_t(int(Area::Diary) - 1)] = diary;
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    };
    // Grants the Diary rights 1, 2, 4 and 8 but not 16, so the appointment must come out masked.
    signOn(1 | 2 | 4 | 8);
    ReminderDetails shown;
    reminders.GetReminderDetails(kAppointmentReminder, doctor.AppointmentId, kToday, shown);
    EXPECT_EQ(shown.subject, QStringLiteral("Personal"));
    for (const QString& t : {shown.extra, shown.subject, shown.description})
        for (const char* hidden : {"Doctor", "Clinic", "Results"})
            EXPECT_FALSE(t.contains(QString::fromLatin1(hidden))) << t.toStdString();
    // A form that opens anyway is noted and cancelled, so the run goes on.
    bool formShown = false;
    // Every 5 ms, looks for a visible UpdateAppointment form and cancels it. A form that opened
    // despite the refusal would otherwise hold the run; formShown records that one came up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<UpdateAppointment*>(top); f && f->isVisible()) {
                formShown = true;
                f->TakeCancelled();
            }
    });
    poll.start(5);
    prompts().clear();
    // With the right missing, OpenItem returns 5 and raises only the prompt checked below.
    EXPECT_EQ(reminders.OpenItem(kAppointmentReminder, doctor.AppointmentId), 5);
    // Lets pending events run, so that any form would have been seen, before the poll is stopped.
    settle();
    poll.stop();
    EXPECT_FALSE(formShown);
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Reminder|no access to detail for personal appointments")});

    // With every right granted, the same call gives the real subject and location.
    signOn(kAllRights);
    reminders.GetReminderDetails(kAppointmentReminder, doctor.AppointmentId, kToday, shown);
    EXPECT_EQ(shown.subject, QStringLiteral("Doctor"));
    EXPECT_TRUE(shown.description.contains(QStringLiteral("Clinic")));
}

TEST_F(DiaryRemindersTest, AnsweringOneWeeklyOccurrenceWritesOneExceptionRow)
{
    // The weekday mask has only kToday's bit set, so the occurrences checked fall on kToday,
    // kToday + 7 and kToday + 14.
    const Appointment weekly = add(kToday, [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = uint8_t(1 << DateTime::weekday(kToday));
    });
    // Two snoozes of the same occurrence, 60 minutes and then 1 day. A single row afterwards shows
    // that the second answer rewrites the first one's row. The day is counted from now, noon,
    // giving kToday + 1 at 12:00.
    ASSERT_EQ(reminders.Snooze(kAppointmentReminder, weekly.AppointmentId, kToday, 60, 0), 0);
    ASSERT_EQ(reminders.Snooze(kAppointmentReminder, weekly.AppointmentId, kToday, 0, 1), 0);
    std::vector<AptmntExc> rows = exceptionsOf(weekly.AppointmentId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ExceptionDate, kToday);
    EXPECT_EQ(rows[0].REMINDERDATE, kToday + 1);
    EXPECT_EQ(rows[0].REMINDERTIME, hm(12, 0));
    // After a reload, the snoozed occurrence is still listed under its original date, kToday.
    reminders.LoadReminders();
    EXPECT_TRUE(listed(weekly.AppointmentId, kAppointmentReminder, kToday));

    // Dismissing marks the same row cancelled rather than adding another. On reload that
    // occurrence is gone while next week's is still listed.
    ASSERT_EQ(reminders.Dismiss(kAppointmentReminder, weekly.AppointmentId, kToday), 0);
    rows = exceptionsOf(weekly.AppointmentId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].REMINDERCANCELLED, 1);
    reminders.LoadReminders();
    EXPECT_FALSE(listed(weekly.AppointmentId, kAppointmentReminder, kToday));
    EXPECT_TRUE(listed(weekly.AppointmentId, kAppointmentReminder, kToday + 7));

    // A time entry's mark carries no moment: the occurrence reminds at its own.
    except(weekly.AppointmentId, kToday + 14, [](AptmntExc& x) { x.WORKITEMID = 99; });
    reminders.LoadReminders();
    const auto e = std::find_if(reminders.TASKQ().begin(), reminders.TASKQ().end(), [&](const ReminderEntry& r) {
        return r.TASKCODE == weekly.AppointmentId && r.ORIGINALDATE == kToday + 14;
    });
    ASSERT_NE(e, reminders.TASKQ().end());
    EXPECT_EQ(e->REMINDERDATE, kToday + 14);
    EXPECT_EQ(e->REMINDERTIME, hm(9, 45));
}

TEST_F(DiaryRemindersTest, DueRemindersComeUpEarliestFirstAndStayAnswered)
{
    ScopedPromptRecorder prompts;
    // At noon, first (yesterday 15:00) and later (today 11:00) are due, and notYet (12:01) is not.
    // The earlier one must come up first.
    const int32_t later = addTask(0, 1, kToday, hm(11, 0));
    const int32_t first = addTask(0, 1, kToday - 1, hm(15, 0));
    const int32_t notYet = addTask(0, 1, kToday, hm(12, 1));
    reminders.LoadReminders();
    QStringList seen;
    whenShown<ReminderWindow>([&](ReminderWindow& w) {
        seen << w.description();
        // A general task says what it is.
        EXPECT_EQ(w.subject(), "General Task");
        // A task with job code 0 has no item to open, so the open button stays hidden.
        EXPECT_FALSE(w.openButton()->isVisible());
        // The handler for the second window is set inside the first one's, so it answers whichever
        // window comes next in the same pass.
        whenShown<ReminderWindow>([&](ReminderWindow& second) {
            seen << second.description();
            // Snoozing for a day from noon moves later to kToday + 1 at 12:00 and keeps it listed.
            second.setInterval(8); // "1 day"
            second.snoozeButton()->click();
        });
        w.close(); // the close box dismisses
    });
    reminders.CheckReminders();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Task %1").arg(hm(15, 0)), QStringLiteral("Task %1").arg(hm(11, 0))}));
    // The close box counts as a dismissal: REMINDER is cleared and the entry leaves TASKQ.
    EXPECT_EQ(fetched(ctx.file<Tasks>(), Tasks::TaskKey, {first})->REMINDER, 0);
    const Tasks snoozed = *fetched(ctx.file<Tasks>(), Tasks::TaskKey, {later});
    EXPECT_EQ(snoozed.REMINDERDATE, kToday + 1);
    EXPECT_EQ(snoozed.REMINDERTIME, hm(12, 0));
    EXPECT_FALSE(listed(first, kTaskReminder));
    EXPECT_TRUE(listed(later, kTaskReminder));
    EXPECT_TRUE(listed(notYet, kTaskReminder));
    EXPECT_TRUE(prompts->shown().isEmpty());

    // Kinds gone (the toolbox closed and opened again): said once, no window.
    now.time = hm(13, 0);
    // At 13:00 notYet is due, but the kinds have been freed. The pass raises one prompt, shows no
    // window and keeps the entry.
    reminders.FreeReminderTypes();
    reminders.CheckReminders();
    EXPECT_EQ(prompts->shown(), QStringList{"Reminder|Invalid reminder type"});
    EXPECT_TRUE(listed(notYet, kTaskReminder));

    // A load asked for on a worker runs on the GUI thread.
    const int32_t fromWorker = addTask(0, 1, kToday + 2, hm(9, 0));
    // A load asked for on another thread leaves TASKQ as it was until the event loop runs the load
    // on this thread.
    std::thread([&] { reminders.LoadReminders(); }).join();
    EXPECT_FALSE(listed(fromWorker, kTaskReminder));
    QCoreApplication::processEvents();
    EXPECT_TRUE(listed(fromWorker, kTaskReminder));

    // Switched off, nothing shows though the list is kept.
    reminders.AddReminderTypes();
    // notYet is due, but with display off no window is raised, so its REMINDER flag stays 1.
    reminders.DONTDISPLAYREMINDERS = true;
    reminders.CheckReminders();
    EXPECT_EQ(fetched(ctx.file<Tasks>(), Tasks::TaskKey, {notYet})->REMINDER, 1);
}

// A due reminder at a station whose user another station deletes while it
// is up: whichever answer is given is refused once and writes nothing, the
// station is signed off, and no reminder comes again, neither in this pass
// nor at the toolbox's next check; no window is left up to hold the station.
TEST_F(DiaryRemindersTest, AStationWhoseUserIsDeletedElsewhereIsRefusedOnceAndShownNoMore)
{
    enum class Answer { Dismiss, Snooze, CloseBox };
    // Each round signs Tester on again, because the previous round ends signed off. It also clears
    // every task and signs on a new clerk, so the rounds share no rows.
    for (const Answer answer : {Answer::Dismiss, Answer::Snooze, Answer::CloseBox}) {
        SCOPED_TRACE(int(answer));
        // Signing on again is the way on for the next round.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        for (const Tasks& t : allRows(ctx.file<Tasks>()))
            ASSERT_TRUE(isOk(ctx.file<Tasks>().remove(t)));
        const Users clerk = signOnStationUser(ctx, QStringLiteral("Clerk %1").arg(int(answer)));
        const int32_t first = addTask(0, 1, kToday, hm(11, 0));
        const int32_t second = addTask(0, 1, kToday, hm(11, 30));
        reminders.LoadReminders();

        ScopedPromptRecorder prompts;
        int shown = 0;
        {
            // ReminderAnswers is given the engine, an action that deletes the clerk from another
            // station, and how to answer a window. Its shown() is checked below as the number of
            // windows raised.
            ReminderAnswers answering(
                reminders, [&] { deleteUserElsewhere(ctx, clerk); },
                [answer](ReminderWindow& w) {
                    switch (answer) {
                    case Answer::Dismiss: w.dismissButton()->click(); break;
                    case Answer::Snooze: w.snoozeButton()->click(); break;
                    case Answer::CloseBox: w.close(); break;
                    }
                });
            reminders.CheckReminders();
            // The second check stands for the toolbox's next one and must raise nothing.
            reminders.CheckReminders(); // the toolbox's next check
            shown = answering.shown();
        }
        // Turns display back on for the next round after answering.
        reminders.DONTDISPLAYREMINDERS = false;

        EXPECT_EQ(shown, 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(GlobalSecurity().SignedOff());
        // Both tasks keep REMINDER 1 and their date, so neither the refused answer nor the second
        // task wrote anything.
        for (const int32_t code : {first, second}) {
            const std::optional<Tasks> t = fetched(ctx.file<Tasks>(), Tasks::TaskKey, {code});
            ASSERT_TRUE(t);
            EXPECT_EQ(t->REMINDER, 1);
            EXPECT_EQ(t->REMINDERDATE, kToday);
        }
        const QStringList said = prompts->shown();
        SCOPED_TRACE(said.join(QLatin1Char('\n')).toStdString());
        // Each message is said exactly once across both checks.
        EXPECT_EQ(said.filter(QStringLiteral("is no longer a user of this data file")).size(), 1);
        EXPECT_EQ(said.filter(QStringLiteral("Your changes were not saved: this station is signed off.")).size(), 1);
    }
}

// A task another station deletes while its reminder is up: the answer has
// nothing to write, and the pass goes on with the next due reminder at once
// instead of leaving it for the toolbox's next check.
TEST_F(DiaryRemindersTest, AnAnswerToATaskDeletedElsewhereGoesOnWithTheNextDueReminder)
{
    enum class Answer { Dismiss, Snooze };
    for (const Answer answer : {Answer::Dismiss, Answer::Snooze}) {
        SCOPED_TRACE(int(answer));
        for (const Tasks& t : allRows(ctx.file<Tasks>()))
            ASSERT_TRUE(isOk(ctx.file<Tasks>().remove(t)));
        const int32_t gone = addTask(0, 1, kToday, hm(11, 0));
        const int32_t next = addTask(0, 1, kToday, hm(11, 30));
        reminders.LoadReminders();

        ScopedPromptRecorder prompts;
        int shown = 0;
        {
            ReminderAnswers answering(
                reminders,
                [&] {
                    // A second context on the same data file stands for another station. It
                    // removes the task and is closed before the answer is given.
                    ThreadContext other(ctx.dataFile());
                    EXPECT_TRUE(
                        isOk(other.file<Tasks>().remove(*fetched(other.file<Tasks>(), Tasks::TaskKey, {gone}))));
                    other.close();
                },
                [answer](ReminderWindow& w) {
                    if (answer == Answer::Dismiss)
                        w.dismissButton()->click();
                    else
                        w.snoozeButton()->click();
                });
            reminders.CheckReminders();
            shown = answering.shown();
        }
        reminders.DONTDISPLAYREMINDERS = false;

        // Both windows come up in one pass: the answer to the deleted task does not end the pass.
        EXPECT_EQ(shown, 2);
        const std::optional<Tasks> t = fetched(ctx.file<Tasks>(), Tasks::TaskKey, {next});
        ASSERT_TRUE(t);
        if (answer == Answer::Dismiss)
            EXPECT_EQ(t->REMINDER, 0);
        else
            EXPECT_EQ(t->REMINDERTIME, hm(12, 5));
        const QStringList said = prompts->shown();
        // A snooze of what is gone says so; a dismissal has nothing to say.
        EXPECT_EQ(said.filter(QStringLiteral("Couldnt locate task record")).size(), answer == Answer::Snooze ? 1 : 0)
            << said.join(QLatin1Char('\n')).toStdString();
    }
}

// Installs a separate engine as the program's own and wires the lifecycle and navigation hooks to
// it. The rest of the test goes only through those hooks.
TEST_F(DiaryRemindersTest, TheProgramsServicesReachTheEngine)
{
    // The program's engine reads the data file the tables are named for, on a context of its own.
    DiaryReminderClass program;
    installDiaryReminders(&program);
    installReminderServices();
    const int32_t task = addTask(0, 1, kToday + 1, hm(9, 0));
    lifecycleServices().AddReminderTypes();
    // After AddReminderTypes through the hook, FILEQ holds two entries.
    EXPECT_EQ(program.FILEQ().size(), 2u);
    // LoadReminders(true) fills TASKQ and leaves display on; the call with false below turns it
    // off.
    navigationServices().LoadReminders(true);
    ASSERT_EQ(program.TASKQ().size(), 1u);
    EXPECT_EQ(program.TASKQ()[0].TASKCODE, task);
    EXPECT_FALSE(program.DONTDISPLAYREMINDERS);
    EXPECT_EQ(program.Dismiss(kTaskReminder, task, kToday + 1), 0);
    EXPECT_EQ(fetched(ctx.file<Tasks>(), Tasks::TaskKey, {task})->REMINDER, 0);
    navigationServices().LoadReminders(false);
    EXPECT_TRUE(program.DONTDISPLAYREMINDERS);
    // FreeReminders empties both TASKQ and FILEQ.
    navigationServices().FreeReminders();
    EXPECT_TRUE(program.TASKQ().empty());
    EXPECT_TRUE(program.FILEQ().empty());
    // Clears the hooks and the installed engine so that no later test reaches this destroyed
    // local.
    lifecycleServices().AddReminderTypes = nullptr;
    navigationServices() = {};
    installDiaryReminders(nullptr);
}

// A made practice stands as one in daily use does at the end of its last day:
// every reminder up to then was answered, so opening it shows none, while the
// tasks' later reminders are kept and come up in their time.
TEST(MadePracticeRemindersTest, NoneIsDueAtTheEndOfTheLastDay)
{
    // Builds a practice into a temporary directory, with its last day set to the maker's fixed
    // today.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Practice.ZRN"));
    const int32_t last = PracticeMaker::fixedToday();
    PracticeMaker maker(PracticeSize{120, 240, 120, 0, 240});
    maker.setToday(last);
    ASSERT_TRUE(isOk(maker.build(path)));

    ThreadContext ctx(path);
    // Appointments of the diary's user with a reminder, near enough to the last day to be listed.
    const Filter recent = Filter::eq(QStringLiteral("USERCODE"), 1) && Filter::ne(QStringLiteral("REMINDER"), 0)
                          && Filter::ge(QStringLiteral("APPOINTMENTDATE"), last - 30);
    // Makes sure the practice has recent reminder appointments for user 1, so that nothing being
    // due is not just because there is nothing to load.
    ASSERT_GT(counted(ctx.file<Appointment>(), recent), 0);

    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    // Installs appointment queues and diary services for this run; all of them are cleared at the
    // end.
    AppointmentQueues lists;
    installAppointmentQueues(&lists);
    installDiaryServices(services(), lifecycleServices());
    // 23:59 on the last day, the latest moment of that day.
    DiaryMoment now{last, hm(23, 59)};
    setDiaryClock([&] { return now; });
    DiaryReminderClass reminders;
    reminders.setContext(&ctx);
    reminders.AddReminderTypes();
    reminders.LoadReminders();

    ASSERT_FALSE(reminders.TASKQ().empty());
    for (const ReminderEntry& e : reminders.TASKQ())
        EXPECT_FALSE(reminderDue(e, now)) << e.TASKCODE;
    bool shown = false;
    // If a reminder window comes up as the modal widget, records it and dismisses it so
    // CheckReminders returns. Display is switched off first so that no second window follows.
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<ReminderWindow*>(QApplication::activeModalWidget())) {
            shown = true;
            reminders.DONTDISPLAYREMINDERS = true; // one is enough to fail
            w->dismissButton()->click();
        }
    });
    reminders.CheckReminders();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);

    // A month on, the tasks' reminders of that month are due; the appointments' stay answered.
    now = {last + 30, hm(23, 59)};
    reminders.LoadReminders();
    EXPECT_TRUE(std::any_of(reminders.TASKQ().begin(), reminders.TASKQ().end(),
                            [&](const ReminderEntry& e) { return reminderDue(e, now); }));
    for (const ReminderEntry& e : reminders.TASKQ())
        EXPECT_EQ(e.REMINDERTYPE, kTaskReminder) << e.TASKCODE;

    // Clears the clock, the service hooks and the queues that were installed above.
    setDiaryClock(nullptr);
    services().AppointmentQueueChanged = nullptr;
    services().ExceptionQueueChanged = nullptr;
    services().RefreshAppointmentQueues = nullptr;
    lifecycleServices().ResetAppointmentQueueStamps = nullptr;
    installAppointmentQueues(nullptr);
}

} // namespace
} // namespace zarn::test

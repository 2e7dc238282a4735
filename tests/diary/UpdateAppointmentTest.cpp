/*
 * Exercises the appointment form and the save and delete rules behind it, end to end against the
 * diary's data file. Each test builds rows with the fixture's add and except helpers and queues
 * answers to the questions it expects before they are asked. It then drives the form through run,
 * which acts once the form is on screen and cancels it if the step leaves it open. Results are
 * checked three ways: the stored appointments, the stored exceptions, and the occurrences the
 * appointment source expands for user 1. Tests that open a second ThreadContext on the same file
 * play another station changing data while the form is open, and expect the save to be refused
 * without writing.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <map>

#include "diary/AppointmentRules.h"
#include "diary/AppointmentSourceClass.h"
#include "dictionary/Connection.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Users.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/diary/DiaryWindowFixture.h"

namespace zarn::test {
namespace {

using F = AppointmentField;

// The first Wednesday at least two weeks ahead, so nothing here is in the past.
int32_t wednesdayAhead()
{
    // Starting two weeks on keeps every date a test derives from the result, down to first - 7
    // used below, from falling before today.
    int32_t d = DateTime::today() + 14;
    // Weekday 3 is the Wednesday, the same numbering as WEEKDAYMASK bit 3 and dayBox(3); the loop
    // runs at most six times, so the result lies between today + 14 and today + 20.
    while (DateTime::weekday(d) != 3)
        ++d;
    return d;
}

class UpdateAppointmentTest : public DiaryWindowTest {
protected:
    // A weekly series on Wednesdays starting at first; add fills the other fields, and the tests
    // below read its occurrences at 10:00.
    Appointment weeklySeries(int32_t first)
    {
        return add(first, [](Appointment& a) {
            a.SUBJECT = QStringLiteral("Chambers meeting");
            // FREQUENCY 3 is weekly, the value the form's frequencyButton(3) sets; in the cases
            // below 1 is once only, 2 daily and 4 monthly.
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            // One bit per weekday, bit n for weekday n: 8 is bit 3, Wednesday, matching
            // wednesdayAhead; 2 | 16 further down is Monday and Thursday, and 16 alone Thursday.
            a.WEEKDAYMASK = 8;
        });
    }
    // Types over the form's subject and clicks Save; false when the form has no Save.
    static bool typeSubjectAndSave(UpdateAppointment& f, const QString& subject)
    {
        // Focus and a full selection make keyClicks replace the subject instead of appending to
        // it; keyClicks sends key events as a user's typing would.
        f.subjectEdit()->setFocus();
        f.subjectEdit()->selectAll();
        QTest::keyClicks(f.subjectEdit(), subject);
        // The button is found by its label, ampersand mnemonic included, and clicked with the
        // mouse so the form's own click handling runs; a changed label makes this return false and
        // the callers' ASSERT fail.
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("&Save")) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
        return false;
    }
    // Every row of the file, read through this test's own context.
    std::vector<Appointment> appointments() { return allRows(ctx.file<Appointment>()); }
    std::vector<AptmntExc> exceptions() { return allRows(ctx.file<AptmntExc>()); }
    // The user's occurrences of a range, as (id, date, time).
    std::vector<std::tuple<int32_t, int32_t, int32_t>> occurrences(int32_t from, int32_t to)
    {
        // The source's queues are bound first; ExpandAppointments then fills q for user 1 from
        // from to to in Occurrences mode, each entry carrying the id of the appointment that
        // supplies it, which is a replacement's id where an occurrence was moved.
        AppointmentSourceClass source;
        source.BindAppointmentQueues();
        AppointmentInstanceQueue q;
        source.ExpandAppointments(q, 1, from, to, AppointmentSourceClass::Occurrences);
        std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
        for (const AppointmentInstance& e : q)
            out.emplace_back(e.APPOINTMENTID, e.DATE, e.TIME);
        // Sorted by date alone, and std::sort is not stable, so two occurrences on one date may
        // come in either order; the comparisons below avoid such days or count them per day.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
        return out;
    }
};

TEST_F(UpdateAppointmentTest, ANewAppointmentIsPrimedAndItsFinishFollowsItsStart)
{
    const int32_t day = wednesdayAhead();
    run(Request::Insert, {}, {.user = 1, .date = day}, [&](UpdateAppointment& f) {
        EXPECT_EQ(f.startBox()->currentText(), QStringLiteral("09:00"));
        EXPECT_EQ(f.finishBox()->currentText(), QStringLiteral("09:30"));
        EXPECT_EQ(f.typeBox()->currentText(), QStringLiteral("Conference"));
        EXPECT_EQ(f.categoryBox()->currentText(), QStringLiteral("Other"));
        EXPECT_TRUE(f.reminderBox()->isChecked());
        EXPECT_EQ(f.reminderList()->currentText(), QStringLiteral("15 minutes"));
        EXPECT_TRUE(f.frequencyButton(1)->isChecked());
        EXPECT_TRUE(f.endGroup()->isHidden());
        EXPECT_EQ(f.dateField()->date(), day);
        EXPECT_FALSE(f.matterButton()->isEnabled());

        // With the start at 09:00 a finish of 16:00 is accepted; moving the start to 17:00, past
        // that finish, pushes the finish to 17:30, half an hour after the new start, rather than
        // keeping the seven hour span.
        f.setFinishTime(hm(16, 0));
        f.setStartTime(hm(17, 0));
        EXPECT_EQ(f.finishBox()->currentText(), QStringLiteral("17:30"));
        // The other way round: with the finish at 17:30 and the start back at 09:00, a finish of
        // 08:00 pulls the start to 07:30, half an hour before it.
        f.setStartTime(hm(9, 0));
        f.setFinishTime(hm(8, 0));
        EXPECT_EQ(f.startBox()->currentText(), QStringLiteral("07:30"));

        // All day hides the times; weekly then shows the end group with an interval of one week.
        f.allDayBox()->setChecked(true);
        EXPECT_TRUE(f.timeGroup()->isHidden());
        f.frequencyButton(3)->click();
        EXPECT_FALSE(f.endGroup()->isHidden());
        EXPECT_EQ(f.weekFrequencyBox()->value(), 1);
        // The step leaves the form open, so run cancels it and the form asks whether to give up
        // the typed changes; Yes lets it close without writing.
        prompts().answer(Button::Yes); // the typed changes are given up
    });

    // A stored reminder between two intervals shows (and saves) as the next.
    Appointment stored = add(day, [](Appointment& a) { a.REMINDERMINUTESBEFORE = 20; });
    // The stored 20 minutes falls between the list's 15 and 30 minute entries, so the form shows
    // 30, and saving writes 30 back, as the fetch below reads.
    run(Request::Change, stored, {.user = 1}, [&](UpdateAppointment& f) {
        EXPECT_EQ(f.reminderList()->currentText(), QStringLiteral("30 minutes"));
        EXPECT_TRUE(f.save());
    });
    EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {stored.AppointmentId})
                  ->REMINDERMINUTESBEFORE,
              30);
}

TEST_F(UpdateAppointmentTest, SaveChecksRefuseInOrderOnTheFieldTheyName)
{
    // Each case breaks the valid baseline the loop sets, often in two fields at once, and names
    // the field and message of the check that must fire, so the second fault shows which check
    // runs first. In "the finish before the subject", the subject is cleared and the finish set
    // equal to the 10:00 start, and the finish message wins.
    struct Case {
        const char* name;
        std::function<void(UpdateAppointment&)> change;
        F field;
        const char* message;
    };
    // The three how-often cases leave message null and expect this one text, compared character
    // for character.
    const QString howOften =
        QStringLiteral("You must enter a how often you want the recurrance to occur for the appointment");
    const std::vector<Case> cases = {
        {"the finish before the subject",
         [](UpdateAppointment& f) {
             f.subjectEdit()->clear();
             f.finishBox()->setEditText(QStringLiteral("10:00"));
         },
         F::FinishTime, "The Finish Time must be after the Start Time"},
        {"the subject before the date",
         [](UpdateAppointment& f) {
             // A subject of spaces only counts as empty, and it is reported before the missing
             // date set with it.
             f.subjectEdit()->setText(QStringLiteral("   "));
             f.dateField()->setDate(0);
         },
         F::Subject, "You must enter a subject for the appointment"},
        {"the date", [](UpdateAppointment& f) { f.dateField()->setDate(0); }, F::Date,
         "You must enter a date for the appointment"},
        {"the start",
         [](UpdateAppointment& f) {
             // An empty start together with Billable and no matter: the start check precedes the
             // matter check.
             f.startBox()->setEditText(QString());
             f.categoryBox()->setCurrentText(QStringLiteral("Billable"));
         },
         F::StartTime, "You must enter a time for the appointment"},
        {"a billable item's matter",
         [](UpdateAppointment& f) { f.categoryBox()->setCurrentText(QStringLiteral("Billable")); }, F::Category,
         "When entering a Billable item, you must select a matter for the appointment"},
        {"how often daily",
         [](UpdateAppointment& f) {
             f.frequencyButton(2)->click();
             // An interval of zero days fails the shared how-often check, focused on the day
             // frequency.
             f.dayFrequencyBox()->setValue(0);
         },
         F::DayFrequency, nullptr},
        {"how often weekly",
         [](UpdateAppointment& f) {
             f.frequencyButton(3)->click();
             f.weekFrequencyBox()->setValue(0);
         },
         F::WeekFrequency, nullptr},
        {"the weekdays", [](UpdateAppointment& f) { f.frequencyButton(3)->click(); }, F::Monday,
         "You must select which days of the week you want this recurrance to occur on"},
        {"how often monthly",
         [](UpdateAppointment& f) {
             f.frequencyButton(4)->click();
             f.monthOptionButton(1)->click();
             f.monthFrequencyBox()->setValue(0);
         },
         F::MonthFrequency, nullptr},
        {"the day of the month",
         [](UpdateAppointment& f) {
             f.frequencyButton(4)->click();
             f.monthOptionButton(3)->click();
             // 32 is past any month's last day.
             f.monthDayBox()->setValue(32);
         },
         F::MonthOptionDay,
         "You must enter what day of the month you want the recurrance to occur for the appointment"},
        {"the week of the month",
         [](UpdateAppointment& f) {
             f.frequencyButton(4)->click();
             f.monthOptionButton(4)->click();
             // Index -1 leaves both lists with no choice, and the week is reported before the
             // weekday.
             f.monthWeekBox()->setCurrentIndex(-1);
             f.monthWeekdayBox()->setCurrentIndex(-1);
         },
         F::MonthWhichWeek,
         "You must select which week of the month you want the recurrance to occur for the appointment"},
        {"the weekday of the month",
         [](UpdateAppointment& f) {
             f.frequencyButton(4)->click();
             f.monthOptionButton(4)->click();
             // A week chosen and the weekday left empty isolates the weekday check.
             f.monthWeekBox()->setCurrentIndex(4);
             f.monthWeekdayBox()->setCurrentIndex(-1);
         },
         F::MonthWhichDay,
         "You must select which day of the week in the month you want the recurrance to occur for the appointment"},
        {"an end before the first date",
         [](UpdateAppointment& f) {
             f.frequencyButton(2)->click();
             f.endByButton()->click();
             // An end one day before the first date is refused; an end equal to it is allowed, as
             // the next test shows.
             f.endByField()->setDate(f.dateField()->date() - 1);
         },
         F::EndByDate, "The End By date must not be before the date of the appointment"},
    };
    const int32_t day = wednesdayAhead();
    // One form serves every case, opened for 10:00 with 60 minutes, so each pass first restores a
    // valid once-only appointment.
    run(Request::Insert, {}, {.user = 1, .date = day, .start = hm(10, 0), .duration = 60}, [&](UpdateAppointment& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A valid once-only appointment, then the case's fault.
            f.subjectEdit()->setText(QStringLiteral("Mention"));
            f.dateField()->setDate(day);
            f.startBox()->setEditText(QStringLiteral("10:00"));
            f.finishBox()->setEditText(QStringLiteral("11:00"));
            f.categoryBox()->setCurrentText(QStringLiteral("Other"));
            f.frequencyButton(1)->click();
            f.noEndButton()->click();
            // Clearing all seven weekday boxes makes each weekly case start with no weekday, which
            // is what "the weekdays" case relies on.
            for (int d = 0; d < 7; ++d)
                f.dayBox(d)->setChecked(false);
            c.change(f);
            // Cleared so the size check counts only this save's message.
            prompts().clear();
            EXPECT_FALSE(f.save());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Appointment"));
            EXPECT_EQ(prompts().messages()[0].text, c.message ? QString::fromUtf8(c.message) : howOften);
            EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);
            // A refused save leaves focus on the field the case names, as lastFocused reports it.
            EXPECT_EQ(f.lastFocused(), f.fieldWidget(c.field));
        }
        prompts().answer(Button::Yes); // the typed changes are given up
    });
    // No case reached the file, not even the baseline appointment.
    EXPECT_TRUE(appointments().empty());
}

TEST_F(UpdateAppointmentTest, AnEndOnTheFirstDateIsASeriesOfOneAndAnEarlierEndDropsLaterExceptions)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    // The third week's occurrence, first + 14, moved to 15:00: its exception names the
    // replacement.
    const Appointment moved = add(first + 14, [](Appointment& a) { a.APPOINTMENTTIME = hm(15, 0); });
    except(series.AppointmentId, first + 14, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
    // The second week keeps an exception of its own, only to record a dismissed reminder.
    except(series.AppointmentId, first + 7, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });

    // Answers are used in order of asking: 2 picks all instances, Yes agrees to lose the moved
    // occurrence that falls after the new end.
    prompts().answer(2);           // all instances
    prompts().answer(Button::Yes); // the moved occurrence after the new end goes, as the question names it
    run(Request::Change, series, {.user = 1, .date = first, .occurrenceDate = first}, [&](UpdateAppointment& f) {
        // Ending on first + 7 leaves the weeks first and first + 7; the exception at first + 14
        // lies past the end and goes with its replacement, while the one at first + 7 stays.
        f.endByButton()->click();
        f.endByField()->setDate(first + 7);
        EXPECT_TRUE(f.save());
    });
    EXPECT_FALSE(prompts().unansweredLeft());
    // The moved occurrence after the new end went with its replacement.
    ASSERT_EQ(exceptions().size(), 1u);
    EXPECT_EQ(exceptions()[0].ExceptionDate, first + 7);
    EXPECT_FALSE(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {moved.AppointmentId}));

    prompts().answer(2);
    // Read again, because the first save changed the stored record and a form opened on the copy
    // read before it could be refused as out of date.
    const Appointment ending =
        *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
    run(Request::Change, ending, {.user = 1, .date = first, .occurrenceDate = first}, [&](UpdateAppointment& f) {
        // The end date is set to the first date itself, giving a series of one.
        f.endByField()->setDate(first);
        EXPECT_TRUE(f.save());
    });
    const auto stored = test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
    // The end is stored as given, on first itself, and four weeks expand to a single occurrence.
    EXPECT_EQ(stored->RECURRINGUNTIL, 1);
    EXPECT_EQ(stored->RECURRINGUNTILDATE, first);
    EXPECT_EQ(occurrences(first, first + 28).size(), 1u);
}

TEST_F(UpdateAppointmentTest, ChangingOneOccurrenceReplacesItWithAnAppointmentOfItsOwn)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    const int32_t second = first + 7;
    // A reminder dismissed earlier keeps its row, which now names the replacement.
    except(series.AppointmentId, second, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });

    // 1 answers the series question with this instance only.
    prompts().answer(1); // this instance
    const Response r =
        run(Request::Change, series, {.user = 1, .date = second, .occurrenceDate = second}, [&](UpdateAppointment& f) {
            EXPECT_TRUE(f.frequencyButton(1)->isChecked());
            EXPECT_EQ(f.dateField()->date(), second);
            f.setStartTime(hm(14, 0));
            f.finishBox()->setEditText(QStringLiteral("15:00"));
            EXPECT_TRUE(f.save());
            // changesInstance reports that the save took the instance path rather than changing
            // the series.
            EXPECT_TRUE(f.changesInstance());
        });
    EXPECT_EQ(r, Response::Completed);
    const std::vector<Appointment> rows = appointments();
    ASSERT_EQ(rows.size(), 2u);
    // The series was added first, so the second row read is the replacement.
    const Appointment& replacement = rows[1];
    EXPECT_EQ(replacement.FREQUENCY, 1);
    EXPECT_EQ(replacement.APPOINTMENTDATE, second);
    EXPECT_EQ(replacement.APPOINTMENTTIME, hm(14, 0));
    EXPECT_EQ(rows[0].APPOINTMENTTIME, hm(10, 0)); // the series as it was
    // No second exception is written: the one already on second is reused, now naming the
    // replacement, and its dismissed reminder is kept.
    ASSERT_EQ(exceptions().size(), 1u);
    EXPECT_EQ(exceptions()[0].EXCEPTIONAPPOINTMENTID, replacement.AppointmentId);
    EXPECT_EQ(exceptions()[0].REMINDERCANCELLED, 1);

    using O = std::tuple<int32_t, int32_t, int32_t>;
    // Expanded, the three weeks show the series at 10:00 on either side of the replacement at
    // 14:00 on second.
    EXPECT_EQ(occurrences(first, first + 14), (std::vector<O>{{series.AppointmentId, first, hm(10, 0)},
                                                              {replacement.AppointmentId, second, hm(14, 0)},
                                                              {series.AppointmentId, first + 14, hm(10, 0)}}));
}

// A form holds what the diary showed when it opened; when the series or its
// occurrence has gone since (another window deleted or replaced it), the
// write is refused with a message and the file keeps what it holds: no
// exception both removed and replaced, no appointment under a freed number.
TEST_F(UpdateAppointmentTest, AWriteToASeriesOrOccurrenceThatHasGoneIsRefused)
{
    const int32_t first = wednesdayAhead();
    const int32_t second = first + 7;
    // Gone is what another window has done; Act is what this one then tries. Not every pair is
    // listed: a series ended before second is tried only with an instance change.
    enum class Gone { SeriesDeleted, OccurrenceRemoved, OccurrenceReplaced, SeriesEnded };
    enum class Act { ChangeInstance, ChangeAll, DeleteInstance, DeleteAll };
    struct Case {
        const char* name;
        Gone gone;
        Act act;
    };
    const Case cases[] = {
        {"instance change, series deleted", Gone::SeriesDeleted, Act::ChangeInstance},
        {"instance change, occurrence deleted", Gone::OccurrenceRemoved, Act::ChangeInstance},
        {"instance change, occurrence already replaced", Gone::OccurrenceReplaced, Act::ChangeInstance},
        {"instance change, series ended before it", Gone::SeriesEnded, Act::ChangeInstance},
        {"change of all, series deleted", Gone::SeriesDeleted, Act::ChangeAll},
        {"instance deletion, series deleted", Gone::SeriesDeleted, Act::DeleteInstance},
        {"instance deletion, occurrence deleted", Gone::OccurrenceRemoved, Act::DeleteInstance},
        {"instance deletion, occurrence already replaced", Gone::OccurrenceReplaced, Act::DeleteInstance},
        {"deletion of all, series deleted", Gone::SeriesDeleted, Act::DeleteAll},
    };
    using Row = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    // Both tables in one list, so one comparison covers both: appointments as (id, date, time,
    // frequency) and exceptions as (series id, date, removed flag, replacement id).
    const auto rows = [&] {
        std::vector<Row> out;
        for (const Appointment& a : appointments())
            out.emplace_back(a.AppointmentId, a.APPOINTMENTDATE, a.APPOINTMENTTIME, a.FREQUENCY);
        for (const AptmntExc& x : exceptions())
            out.emplace_back(x.APPOINTMENTID, x.ExceptionDate, x.APPOINTMENTREMOVED, x.EXCEPTIONAPPOINTMENTID);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied between cases, reading the list again after each removal, since removing a
        // series through relate can take other rows with it.
        for (std::vector<Appointment> left = appointments(); !left.empty(); left = appointments())
            ASSERT_TRUE(isOk(ctx.relate<Appointment>().remove(left.front())));
        // A fresh series for each case.
        const Appointment series = weeklySeries(first);
        // What another window does while this one still shows the occurrence.
        const auto takeAway = [&] {
            switch (c.gone) {
            case Gone::SeriesDeleted: ASSERT_TRUE(isOk(ctx.relate<Appointment>().remove(series))); break;
            case Gone::OccurrenceRemoved:
                // Second is marked removed from the series.
                except(series.AppointmentId, second, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
                break;
            case Gone::OccurrenceReplaced: {
                // A replacement on the next day, and an exception naming it for second.
                const Appointment moved = add(second + 1);
                except(series.AppointmentId, second,
                       [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
                break;
            }
            case Gone::SeriesEnded: {
                // The stored series is given an end on first, so second lies after the series'
                // end.
                Appointment ended =
                    *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
                ended.RECURRINGUNTIL = 1;
                ended.RECURRINGUNTILDATE = first;
                ASSERT_TRUE(isOk(ctx.file<Appointment>().update(ended)));
                break;
            }
            }
        };
        const UpdateAppointment::Call call{.user = 1, .date = second, .occurrenceDate = second};
        // Each refusal names what went "since it was shown"; the full text is streamed out when it
        // does not.
        const auto refusedAsGone = [] {
            ASSERT_FALSE(prompts().messages().empty());
            EXPECT_TRUE(prompts().messages().back().text.contains(QStringLiteral("since it was shown")))
                << prompts().messages().back().text.toStdString();
        };
        std::vector<Row> before;
        prompts().clear();
        Response r = Response::Completed;
        // For a change the form is already open when takeAway runs, as another window would act
        // while this one shows the occurrence; the snapshot is taken after it, so the comparison
        // shows the refused save wrote nothing.
        if (c.act == Act::ChangeInstance || c.act == Act::ChangeAll) {
            // 1 picks this instance, 2 all instances.
            prompts().answer(c.act == Act::ChangeInstance ? 1 : 2);
            r = run(Request::Change, series, call, [&](UpdateAppointment& f) {
                takeAway();
                before = rows();
                f.setStartTime(hm(14, 0));
                f.finishBox()->setEditText(QStringLiteral("15:00"));
                EXPECT_FALSE(f.save());
                refusedAsGone();
                prompts().answer(Button::Yes); // the typed changes are given up
            });
        } else {
            // A deletion opens no form, so the other window acts before the request; the queued
            // answer is 1 for this instance, 3 for all.
            takeAway();
            before = rows();
            prompts().answer(c.act == Act::DeleteInstance ? 1 : 3);
            r = runUpdateAppointment(ctx, Request::Delete, series, call);
            refusedAsGone();
        }
        // Every case ends Cancelled, with the rows as the other window left them and no queued
        // answer unused.
        EXPECT_EQ(r, Response::Cancelled);
        EXPECT_EQ(rows(), before);
        EXPECT_FALSE(prompts().unansweredLeft());
    }
}

// Another station moves a Monday and Thursday series to Mondays and Fridays
// while the form shows its Thursday: the Thursday is no occurrence any more,
// and a change of that instance is refused as for a series that changed.
TEST_F(UpdateAppointmentTest, AnInstanceChangeOnADayTheSeriesNoLongerHasIsRefused)
{
    // thursday - 3 is the Monday before it, so the series starts that Monday on Mondays and
    // Thursdays.
    int32_t thursday = wednesdayAhead() + 1;
    const Appointment series = add(thursday - 3, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Chambers meeting");
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2 | 16; // Monday, Thursday
    });
    // A week on, so the instance shown is not the series' first occurrence.
    thursday += 7;
    prompts().clear();
    prompts().answer(1); // this instance
    const Response r =
        run(Request::Change, series, {.user = 1, .date = thursday, .occurrenceDate = thursday},
            [&](UpdateAppointment& f) {
                {
                    // Scoped so the other station's context closes before this form saves.
                    ThreadContext other(file.path());
                    Appointment theirs =
                        *test::fetched(other.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
                    // Thursday becomes Friday, so the Thursday the form shows is no longer an
                    // occurrence.
                    theirs.WEEKDAYMASK = 2 | 32; // Monday, Friday
                    ASSERT_TRUE(isOk(other.file<Appointment>().update(theirs)));
                }
                ASSERT_TRUE(typeSubjectAndSave(f, QStringLiteral("Moved meeting")));
                EXPECT_TRUE(f.isVisible()); // stays open
                ASSERT_FALSE(prompts().messages().empty());
                // The date is written as the message writes it, through Picture, with surrounding
                // spaces trimmed.
                EXPECT_EQ(prompts().messages().back().text,
                          QStringLiteral("The occurrence of \"Chambers meeting\" on ")
                              + Picture(u"@d17").format(int64_t(thursday)).trimmed()
                              + QStringLiteral(" has been deleted or changed since it was shown."));
                prompts().answer(Button::Yes); // the typed changes are given up
            });
    EXPECT_EQ(r, Response::Cancelled);
    const std::vector<Appointment> stored = appointments();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].SUBJECT, QStringLiteral("Chambers meeting"));
    // Only the other station's write is stored: its mask, the subject this form typed left out,
    // and no exception for the Thursday.
    EXPECT_EQ(stored[0].WEEKDAYMASK, 2 | 32);
    EXPECT_TRUE(exceptions().empty());
    EXPECT_FALSE(prompts().unansweredLeft());
}

// Another station deletes the newest weekly series while the form changes
// one of its Wednesdays, and adds another Wednesday series: the new series
// never takes the deleted one's number, so Save is refused naming the
// deleted series and nothing is written onto the new one.
TEST_F(UpdateAppointmentTest, AnInstanceChangeIsNeverWrittenOntoASeriesAddedSinceByAnotherStation)
{
    const int32_t first = wednesdayAhead();
    // An earlier appointment is added first, so the series deleted later is the newest of several
    // rows.
    add(first - 7);
    const Appointment series = weeklySeries(first);
    Appointment theirs;
    prompts().clear();
    prompts().answer(1); // this instance
    const Response r =
        run(Request::Change, series, {.user = 1, .date = first + 7, .occurrenceDate = first + 7},
            [&](UpdateAppointment& f) {
                {
                    ThreadContext other(file.path());
                    ASSERT_TRUE(isOk(other.relate<Appointment>().remove(*test::fetched(other.file<Appointment>(),
                                                                                       Appointment::AppointmentKey,
                                                                                       {series.AppointmentId}))));
                    // Primed in the other context: a Wednesday weekly series for the same user
                    // from the same first date, so it has an occurrence on the very day the form
                    // shows.
                    theirs = other.file<Appointment>().prime();
                    theirs.USERCODE = 1;
                    theirs.APPOINTMENTDATE = first;
                    theirs.APPOINTMENTTIME = hm(15, 0);
                    theirs.DURATION = 30;
                    theirs.SUBJECT = QStringLiteral("Different meeting");
                    theirs.APPOINTMENTTYPE = QStringLiteral("Meeting");
                    theirs.CATEGORY = QStringLiteral("Other");
                    theirs.FREQUENCY = 3;
                    theirs.WEEKFREQUENCY = 1;
                    theirs.WEEKDAYMASK = 8;
                    ASSERT_TRUE(isOk(other.file<Appointment>().insert(theirs)));
                }
                ASSERT_TRUE(typeSubjectAndSave(f, QStringLiteral("Moved meeting")));
                EXPECT_TRUE(f.isVisible()); // stays open
                ASSERT_FALSE(prompts().messages().empty());
                EXPECT_EQ(prompts().messages().back().text,
                          QStringLiteral("The appointment \"Chambers meeting\" has been deleted since it was shown."));
                prompts().answer(Button::Yes); // the typed changes are given up
            });
    EXPECT_EQ(r, Response::Cancelled);
    // The new series has a number of its own, so a save keyed by the deleted series' number finds
    // nothing to write onto.
    EXPECT_NE(theirs.AppointmentId, series.AppointmentId);
    const std::vector<Appointment> stored = appointments();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].SUBJECT, QStringLiteral("Different meeting"));
    EXPECT_EQ(stored[1].FREQUENCY, 3);
    EXPECT_TRUE(exceptions().empty());
    using O = std::tuple<int32_t, int32_t, int32_t>;
    // On first + 7 only the other station's series appears, at its own 15:00.
    EXPECT_EQ(occurrences(first + 7, first + 7), (std::vector<O>{{theirs.AppointmentId, first + 7, hm(15, 0)}}));
    EXPECT_FALSE(prompts().unansweredLeft());
}

TEST_F(UpdateAppointmentTest, AFailureHalfWayThroughASaveLeavesNoReplacementWithoutItsException)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    // A temporary trigger on this connection aborts every insert into ApptCount, so the instance
    // save fails after it has begun; exec returns 0 when the trigger is created.
    ASSERT_EQ(
        ctx.connection(nullptr)->exec(
            "CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ApptCount\" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
        0);
    prompts().answer(1);
    run(Request::Change, series, {.user = 1, .date = first + 7, .occurrenceDate = first + 7},
        [&](UpdateAppointment& f) {
            f.setStartTime(hm(14, 0));
            f.finishBox()->setEditText(QStringLiteral("15:00"));
            prompts().clear();
            // The failure shows one message and the form stays open to try again.
            EXPECT_FALSE(f.save());
            EXPECT_TRUE(f.isVisible()); // stays open to try again
            EXPECT_EQ(prompts().messages().size(), 1u);
            prompts().answer(Button::Yes); // the typed changes are given up
        });
    // After cancelling, the file holds neither a replacement nor an exception: the occurrence on
    // first + 7 still comes from the series.
    EXPECT_EQ(appointments().size(), 1u);
    EXPECT_TRUE(exceptions().empty());
    EXPECT_EQ(occurrences(first + 7, first + 7).size(), 1u);
}

TEST_F(UpdateAppointmentTest, AChangeOfARecordAnotherUserChangedIsRefused)
{
    const Appointment once = add(wednesdayAhead());
    run(Request::Change, once, {.user = 1}, [&](UpdateAppointment& f) {
        // Inside the step, so the other user writes after the form has read the record.
        ThreadContext other(file.path());
        Appointment theirs =
            *test::fetched(other.file<Appointment>(), Appointment::AppointmentKey, {once.AppointmentId});
        theirs.LOCATION = QStringLiteral("Court 3");
        ASSERT_TRUE(isOk(other.file<Appointment>().update(theirs)));
        f.subjectEdit()->setText(QStringLiteral("Moved"));
        prompts().clear();
        // The stored record no longer matches what the form opened with, so the save is refused
        // with one message.
        EXPECT_FALSE(f.save());
        ASSERT_EQ(prompts().messages().size(), 1u);
        prompts().answer(Button::Yes); // the typed changes are given up
    });
    const auto stored = test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {once.AppointmentId});
    // Conference is the subject add gives; the typed "Moved" is not stored, and the other user's
    // location stays.
    EXPECT_EQ(stored->SUBJECT, QStringLiteral("Conference"));
    EXPECT_EQ(stored->LOCATION, QStringLiteral("Court 3"));
}

// A New Appointment form opened before another station deleted the user
// signed on here saves nothing into that user's diary: the station is told
// and signed off, and the form keeps what was typed.
TEST_F(UpdateAppointmentTest, ANewAppointmentOfAUserDeletedElsewhereSavesNothing)
{
    // A second user with every right, signed on here with its row id so the station runs as that
    // user.
    Users clerk = ctx.file<Users>().prime();
    clerk.UserName = QStringLiteral("Clerk");
    clerk.FullName = QStringLiteral("Chris Clerk");
    clerk.ACCESSRIGHTS = allRights();
    ASSERT_TRUE(isOk(ctx.file<Users>().insert(clerk)));
    GlobalSecurity().SetUser(clerk.USERCODE, clerk.UserName, clerk.USERID, clerk.ACCESSRIGHTS, clerk.zRow.id);
    run(Request::Insert, {}, {.user = clerk.USERCODE, .date = wednesdayAhead()}, [&](UpdateAppointment& f) {
        ThreadContext other(file.path());
        // Deleted and closed in the other context before any typing.
        ASSERT_TRUE(isOk(other.file<Users>().remove(clerk)));
        other.close();
        prompts().clear();
        ASSERT_TRUE(typeSubjectAndSave(f, QStringLiteral("Hearing")));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.subjectEdit()->text(), QStringLiteral("Hearing"));
        // Two messages in order: the user is gone, then that nothing was saved.
        ASSERT_EQ(prompts().messages().size(), 2u);
        EXPECT_TRUE(prompts().messages()[0].text.startsWith(QStringLiteral("Clerk is no longer a user")));
        EXPECT_TRUE(prompts().messages()[1].text.startsWith(QStringLiteral("Your changes were not saved")));
        prompts().answer(Button::Yes); // the typed appointment is given up
    });
    EXPECT_TRUE(appointments().empty());
    // User code 0 means the station was signed off.
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
}

// Delete Appointment answered after another station deleted the user signed
// on here, while the series question was open: the occurrence stays, and
// the station is told and signed off.
TEST_F(UpdateAppointmentTest, ADeleteAnsweredAfterItsUserWasDeletedElsewhereDeletesNothing)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    const Users clerk = signOnStationUser(ctx, QStringLiteral("Clerk"));
    // whileAsked runs the deletion while the recurring question is open, so the user goes between
    // the asking and the answer.
    prompts().whileAsked(QStringLiteral("This is a recurring activity."), [&] { deleteUserElsewhere(ctx, clerk); });
    prompts().answer(1); // this instance
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Delete, series,
                                   {.user = 1, .date = first + 7, .occurrenceDate = first + 7}),
              Response::Cancelled);
    // No exception is written: first + 7 still comes from the series, with the weeks either side.
    EXPECT_TRUE(exceptions().empty());
    std::vector<int32_t> listed;
    for (const auto& [id, date, time] : occurrences(first, first + 14))
        if (id == series.AppointmentId)
            listed.push_back(date - first);
    EXPECT_EQ(listed, (std::vector<int32_t>{0, 7, 14}));
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    // Each shown prompt is held as title|text, and each of the two messages appears once.
    EXPECT_EQ(shown.filter(QStringLiteral("|Clerk is no longer a user of this data file")).size(), 1);
    EXPECT_EQ(shown.filter(QStringLiteral("|Your changes were not saved: this station is signed off.")).size(), 1);
    EXPECT_TRUE(GlobalSecurity().SignedOff());
}

TEST_F(UpdateAppointmentTest, DeletionsLeaveTheRowsTheyMean)
{
    const int32_t first = wednesdayAhead();
    // answers are queued in order; occurrence is the chosen instance in days after first; listed
    // is what the series itself still supplies over four weeks.
    struct Case {
        const char* name;
        std::vector<int> answers;
        int32_t occurrence; // days after the first
        bool seriesKept;
        bool movedKept;
        std::vector<int32_t> listed; // the series' occurrences of four weeks, in days after the first
    };
    // Answers mean 1 this instance, 2 today and the future, 3 all, 4 cancel. From the first
    // occurrence, today and the future covers the whole series, so a Yes or No question follows.
    // From day 14 the series keeps 0 and 7, and the moved occurrence at 21 goes with it.
    const Case cases[] = {
        {"instance", {1}, 7, true, true, {0, 14}},
        {"today and the future from the third", {2}, 14, true, false, {0, 7}},
        {"today and the future from the first asks for all", {2, Button::Yes}, 0, false, false, {}},
        {"today and the future from the first, declined", {2, Button::No}, 0, true, true, {0, 7, 14}},
        {"all", {3}, 14, false, false, {}},
        {"cancel", {4}, 14, true, true, {0, 7, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A series takes its moved occurrence with it.
        for (std::vector<Appointment> left = appointments(); !left.empty(); left = appointments())
            ASSERT_TRUE(isOk(ctx.relate<Appointment>().remove(left.front())));
        const Appointment series = weeklySeries(first);
        // The fourth week's occurrence moved to the Thursday: it goes when the rest of the series goes.
        const Appointment moved = add(first + 22);
        // The exception on first + 21 names the Thursday replacement, so neither day is listed
        // under the series id.
        except(series.AppointmentId, first + 21, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
        for (int a : c.answers)
            prompts().answer(a);
        runUpdateAppointment(ctx, Request::Delete, series,
                             {.user = 1, .date = first + c.occurrence, .occurrenceDate = first + c.occurrence});
        EXPECT_FALSE(prompts().unansweredLeft());
        std::vector<int32_t> listed;
        // First to first + 27 covers series days 0, 7, 14 and 21, with 21 always excepted.
        for (const auto& [id, date, time] : occurrences(first, first + 27))
            if (id == series.AppointmentId)
                listed.push_back(date - first);
        EXPECT_EQ(listed, c.listed);
        // has_value tells whether the row survived, compared with the case's expectation.
        EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId})
                      .has_value(),
                  c.seriesKept);
        EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {moved.AppointmentId}).has_value(),
                  c.movedKept);
    }
}

TEST_F(UpdateAppointmentTest, EachRequestNeedsItsDiaryRight)
{
    const Appointment once = add(wednesdayAhead());
    auto rights = allRights();
    // Rights are held per area at one less than the area number; Diary keeps access, create and
    // edit, but not delete.
    rights[std::size_t(int(Area::Diary) - 1)] = Right::Access | Right::Create | Right::Edit;
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    // Without the delete right the request is refused with Access Restricted before anything is
    // asked, and the appointment stays.
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Delete, once, {.user = 1}), Response::Cancelled);
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral(
                                     "Access Restricted|Access to this part of the application has been restricted")});
    EXPECT_EQ(appointments().size(), 1u);

    // A form called without a user or an appointment does not open.
    prompts().clear();
    // User 0, then an Appointment with no number: each is refused with its own message and no form
    // opens.
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Change, once, {.user = 0}), Response::Cancelled);
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Change, Appointment{}, {.user = 1}), Response::Cancelled);
    EXPECT_EQ(prompts().shown(), (QStringList{QStringLiteral("Appointment|Invalid User Code: 0"),
                                              QStringLiteral("Appointment|Invalid Appointment Code")}));
}

// A series another calendar program made, which the Diary holds as one
// appointment: the form does not open it for a change, so nothing saved here
// can cost that program's series its other occurrences. A copy is the
// diary's own and opens.
TEST_F(UpdateAppointmentTest, ASeriesKeptAsAnotherProgramWroteItIsNotOpenedForAChange)
{
    const Appointment kept = add(wednesdayAhead(), [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Chambers meeting");
        // KeptSeries marks a series held as another program wrote it.
        a.FREQUENCY = Appointment::KeptSeries;
    });
    prompts().clear();
    // A change is refused with one message, and the stored frequency is left as KeptSeries.
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Change, kept, {.user = 1}), Response::Cancelled);
    ASSERT_EQ(prompts().shown().size(), 1);
    EXPECT_TRUE(prompts().shown().front().startsWith(
        QStringLiteral("Appointment|\"Chambers meeting\" is a series made in another calendar program")))
        << prompts().shown().front().toStdString();
    const auto stored = test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {kept.AppointmentId});
    EXPECT_EQ(stored->FREQUENCY, Appointment::KeptSeries);

    bool opened = false;
    // As an Insert with copy set, the form opens on a new appointment primed from kept.
    run(Request::Insert, kept, {.user = 1, .copy = true}, [&](UpdateAppointment&) { opened = true; });
    EXPECT_TRUE(opened);

    // Deleted, it goes whole: no occurrence of a rule the Diary cannot hold is removed on its own.
    prompts().clear();
    // Deleting asks the plain delete confirmation rather than the series question, and Yes removes
    // the appointment with no exception left.
    prompts().answer(Button::Yes);
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Delete, kept, {.user = 1}), Response::Completed);
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Confirm Delete|Are you sure you want to delete the appointment?")});
    EXPECT_TRUE(appointments().empty());
    EXPECT_TRUE(exceptions().empty());
}

// A series made once only after its first occurrence was deleted or moved
// stays in the diary on its date: the exception that hid that date goes with
// the change, a moved one named first.
TEST_F(UpdateAppointmentTest, ASeriesMadeOnceOnlyAfterItsFirstOccurrenceWentIsShown)
{
    const int32_t first = wednesdayAhead();
    // Run twice: the first occurrence deleted, then moved to the next day.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "deleted");
        for (std::vector<Appointment> left = appointments(); !left.empty(); left = appointments())
            ASSERT_TRUE(isOk(ctx.relate<Appointment>().remove(left.front())));
        const Appointment series = weeklySeries(first);
        int32_t replacement = 0;
        if (moved)
            replacement =
                add(first + 1, [](Appointment& a) { a.SUBJECT = QStringLiteral("Moved meeting"); }).AppointmentId;
        // The exception on first either marks it removed or names the replacement.
        except(series.AppointmentId, first, [&](AptmntExc& x) {
            x.APPOINTMENTREMOVED = moved ? 0 : 1;
            x.EXCEPTIONAPPOINTMENTID = replacement;
        });
        prompts().clear();
        // 2 changes all instances; when the first occurrence was moved, a further question names
        // it and Yes lets it go.
        prompts().answer(2); // all instances
        if (moved)
            prompts().answer(Button::Yes); // the moved occurrence goes
        run(Request::Change, series, {.user = 1, .date = first + 7, .occurrenceDate = first + 7},
            [&](UpdateAppointment& f) {
                // Made once only from the form opened on first + 7.
                f.frequencyButton(1)->click();
                EXPECT_TRUE(f.save());
            });
        EXPECT_FALSE(prompts().unansweredLeft());
        if (moved) {
            EXPECT_TRUE(prompts().shown().join(u'\n').contains(QStringLiteral("Moved meeting")))
                << prompts().shown().join(u'\n').toStdString();
        }
        using O = std::tuple<int32_t, int32_t, int32_t>;
        // The appointment keeps its date, first, and shows there once; the exception that hid it
        // is gone, and with it any replacement.
        EXPECT_EQ(occurrences(first - 7, first + 28), (std::vector<O>{{series.AppointmentId, first, hm(10, 0)}}));
        EXPECT_TRUE(exceptions().empty());
    }
}

// The series changed from Wednesdays to Thursdays after a Wednesday was moved
// to its Thursday: that Thursday holds one occurrence, and a change declined
// at the question writes nothing.
TEST_F(UpdateAppointmentTest, AWeekdayChangeAfterAMovedOccurrenceLeavesOneOccurrence)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    // The second Wednesday moved to its Thursday, first + 8.
    const Appointment moved = add(first + 8, [](Appointment& a) { a.SUBJECT = QStringLiteral("Moved meeting"); });
    except(series.AppointmentId, first + 7, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
    // First declined at the moved-occurrence question, then accepted.
    for (const int answer : {Button::No, Button::Yes}) {
        prompts().clear();
        prompts().answer(2); // all instances
        prompts().answer(answer);
        const Appointment stored =
            *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
        const Response r = run(Request::Change, stored, {.user = 1, .date = first, .occurrenceDate = first},
                               [&](UpdateAppointment& f) {
                                   // dayBox takes the weekday number: 3, Wednesday, off and 4,
                                   // Thursday, on.
                                   f.dayBox(3)->setChecked(false);
                                   f.dayBox(4)->setChecked(true);
                                   const bool saved = f.save();
                                   EXPECT_EQ(saved, answer == Button::Yes);
                                   // A declined question leaves the form open, so the change is
                                   // given up and the form cancelled.
                                   if (!saved) {
                                       prompts().answer(Button::Yes); // the change is given up
                                       f.TakeCancelled();
                                   }
                               });
        EXPECT_EQ(r == Response::Completed, answer == Button::Yes);
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_TRUE(prompts().shown().join(u'\n').contains(QStringLiteral("Moved meeting")));
    }
    std::map<int32_t, int> perDay;
    for (const auto& [id, date, time] : occurrences(first, first + 27))
        ++perDay[date];
    // Thursdays first + 1, 8, 15 and 22 once each: the series now supplies first + 8 itself, and
    // the moved occurrence there was deleted with the accepted change.
    EXPECT_EQ(perDay, (std::map<int32_t, int>{{first + 1, 1}, {first + 8, 1}, {first + 15, 1}, {first + 22, 1}}));
    EXPECT_FALSE(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {moved.AppointmentId}));
}

// A weekday change lets go of the moved occurrences it asked about and no
// others: one another station moves while the question is open refuses the
// save, and the question is asked again naming it.
TEST_F(UpdateAppointmentTest, AnOccurrenceMovedWhileTheSeriesQuestionIsOpenIsAskedAboutAgain)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    const Appointment moved = add(first + 8, [](Appointment& a) { a.SUBJECT = QStringLiteral("Moved meeting"); });
    except(series.AppointmentId, first + 7, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
    // The number of the appointment another station adds, kept for the checks after the round.
    int32_t movedMeanwhile = 0;
    for (const int again : {Button::No, Button::Yes}) {
        SCOPED_TRACE(again == Button::Yes ? "saved when asked again" : "given up when asked again");
        prompts().clear();
        // Used in order: all instances, Yes to the one moved occurrence named, then the round's
        // answer when asked again.
        prompts().answer(2);           // all instances
        prompts().answer(Button::Yes); // the one moved occurrence goes
        prompts().answer(again);       // asked again, naming the second
        // Runs while "These moved occurrences" is open: another station replaces first + 14 with
        // an appointment on first + 15.
        prompts().whileAsked(QStringLiteral("These moved occurrences"), [&] {
            // Another station moves the occurrence two weeks on.
            ThreadContext other(file.path());
            Appointment second = other.file<Appointment>().prime();
            second.USERCODE = 1;
            second.APPOINTMENTDATE = first + 15;
            second.APPOINTMENTTIME = hm(10, 0);
            second.DURATION = 60;
            second.FREQUENCY = 1;
            second.SUBJECT = QStringLiteral("Second move");
            ASSERT_TRUE(isOk(other.file<Appointment>().insert(second)));
            movedMeanwhile = second.AppointmentId;
            except(other, series.AppointmentId, first + 14,
                   [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = second.AppointmentId; });
        });
        const Appointment stored =
            *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
        run(Request::Change, stored, {.user = 1, .date = first, .occurrenceDate = first}, [&](UpdateAppointment& f) {
            f.dayBox(3)->setChecked(false);
            f.dayBox(4)->setChecked(true);
            EXPECT_EQ(f.save(), again == Button::Yes);
            if (f.isVisible()) {
                prompts().answer(Button::Yes); // the change is given up
                f.TakeCancelled();
            }
        });
        EXPECT_FALSE(prompts().unansweredLeft());
        const QStringList shown = prompts().shown();
        // shown[1] was asked before the second move and shown[2] after it, naming both moved
        // occurrences.
        ASSERT_GE(shown.size(), 3);
        EXPECT_FALSE(shown[1].contains(QStringLiteral("Second move")));
        // Asked again in one question that says what happened.
        EXPECT_TRUE(shown[2].contains(QStringLiteral("Another station has moved or removed an occurrence of "
                                                     "\"Chambers meeting\"")))
            << shown[2].toStdString();
        EXPECT_TRUE(shown[2].contains(QStringLiteral("Moved meeting")) && shown[2].contains("Second move"))
            << shown[2].toStdString();
        EXPECT_FALSE(shown.join(u'\n').contains(QStringLiteral("Nothing was saved")));
        // Nothing is deleted that the user did not agree to.
        const bool saved = again == Button::Yes;
        // Saved means both moved occurrences went; declined keeps both.
        EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {moved.AppointmentId}).has_value(),
                  !saved);
        EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {movedMeanwhile}).has_value(),
                  !saved);
        // Only the exception on first + 14 is removed; the once-only appointment on first + 15
        // stays as a row of its own.
        if (!saved) { // the second move undone, as the next round expects
            for (const AptmntExc& x : exceptions()) {
                if (x.ExceptionDate == first + 14) {
                    ASSERT_TRUE(isOk(ctx.relate<AptmntExc>().remove(x)));
                }
            }
        }
    }
    // The second round saved the change: 16 is Thursday.
    EXPECT_EQ(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId})->WEEKDAYMASK,
              16);
}

// The one moved occurrence the question named is deleted by another station
// while it is open: the change is not saved unasked. The question comes
// again saying what happened and that none goes now; No keeps the series
// as it was, Yes saves the change. No message says nothing was saved.
TEST_F(UpdateAppointmentTest, AnOccurrenceDeletedWhileTheSeriesQuestionIsOpenIsAskedAboutAgain)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    for (const int again : {Button::No, Button::Yes}) {
        SCOPED_TRACE(again == Button::Yes ? "saved when asked again" : "given up when asked again");
        // Fresh exceptions each round, before the moved occurrence is added again.
        for (const AptmntExc& x : exceptions())
            ASSERT_TRUE(isOk(ctx.relate<AptmntExc>().remove(x)));
        const Appointment moved = add(first + 8, [](Appointment& a) { a.SUBJECT = QStringLiteral("Moved meeting"); });
        except(series.AppointmentId, first + 7, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
        prompts().clear();
        prompts().answer(2);           // all instances
        prompts().answer(Button::Yes); // the moved occurrence goes
        prompts().answer(again);       // asked again, with none to go
        // The only moved occurrence named is deleted while the question is open.
        prompts().whileAsked(QStringLiteral("These moved occurrences"), [&] {
            ThreadContext other(file.path());
            ASSERT_TRUE(isOk(other.relate<Appointment>().remove(
                *test::fetched(other.file<Appointment>(), Appointment::AppointmentKey, {moved.AppointmentId}))));
        });
        const Appointment stored =
            *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId});
        run(Request::Change, stored, {.user = 1, .date = first, .occurrenceDate = first}, [&](UpdateAppointment& f) {
            f.dayBox(3)->setChecked(false);
            f.dayBox(4)->setChecked(true);
            EXPECT_EQ(f.save(), again == Button::Yes);
            // No keeps the form open; Yes saves it and closes it.
            EXPECT_EQ(f.isVisible(), again == Button::No);
            if (f.isVisible()) {
                prompts().answer(Button::Yes); // the change is given up
                f.TakeCancelled();
            }
        });
        EXPECT_FALSE(prompts().unansweredLeft());
        const QStringList shown = prompts().shown();
        ASSERT_GE(shown.size(), 3);
        EXPECT_TRUE(shown[1].contains(QStringLiteral("Moved meeting")));
        EXPECT_TRUE(shown[2].contains(QStringLiteral("Another station has moved or removed an occurrence of "
                                                     "\"Chambers meeting\" since this change was prepared.")))
            << shown[2].toStdString();
        EXPECT_TRUE(shown[2].contains(QStringLiteral("No moved occurrence is deleted with this change now.")));
        EXPECT_FALSE(shown.join(u'\n').contains(QStringLiteral("Nothing was saved")));
        // 16, Thursday, when saved; 8, Wednesday, when given up.
        EXPECT_EQ(
            test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {series.AppointmentId})->WEEKDAYMASK,
            again == Button::Yes ? 16 : 8);
    }
}

// A matter another station deleted while the form was open (it held
// nothing yet) is not written into an appointment: the form names it and
// keeps what was typed.
TEST_F(UpdateAppointmentTest, AnAppointmentForAMatterDeletedMeanwhileIsRefusedByName)
{
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("PROBEN2");
    m.Matter = QStringLiteral("Estate of Proben");
    ASSERT_TRUE(isOk(ctx.file<Matter>().insert(m)));
    Appointment a = ctx.file<Appointment>().prime();
    a.USERCODE = 1;
    a.APPOINTMENTDATE = wednesdayAhead();
    a.APPOINTMENTTIME = hm(10, 0);
    a.DURATION = 60;
    a.FREQUENCY = 1;
    a.SUBJECT = QStringLiteral("Directions hearing");
    a.CATEGORY = QStringLiteral("Billable");
    a.JOBCODE = m.JobCode;
    // An Insert with copy, so the form opens primed from a, which names the matter by JobCode,
    // before the matter is deleted.
    run(Request::Insert, a, {.user = 1, .date = a.APPOINTMENTDATE, .copy = true}, [&](UpdateAppointment& f) {
        {
            ThreadContext other(file.path());
            // Scoped so the other context closes before the save.
            ASSERT_TRUE(isOk(other.relate<Matter>().remove(m)));
        }
        f.subjectEdit()->setText(QStringLiteral("Directions hearing, typed"));
        EXPECT_FALSE(f.save());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.subjectEdit()->text(), QStringLiteral("Directions hearing, typed"));
        prompts().answer(Button::Yes); // given up
    });
    // The message is titled Matter Not Found and names the matter by its short name and name.
    EXPECT_TRUE(prompts().shown().contains(QStringLiteral("Matter Not Found|The matter PROBEN2 - Estate of Proben has "
                                                          "been deleted by another station. Nothing was saved.")))
        << prompts().shown().join(u'\n').toStdString();
    EXPECT_TRUE(appointments().empty());
}

// One occurrence changed becomes one appointment: the form offers no
// recurrence for it, and a recurrence given all the same is refused.
TEST_F(UpdateAppointmentTest, AnInstanceChangeOffersNoRecurrence)
{
    const int32_t first = wednesdayAhead();
    const Appointment series = weeklySeries(first);
    prompts().answer(1); // this instance
    run(Request::Change, series, {.user = 1, .date = first + 7, .occurrenceDate = first + 7},
        [&](UpdateAppointment& f) {
            // Tab 1 holds the recurrence, disabled for a single occurrence along with the weekly
            // choice.
            EXPECT_FALSE(f.tabs()->isTabEnabled(1));
            EXPECT_FALSE(f.frequencyButton(3)->isEnabled());
            EXPECT_TRUE(f.save());
        });
    // The replacement, read as the last row, is once only.
    EXPECT_EQ(appointments().back().FREQUENCY, 1);

    // Below the form: a plan built as the form would build one for the occurrence on first + 14,
    // with weekly frequency forced in.
    AppointmentSave plan;
    plan.record = instanceOf(series, first + 14);
    plan.record.FREQUENCY = 3;
    plan.instance = true;
    plan.seriesId = series.AppointmentId;
    plan.seriesUser = 1;
    plan.shownSubject = series.SUBJECT;
    plan.occurrenceDate = first + 14;
    ChangeSet changes;
    // collectAppointmentSave refuses the plan as Invalid and collects no change, so the rule holds
    // without the form.
    const Status s = collectAppointmentSave(ctx, plan, changes);
    EXPECT_EQ(s.code, Status::Code::Invalid);
    EXPECT_TRUE(changes.isEmpty());
}

} // namespace
} // namespace zarn::test

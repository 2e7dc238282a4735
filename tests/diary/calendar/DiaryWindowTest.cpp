#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "diary/calendar/Diary.h"
#include "diary/calendar/DiaryRules.h"
#include "diary/calendar/MonthGridWidget.h"
#include "diary/calendar/MonthlyDiaryClass.h"
#include "diary/calendar/MultiDayDiaryClass.h"
#include "diary/calendar/ScheduleWidget.h"
#include "diary/sync/SyncWorker.h"
#include "dictionary/WriteTransaction.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/utility/UtilityClass.h"
#include "tests/common/ReadRows.h"
#include "tests/diary/DiaryWindowFixture.h"

namespace zarn::test {
namespace {

constexpr int kDiaryElement = int(Area::Diary) - 1;

class DiaryCalendarTest : public DiaryWindowTest {
protected:
    DiaryCalendarTest()
    {
        registerDiaryCalendarWindows(tm);
        // A Wednesday some weeks ahead, so that nothing made on it lies in the past.
        const int32_t base = DateTime::today() + 60;
        wednesday = base + (3 - DateTime::weekday(base) + 7) % 7;
    }
    ~DiaryCalendarTest() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Diary*>(w) || w->findChild<Diary*>())
                w->close();
        settle();
    }

    // Signs the tester on with these Diary rights.
    static void diaryRights(int32_t mask)
    {
        auto rights = allRights();
        rights[std::size_t(kDiaryElement)] = mask;
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    }

    static Diary* find()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<Diary*>(w))
                return d;
            if (auto* d = w->findChild<Diary*>())
                return d;
        }
        return nullptr;
    }

    // As the View menu and the toolbox start it.
    Diary* open(const QString& user = QStringLiteral("1"))
    {
        EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("Diary"), {QString(), user}), StartResult::Opened);
        settle();
        Diary* d = find();
        if (d) {
            d->pickDate(wednesday);
            settle();
        }
        return d;
    }

    static QStringList texts(const ScheduleWidget& s)
    {
        QStringList out;
        for (const ScheduleWidget::Block& b : s.blocks())
            out << b.text;
        out.sort();
        return out;
    }
    static const ScheduleWidget::Block* blockNamed(const ScheduleWidget& s, const QString& text)
    {
        for (const ScheduleWidget::Block& b : s.blocks())
            if (b.text == text)
                return &b;
        return nullptr;
    }
    // Every text shown by the four views, the month's cells included.
    static QString everything(Diary& d)
    {
        QStringList all;
        for (MultiDayDiaryClass* v : {&d.dayView(), &d.weekView(), &d.month2View()})
            all << texts(*v->schedule());
        MonthGridWidget* g = d.monthView().grid();
        for (int32_t day = g->dateStart(); day <= g->dateEnd(); ++day)
            all << g->dateText(day);
        return all.join(QLatin1Char('|'));
    }

    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Drags with the left button from `from` to `to` on a schedule's viewport.
    static void drag(ScheduleWidget* s, QPoint from, QPoint to)
    {
        mouse(s->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(s->viewport(), QEvent::MouseMove, from + QPoint(0, 1), Qt::LeftButton);
        mouse(s->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
        mouse(s->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // Runs the form that `action` opens, doing `step` on it; a step that
    // leaves it open cancels it. False when no form came.
    bool withForm(const std::function<void()>& action, const std::function<void(UpdateAppointment&)>& step)
    {
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* f = qobject_cast<UpdateAppointment*>(top);
                if (!f)
                    f = top->findChild<UpdateAppointment*>();
                if (f && f->isVisible()) {
                    shown = true;
                    poll.stop();
                    step(*f);
                    if (f->isVisible())
                        f->TakeCancelled();
                    return;
                }
            }
        });
        poll.start(5);
        action();
        settle();
        poll.stop();
        return shown;
    }

    Appointment hearing(int32_t date)
    {
        return add(date, [](Appointment& a) {
            a.SUBJECT = QStringLiteral("Hearing");
            a.APPOINTMENTTYPE = QStringLiteral("Court Date");
            a.CATEGORY = QStringLiteral("Billable");
            a.LOCATION = QStringLiteral("Court 3");
        });
    }
    Appointment doctor(int32_t date)
    {
        return add(date, [](Appointment& a) {
            a.SUBJECT = QStringLiteral("Doctor");
            a.APPOINTMENTTYPE = QStringLiteral("Other");
            a.CATEGORY = QStringLiteral("Personal");
            a.LOCATION = QStringLiteral("Clinic");
            a.APPOINTMENTTIME = hm(15, 0);
        });
    }

    // A weekly "Chambers" meeting at 15:00 from `first` on the weekdays of
    // `mask` (bit 0 Sunday).
    Appointment chambers(int32_t first, uint8_t mask)
    {
        return add(first, [mask](Appointment& a) {
            a.SUBJECT = QStringLiteral("Chambers");
            a.APPOINTMENTTYPE = QStringLiteral("Meeting");
            a.APPOINTMENTTIME = hm(15, 0);
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = mask;
        });
    }

    int32_t wednesday = 0;
};

TEST_F(DiaryCalendarTest, OpensOnceForTheUserItIsGiven)
{
    struct Case {
        const char* argument;
        int32_t user;
    };
    for (const Case c : {Case{"1", 1}, Case{"3", 3}, Case{"0", 1}, Case{"x", 1}, Case{"", 1}}) {
        SCOPED_TRACE(c.argument);
        Diary* d = open(QLatin1String(c.argument));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->user(), c.user);
        // A second start brings the open one forward.
        EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("Diary"), {QString(), QStringLiteral("1")}),
                  StartResult::AlreadyOpen);
        d->window()->close();
        settle();
        EXPECT_EQ(find(), nullptr);
    }
}

// Every view shows the range around the current date, and follows the picker.
TEST_F(DiaryCalendarTest, TheFourViewsFollowTheCurrentDate)
{
    hearing(wednesday);
    hearing(wednesday + 1);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dayView().GetStartDate(), wednesday);
    EXPECT_EQ(d->weekView().GetStartDate(), wednesday - 3);
    EXPECT_EQ(texts(*d->dayView().schedule()), QStringList{QStringLiteral("Hearing (Court Date) (Court 3)")});
    EXPECT_EQ(d->weekView().schedule()->blocks().size(), 2u);
    const DateTime::Ymd ymd = DateTime::toYmd(wednesday);
    EXPECT_EQ(d->month2View().schedule()->columns(), DateTime::daysInMonth(ymd.year, ymd.month));
    EXPECT_EQ(d->monthView().grid()->dateText(wednesday), QStringLiteral("10:00 Hearing"));
    const ScheduleWidget::Block* b =
        blockNamed(*d->weekView().schedule(), QStringLiteral("Hearing (Court Date) (Court 3)"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->back, colourFromValue(8165599));
    EXPECT_EQ(b->taskBar, colourFromValue(0));
    EXPECT_TRUE(b->remindIcon);

    d->datePicker()->setDate(DateTime::toQDate(wednesday + 1));
    settle();
    EXPECT_EQ(d->currentDate(), wednesday + 1);
    EXPECT_EQ(d->dayView().GetStartDate(), wednesday + 1);
    EXPECT_EQ(d->dayView().schedule()->blocks().size(), 1u);

    // A double-clicked date of the month shows on the Day View.
    d->showTab(Diary::MonthTab);
    settle();
    MonthGridWidget* g = d->monthView().grid();
    const int32_t target = wednesday - 7 >= g->dateStart() ? wednesday - 7 : wednesday + 7;
    mouse(g, QEvent::MouseButtonDblClick, g->cellRect(target - g->dateStart()).center(), Qt::LeftButton);
    settle();
    EXPECT_EQ(d->sheet()->currentIndex(), Diary::DayTab);
    EXPECT_EQ(d->currentDate(), target);
    EXPECT_EQ(d->datePicker()->date(), DateTime::toQDate(target));

    d->today();
    EXPECT_EQ(d->dayView().GetStartDate(), DateTime::today());
}

// Without the Diary right 16 a personal appointment shows as "Personal" in
// all four views, without location, bell or drag, and so do its details.
TEST_F(DiaryCalendarTest, PersonalAppointmentsAreMaskedWithoutTheRight)
{
    const Appointment personal = doctor(wednesday);
    hearing(wednesday);
    diaryRights(1 | 2 | 4 | 8);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const QString all = everything(*d);
    EXPECT_FALSE(all.contains(QStringLiteral("Doctor")));
    EXPECT_FALSE(all.contains(QStringLiteral("Clinic")));
    EXPECT_TRUE(all.contains(QStringLiteral("15:00 Personal")));
    ScheduleWidget* week = d->weekView().schedule();
    for (MultiDayDiaryClass* v : {&d->dayView(), &d->weekView(), &d->month2View()})
        EXPECT_TRUE(texts(*v->schedule()).contains(QStringLiteral("Personal")));
    const ScheduleWidget::Block* p = blockNamed(*week, QStringLiteral("Personal"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->lockTimes);
    EXPECT_FALSE(p->remindIcon);
    EXPECT_EQ(p->taskBar, colourFromValue(32768));

    d->showTab(Diary::WeekTab);
    p = blockNamed(*week, QStringLiteral("Personal"));
    mouse(week->viewport(), QEvent::MouseButtonPress, week->blockRect(p->key).center(), Qt::LeftButton);
    mouse(week->viewport(), QEvent::MouseButtonRelease, week->blockRect(p->key).center(), Qt::NoButton);
    settle();
    EXPECT_EQ(d->details()->toPlainText(), QStringLiteral("Personal"));
    EXPECT_FALSE(d->editButton()->isEnabled());
    EXPECT_FALSE(d->deleteButton()->isEnabled());
    // A copy would show and save what the view masks: Duplicate is off, and
    // nothing is copied should it be pressed anyway.
    EXPECT_FALSE(d->duplicateButton()->isEnabled());
    const std::size_t appointments = allRows(ctx.file<Appointment>()).size();
    d->duplicateButton()->setEnabled(true);
    EXPECT_FALSE(withForm([&] { d->duplicateButton()->click(); }, [](UpdateAppointment& f) {
        ADD_FAILURE() << f.record.SUBJECT.toStdString();
        f.save();
    }));
    EXPECT_EQ(allRows(ctx.file<Appointment>()).size(), appointments);

    // The keys reach past the greyed buttons: Delete, Return and the moves
    // leave it as it is, with no form and no question, even one answered Yes.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Delete", Qt::Key_Delete, Qt::NoModifier},
                {"Return", Qt::Key_Return, Qt::NoModifier},
                {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
                {"Ctrl+Shift+Down", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        prompts().clear();
        prompts().answer(Button::Yes);
        week->setFocus();
        week->selectAppointment(blockNamed(*week, QStringLiteral("Personal"))->key);
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
        EXPECT_FALSE(withForm([&] { QApplication::sendEvent(week, &press); },
                              [](UpdateAppointment& f) { ADD_FAILURE() << f.record.SUBJECT.toStdString(); }));
        EXPECT_EQ(prompts().shown(), QStringList{});
        const std::optional<Appointment> now =
            test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {personal.AppointmentId});
        ASSERT_TRUE(now);
        EXPECT_EQ(now->APPOINTMENTDATE, personal.APPOINTMENTDATE);
        EXPECT_EQ(now->APPOINTMENTTIME, personal.APPOINTMENTTIME);
        EXPECT_EQ(now->DURATION, personal.DURATION);
    }
    // The form refuses it whoever starts it.
    prompts().clear();
    prompts().answer(Button::Yes);
    UpdateAppointment::Call call;
    call.user = 1;
    call.date = call.occurrenceDate = wednesday;
    EXPECT_EQ(runUpdateAppointment(ctx, Request::Delete, personal, call, d), Response::Cancelled);
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Appointment|no access to detail for personal appointments")});
    EXPECT_TRUE(test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {personal.AppointmentId}));
    prompts().clear();

    const ScheduleWidget::Block* h = blockNamed(*week, QStringLiteral("Hearing (Court Date) (Court 3)"));
    mouse(week->viewport(), QEvent::MouseButtonPress, week->blockRect(h->key).center(), Qt::LeftButton);
    mouse(week->viewport(), QEvent::MouseButtonRelease, week->blockRect(h->key).center(), Qt::NoButton);
    settle();
    EXPECT_TRUE(d->details()->toPlainText().startsWith(QStringLiteral("Subject: Hearing\nLocation: Court 3")));
    EXPECT_TRUE(d->editButton()->isEnabled());
    EXPECT_TRUE(d->duplicateButton()->isEnabled());
    d->window()->close();
    settle();

    // With the right, everything shows.
    diaryRights(1 | 2 | 4 | 8 | 16);
    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(everything(*d).contains(QStringLiteral("Doctor (Other) (Clinic)")));
    EXPECT_FALSE(blockNamed(*d->weekView().schedule(), QStringLiteral("Doctor (Other) (Clinic)"))->lockTimes);
}

TEST_F(DiaryCalendarTest, TheFiltersHideWhatTheyNameInEveryView)
{
    add(wednesday, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Hearing");
        a.APPOINTMENTTYPE = QStringLiteral("Mention"); // none of the six
    });
    doctor(wednesday);
    add(wednesday, [](Appointment& a) { a.SUBJECT = QStringLiteral("Brief"); });
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const auto countOf = [&](const QString& word) { return int(everything(*d).count(word)); };
    EXPECT_EQ(countOf(QStringLiteral("Hearing")), 4);
    EXPECT_EQ(countOf(QStringLiteral("Doctor")), 4);

    d->filterBox(6)->click(); // Other (type)
    EXPECT_EQ(countOf(QStringLiteral("Hearing")), 0);
    EXPECT_EQ(countOf(QStringLiteral("Doctor")), 0); // its type is "Other", none of the six
    EXPECT_EQ(countOf(QStringLiteral("Brief")), 4);
    d->filterBox(6)->click();
    d->filterBox(9)->click(); // Personal
    EXPECT_EQ(countOf(QStringLiteral("Doctor")), 0);
    EXPECT_EQ(countOf(QStringLiteral("Hearing")), 4);
}

// Dragging one occurrence of a weekly series to Friday in the week view
// opens the form on Friday, at the same time and length; "Instance" moves
// that occurrence alone.
TEST_F(DiaryCalendarTest, DraggingAnOccurrenceToAnotherDayMovesThatInstance)
{
    const Appointment series = add(wednesday - 7, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Chambers");
        a.APPOINTMENTTYPE = QStringLiteral("Meeting");
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 8; // Wednesday
    });
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    ScheduleWidget* week = d->weekView().schedule();
    const ScheduleWidget::Block* b = blockNamed(*week, QStringLiteral("Chambers (Meeting)"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->column, 3);
    const QPoint from = week->blockRect(b->key).center();
    const QPoint to(week->columnRect(5).center().x(), from.y());

    prompts().answer(1); // this instance
    const bool shown = withForm([&] { drag(week, from, to); },
                                [&](UpdateAppointment& f) {
                                    EXPECT_TRUE(f.changesInstance());
                                    EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday + 2);
                                    EXPECT_EQ(f.record.APPOINTMENTTIME, hm(10, 0));
                                    EXPECT_EQ(f.record.DURATION, 60);
                                    EXPECT_TRUE(f.save());
                                });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(prompts().unansweredLeft());
    // The week shows it on Friday only; the series' exception names Wednesday.
    ASSERT_EQ(week->blocks().size(), 1u);
    EXPECT_EQ(week->blocks()[0].column, 5);
    const std::vector<AptmntExc> exceptions = allRows(ctx.file<AptmntExc>());
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].APPOINTMENTID, series.AppointmentId);
    EXPECT_EQ(exceptions[0].ExceptionDate, wednesday);
    EXPECT_EQ(d->currentDate(), wednesday + 2);
    // Other weeks keep their Wednesday.
    d->pickDate(wednesday + 7);
    settle();
    ASSERT_EQ(week->blocks().size(), 1u);
    EXPECT_EQ(week->blocks()[0].column, 3);
}

// A user's path through a weekly series in the week view: after each form the
// selection, details and buttons follow what the file holds, and the file
// holds exactly the appointments and exceptions the steps leave.
TEST_F(DiaryCalendarTest, SelectionFollowsTheFileThroughChangesAndDeletions)
{
    const auto weekly = [](const char* subject, uint8_t weekday, int32_t time) {
        return [=](Appointment& a) {
            a.SUBJECT = QLatin1String(subject);
            a.APPOINTMENTTYPE = QStringLiteral("Meeting");
            a.APPOINTMENTTIME = time;
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = uint8_t(1 << weekday);
        };
    };
    const Appointment series = add(wednesday - 7, weekly("Chambers", 3, hm(9, 0)));
    const Appointment review = add(wednesday - 6, weekly("Review", 4, hm(11, 0)));
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    ScheduleWidget* week = d->weekView().schedule();
    const auto select = [&](int32_t date, const QString& text) {
        d->pickDate(date);
        settle();
        const ScheduleWidget::Block* b = blockNamed(*week, text);
        if (!b)
            return false;
        const QPoint at = week->blockRect(b->key).center();
        mouse(week->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(week->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        settle();
        return d->selected().AppointmentId > 0;
    };
    const auto nothingSelected = [&] {
        EXPECT_EQ(d->selected().AppointmentId, 0);
        EXPECT_FALSE(d->editButton()->isEnabled());
        EXPECT_FALSE(d->deleteButton()->isEnabled());
        EXPECT_FALSE(d->duplicateButton()->isEnabled());
        EXPECT_TRUE(d->details()->toPlainText().isEmpty());
        EXPECT_EQ(week->appointSelect(), 0);
    };
    const auto detailsOf = [](const Appointment& a) {
        return appointmentDetailsText(a, true).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    const QString chambers = QStringLiteral("Chambers (Meeting)");

    // 1. This Wednesday's occurrence moves to 2 PM: the replacement is selected.
    ASSERT_TRUE(select(wednesday, chambers));
    prompts().answer(1); // this instance
    ASSERT_TRUE(withForm([&] { d->editButton()->click(); },
                         [](UpdateAppointment& f) {
                             f.startBox()->setEditText(QStringLiteral("14:00"));
                             f.finishBox()->setEditText(QStringLiteral("15:00"));
                             EXPECT_TRUE(f.save());
                         }));
    std::vector<Appointment> stored = allRows(ctx.file<Appointment>());
    ASSERT_EQ(stored.size(), 3u);
    const Appointment replacement = stored.back();
    EXPECT_EQ(replacement.APPOINTMENTDATE, wednesday);
    EXPECT_EQ(replacement.APPOINTMENTTIME, hm(14, 0));
    std::vector<AptmntExc> exceptions = allRows(ctx.file<AptmntExc>());
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].APPOINTMENTID, series.AppointmentId);
    EXPECT_EQ(exceptions[0].EXCEPTIONAPPOINTMENTID, replacement.AppointmentId);
    EXPECT_EQ(exceptions[0].APPOINTMENTREMOVED, 0);
    EXPECT_EQ(d->selected().AppointmentId, replacement.AppointmentId);
    EXPECT_EQ(d->details()->toPlainText(), detailsOf(replacement));
    EXPECT_TRUE(d->editButton()->isEnabled());
    ASSERT_NE(week->block(week->appointSelect()), nullptr);
    EXPECT_EQ(week->block(week->appointSelect())->start, 14 * 60);

    // A second change edits that replacement, not the series again.
    ASSERT_TRUE(withForm([&] { d->editButton()->click(); },
                         [](UpdateAppointment& f) {
                             EXPECT_FALSE(f.changesInstance());
                             f.subjectEdit()->setText(QStringLiteral("Chambers moved"));
                             EXPECT_TRUE(f.save());
                         }));
    EXPECT_EQ(allRows(ctx.file<Appointment>()).size(), 3u);
    exceptions = allRows(ctx.file<AptmntExc>());
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].EXCEPTIONAPPOINTMENTID, replacement.AppointmentId);
    EXPECT_EQ(d->selected().SUBJECT, QStringLiteral("Chambers moved"));

    // 2. Next week's occurrence is deleted: nothing stays selected.
    ASSERT_TRUE(select(wednesday + 7, chambers));
    prompts().answer(1); // Instance
    d->deleteButton()->click();
    settle();
    EXPECT_EQ(blockNamed(*week, chambers), nullptr);
    nothingSelected();
    exceptions = allRows(ctx.file<AptmntExc>());
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[1].ExceptionDate, wednesday + 7);
    EXPECT_EQ(exceptions[1].APPOINTMENTREMOVED, 1);
    EXPECT_EQ(exceptions[1].EXCEPTIONAPPOINTMENTID, 0);

    // 3. Edit now has nothing to open.
    EXPECT_FALSE(withForm([&] { d->editAppointment(); }, [](UpdateAppointment&) {}));
    EXPECT_EQ(prompts().shown().last(), QStringLiteral("Edit Appointment|No Appointment is currently selected"));

    // 4. The week after, "All": the series goes with its exceptions and the
    // replacement; nothing stays selected.
    ASSERT_TRUE(select(wednesday + 14, chambers));
    prompts().answer(3); // All
    d->deleteButton()->click();
    settle();
    nothingSelected();
    stored = allRows(ctx.file<Appointment>());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].AppointmentId, review.AppointmentId);
    EXPECT_TRUE(allRows(ctx.file<AptmntExc>()).empty());

    // 5. Edit again has nothing to open, and the file is as it was.
    EXPECT_FALSE(withForm([&] { d->editAppointment(); }, [](UpdateAppointment&) {}));
    EXPECT_EQ(allRows(ctx.file<Appointment>()).size(), 1u);

    // 6. Duplicate of that week's Thursday review lands on that Thursday.
    ASSERT_TRUE(select(wednesday + 14, QStringLiteral("Review (Meeting)")));
    prompts().answer(2); // accept the overlap with the review itself
    ASSERT_TRUE(withForm([&] { d->duplicateButton()->click(); },
                         [&](UpdateAppointment& f) {
                             EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday + 15);
                             EXPECT_TRUE(f.save());
                         }));
    stored = allRows(ctx.file<Appointment>());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].APPOINTMENTDATE, wednesday + 15);
    EXPECT_EQ(stored[1].FREQUENCY, 1);
    EXPECT_EQ(stored[1].SUBJECT, QStringLiteral("Review"));
    EXPECT_EQ(d->selected().AppointmentId, stored[1].AppointmentId);
    EXPECT_TRUE(allRows(ctx.file<AptmntExc>()).empty());
    EXPECT_FALSE(prompts().unansweredLeft());
}

// The details of a selected occurrence give that occurrence's date and start,
// not the series' first: a later week's occurrence, and one moved to another
// day and hour.
TEST_F(DiaryCalendarTest, DetailsShowTheSelectedOccurrencesOwnDate)
{
    const int32_t first = wednesday - 14;
    const Appointment series = add(first, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Chambers");
        a.APPOINTMENTTYPE = QStringLiteral("Meeting");
        a.APPOINTMENTTIME = hm(9, 0);
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 8; // Wednesday
    });
    // The next week's occurrence was moved to Thursday afternoon.
    const Appointment moved = add(wednesday + 8, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Chambers");
        a.APPOINTMENTTYPE = QStringLiteral("Meeting");
        a.APPOINTMENTTIME = hm(14, 30);
    });
    except(series.AppointmentId, wednesday + 7, [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
    lists.RefreshAppointmentQueues(ctx);

    // What the details read for the series on that date and hour.
    const auto expected = [&](int32_t date, int32_t time) {
        Appointment a = series;
        a.APPOINTMENTDATE = date;
        a.APPOINTMENTTIME = time;
        return appointmentDetailsText(a, true).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    ScheduleWidget* week = d->weekView().schedule();
    struct Case {
        int32_t pick;
        int32_t date;
        int32_t time;
    };
    for (const Case c : {Case{wednesday, wednesday, hm(9, 0)}, Case{wednesday + 7, wednesday + 8, hm(14, 30)}}) {
        SCOPED_TRACE(c.pick);
        d->pickDate(c.pick);
        settle();
        const ScheduleWidget::Block* b = blockNamed(*week, QStringLiteral("Chambers (Meeting)"));
        ASSERT_NE(b, nullptr);
        mouse(week->viewport(), QEvent::MouseButtonPress, week->blockRect(b->key).center(), Qt::LeftButton);
        mouse(week->viewport(), QEvent::MouseButtonRelease, week->blockRect(b->key).center(), Qt::NoButton);
        settle();
        const QString details = d->details()->toPlainText();
        EXPECT_EQ(details, expected(c.date, c.time));
        EXPECT_EQ(d->currentDate(), c.date);
    }
}

// A double-click on an empty slot opens the form for a new appointment
// there, unless the user may not insert; Enter on a block opens it.
TEST_F(DiaryCalendarTest, ADoubleClickedSlotOpensANewAppointmentWithTheRight)
{
    for (const bool mayInsert : {true, false}) {
        SCOPED_TRACE(mayInsert);
        diaryRights(mayInsert ? 31 : 1 | 4 | 8 | 16);
        Diary* d = open();
        ASSERT_NE(d, nullptr);
        ScheduleWidget* day = d->dayView().schedule();
        const QPoint slot = day->slotPoint(0, 13 * 60);
        const bool shown = withForm([&] { mouse(day->viewport(), QEvent::MouseButtonDblClick, slot, Qt::LeftButton); },
                                    [&](UpdateAppointment& f) {
                                        EXPECT_EQ(f.request(), Request::Insert);
                                        EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday);
                                        EXPECT_EQ(f.record.APPOINTMENTTIME, hm(13, 0));
                                        f.subjectEdit()->setText(QStringLiteral("Client"));
                                        EXPECT_TRUE(f.save());
                                    });
        EXPECT_EQ(shown, mayInsert);
        EXPECT_EQ(texts(*day), QStringList{QStringLiteral("Client (Conference)")}); // made the first time
        d->window()->close();
        settle();
    }
    // The keyboard way: Enter on the block opens it for a change.
    diaryRights(31);
    Diary* d = open();
    ScheduleWidget* day = d->dayView().schedule();
    day->setFocus();
    const ScheduleWidget::Block* b = blockNamed(*day, QStringLiteral("Client (Conference)"));
    ASSERT_NE(b, nullptr);
    day->setTimeSelection(1, 13 * 60 - 30, 13 * 60);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(day, &down);
    EXPECT_EQ(day->appointSelect(), b->key);
    EXPECT_TRUE(d->details()->toPlainText().startsWith(QStringLiteral("Subject: Client")));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(withForm([&] { QApplication::sendEvent(day, &enter); },
                         [](UpdateAppointment& f) { EXPECT_EQ(f.record.SUBJECT, QStringLiteral("Client")); }));
}

// The keyboard does what the mouse does: Ctrl+Right moves the selected
// appointment a day on, Ctrl+Shift+Down stretches it; each opens the form.
TEST_F(DiaryCalendarTest, TheKeyboardMovesAndStretchesAnAppointment)
{
    hearing(wednesday);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    ScheduleWidget* week = d->weekView().schedule();
    week->setFocus();
    week->setTimeSelection(4, 10 * 60 - 30, 10 * 60);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(week, &down);
    ASSERT_NE(week->appointSelect(), 0);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(withForm([&] { QApplication::sendEvent(week, &right); },
                         [&](UpdateAppointment& f) {
                             EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday + 1);
                             EXPECT_EQ(f.record.APPOINTMENTTIME, hm(10, 0));
                         }));
    // Cancelled: the week shows it where it is stored.
    ASSERT_EQ(week->blocks().size(), 1u);
    EXPECT_EQ(week->blocks()[0].column, 3);
    week->selectAppointment(week->blocks()[0].key);
    QKeyEvent longer(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(withForm([&] { QApplication::sendEvent(week, &longer); },
                         [&](UpdateAppointment& f) {
                             EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday);
                             EXPECT_EQ(f.record.DURATION, 90);
                         }));
}

TEST_F(DiaryCalendarTest, NewTakesTheSlotSelectedInTheWeek)
{
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    ScheduleWidget* week = d->weekView().schedule();
    // 14:00 to 15:30 on Wednesday, dragged out with the mouse.
    mouse(week->viewport(), QEvent::MouseButtonPress, week->slotPoint(3, 14 * 60), Qt::LeftButton);
    mouse(week->viewport(), QEvent::MouseMove, week->slotPoint(3, 14 * 60 + 30), Qt::LeftButton);
    mouse(week->viewport(), QEvent::MouseMove, week->slotPoint(3, 15 * 60), Qt::LeftButton);
    mouse(week->viewport(), QEvent::MouseButtonRelease, week->slotPoint(3, 15 * 60), Qt::NoButton);
    EXPECT_EQ(week->selectColumn(), 4);
    EXPECT_TRUE(withForm([&] { d->newButton()->click(); },
                         [&](UpdateAppointment& f) {
                             EXPECT_EQ(f.record.APPOINTMENTDATE, wednesday);
                             EXPECT_EQ(f.record.APPOINTMENTTIME, hm(14, 0));
                             EXPECT_EQ(f.record.DURATION, 90);
                         }));
    // Edit without a selection says so.
    d->showTab(Diary::MonthTab);
    d->editAppointment();
    EXPECT_EQ(prompts().shown().last(), QStringLiteral("Edit Appointment|No Appointment is currently selected"));
}

TEST_F(DiaryCalendarTest, TheTimeIncrementIsKeptForTheNextOpening)
{
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->weekView().schedule()->timeIncrement(), 30);
    d->incrementAction(60)->trigger();
    EXPECT_EQ(UtilityClass().GetSetting(QStringLiteral("Diary"), QStringLiteral("TimeIncrement")),
              QStringLiteral("60"));
    for (MultiDayDiaryClass* v : {&d->dayView(), &d->weekView(), &d->month2View()})
        EXPECT_EQ(v->schedule()->timeIncrement(), 60);
    d->window()->close();
    settle();
    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dayView().schedule()->timeIncrement(), 60);
    EXPECT_TRUE(d->incrementAction(60)->isChecked());
    d->incrementAction(30)->trigger();
}

// Another window's save marks the diary, which reloads when it next gains focus.
TEST_F(DiaryCalendarTest, ANoticeReloadsOnFocus)
{
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    ThreadContext elsewhere(file.path());
    Appointment a = elsewhere.file<Appointment>().prime();
    a.USERCODE = 1;
    a.APPOINTMENTDATE = wednesday;
    a.APPOINTMENTTIME = hm(11, 0);
    a.DURATION = 30;
    a.SUBJECT = QStringLiteral("Phone");
    a.APPOINTMENTTYPE = QStringLiteral("Phone Call");
    a.FREQUENCY = 1;
    ASSERT_TRUE(isOk(elsewhere.file<Appointment>().insert(a)));
    tm.TableChanged(QStringLiteral("Diary"), elsewhere.threadId());
    EXPECT_TRUE(d->dayView().schedule()->blocks().empty());
    QApplication::setActiveWindow(d->window());
    d->sheet()->setFocus();
    settle();
    EXPECT_EQ(texts(*d->dayView().schedule()), QStringList{QStringLiteral("Phone (Phone Call)")});
}

// A synchronisation run writes on its own thread and context: its commit marks
// the open diary without anyone telling it, and the item shows once the
// diary is back in front.
TEST_F(DiaryCalendarTest, AnAppointmentStoredByTheSyncWorkerComesIntoTheOpenDiary)
{
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    PracticeSession session;
    session.DataFileName = file.path();
    session.DataFileOpened = true;
    SyncWorker worker(session);
    worker.enqueue(true, [this](const SyncRun& run) {
        ThreadContext& c = run.context();
        Appointment a = c.file<Appointment>().prime();
        a.USERCODE = 1;
        a.APPOINTMENTDATE = wednesday;
        a.APPOINTMENTTIME = hm(14, 0);
        a.DURATION = 30;
        a.SUBJECT = QStringLiteral("Call from phone");
        a.APPOINTMENTTYPE = QStringLiteral("Phone Call");
        a.FREQUENCY = 1;
        WriteTransaction tx(c);
        Status s = c.file<Appointment>().insert(a);
        if (s)
            s = tx.commit();
        EXPECT_TRUE(isOk(s));
        return 0;
    });
    worker.waitIdle();
    QApplication::setActiveWindow(d->window());
    d->sheet()->setFocus();
    settle();
    EXPECT_EQ(texts(*d->dayView().schedule()), QStringList{QStringLiteral("Call from phone (Phone Call)")});
    EXPECT_EQ(texts(*d->weekView().schedule()), QStringList{QStringLiteral("Call from phone (Phone Call)")});
}

// The week printed: one page with the title, the time and the subjects.
TEST_F(DiaryCalendarTest, AWeekAndAMonthPrintToPdf)
{
    hearing(wednesday);
    doctor(wednesday + 1);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    QTemporaryDir dir;
    const auto pdfText = [&](const PageModel& pages, const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(PdfReportWriter().write(pages, path).isOk());
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    const auto week = d->weekView().printPages();
    EXPECT_EQ(week->pageCount(), 1);
    const QString text = pdfText(*week, QStringLiteral("week.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("ZARN Diary"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Printed : "))) << text.toStdString();
    for (const char* word : {"10:00 Hearing", "(Court Date)", "15:00 Doctor", "(Clinic)"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5:00 AM"))) << text.toStdString();

    const QString month = pdfText(*d->monthView().printPages(), QStringLiteral("month.pdf"));
    EXPECT_TRUE(month.contains(QStringLiteral("Monthly Diary "))) << month.toStdString();
    EXPECT_TRUE(month.contains(QStringLiteral("10:00 Hearing"))) << month.toStdString();

    // Print Diary shows the front view in the preview.
    d->showTab(Diary::WeekTab);
    EXPECT_EQ(d->printDiary(), Level::Done);
    settle();
    QWidget* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("DiaryPreview") || w->findChild<QWidget*>(QStringLiteral("DiaryPreview")))
            preview = w;
    ASSERT_NE(preview, nullptr);
    preview->close();
    settle();
}

// A type's colour changed in the settings shows in the schedules at the
// window's next reset, forced or not.
TEST_F(DiaryCalendarTest, ATypesColourFromTheSettingsShowsAtTheNextReset)
{
    const QString diary = QStringLiteral("Diary"), courtDates = QStringLiteral("CourtDates");
    struct Restore {
        ~Restore()
        {
            UtilityClass().PutSetting(QStringLiteral("Diary"), QStringLiteral("CourtDates"), QStringLiteral("8165599"));
        }
    } restore;
    hearing(wednesday);
    hearing(wednesday + 7);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const auto backs = [](std::initializer_list<MultiDayDiaryClass*> views) {
        QList<QColor> out;
        for (MultiDayDiaryClass* v : views)
            for (const ScheduleWidget::Block& b : v->schedule()->blocks())
                out << b.back;
        return out;
    };
    EXPECT_EQ(backs({&d->dayView(), &d->weekView()}), QList<QColor>(2, colourFromValue(8165599)));

    UtilityClass().PutSetting(diary, courtDates, QStringLiteral("255"));
    d->refresh();
    const int inMonth = int(d->month2View().schedule()->blocks().size());
    EXPECT_EQ(backs({&d->dayView(), &d->weekView(), &d->month2View()}),
              QList<QColor>(2 + inMonth, colourFromValue(255)));

    // Another week reloads the day and the week only.
    UtilityClass().PutSetting(diary, courtDates, QStringLiteral("65280"));
    d->pickDate(wednesday + 7);
    settle();
    EXPECT_EQ(backs({&d->dayView(), &d->weekView()}), QList<QColor>(2, colourFromValue(65280)));
}

// The views keep what they made of an appointment from reset to reset: a
// change to it, written here or by another station, shows at the next one,
// in place of what was shown.
TEST_F(DiaryCalendarTest, AChangedAppointmentShowsAfreshAtTheNextReset)
{
    Appointment a = hearing(wednesday);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(everything(*d).contains(QStringLiteral("Hearing (Court Date) (Court 3)")));
    const auto views = [&] { return std::vector<MultiDayDiaryClass*>{&d->dayView(), &d->weekView(), &d->month2View()}; };

    struct Step {
        const char* subject;
        const char* type;
        const char* category;
        const char* block;
        const char* cell;
        int32_t taskBar;
    };
    const Step steps[] = {
        {"Mention", "Meeting", "Non-Billable", "Mention (Meeting) (Court 3)", "10:00 Mention", 8165599},
        {"Mention", "Meeting", "Personal", "Mention (Meeting) (Court 3)", "10:00 Mention", 32768},
        {"Callover", "Court Date", "Other", "Callover (Court Date) (Court 3)", "10:00 Callover", 15065281},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.block);
        a.SUBJECT = QLatin1String(step.subject);
        a.APPOINTMENTTYPE = QLatin1String(step.type);
        a.CATEGORY = QLatin1String(step.category);
        ASSERT_TRUE(isOk(ctx.file<Appointment>().update(a)));
        d->refresh();
        for (MultiDayDiaryClass* v : views()) {
            ASSERT_EQ(texts(*v->schedule()), QStringList{QLatin1String(step.block)});
            const ScheduleWidget::Block& b = v->schedule()->blocks().front();
            EXPECT_EQ(b.back, colourFromValue(typeColourValue(d->utility(), QLatin1String(step.type))));
            EXPECT_EQ(b.taskBar, colourFromValue(step.taskBar));
        }
        EXPECT_EQ(d->monthView().grid()->dateText(wednesday), QLatin1String(step.cell));
    }
}

// Another station's change reloads the appointment it changed: that one
// shows afresh in every view, while one it left alone keeps the look made
// for it before (the very text the views showed), however the lists moved.
TEST_F(DiaryCalendarTest, AnotherStationsChangeRemakesTheLookOfTheChangedAppointmentOnly)
{
    const Appointment changed = hearing(wednesday);
    doctor(wednesday);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const QString keptText = QStringLiteral("Doctor (Other) (Clinic)");
    const std::vector<MultiDayDiaryClass*> views{&d->dayView(), &d->weekView(), &d->month2View()};
    // The texts themselves, held here so that their memory is not reused.
    const auto keptTexts = [&] {
        std::vector<QString> out;
        for (MultiDayDiaryClass* v : views) {
            const ScheduleWidget::Block* b = blockNamed(*v->schedule(), keptText);
            out.push_back(b ? b->text : QString());
        }
        return out;
    };
    const std::vector<QString> before = keptTexts();
    ASSERT_EQ(before, std::vector<QString>(views.size(), keptText));

    {
        // Their hooks do not reach these lists.
        const Services saved = services();
        const auto restore = qScopeGuard([&] { services() = saved; });
        services().AppointmentQueueChanged = nullptr;
        ThreadContext elsewhere(file.path());
        std::optional<Appointment> row;
        ASSERT_TRUE(
            isOk(elsewhere.file<Appointment>().fetch(row, Appointment::AppointmentKey, {changed.AppointmentId})));
        ASSERT_TRUE(row);
        row->SUBJECT = QStringLiteral("Mention");
        ASSERT_TRUE(isOk(elsewhere.file<Appointment>().update(*row)));
    }
    d->refresh();
    for (MultiDayDiaryClass* v : views)
        EXPECT_EQ(texts(*v->schedule()), (QStringList{keptText, QStringLiteral("Mention (Court Date) (Court 3)")}));
    EXPECT_EQ(d->monthView().grid()->dateText(wednesday), QStringLiteral("10:00 Mention\r\n15:00 Doctor"));
    const std::vector<QString> after = keptTexts();
    for (std::size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(after[i].constData(), before[i].constData()) << "view " << i << " made the kept look again";
}

// A reset that lists just what the views show keeps their blocks under the
// keys that find their occurrences; what moved the calendar since, on the
// screen or in the lists, is put right at the next reset, though the
// appointments themselves are unchanged.
TEST_F(DiaryCalendarTest, AResetKeepsWhatTheViewsShowUntilAnythingMovedIt)
{
    hearing(wednesday);
    const Appointment series = chambers(wednesday - 7, 8 | 32); // Wednesday, Friday
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->showTab(Diary::WeekTab);
    settle();
    ScheduleWidget* week = d->weekView().schedule();
    const QString hearingText = QStringLiteral("Hearing (Court Date) (Court 3)");
    const QString chambersText = QStringLiteral("Chambers (Meeting)");
    const auto columnsOf = [&](const QString& text) {
        std::vector<int> columns;
        for (const ScheduleWidget::Block& b : week->blocks())
            if (b.text == text)
                columns.push_back(b.column);
        std::sort(columns.begin(), columns.end());
        return columns;
    };
    // Each block's key finds the occurrence of its own day.
    const auto keysFindTheirDays = [&] {
        for (const ScheduleWidget::Block& b : week->blocks()) {
            const auto& list = d->weekView().occurrences();
            const auto it =
                std::find_if(list.begin(), list.end(), [&](const AppointmentInstance& e) { return e.KEYID == b.key; });
            ASSERT_NE(it, list.end()) << b.text.toStdString();
            EXPECT_EQ(it->DATE, week->firstDate() + b.column) << b.text.toStdString();
        }
    };
    ASSERT_EQ(columnsOf(hearingText), std::vector<int>{3});
    ASSERT_EQ(columnsOf(chambersText), (std::vector<int>{3, 5}));
    keysFindTheirDays();

    d->refresh();
    EXPECT_EQ(columnsOf(hearingText), std::vector<int>{3});
    EXPECT_EQ(columnsOf(chambersText), (std::vector<int>{3, 5}));
    keysFindTheirDays();

    // A drag whose form is cancelled leaves the file as it was: the block goes back.
    const ScheduleWidget::Block* b = blockNamed(*week, hearingText);
    ASSERT_NE(b, nullptr);
    const QPoint from = week->blockRect(b->key).center();
    const QPoint to(week->columnRect(4).center().x(), from.y());
    const bool shown = withForm([&] { drag(week, from, to); }, [](UpdateAppointment&) {});
    EXPECT_TRUE(shown);
    EXPECT_EQ(columnsOf(hearingText), std::vector<int>{3});
    keysFindTheirDays();

    // Exceptions leave the series unchanged: Wednesday's reminder cancelled
    // takes that block's bell, and Friday's occurrence removed goes from
    // every view.
    const auto bells = [&] {
        std::vector<std::pair<int, bool>> out;
        for (const ScheduleWidget::Block& b : week->blocks())
            if (b.text == chambersText)
                out.push_back({b.column, b.remindIcon});
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(bells(), (std::vector<std::pair<int, bool>>{{3, true}, {5, true}}));
    except(series.AppointmentId, wednesday, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    d->refresh();
    EXPECT_EQ(bells(), (std::vector<std::pair<int, bool>>{{3, false}, {5, true}}));
    except(series.AppointmentId, wednesday + 2, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
    d->refresh();
    EXPECT_EQ(columnsOf(chambersText), std::vector<int>{3});
    keysFindTheirDays();
    EXPECT_EQ(d->monthView().grid()->dateText(wednesday + 2), QString());
    EXPECT_EQ(d->monthView().grid()->dateText(wednesday), QStringLiteral("10:00 Hearing\r\n15:00 Chambers"));
}

// Each occurrence of a series is a block of its own day with its own bell,
// among occurrences the filters leave out, and a click on one selects that
// occurrence; the month's cells list each day's lines in time order.
TEST_F(DiaryCalendarTest, EachOccurrenceOfASeriesShowsOnItsOwn)
{
    add(wednesday, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Brief to counsel");
        a.APPOINTMENTTYPE = QStringLiteral("Meeting");
        a.APPOINTMENTTIME = hm(8, 0);
        a.REMINDER = 0;
    });
    // A daily series of a type the filter leaves out, listed between the
    // once-only appointments and the weekly series.
    add(wednesday - 10, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Mention");
        a.APPOINTMENTTYPE = QStringLiteral("Mention");
        a.APPOINTMENTTIME = hm(12, 0);
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = 1;
    });
    const Appointment series = chambers(wednesday - 14, 2 | 8 | 32); // Monday, Wednesday, Friday
    except(series.AppointmentId, wednesday - 2, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
    except(series.AppointmentId, wednesday + 2, [](AptmntExc& x) { x.REMINDERCANCELLED = 1; });
    lists.RefreshAppointmentQueues(ctx);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    d->filterBox(6)->click(); // Other (type): the mention
    d->showTab(Diary::WeekTab);
    settle();

    ScheduleWidget* week = d->weekView().schedule();
    struct Shown {
        QString text;
        int column;
        bool bell;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    for (const ScheduleWidget::Block& b : week->blocks())
        shown.push_back({b.text, b.column, b.remindIcon});
    const std::vector<Shown> expected = {
        {QStringLiteral("Brief to counsel (Meeting)"), 3, false},
        {QStringLiteral("Chambers (Meeting)"), 3, true},
        {QStringLiteral("Chambers (Meeting)"), 5, false},
    };
    EXPECT_EQ(shown, expected);

    for (const ScheduleWidget::Block& b : std::vector<ScheduleWidget::Block>(week->blocks())) {
        SCOPED_TRACE(b.column);
        const QPoint at = week->blockRect(b.key).center();
        mouse(week->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(week->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        settle();
        const QString details = d->details()->toPlainText();
        if (b.text.startsWith(QLatin1String("Chambers"))) {
            Appointment a = series;
            a.APPOINTMENTDATE = wednesday - 3 + b.column;
            EXPECT_EQ(details, appointmentDetailsText(a, true).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        } else {
            EXPECT_TRUE(details.startsWith(QStringLiteral("Subject: Brief to counsel\n"))) << details.toStdString();
        }
    }

    MonthGridWidget* g = d->monthView().grid();
    EXPECT_EQ(g->dateText(wednesday), QStringLiteral("08:00 Brief to\r\n15:00 Chambers"));
    EXPECT_EQ(g->dateText(wednesday + 2), QStringLiteral("15:00 Chambers"));
    EXPECT_EQ(g->dateText(wednesday - 2), QString());
}

// A screen reader hears the week's days and appointments with their times.
TEST_F(DiaryCalendarTest, AScreenReaderReadsTheWeek)
{
    hearing(wednesday);
    doctor(wednesday + 1);
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    QAccessibleInterface* week = QAccessible::queryAccessibleInterface(d->weekView().schedule());
    ASSERT_NE(week, nullptr);
    QStringList names;
    for (int i = 0; i < week->childCount(); ++i)
        names << week->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names.size(), 7 + 2);
    EXPECT_TRUE(names.contains(QStringLiteral("10:00 AM to 11:00 AM, Hearing (Court Date) (Court 3)")))
        << names.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(names.indexOf(QStringLiteral("10:00 AM to 11:00 AM, Hearing (Court Date) (Court 3)")), 4);
    QAccessibleInterface* month = QAccessible::queryAccessibleInterface(d->monthView().grid());
    ASSERT_EQ(month->childCount(), 42);
    const int cell = wednesday - d->monthView().grid()->dateStart();
    EXPECT_TRUE(month->child(cell)->text(QAccessible::Name).endsWith(QStringLiteral(": 10:00 Hearing")));
}

// A half-hour appointment with a reminder, at the size the Diary opens:
// its subject is drawn in its block in the week and in "Month 2", each line
// within the block, and the rest is in the tooltip's text.
TEST_F(DiaryCalendarTest, AShortAppointmentShowsItsSubject)
{
    add(wednesday, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Mediation");
        a.APPOINTMENTTYPE = QStringLiteral("Court Date");
        a.APPOINTMENTTIME = hm(9, 0);
        a.DURATION = 30;
    });
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const QString text = QStringLiteral("Mediation (Court Date)");
    // Where the screen has room, the whole week is side by side.
    const QSize room = d->window()->screen()->availableGeometry().size();
    const bool roomy = room.width() >= d->window()->sizeHint().width();
    for (const Diary::Tab tab : {Diary::WeekTab, Diary::Month2Tab}) {
        SCOPED_TRACE(int(tab));
        d->showTab(tab);
        settle();
        ScheduleWidget* s = (tab == Diary::WeekTab ? d->weekView() : d->month2View()).schedule();
        const ScheduleWidget::Block* b = blockNamed(*s, text);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->remindIcon);
        const QRect block = s->blockRect(b->key);
        ASSERT_TRUE(s->viewport()->rect().contains(block)) << "the appointment is out of view";
        const ScheduleWidget::Label label = s->blockLabel(b->key);
        ASSERT_FALSE(label.lines.isEmpty());
        EXPECT_TRUE(block.contains(label.rect));
        EXPECT_LE(label.lines.size() * s->fontMetrics().lineSpacing(), label.rect.height() + 1);
        for (const QString& line : label.lines)
            EXPECT_LE(s->fontMetrics().horizontalAdvance(line), label.rect.width()) << line.toStdString();
        EXPECT_TRUE(label.lines.join(QLatin1Char(' ')).contains(QStringLiteral("Mediation")))
            << label.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(s->blockText(*b).contains(text));
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("diary-screens"));
        QDir().mkpath(folder);
        EXPECT_TRUE(d->window()->grab().save(QDir(folder).filePath(QStringLiteral("short%1.png").arg(int(tab)))));
        if (tab == Diary::WeekTab && roomy) {
            EXPECT_EQ(s->horizontalScrollBar()->maximum(), 0) << "the week does not fit across";
        }
    }
}

// Each tab shows its own view, drawn with the day's appointments; the
// window as each tab looks is kept beside the test run to be looked at.
TEST_F(DiaryCalendarTest, EachTabDrawsItsView)
{
    hearing(wednesday);
    doctor(wednesday);
    add(wednesday, [](Appointment& a) {
        a.SUBJECT = QStringLiteral("Holiday");
        a.ALLDAYEVENT = 1;
    });
    Diary* d = open();
    ASSERT_NE(d, nullptr);
    const QString hearingText = QStringLiteral("Hearing (Court Date) (Court 3)");
    const QStringList all{QStringLiteral("Doctor (Other) (Clinic)"), hearingText,
                          QStringLiteral("Holiday (Conference)")};
    const struct {
        Diary::Tab tab;
        MultiDayDiaryClass* view; // none for the month's calendar
    } tabs[] = {
        {Diary::DayTab, &d->dayView()},
        {Diary::WeekTab, &d->weekView()},
        {Diary::MonthTab, nullptr},
        {Diary::Month2Tab, &d->month2View()},
    };
    // Beside the test program, in the build folder.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("diary-screens"));
    QDir().mkpath(folder);
    for (const auto& c : tabs) {
        SCOPED_TRACE(int(c.tab));
        d->showTab(c.tab);
        settle();
        EXPECT_EQ(d->sheet()->currentIndex(), int(c.tab));
        if (c.view) {
            ScheduleWidget* s = c.view->schedule();
            ASSERT_TRUE(s->isVisible());
            EXPECT_EQ(texts(*s), all);
            // Drawn where the schedule says it is: the hearing's task bar.
            const ScheduleWidget::Block* b = blockNamed(*s, hearingText);
            ASSERT_NE(b, nullptr);
            const QRect r = s->blockRect(b->key);
            const QPoint bar(r.x() + 1, r.center().y());
            ASSERT_TRUE(s->viewport()->rect().contains(bar)) << "the hearing is out of view";
            EXPECT_EQ(s->viewport()->grab().toImage().pixelColor(bar).name(), b->taskBar.name());
        } else {
            MonthGridWidget* g = d->monthView().grid();
            ASSERT_TRUE(g->isVisible());
            EXPECT_EQ(g->dateText(wednesday), QStringLiteral("All Day Holiday\r\n10:00 Hearing\r\n15:00 Doctor"));
        }
        EXPECT_TRUE(d->window()->grab().save(QDir(folder).filePath(QStringLiteral("tab%1.png").arg(int(c.tab)))));
    }
}

// Going from a 31-day month to a 30-day one narrows the month-long
// schedule before it reloads: the blocks of the 31st must not stay behind,
// where counting the all-day rows by column wrote past its columns.
TEST(ScheduleColumnsTest, NarrowingTheScheduleDropsTheBlocksOfDaysItNoLongerHas)
{
    ScheduleWidget s;
    s.setColumns(31);
    ScheduleWidget::Block b;
    b.allDay = true;
    b.text = QStringLiteral("Hearing");
    const int onThe30th = s.addBlock(b, -29);
    const int onThe31st = s.addBlock(b, -30);
    ASSERT_GT(onThe31st, 0);
    s.selectAppointment(onThe31st);
    s.setColumns(30);
    ASSERT_EQ(s.blocks().size(), 1u);
    EXPECT_EQ(s.blocks().front().key, onThe30th);
    EXPECT_EQ(s.appointSelect(), 0);
}

// A schedule narrower than one day (a tab not shown, a small window) brings
// a day into sight from its left edge and stays there when asked again, as
// each reload asks.
TEST(ScheduleColumnsTest, ADayWiderThanTheViewIsBroughtIntoSightOnce)
{
    ScheduleWidget s;
    s.setColumns(31);
    s.resize(150, 400);
    s.show();
    const int ruler = s.columnRect(0).x(); // before any scrolling
    ASSERT_GT(s.columnRect(0).width(), s.viewport()->width() - ruler);
    s.ensureColumnVisible(14);
    const int value = s.horizontalScrollBar()->value();
    EXPECT_GT(value, 0);
    for (int i = 0; i < 3; ++i) {
        s.ensureColumnVisible(14);
        EXPECT_EQ(s.horizontalScrollBar()->value(), value);
    }
    EXPECT_EQ(s.columnRect(14).x(), ruler) << "the day's left edge is at the view's";
}

} // namespace
} // namespace zarn::test

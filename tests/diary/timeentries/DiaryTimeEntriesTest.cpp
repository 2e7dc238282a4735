/*
 * Tests turning diary appointments into time entries. loadDiaryEntryRows lists each bookable
 * occurrence with its quantity, duration and price. createDiaryTimeEntries writes work items,
 * marks each occurrence it bills with an exception row pointing to the work item, and updates the
 * matter's totals. The EditDiaryEntries window drives both through tagging and Create Entries. The
 * fixture adds one active matter at 300.00 an hour and installs pricing services, and billable()
 * adds appointments on that matter. Several tests change the data file from a second ThreadContext
 * between listing and creating, to show that creation rereads each occurrence, bills only what
 * still stands and names the rest in its closing message.
 */
#include <cstdio>
#include <map>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/PricingServices.h"
#include "datafile/PracticeSession.h"
#include "diary/tasks/TaskRules.h"
#include "diary/timeentries/DiaryTimeEntries.h"
#include "diary/timeentries/EditDiaryEntries.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Picture.h"
#include "tests/common/ReadRows.h"
#include "tests/diary/DiaryWindowFixture.h"

namespace zarn::test {
namespace {

// The shared today; every appointment and every load period below is an offset from it.
const int32_t kToday = ymd(2024, 5, 15);

class DiaryTimeEntriesTest : public DiaryWindowTest {
protected:
    DiaryTimeEntriesTest()
    {
        // Pricing services are installed before the matter is inserted; the destructor clears the
        // two matter recalculation hooks of services() again.
        installPricingServices(services());
        Matter m = ctx.file<Matter>().prime();
        m.ShortName = QStringLiteral("Smith");
        m.Matter = QStringLiteral("Smith v Jones");
        // Decimal{30000, 2} is 300.00 an hour, the rate the GST-free test expects back as the
        // price of one hour.
        m.RatePerHour = Decimal{30000, 2};
        m.BillingMethod = QStringLiteral("T");
        m.Active = 1;
        EXPECT_TRUE(isOk(ctx.file<Matter>().insert(m)));
        job = m.JobCode;
    }
    // Clears the recalculation hooks, so nothing left over from this fixture is called by a later
    // test.
    ~DiaryTimeEntriesTest() override
    {
        services().RecalcMatterWorkTotals = nullptr;
        services().RecalcMatterInvoiceTotals = nullptr;
    }
    // Adds a Billable appointment on the fixture's matter. frequency is passed through as
    // FREQUENCY, and the weekday mask holds only the weekday of date, so a repeating one recurs on
    // that same day; frequency 3 gives the weekly series used below.
    Appointment billable(int32_t date, int frequency = 1)
    {
        return add(date, [&](Appointment& a) {
            a.CATEGORY = QStringLiteral("Billable");
            a.JOBCODE = job;
            a.FREQUENCY = uint8_t(frequency);
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = uint8_t(1 << DateTime::weekday(date));
        });
    }
    // Loads the rows between from and to with default pricing settings, Billable items unless
    // another choice is passed.
    std::vector<DiaryEntryRow> load(int32_t from, int32_t to, DiaryItems items = DiaryItems::Billable)
    {
        return loadDiaryEntryRows(ctx, PricingSettings{}, 1, from, to, items);
    }

    // As the Day Book starts it, passing the signed-on user.
    EditDiaryEntries* openWindow()
    {
        // Registered only by the tests that open the window. The procedure is started with the
        // code 2, and the tests check that the window lists the signed-on user's diary anyway.
        registerDiaryEntriesWindow(tm);
        EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("EditDiaryEntries"), {QStringLiteral("2")}),
                  StartResult::Opened);
        settle();
        EditDiaryEntries* w = nullptr;
        // The window may be a top-level widget or nested in one, so each top-level widget and its
        // children are searched, keeping the first match.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<EditDiaryEntries*>(top); e && !w)
                w = e;
            else if (auto* found = top->findChild<EditDiaryEntries*>(); found && !w)
                w = found;
        // Loading is finished, so rows() and the tags are complete before the test uses them.
        if (w)
            w->list().finishLoading();
        return w;
    }

    int32_t job = 0;
};

TEST_F(DiaryTimeEntriesTest, RowsOfTheDiary)
{
    billable(kToday - 1);
    add(kToday - 2, [&](Appointment& a) {
        a.CATEGORY = QStringLiteral("Billable");
        a.JOBCODE = job;
        // An all-day appointment two days ago, besides the one-hour appointment yesterday.
        a.ALLDAYEVENT = 1;
    });
    std::vector<DiaryEntryRow> rows = load(kToday - 2, kToday);
    ASSERT_EQ(rows.size(), 2u);
    // Rows are matched by date, so the test does not depend on the order they load in.
    const DiaryEntryRow& day = rows[0].AppointmentDate == kToday - 2 ? rows[0] : rows[1];
    const DiaryEntryRow& hour = rows[0].AppointmentDate == kToday - 1 ? rows[0] : rows[1];
    // A timed hour is quantity type X with quantity 360001 and a price. An all-day event is type D
    // with quantity 1, shown as "1 Day".
    EXPECT_EQ(hour.QuantityType, "X");
    EXPECT_EQ(hour.Quantity, Decimal(360001));
    EXPECT_EQ(hour.Duration, "1 hr");
    EXPECT_EQ(hour.MatterName, "Smith");
    EXPECT_GT(hour.Price, Decimal(0));
    EXPECT_EQ(day.QuantityType, "D");
    EXPECT_EQ(day.Quantity, Decimal(1));
    EXPECT_EQ(day.Duration, "1 Day");

    // The three choices of items.
    add(kToday, [](Appointment& a) { a.CATEGORY = QStringLiteral("Other"); });
    add(kToday, [](Appointment& a) { a.CATEGORY = QStringLiteral("Personal"); });
    const std::pair<DiaryItems, std::size_t> choices[] = {{DiaryItems::Billable, 2},
                                                          {DiaryItems::NonPersonal, 3},
                                                          {DiaryItems::All, 4}};
    for (const auto& [items, count] : choices) {
        SCOPED_TRACE(int(items));
        rows = load(kToday - 2, kToday, items);
        EXPECT_EQ(rows.size(), count);
    }
    // An appointment without a matter is offered as " No Matter", unpriced.
    const auto other = std::find_if(rows.begin(), rows.end(), [](const DiaryEntryRow& r) { return r.MatterId == 0; });
    ASSERT_NE(other, rows.end());
    EXPECT_EQ(other->MatterName, " No Matter");
    EXPECT_EQ(other->Price, Decimal(0));
}

// A user without the Diary right 16 sees a personal appointment only as
// "Personal": "All Items" leaves it out, so no subject, location or note of
// it is listed or copied; and without time costing's right to create, Create
// Entries makes nothing.
TEST_F(DiaryTimeEntriesTest, RightsDecideWhatIsOfferedAndWhoCreates)
{
    billable(kToday - 1);
    add(kToday - 1, [&](Appointment& a) {
        a.SUBJECT = QStringLiteral("Doctor");
        a.LOCATION = QStringLiteral("Clinic");
        a.Note = QStringLiteral("Results");
        a.CATEGORY = QStringLiteral("Personal");
        a.JOBCODE = job;
    });
    // Rights are indexed by area minus one; only Diary's and TimeCosting's entries are replaced in
    // an otherwise full set.
    const auto signOn = [](int32_t diary, int32_t timeCosting) {
        auto rights = allRights();
        rights[std::size_t(int(Area::Diary) - 1)] = diary;
        rights[std::size_t(int(Area::TimeCosting) - 1)] = timeCosting;
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    };
    const auto shows = [](const std::vector<DiaryEntryRow>& rows, const QString& what) {
        for (const DiaryEntryRow& r : rows)
            if (r.Description.contains(what) || r.Notes.contains(what))
                return true;
        return false;
    };
    // 1|2|4|8 lacks right 16, so All Items drops the personal appointment. Only the billable row
    // is left, and none of the hidden subject, location or note appears in it.
    signOn(1 | 2 | 4 | 8, kAllRights);
    std::vector<DiaryEntryRow> rows = load(kToday - 2, kToday, DiaryItems::All);
    EXPECT_EQ(rows.size(), 1u);
    for (const char* hidden : {"Doctor", "Clinic", "Results"})
        EXPECT_FALSE(shows(rows, QString::fromLatin1(hidden))) << hidden;
    signOn(kAllRights, kAllRights);
    rows = load(kToday - 2, kToday, DiaryItems::All);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(shows(rows, QStringLiteral("Doctor")));

    // Access and Edit without the right to create: the call fails with the restriction message
    // before writing anything, with created left at 0 and no work items or exception rows.
    signOn(kAllRights, Right::Access | Right::Edit);
    int created = -1;
    std::vector<int32_t> removed;
    const Status s = createDiaryTimeEntries(ctx, rows, created, removed);
    EXPECT_FALSE(s.isOk());
    EXPECT_EQ(s.message, QStringLiteral("Access to this part of the application has been restricted"));
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {}).empty());
    EXPECT_TRUE(allRows(ctx.file<AptmntExc>()).empty());
}

TEST_F(DiaryTimeEntriesTest, CreatingMarksTheOccurrenceNotTheEditedDate)
{
    // A weekly series starting four weeks ago gives five occurrences: -28, -21, -14, -7 and today.
    const Appointment weekly = billable(kToday - 28, 3);
    std::vector<DiaryEntryRow> rows = load(kToday - 30, kToday);
    ASSERT_EQ(rows.size(), 5u); // one row per weekly occurrence
    EXPECT_EQ(rows[1].OccurrenceDate, kToday - 21);

    // The second occurrence's entry is dated a day later than it happened.
    rows[1].AppointmentDate = kToday - 20;
    int created = -1;
    std::vector<int32_t> removed;
    ASSERT_TRUE(isOk(createDiaryTimeEntries(ctx, {rows[0], rows[1]}, created, removed)));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(created, 2);
    const std::vector<WorkItems> items = rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {});
    ASSERT_EQ(items.size(), 2u);
    // The work item takes the edited date, -20, and the hour's quantity 360001.
    EXPECT_EQ(items[1].ItemDate, kToday - 20);
    EXPECT_EQ(items[1].Quantity, Decimal(360001));
    EXPECT_EQ(items[1].AdditionalText, "Conference");
    const std::vector<AptmntExc> marks = rowsOf(ctx.file<AptmntExc>(), AptmntExc::ExceptionKey, {weekly.AppointmentId});
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].ExceptionDate, kToday - 28);
    // The mark is on the occurrence date -21, not -20, and links to the second work item.
    EXPECT_EQ(marks[1].ExceptionDate, kToday - 21);
    EXPECT_EQ(marks[1].WORKITEMID, items[1].WORKITEMCODE);
    // The matter's totals follow.
    EXPECT_EQ(fetched(ctx.file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE,
              items[0].PriceIncGST + items[1].PriceIncGST);

    // Converted occurrences are no longer offered, and one converted
    // meanwhile (a stale row) is passed over silently.
    EXPECT_EQ(load(kToday - 30, kToday).size(), 3u);
    // rows[1] was converted already, so it is passed over without error. Only rows[2] becomes an
    // entry, created is 1, removed stays empty, and there are three work items in all.
    ASSERT_TRUE(isOk(createDiaryTimeEntries(ctx, {rows[1], rows[2]}, created, removed)));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {}).size(), 3u);
}

TEST_F(DiaryTimeEntriesTest, AFailureHalfWayTakesTheWholeRunBack)
{
    billable(kToday - 2);
    billable(kToday - 1);
    std::vector<DiaryEntryRow> rows = load(kToday - 2, kToday);
    ASSERT_EQ(rows.size(), 2u);
    // The second row points to a matter code that does not exist, so the run fails there.
    rows[1].MatterId = job + 100; // its matter has gone
    int created = -1;
    std::vector<int32_t> removed;
    const Status s = createDiaryTimeEntries(ctx, rows, created, removed);
    // The first row's entry and mark are taken back as well: created is 0, no work items or marks
    // remain, and both rows are still offered.
    EXPECT_FALSE(s.isOk());
    EXPECT_EQ(s.message, "Couldn't locate matter");
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {}).empty());
    EXPECT_TRUE(rowsOf(ctx.file<AptmntExc>(), AptmntExc::ExceptionKey, {}).empty());
    EXPECT_EQ(load(kToday - 2, kToday).size(), 2u);
}

TEST_F(DiaryTimeEntriesTest, TheWindowCreatesWhatIsTagged)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    // The clock is pinned for the window, and cleared again at the end of the test.
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    billable(kToday - 3);
    billable(kToday - 1);
    // An appointment of user 2, the code openWindow passes. The window still lists only the
    // signed-on user's two rows.
    add(kToday - 1, [](Appointment& a) {
        a.USERCODE = 2;
        a.CATEGORY = QStringLiteral("Billable");
    });

    // The diary's user is offered, not the one the Day Book passes.
    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The window opens tagging, with Create Entries visible.
    EXPECT_EQ(w->rows().size(), 2u);
    EXPECT_TRUE(w->list().isTagging());
    // "Create Entries" works on tags: it is offered while tagging only.
    EXPECT_TRUE(w->createButton()->isVisibleTo(w));
    // EndEdit leaves tagging and hides the button; StartTagging brings both back.
    ASSERT_EQ(w->list().EndEdit(), Level::Done);
    EXPECT_FALSE(w->list().isTagging());
    EXPECT_FALSE(w->createButton()->isVisibleTo(w));
    ASSERT_EQ(w->list().StartTagging(), Level::Done);
    EXPECT_TRUE(w->createButton()->isVisibleTo(w));
    // Tags belong to one load: a reload (another period) drops them.
    ASSERT_EQ(w->list().TagAll(true), Level::Done);
    // Changing the period reloads, so all tags are dropped; period 3 then lists the two rows again
    // to be tagged.
    w->setPeriod(4);
    w->list().finishLoading();
    EXPECT_EQ(w->list().tagList().Count(), 0);
    w->setPeriod(3);
    w->list().finishLoading();
    ASSERT_EQ(w->list().TagAll(true), Level::Done);
    // The queued Yes answers the question Create Entries asks before it writes.
    prompts->answer(Button::Yes);
    ASSERT_EQ(w->CreateEntries(), Level::Done);
    EXPECT_TRUE(prompts->shown().contains("Create Time Entries|2 Time Entries were created."));
    // Created rows leave the list, and both are in the work items.
    EXPECT_TRUE(w->rows().empty());
    EXPECT_EQ(rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {}).size(), 2u);
    setDiaryClock(nullptr);
    w->close();
}

// Another station takes occurrences away after the list was read: Create
// Entries reads each one again inside its write, bills only those that still
// stand as listed, and names the others.
TEST_F(DiaryTimeEntriesTest, OccurrencesAnotherStationTookAwayAreNotBilled)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    // Each series starts four weeks ago and recurs weekly on today's weekday, which gives five
    // dates up to today.
    const auto weekly = [&](const char* subject) {
        return add(kToday - 28, [&](Appointment& a) {
            a.SUBJECT = QString::fromLatin1(subject);
            a.CATEGORY = QStringLiteral("Billable");
            a.JOBCODE = job;
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = uint8_t(1 << DateTime::weekday(kToday));
        });
    };
    const Appointment removedOne = weekly("Removed one");
    const Appointment replacedOne = weekly("Replaced one");
    const Appointment deletedSeries = weekly("Deleted series");
    const Appointment movedSeries = weekly("Moved series");
    weekly("Standing");

    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->setPeriod(3);
    w->list().finishLoading();
    ASSERT_EQ(w->rows().size(), 25u); // five series, five Wednesdays each
    ASSERT_EQ(w->list().TagAll(true), Level::Done);

    // The second station, on a connection of its own.
    {
        ThreadContext other(file.path());
        const auto stored = [&](const Appointment& a) {
            return *fetched(other.file<Appointment>(), Appointment::AppointmentKey, {a.AppointmentId});
        };
        // Removed one: its occurrence at -7 is taken out by an exception.
        except(other, removedOne.AppointmentId, kToday - 7, [](AptmntExc& x) { x.APPOINTMENTREMOVED = 1; });
        // Replaced one: a one-off copy dated -6 is inserted, and an exception points the -7
        // occurrence to it.
        Appointment moved = stored(replacedOne);
        // The copy's row and id are cleared, so the insert adds it as a new appointment with an id
        // of its own.
        moved.zRow = {};
        moved.AppointmentId = 0;
        moved.FREQUENCY = 1;
        moved.APPOINTMENTDATE = kToday - 6;
        ASSERT_TRUE(isOk(other.file<Appointment>().insert(moved)));
        except(other, replacedOne.AppointmentId, kToday - 7,
               [&](AptmntExc& x) { x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId; });
        // Deleted series: the whole appointment is removed.
        ASSERT_TRUE(isOk(other.relate<Appointment>().remove(stored(deletedSeries))));
        // Moved series: it now repeats on Thursdays, so none of the listed Wednesday dates stands
        // any longer.
        Appointment thursdays = stored(movedSeries);
        thursdays.WEEKDAYMASK = uint8_t(1 << DateTime::weekday(kToday + 1));
        ASSERT_TRUE(isOk(other.file<Appointment>().update(thursdays)));
    }

    prompts->answer(Button::Yes);
    ASSERT_EQ(w->CreateEntries(), Level::Done);
    const std::vector<WorkItems> items = rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {});
    std::map<QString, std::vector<int32_t>> billed;
    for (const WorkItems& i : items)
        billed[i.AdditionalText].push_back(i.ItemDate);
    for (auto& [subject, dates] : billed)
        std::sort(dates.begin(), dates.end());
    // Standing bills all five dates, Removed one and Replaced one bill all but -7, and the two
    // other series bill nothing: 5 + 4 + 4 = 13.
    const std::vector<int32_t> all{kToday - 28, kToday - 21, kToday - 14, kToday - 7, kToday};
    const std::vector<int32_t> allBut7{kToday - 28, kToday - 21, kToday - 14, kToday};
    EXPECT_EQ(billed, (std::map<QString, std::vector<int32_t>>{
                          {QStringLiteral("Removed one"), allBut7},
                          {QStringLiteral("Replaced one"), allBut7},
                          {QStringLiteral("Standing"), all},
                      }));
    // The occurrences passed over keep no mark of a time entry.
    for (const AptmntExc& x : rowsOf(ctx.file<AptmntExc>(), AptmntExc::ExceptionKey, {})) {
        if (x.ExceptionDate == kToday - 7
            && (x.APPOINTMENTID == removedOne.AppointmentId || x.APPOINTMENTID == replacedOne.AppointmentId)) {
            EXPECT_EQ(x.WORKITEMID, 0) << x.APPOINTMENTID;
        }
    }

    ASSERT_FALSE(prompts->messages().empty());
    const QString told = prompts->messages().back().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("13 Time Entries were created.|"))) << told.toStdString();
    // Each occurrence passed over must be named in the closing message with its subject and its
    // date in this picture format.
    const Picture date(u"@d17");
    for (const auto& [subject, dates] :
         std::vector<std::pair<QString, std::vector<int32_t>>>{{QStringLiteral("Removed one"), {kToday - 7}},
                                                               {QStringLiteral("Replaced one"), {kToday - 7}},
                                                               {QStringLiteral("Deleted series"), all},
                                                               {QStringLiteral("Moved series"), all}})
        for (const int32_t d : dates)
            EXPECT_TRUE(told.contains(QStringLiteral("The diary entry \"") + subject + QStringLiteral("\" of ")
                                      + date.format(int64_t(d)).trimmed()
                                      + QStringLiteral(" was removed since the list was shown.")))
                << subject.toStdString() << " " << d;
    // Twelve occurrences are named: one each for the removed and replaced ones, and five each for
    // the deleted and moved series.
    EXPECT_EQ(told.count(QStringLiteral("was removed since the list was shown")), 12);
    setDiaryClock(nullptr);
    w->close();
}

// Another station deletes the newest appointment, listed and tagged here,
// and adds another on the same day: the new one never takes the deleted
// one's number, so Create Entries bills nothing for it, names the deleted
// one, and the new one is offered next.
TEST_F(DiaryTimeEntriesTest, AnAppointmentDeletedAndAnotherAddedMeanwhileBillsNeither)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    const Appointment standing = add(kToday - 2, [&](Appointment& a) {
        a.SUBJECT = QStringLiteral("Standing");
        a.CATEGORY = QStringLiteral("Billable");
        a.JOBCODE = job;
    });
    const Appointment conference = add(kToday - 1, [&](Appointment& a) {
        a.SUBJECT = QStringLiteral("Client conference");
        a.CATEGORY = QStringLiteral("Billable");
        a.JOBCODE = job;
    });

    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 2u);
    ASSERT_EQ(w->list().TagAll(true), Level::Done);

    Appointment different;
    {
        ThreadContext other(file.path());
        Matter m = other.file<Matter>().prime();
        m.ShortName = QStringLiteral("Other");
        m.Matter = QStringLiteral("Other v Else");
        m.RatePerHour = Decimal{50000, 2};
        m.BillingMethod = QStringLiteral("T");
        m.Active = 1;
        ASSERT_TRUE(isOk(other.file<Matter>().insert(m)));
        // The other station deletes the listed conference and adds a meeting on the same day for a
        // new matter at another rate.
        ASSERT_TRUE(isOk(other.relate<Appointment>().remove(
            *fetched(other.file<Appointment>(), Appointment::AppointmentKey, {conference.AppointmentId}))));
        different = other.file<Appointment>().prime();
        different.USERCODE = 1;
        different.APPOINTMENTDATE = kToday - 1;
        different.APPOINTMENTTIME = hm(15, 0);
        different.DURATION = 60;
        different.FREQUENCY = 1;
        different.SUBJECT = QStringLiteral("Different meeting");
        different.CATEGORY = QStringLiteral("Billable");
        different.JOBCODE = m.JobCode;
        ASSERT_TRUE(isOk(other.file<Appointment>().insert(different)));
    }
    EXPECT_NE(different.AppointmentId, conference.AppointmentId);

    prompts->answer(Button::Yes);
    // This time the entries are created by clicking the button, then events are settled.
    QTest::mouseClick(w->createButton(), Qt::LeftButton);
    settle();
    const std::vector<WorkItems> items = rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {});
    // Only Standing is billed; the deleted conference is not, and the new meeting gets no
    // exception mark.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].AdditionalText, QStringLiteral("Standing"));
    EXPECT_EQ(items[0].ItemDate, standing.APPOINTMENTDATE);
    for (const AptmntExc& x : rowsOf(ctx.file<AptmntExc>(), AptmntExc::ExceptionKey, {}))
        EXPECT_NE(x.APPOINTMENTID, different.AppointmentId) << "the new appointment is marked converted";

    ASSERT_FALSE(prompts->messages().empty());
    EXPECT_EQ(prompts->messages().back().text,
              QStringLiteral("1 Time Entries were created.|The diary entry \"Client conference\" of ")
                  + Picture(u"@d17").format(int64_t(kToday - 1)).trimmed()
                  + QStringLiteral(" was removed since the list was shown."));
    // Offered now, as an occurrence without a time entry.
    w->list().finishLoading();
    // The new meeting is now the only row left, listed under its own id.
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(w->rows()[0].Description, QStringLiteral("Different meeting"));
    EXPECT_EQ(w->rows()[0].AppointmentId, different.AppointmentId);
    setDiaryClock(nullptr);
    w->close();
}

// Rows edited in place and then created are in their time entries: the
// reload after Create Entries asks only about edited rows it did not create.
TEST_F(DiaryTimeEntriesTest, CreatingEditedRowsAsksOnlyOfEditedRowsLeftOver)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    billable(kToday - 2);
    billable(kToday - 1);
    const QString reload = QStringLiteral("Reload data|Do you want to reload the diary data?");

    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 2u);
    // Tagging is left to edit each row's description in place; afterwards only row 1 is tagged.
    ASSERT_EQ(w->list().EndEdit(), Level::Done);
    for (int row : {1, 2}) {
        ASSERT_EQ(w->list().SelectRow(row), Level::Done);
        ASSERT_EQ(w->list().Change(), Level::Done);
        w->descriptionField()->setPlainText(QStringLiteral("Edited %1").arg(row));
        ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    }
    ASSERT_EQ(w->list().StartTagging(), Level::Done);
    ASSERT_EQ(w->list().SelectRow(1), Level::Done);
    ASSERT_EQ(w->list().TagItem(true, false), Level::Done);

    // The other edited row is still only in the list: the reload asks, and No keeps it.
    prompts->answer(Button::Yes);
    prompts->answer(Button::No);
    ASSERT_EQ(w->CreateEntries(), Level::Done);
    EXPECT_EQ(prompts->shown().filter(reload).size(), 1);
    // With the reload declined, both rows stay listed, the created one included.
    ASSERT_EQ(w->rows().size(), 2u);

    // Once it is created as well, nothing edited is left to ask about.
    ASSERT_EQ(w->list().TagAll(true), Level::Done);
    prompts->answer(Button::Yes);
    ASSERT_EQ(w->CreateEntries(), Level::Done);
    // Every queued answer was used, and the reload question was not asked a second time because no
    // edited row was left uncreated.
    EXPECT_FALSE(prompts->unansweredLeft());
    EXPECT_EQ(prompts->shown().filter(reload).size(), 1) << prompts->shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->rows().empty());
    QStringList texts;
    for (const WorkItems& i : rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {}))
        texts << i.AdditionalText;
    texts.sort();
    // Both work items carry the edited descriptions, not the appointments' own.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Edited 1"), QStringLiteral("Edited 2")}));
    setDiaryClock(nullptr);
    w->close();
}

// Another station restored a backup onto the data file's name: Create Entries
// says so in the words and under the title every form uses, and keeps the rows.
TEST_F(DiaryTimeEntriesTest, CreatingOnAReplacedFileSaysTheFileWasReplaced)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    billable(kToday - 1);
    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().TagAll(true), Level::Done);

    // A schema-only file is renamed onto the path the session has open, replacing the data file
    // under it.
    TempDataFile restored = TempDataFile::schemaOnly();
    ASSERT_EQ(std::rename(QFile::encodeName(restored.path()).constData(), QFile::encodeName(file.path()).constData()),
              0);
    prompts->answer(Button::Yes);
    // Create Entries fails with the replaced-file message, titled "Data File Replaced" and naming
    // the path, rather than a transaction error, and the row stays listed.
    EXPECT_EQ(w->CreateEntries(), Level::Failed);
    ASSERT_FALSE(prompts->messages().empty());
    const PromptMessage& said = prompts->messages().back();
    EXPECT_EQ(said.title, QStringLiteral("Data File Replaced"));
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("The data file ") + file.path())) << said.text.toStdString();
    EXPECT_FALSE(prompts->shown().join(QLatin1Char('\n')).contains(QStringLiteral("Couldn't start transaction")));
    EXPECT_EQ(w->rows().size(), 1u);
    setDiaryClock(nullptr);
    w->close();
}

// A GST-free matter's entries show no GST, as in every other time window;
// the time entries made from them keep the price worked out as theirs are.
TEST_F(DiaryTimeEntriesTest, AGstFreeMattersEntriesShowNoGst)
{
    ScopedPromptRecorder prompts;
    PracticeSession session = practiceSession();
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([] { return DiaryMoment{kToday, hm(12, 0)}; });
    std::optional<Matter> m = test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});
    ASSERT_TRUE(m);
    // Marks the matter GST-free before the appointment is added and listed.
    m->GSTType = GST::Free;
    ASSERT_TRUE(isOk(ctx.file<Matter>().update(*m)));
    billable(kToday - 1); // an hour at 300.00

    EditDiaryEntries* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 1u);
    auto* view = w->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Finds a column by its header text and returns row 0's trimmed text, or a "no column" string
    // that matches none of the expected values.
    const auto shown = [&](const QString& header) -> QString {
        QAbstractItemModel* model = view->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == header)
                return model->index(0, c).data().toString().trimmed();
        return QStringLiteral("no column ") + header;
    };
    // The price with and without GST is the same 300.00, and the GST column is empty.
    EXPECT_EQ(shown(QStringLiteral("Price")), QStringLiteral("300.00"));
    EXPECT_EQ(shown(QStringLiteral("Price Inc GST")), QStringLiteral("300.00"));
    EXPECT_EQ(shown(QStringLiteral("GST")), QString());

    ASSERT_EQ(w->list().TagAll(true), Level::Done);
    prompts->answer(Button::Yes);
    ASSERT_EQ(w->CreateEntries(), Level::Done);
    const std::vector<WorkItems> items = rowsOf(ctx.file<WorkItems>(), WorkItems::CodeKey, {});
    ASSERT_EQ(items.size(), 1u);
    // The work item keeps the 300.00 worked out for one hour at the matter's rate.
    EXPECT_EQ(items[0].Price, (Decimal{30000, 2}));
    setDiaryClock(nullptr);
    w->close();
}

} // namespace
} // namespace zarn::test

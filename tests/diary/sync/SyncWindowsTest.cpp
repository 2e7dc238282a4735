/*
 * Each test starts its own Radicale server and temporary data file, and gives that file an account
 * on the server. A second station on the same collection plays the other calendar program: it
 * creates items and lists subjects so the test can compare them with the Diary's rows. Runs start
 * through the navigation services or the toolbox menu and are awaited with waitIdle. Their
 * questions are answered in advance through the prompt recorder. The form tests then start
 * UpdateAppointment by name through a thread manager of their own.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "diary/DiaryWindows.h"
#include "diary/UpdateAppointment.h"
#include "diary/sync/SyncWindows.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/Matter.h"
#include "frame/settings/Navigation.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/MatterWindows.h"
#include "matters/SelectMatter.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/diary/sync/SyncServer.h"
#include "tests/office-control/ForeignDav.h"

// The toolbox's synchronisation as the program fills it: the run goes on the
// worker, its progress shows on the GUI thread, its windows open there, and
// the data file's account reaches the calendar server.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::kSyncPassword;
using zarn::test::kSyncUser;
using zarn::test::prompts;
using zarn::test::RadicaleServer;
using zarn::test::storeCall;
using zarn::test::storeStation;
using zarn::test::SyncAccount;
using zarn::test::TempDataFile;

namespace {

class SyncWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The try-again question is answered No, so a server that fails ends the run instead of
        // asking forever.
        zarn::test::answerTryAgain();
        ASSERT_TRUE(server.running()) << server.failure().toStdString();
        session.DataFileName = file.path();
        session.DataFileOpened = true;
        session.DataFileOpenText = QStringLiteral("1");
        setPracticeSession(session);
        installSynchronisationServices();

        // The other station keeps its mirror in the data file's folder, apart from the program's
        // own store.
        other = storeStation(server.url(), file.folder() + QStringLiteral("mirror-other"));
        ASSERT_TRUE(other);
        ASSERT_EQ(call("StartOutlook"), "-1") << call("GetLastErrorDescription").toStdString();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so waiting here keeps any run from still
        // working while the server and data file go.
        synchroniser().worker().waitIdle();
        // Some tests sign a user on for a window's rights; this signs them off again so the next
        // test starts without them.
        GlobalSecurity().SetUser(0, {}, {}, {});
        setPracticeSession({});
    }

    // The other calendar program's station on the same collection.
    QString call(const char* member, const QStringList& args = {})
    {
        return storeCall(*other, QString::fromLatin1(member), args);
    }
    QStringList otherSubjects()
    {
        QStringList subjects;
        // If the collection cannot be listed, the empty list makes the caller's comparison fail.
        if (call("InitItems", {"Appointment", ""}) != "-1")
            return subjects;
        // The loop walks the collection while GetFirstItem and then GetNextItem answer "-1". It
        // reads the current item's subject each time.
        for (bool more = call("GetFirstItem", {"Appointment"}) == "-1"; more;
             more = call("GetNextItem", {"Appointment"}) == "-1")
            subjects << call("GetAppointmentProperty", {"Subject"});
        // Sorting removes the server's order from comparisons.
        subjects.sort();
        return subjects;
    }

    Appointment add(const QString& subject, int32_t date)
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = 1;
        a.APPOINTMENTDATE = date;
        a.APPOINTMENTTIME = fromHms(9, 0);
        a.DURATION = 30;
        a.SUBJECT = subject;
        a.FREQUENCY = 1;
        EXPECT_TRUE(ctx.file<Appointment>().insert(a).isOk());
        return a;
    }
    Appointment record(int32_t id)
    {
        std::optional<Appointment> a;
        EXPECT_TRUE(ctx.file<Appointment>().fetch(a, Appointment::AppointmentKey, {id}).isOk());
        // A missing row yields a default appointment; the EXPECT above has already failed the
        // test.
        return a.value_or(Appointment{});
    }
    std::vector<Appointment> records()
    {
        std::vector<Appointment> all;
        EXPECT_TRUE(ctx.file<Appointment>().read(all, Appointment::AppointmentKey).isOk());
        return all;
    }

    // Members are built in declaration order. The server comes first so the account can take its
    // url, and the context and account come after the data file they use.
    RadicaleServer server{{{kSyncUser, kSyncPassword}}};
    TempDataFile file = TempDataFile::withDefaults();
    ThreadContext ctx{file.path()};
    SyncAccount account{file, ctx, server.url()};
    PracticeSession session;
    std::unique_ptr<Object> other;
};

TEST_F(SyncWindows, TheToolboxRunsTheSynchronisationOnItsWorkerWithItsProgressShown)
{
    const Appointment a = add(QStringLiteral("Mention"), fromYmd(2026, 5, 4));

    Synchroniser& s = synchroniser();
    QStringList shown;
    bool visible = false;
    // The receiver is the window, so the handler runs on the GUI thread. It records whether the
    // window was ever visible during the run, and every line-1 status.
    QObject::connect(&s.worker(), &SyncWorker::statusChanged, &s.window(), [&](int line, const QString& text) {
        visible = visible || s.window().isVisible();
        if (line == 1)
            shown << text;
    });
    prompts().answer(Button::Yes); // the first run's question
    navigationServices().Synchronise(SyncKind::Appointments);
    s.worker().waitIdle();

    // The window showed during the run and is hidden again once the run is over.
    EXPECT_TRUE(visible);
    EXPECT_FALSE(s.window().isVisible());
    EXPECT_EQ(s.window().windowTitle(), QStringLiteral("Synchronising with Outlook"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Synchronising New Appointments"))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("Disconnecting from Outlook"));
    // An entry id on the local row shows that the appointment reached the server.
    EXPECT_FALSE(record(a.AppointmentId).OutlookEntryId.isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Synchronise Appointments"));

    // The timer's run: hidden, and not queued twice.
    session.SyncOptions.SYNCAPPOINTMENTS = 1;
    setPracticeSession(session);
    visible = false;
    int finished = 0;
    QObject::connect(&s.worker(), &SyncWorker::runFinished, &s.window(), [&](int) { ++finished; });
    // Two timer calls in a row: only one run may finish, and it must stay hidden.
    navigationServices().OutlookAutoSync();
    navigationServices().OutlookAutoSync();
    s.worker().waitIdle();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(visible);
    EXPECT_EQ(prompts().messages().size(), 1u); // nothing asked again
}

// A manual run asked for while the timer's run is going waits for it, and the
// two together bring each new appointment across once.
TEST_F(SyncWindows, AManualRunDuringAnAutomaticOneMakesNoDuplicates)
{
    // A first manual run gets past the first run's question, so the automatic run later asks
    // nothing.
    add(QStringLiteral("Ours, first"), fromYmd(2026, 5, 4));
    prompts().answer(Button::Yes);
    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();

    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("Ours %1").arg(i), fromYmd(2026, 5, 5 + i));
    call("CreateItem", {"Appointment"});
    call("SetAppointmentProperty", {"Subject", "Theirs"});
    call("SetAppointmentProperty", {"Start", "11/05/2026 10:00"});
    ASSERT_EQ(call("SaveItem", {"Appointment"}), "-1");

    session.SyncOptions.SYNCAPPOINTMENTS = 1;
    setPracticeSession(session);
    Synchroniser& s = synchroniser();
    std::vector<bool> started;
    bool asked = false;
    QObject::connect(&s.worker(), &SyncWorker::runStarted, &s.window(),
                     [&](bool hidden) { started.push_back(hidden); });
    // The user asks while the automatic run is sending the new appointments.
    QObject::connect(&s.worker(), &SyncWorker::statusChanged, &s.window(), [&](int line, const QString& text) {
        // A line-2 status starting "Creating Ours" means the automatic run is sending the new
        // local appointments; `asked` keeps the manual request to one.
        if (!asked && line == 2 && text.startsWith(QStringLiteral("Creating Ours"))) {
            asked = true;
            EXPECT_TRUE(s.worker().busy());
            navigationServices().Synchronise(SyncKind::Appointments);
        }
    });
    navigationServices().OutlookAutoSync();
    s.worker().waitIdle();

    EXPECT_TRUE(asked);
    // The flags passed to runStarted show exactly two runs: the hidden automatic one first, then
    // the visible manual one.
    EXPECT_EQ(started, (std::vector<bool>{true, false}));
    // Each subject appears once on the server, so neither run sent a row the other had already
    // sent.
    EXPECT_EQ(otherSubjects(), (QStringList{"Ours 0", "Ours 1", "Ours 2", "Ours, first", "Theirs"}));
    QStringList subjects;
    for (const Appointment& a : records()) {
        subjects << a.SUBJECT;
        EXPECT_FALSE(a.OutlookEntryId.isEmpty()) << a.SUBJECT.toStdString();
    }
    subjects.sort();
    // The local subjects equal the server's, so "Theirs" was brought in once as well.
    EXPECT_EQ(subjects, otherSubjects());
    EXPECT_EQ(prompts().messages().size(), 1u);
}

// A subject whose matter reference fits two matters: "Select Matter" is
// started by its registered name on the GUI thread while the run waits, and
// the matter picked there is the appointment's.
TEST_F(SyncWindows, AnAmbiguousMatterReferenceIsSettledInSelectMatter)
{
    // Select Matter must be registered before the run can start it by name.
    registerMatterWindows(AppThreadManager());
    // Both matters are active and share the "SMITH" prefix; the lambda returns the job code of the
    // saved matter.
    auto matter = [&](const char* shortName) {
        Matter m = ctx.file<Matter>().prime();
        m.ShortName = QString::fromLatin1(shortName);
        m.Matter = m.ShortName + QStringLiteral(" v Jones");
        m.Active = 1;
        EXPECT_TRUE(ctx.file<Matter>().insert(m).isOk());
        return m.JobCode;
    };
    matter("SMITH1");
    const int32_t second = matter("SMITH2");
    call("CreateItem", {"Appointment"});
    call("SetAppointmentProperty", {"Subject", "Smith::Hearing"});
    call("SetAppointmentProperty", {"Start", "12/05/2026 10:00"});
    ASSERT_EQ(call("SaveItem", {"Appointment"}), "-1");

    // Opening Select Matter needs a signed-on user with rights; TearDown signs them off.
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights()); // the window's right
    bool picked = false;
    // When the list shows, the test checks that both matters are offered and picks the second.
    zarn::test::whenShown<SelectMatter>([&](SelectMatter& list) {
        EXPECT_EQ(list.listedShortNames(), (QStringList{"SMITH1", "SMITH2"}));
        EXPECT_TRUE(list.highlight(second));
        picked = list.selectHighlighted();
    });
    prompts().answer(Button::Yes);
    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();

    EXPECT_TRUE(picked) << prompts().shown().join(QLatin1Char(10)).toStdString();
    const std::vector<Appointment> all = records();
    ASSERT_EQ(all.size(), 1u);
    // The matter reference before "::" is taken off the subject, and only "Hearing" is kept.
    EXPECT_EQ(all[0].SUBJECT, QStringLiteral("Hearing"));
    EXPECT_EQ(all[0].JOBCODE, second);
    // Select Matter was shown exactly once, for the one ambiguous subject.
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("Select Matter|")).size(), 1);
}

// "Re-Sync Appointments Only" asks "Force full sync" and then sends every
// appointment, even one whose change carries no newer stamp (as after a
// restore), without the first run's question.
TEST_F(SyncWindows, TheToolboxsForcedRunSendsEverythingAfterItsQuestion)
{
    Appointment a = add(QStringLiteral("Mention"), fromYmd(2026, 5, 4));
    Navigation toolbox;
    QMenu menu;
    toolbox.fillOutlookMenu(menu);
    QAction* forced = nullptr;
    for (QAction* item : menu.findChildren<QAction*>())
        if (item->text() == QStringLiteral("Re-Sync Appointments Only"))
            forced = item;
    ASSERT_NE(forced, nullptr);
    // Each forced run clears the recorder, answers Yes ahead of time, and waits for the run. The
    // answer must be used up, and "Force full sync" must be the only question.
    auto resync = [&] {
        prompts().clear();
        prompts().answer(Button::Yes);
        forced->trigger();
        synchroniser().worker().waitIdle();
        EXPECT_FALSE(prompts().unansweredLeft());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Force full sync"));
    };

    resync();
    EXPECT_EQ(otherSubjects(), QStringList{"Mention"});

    a = record(a.AppointmentId);
    a.SUBJECT = QStringLiteral("Mention, restored");
    // With stamps suppressed the update looks older than the last run, so the ordinary run below
    // leaves the server's subject as it was.
    ctx.SuppressStamps = true;
    ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    ctx.SuppressStamps = false;
    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();
    EXPECT_EQ(otherSubjects(), QStringList{"Mention"});

    // The forced run sends the change anyway, and creates no second local row.
    resync();
    EXPECT_EQ(otherSubjects(), QStringList{"Mention, restored"});
    EXPECT_EQ(records().size(), 1u);

    // Answered No, nothing runs.
    prompts().answer(Button::No);
    int runs = 0;
    QObject::connect(&synchroniser().worker(), &SyncWorker::runStarted, &toolbox, [&] { ++runs; });
    forced->trigger();
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 0);
}

// A series another program made with a rule the Diary cannot hold, taken by
// the program's own run: the appointment form started for a change refuses
// it with a message naming the rule, read from the store's mirror.
TEST_F(SyncWindows, TheFormRefusesAKeptSeriesNamingItsRule)
{
    // Listing the collection first makes sure it exists before the item is put straight into it.
    ASSERT_EQ(call("InitItems", {"Appointment", ""}), "-1"); // the collection exists
    zarn::test::ForeignDav dav{server.url(), kSyncUser, kSyncPassword};
    const QString href = QStringLiteral("/%1/appointment/fifth-friday.ics").arg(kSyncUser);
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\nBEGIN:VEVENT\r\n"
                           "UID:fifth-friday\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260130T090000\r\n"
                           "DURATION:PT1H\r\nRRULE:FREQ=MONTHLY;BYDAY=5FR\r\nSUMMARY:Chambers meeting\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // Any 2xx status counts as stored.
    ASSERT_EQ(dav.request("PUT", href, ics, "Content-Type: text/calendar") / 100, 2);
    prompts().answer(Button::Yes); // the first run's question
    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();
    ASSERT_EQ(records().size(), 1u);
    const Appointment kept = records().front();
    // The run keeps the foreign series as KeptSeries and still links it to the server item.
    ASSERT_EQ(kept.FREQUENCY, Appointment::KeptSeries);
    ASSERT_FALSE(kept.OutlookEntryId.isEmpty());

    // The tables point at the data file, and a thread manager is installed only while the form
    // runs. Both are undone right after.
    SetTableNames(true, file.path());
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    registerDiaryWindows(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    // The recorder is cleared so the form's refusal is the only message left.
    prompts().clear();
    // As the Diary starts it: caller, change, the appointment, user, date, occurrence, start, copy, length.
    tm.StartProcedureByName(QStringLiteral("UpdateAppointment"),
                            {QVariant(), 2, kept.AppointmentId, 1, kept.APPOINTMENTDATE, kept.APPOINTMENTDATE,
                             kept.APPOINTMENTTIME, 0, kept.DURATION});
    installAppThreadManager(nullptr);
    SetTableNames(false, QString());
    const QStringList told = prompts().shown();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    // Recorded messages read "title|text", so the title is "Appointment".
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Appointment|\"Chambers meeting\" is a series made in another")))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("BYDAY=5FR"))) << told.front().toStdString();
    // The refusal leaves the rule on the server unchanged.
    EXPECT_TRUE(dav.unfolded(href).contains("RRULE:FREQ=MONTHLY;BYDAY=5FR"));
    EXPECT_EQ(records().front().FREQUENCY, Appointment::KeptSeries);
}

// Another program's description, longer than the Diary keeps and holding a
// non-breaking space as pasted mail does, shown in the appointment form as
// the Diary starts it; the editor holds that space as a plain one. A save
// that changed only the location leaves the server's description whole.
TEST_F(SyncWindows, TheFormLeavesALongDescriptionItDidNotChangeWholeOnTheServer)
{
    QString body;
    // The body is cut to 19982 characters, and the non-breaking space at 120 makes it 19983, well
    // past the 10000 the Diary keeps.
    while (body.size() < 19982)
        body += QStringLiteral("Counsel advises the client as follows. ");
    body.truncate(19982);
    body.insert(120, QChar(QChar::Nbsp));
    ASSERT_EQ(body.size(), 19983);
    call("CreateItem", {"Appointment"});
    call("SetAppointmentProperty", {"Subject", "Advice"});
    call("SetAppointmentProperty", {"Start", "02/03/2027 10:00"});
    call("SetAppointmentProperty", {"Body", body});
    ASSERT_EQ(call("SaveItem", {"Appointment"}), "-1");
    const QString id = call("GetAppointmentProperty", {"EntryID"});
    prompts().answer(Button::Yes); // the first run's question
    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();
    ASSERT_EQ(records().size(), 1u);
    const Appointment taken = records().front();
    // The stored note is the first 10000 characters, the non-breaking space included.
    ASSERT_EQ(taken.Note, body.left(10000));

    SetTableNames(true, file.path());
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    registerDiaryWindows(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    prompts().clear();
    bool saved = false;
    zarn::test::whenShown<UpdateAppointment>([&](UpdateAppointment& form) {
        // Only the location is typed before saving.
        form.locationEdit()->setFocus();
        QTest::keyClicks(form.locationEdit(), QStringLiteral("Room 4"));
        saved = form.save();
    });
    // As the Diary starts it: caller, change, the appointment, user, date, occurrence, start, copy, length.
    tm.StartProcedureByName(QStringLiteral("UpdateAppointment"),
                            {QVariant(), 2, taken.AppointmentId, 1, taken.APPOINTMENTDATE, taken.APPOINTMENTDATE,
                             taken.APPOINTMENTTIME, 0, taken.DURATION});
    installAppThreadManager(nullptr);
    SetTableNames(false, QString());
    ASSERT_TRUE(saved) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(taken.AppointmentId).LOCATION, QStringLiteral("Room 4"));
    // The saved note equals the one the run took, so the editor's plain space was not written
    // back.
    EXPECT_EQ(record(taken.AppointmentId).Note, taken.Note);

    navigationServices().Synchronise(SyncKind::Appointments);
    synchroniser().worker().waitIdle();
    // GetItem loads the server item by its EntryID, and the property reads below apply to it.
    ASSERT_EQ(call("GetItem", {"Appointment", id}), "-1");
    EXPECT_EQ(call("GetAppointmentProperty", {"Location"}), QStringLiteral("Room 4"));
    // After the next run the server still has all 19983 characters, though the Diary holds only
    // 10000.
    EXPECT_EQ(call("GetAppointmentProperty", {"Body"}), body);
}

} // namespace

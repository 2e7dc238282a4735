#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QThread>

#include "diary/sync/SyncWindows.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/diary/sync/SyncServer.h"

// The toolbox's automatic synchronisation as the program fills it: its
// timer's ticks, the kinds the data file's options select, and the ticks it
// lets pass.

using namespace zarn;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::TempDataFile;

namespace {

class AutoSync : public zarn::test::SyncServerSuite {
protected:
    // A data file of its own on the one server: its own user's calendar would
    // need a user each, so each test looks only at its own records' links.
    AutoSync() : file(TempDataFile::withDefaults()), ctx(file.path()), account(file, ctx, server->url())
    {
        // Runs before: no first-run question in a hidden run.
        for (const char* stamp : {"Appointment Sync", "Matter Sync"})
            EXPECT_TRUE(
                SetTableLastChanged(ctx, QLatin1String(stamp), fromYmd(2026, 1, 1), false, fromHms(9, 0), false));
        installSynchronisationServices();
    }
    ~AutoSync() override
    {
        synchroniser().worker().waitIdle();
        setPracticeSession({});
    }

    void options(uint8_t appointments, uint8_t matters, int32_t minutes = 5)
    {
        PracticeSession session;
        session.DataFileName = file.path();
        session.DataFileOpened = true;
        session.DataFileOpenText = QStringLiteral("1");
        session.SyncOptions.SYNCAPPOINTMENTS = appointments;
        session.SyncOptions.SYNCMATTERS = matters;
        session.SyncOptions.HOWOFTENMINUTES = minutes;
        setPracticeSession(session);
    }
    // Counts the runs the worker starts from now on, and whether any showed.
    void watch()
    {
        Synchroniser& s = synchroniser();
        QObject::connect(&s.worker(), &SyncWorker::runStarted, &s.window(), [this](bool hidden) {
            ++runs;
            shown = shown || !hidden;
        });
    }
    Matter matter(const QString& shortName)
    {
        Matter m = ctx.file<Matter>().prime();
        m.ShortName = shortName;
        m.Active = 1;
        EXPECT_TRUE(ctx.file<Matter>().insert(m).isOk());
        return m;
    }
    Appointment appointment(const QString& subject)
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = 1;
        a.APPOINTMENTDATE = fromYmd(2026, 5, 4);
        a.APPOINTMENTTIME = fromHms(9, 0);
        a.DURATION = 30;
        a.SUBJECT = subject;
        a.FREQUENCY = 1;
        EXPECT_TRUE(ctx.file<Appointment>().insert(a).isOk());
        return a;
    }
    QString linkOf(const Matter& m)
    {
        std::optional<Matter> back;
        EXPECT_TRUE(ctx.file<Matter>().fetch(back, Matter::CodeKey, {m.JobCode}).isOk());
        return back ? back->OutlookEntryId : QString();
    }
    QString linkOf(const Appointment& a)
    {
        std::optional<Appointment> back;
        EXPECT_TRUE(ctx.file<Appointment>().fetch(back, Appointment::AppointmentKey, {a.AppointmentId}).isOk());
        return back ? back->OutlookEntryId : QString();
    }

    TempDataFile file;
    ThreadContext ctx;
    zarn::test::SyncAccount account;
    int runs = 0;
    bool shown = false;
};

// The timer with a clock the test sets, a tick a second for sixteen minutes:
// the seconds at which a hidden run of the selected kinds is queued.
TEST_F(AutoSync, TheTimerRunsTheSelectedKindsAMinuteAfterOpeningThenAtItsInterval)
{
    const struct {
        int32_t minutes;
        std::vector<int> startsAt;
    } cases[] = {{0, {}}, {5, {61, 362, 663}}};
    options(1, 1);
    watch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        options(1, 1, c.minutes);
        runs = 0;
        const int32_t opened = fromHms(10, 0);
        NavigationClock clock;
        clock.start(opened, c.minutes);
        std::vector<int> startsAt;
        for (int second = 1; second <= 16 * 60; ++second) {
            const NavigationClock::Actions a = clock.tick(opened + second * 100, false, false, c.minutes);
            if (!a.startAutoSync)
                continue;
            startsAt.push_back(second);
            navigationServices().OutlookAutoSync();
            synchroniser().worker().waitIdle();
        }
        EXPECT_EQ(startsAt, c.startsAt);
        EXPECT_EQ(runs, int(c.startsAt.size()) * 2); // appointments, then matters
    }
    EXPECT_FALSE(shown);
}

TEST_F(AutoSync, EachTickRunsOnlyTheKindsTheOptionsSelect)
{
    const Matter m = matter(QStringLiteral("SMITH"));
    const Appointment a = appointment(QStringLiteral("Mention"));

    options(0, 0);
    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    EXPECT_FALSE(synchroniser().worker().busy());
    EXPECT_TRUE(linkOf(m).isEmpty());
    EXPECT_TRUE(linkOf(a).isEmpty());

    options(0, 1);
    watch();
    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(linkOf(m).isEmpty());
    EXPECT_TRUE(linkOf(a).isEmpty());

    options(1, 0);
    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(linkOf(a).isEmpty());
    EXPECT_FALSE(shown);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
}

TEST_F(AutoSync, ATickIsSkippedWhileAWindowIsBusyOrARunIsGoing)
{
    const Matter m = matter(QStringLiteral("SMITH"));
    options(0, 1);
    watch();

    AppThreadManager().SetModal(ctx, true);
    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    AppThreadManager().SetModal(ctx, false);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(linkOf(m).isEmpty());

    // A long run: every tick during it passes, and none is left queued after it.
    std::atomic<bool> release{false};
    synchroniser().worker().enqueue(true, [&release](const SyncRun&) {
        while (!release)
            QThread::msleep(5);
        return 0;
    });
    for (int tick = 0; tick < 3; ++tick) {
        navigationServices().OutlookAutoSync();
        QCoreApplication::processEvents();
    }
    release = true;
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(linkOf(m).isEmpty());

    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(linkOf(m).isEmpty());
}

// A station signed off starts no run at its ticks: each would be refused.
TEST_F(AutoSync, ASignedOffStationStartsNoRun)
{
    const Matter m = matter(QStringLiteral("SMITH"));
    options(1, 1);
    watch();
    GlobalSecurity().SignOff();
    navigationServices().OutlookAutoSync();
    synchroniser().worker().waitIdle();
    GlobalSecurity().SetUser(0, {}, {}, {});
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(linkOf(m).isEmpty());
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
}

// The Outlook menu's entries for matters, as the toolbox calls them.
TEST_F(AutoSync, TheMenuSynchronisesAndResynchronisesMattersInView)
{
    const Matter m = matter(QStringLiteral("SMITH"));
    options(0, 1, 0);
    watch();
    navigationServices().Synchronise(SyncKind::Matters);
    synchroniser().worker().waitIdle();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(synchroniser().window().isVisible());
    const QString first = linkOf(m);
    EXPECT_FALSE(first.isEmpty());

    // A forced run asks nothing and keeps the note it finds.
    navigationServices().Resynchronise(SyncKind::Matters);
    synchroniser().worker().waitIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(linkOf(m), first);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
}

} // namespace

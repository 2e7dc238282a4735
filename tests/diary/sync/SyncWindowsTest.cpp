#include <gtest/gtest.h>

#include <QApplication>

#include "diary/sync/SyncWindows.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/FileHistory.h"
#include "frame/settings/NavigationRules.h"
#include "framework/net/StoreAccount.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"

// The toolbox's "Synchronise Appointments" as the program fills it: the run
// goes on the worker, its progress shows on the GUI thread, and the data
// file's account reaches the calendar server.

using namespace zarn;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::RadicaleServer;
using zarn::test::TempDataFile;

namespace {

TEST(SyncWindows, TheToolboxRunsTheSynchronisationOnItsWorkerWithItsProgressShown)
{
    RadicaleServer server({{QStringLiteral("ann"), QStringLiteral("0ther-Pa55")}});
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    TempDataFile file = TempDataFile::withDefaults();
    SetTableLocation(FileHistory::table(), file.folder() + QStringLiteral("History.dat"));
    ThreadContext ctx(file.path());
    FileHistory entry = ctx.file<FileHistory>().prime();
    entry.FILENAME = file.path();
    entry.DAVADDRESS = server.url();
    entry.DAVUSER = QStringLiteral("ann");
    const Status inserted = ctx.file<FileHistory>().insert(entry);
    ASSERT_TRUE(inserted.isOk()) << inserted.message.toStdString();
    ASSERT_TRUE(setStoreDavPassword(file.path(), QStringLiteral("0ther-Pa55")));
    Appointment a = ctx.file<Appointment>().prime();
    a.USERCODE = 1;
    a.APPOINTMENTDATE = fromYmd(2026, 5, 4);
    a.APPOINTMENTTIME = fromHms(9, 0);
    a.DURATION = 30;
    a.SUBJECT = QStringLiteral("Mention");
    a.FREQUENCY = 1;
    ASSERT_TRUE(ctx.file<Appointment>().insert(a).isOk());

    PracticeSession session;
    session.DataFileName = file.path();
    session.DataFileOpened = true;
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    installSynchronisationServices();

    Synchroniser& s = synchroniser();
    QStringList shown;
    bool visible = false;
    QObject::connect(&s.worker(), &SyncWorker::statusChanged, &s.window(), [&](int line, const QString& text) {
        visible = visible || s.window().isVisible();
        if (line == 1)
            shown << text;
    });
    prompts().answer(Button::Yes); // the first run's question
    navigationServices().Synchronise(SyncKind::Appointments);
    s.worker().waitIdle();

    EXPECT_TRUE(visible);
    EXPECT_FALSE(s.window().isVisible());
    EXPECT_EQ(s.window().windowTitle(), QStringLiteral("Synchronising with Outlook"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Synchronising New Appointments"))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("Disconnecting from Outlook"));
    std::optional<Appointment> back;
    ASSERT_TRUE(ctx.file<Appointment>().fetch(back, Appointment::AppointmentKey, {a.AppointmentId}).isOk());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->OutlookEntryId.isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Synchronise Appointments"));

    // The timer's run: hidden, and not queued twice.
    session.SyncOptions.SYNCAPPOINTMENTS = 1;
    setPracticeSession(session);
    visible = false;
    int finished = 0;
    QObject::connect(&s.worker(), &SyncWorker::runFinished, &s.window(), [&](int) { ++finished; });
    navigationServices().OutlookAutoSync();
    navigationServices().OutlookAutoSync();
    s.worker().waitIdle();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(visible);
    EXPECT_EQ(prompts().messages().size(), 1u); // nothing asked again

    setPracticeSession({});
    SetTableLocation(FileHistory::table(), {});
}

} // namespace

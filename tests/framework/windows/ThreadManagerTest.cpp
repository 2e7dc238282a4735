/*
 * Exercises AppThreadManagerClass, the registry of open windows, on top of WindowFixture. The
 * tests cover starting by name and sub id, the settings-record check at start, and the busy flag
 * that refuses starts. They also cover the marks that table writes leave on windows showing a
 * table, closing with remembered geometry, dock widgets, frame properties and the active window.
 * Some tests start real MatterList windows through startWindow in the MDI area. Others call
 * AddThread, RemoveThread, TakeRefresh and the Lock/NextThread walk directly, with plain
 * ThreadContexts and names and no window at all. Messages the manager shows are read back from
 * prompts(), which is cleared wherever a test expects an exact count.
 */
#include "framework/windows/ThreadManagerClass.h"

#include <functional>

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/System.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

// The text each refused start shows while a context holds the busy flag.
const QString kBusy = QStringLiteral("You must complete the current operation before moving to another window!");

class ThreadManagerTest : public WindowFixture {
protected:
    // Starts a window through the manager; null when it did not open.
    MatterList* start(const QString& name = QStringLiteral("Matters"), const QString& subId = {},
                      StartResult expected = StartResult::Opened)
    {
        // Guarded by a QPointer because the manager takes the window, which may be gone once
        // settle returns. A start that does not open returns null without touching it.
        auto* w = new MatterList(name, subId);
        QPointer<MatterList> guard = w;
        EXPECT_EQ(tm->startWindow(w), expected);
        settle();
        return expected == StartResult::Opened ? guard.data() : nullptr;
    }
};

TEST_F(ThreadManagerTest, ASecondStartBringsTheOpenWindowForward)
{
    MatterList* first = start();
    ASSERT_TRUE(first);
    // A second window is made active, so bringing the first one forward shows up as a change.
    MatterList* other = start(QStringLiteral("Contacts"));
    activate(other);
    ASSERT_EQ(area->activeSubWindow(), subWindowOf(other));

    // The new MatterList is not kept: only the existing entry and sub-window remain, and the first
    // window becomes active again.
    start(QStringLiteral("Matters"), {}, StartResult::AlreadyOpen);
    EXPECT_EQ(area->activeSubWindow(), subWindowOf(first));
    EXPECT_EQ(entryCount(), 2);
    EXPECT_EQ(area->subWindowList().size(), 2);
}

TEST_F(ThreadManagerTest, OneNameWithTwoSubIdsOpensTwice)
{
    ASSERT_TRUE(start(QStringLiteral("Report"), QStringLiteral("GST Statement")));
    ASSERT_TRUE(start(QStringLiteral("Report"), QStringLiteral("Verify Data File")));
    // Trailing blanks do not make another sub id.
    start(QStringLiteral("Report"), QStringLiteral("Verify Data File  "), StartResult::AlreadyOpen);
    EXPECT_EQ(entryCount(), 2);
}

// A window of an open practice reads its settings record as it starts.
TEST_F(ThreadManagerTest, AStartingWindowReadsThePracticesSettingsRecord)
{
    const QString missingRecord = QStringLiteral(
        "Unable to locate system record. It is required for the thread to run properly. Please contact Zarn support");
    const QString unreadable = QStringLiteral(
        "Unable to open the system table. It is required for the thread to run properly. Please contact Zarn support");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        StartResult result;
        QString message; // titled "Start Thread"; empty for none
    };
    // Each case changes the binding or the data in arrange, and the loop restores the fixture's
    // file afterwards. A missing record still opens with a message, while an unreadable file
    // refuses the start.
    const Case cases[] = {
        {"the record is there", [] {}, StartResult::Opened, {}},
        {"no data file is open", [] { SetTableNames(false, QString()); }, StartResult::Opened, {}},
        {"the record is missing",
         [this] {
             // A context of its own removes every System record in one committed transaction, so
             // the window finds none.
             ThreadContext ctx;
             WriteTransaction tx(ctx);
             for (const System& r : test::allRows(ctx.file<System>()))
                 ASSERT_TRUE(ctx.file<System>().remove(r).isOk());
             ASSERT_TRUE(tx.commit().isOk());
         },
         StartResult::Opened, missingRecord},
        {"the file cannot be read", [] { SetTableNames(true, QStringLiteral("/nonexistent/folder/Practice.ZRN")); },
         StartResult::Refused, unreadable},
    };
    // Between cases, prompts are cleared, any opened window is closed and the table source is
    // rebound to the fixture's file, so one case's state does not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        c.arrange();
        MatterList* w = start(QStringLiteral("Matters"), {}, c.result);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts().messages().empty());
        } else {
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Start Thread"));
            EXPECT_EQ(prompts().messages().front().text, c.message);
        }
        // Only an opened window leaves an entry.
        EXPECT_EQ(entryCount(), c.result == StartResult::Opened ? 1 : 0);
        if (w)
            subWindowOf(w)->close();
        settle();
        SetTableNames(true, file->path());
    }
}

TEST_F(ThreadManagerTest, StartingByNameUsesTheRegisteredProcedure)
{
    // The registered lambda does what start() does: it hands the manager a new MatterList, so the
    // second call finds it already open.
    tm->registerProcedure(QStringLiteral("EditMatters"),
                          [this](const QVariantList&) { return tm->startWindow(new MatterList); });
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatters")), StartResult::Opened);
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatters")), StartResult::AlreadyOpen);
    // An unregistered name answers Unknown and shows the one message, titled Start Window, that
    // the checks below count.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditNothing")), StartResult::Unknown);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Start Window"));
}

TEST_F(ThreadManagerTest, TheBusyFlagRefusesEveryStartUntilItsHolderCloses)
{
    MatterList* holder = start();
    ASSERT_TRUE(holder);
    // SetModal counts per context, so two ons need two offs, and this test never sends them.
    tm->SetModal(holder->context(), true);
    tm->SetModal(holder->context(), true); // left unbalanced on purpose

    // Every start is refused while the flag is held, with one busy message for each refusal.
    start(QStringLiteral("Contacts"), {}, StartResult::Refused);
    start(QStringLiteral("Matters"), {}, StartResult::Refused); // the holder's own name too
    ASSERT_EQ(prompts().messages().size(), 2u);
    const PromptMessage& m = prompts().messages().front();
    EXPECT_EQ(m.title, QStringLiteral("Zarn"));
    EXPECT_EQ(m.text, kBusy);
    EXPECT_EQ(m.icon, Icon::Exclamation);
    EXPECT_EQ(m.buttons, Button::Ok);
    EXPECT_EQ(entryCount(), 1);

    // A busy window refuses to close; a window that ends anyway releases
    // the flag however many times it set it.
    EXPECT_FALSE(subWindowOf(holder)->close());
    // GetModalThread is nonzero while any context holds the flag.
    EXPECT_NE(tm->GetModalThread(), 0);
    // Deleting the sub-window ends the window without the close check, and that end drops both of
    // the holder's counts at once.
    delete subWindowOf(holder);
    EXPECT_EQ(tm->GetModalThread(), 0);
    EXPECT_TRUE(start(QStringLiteral("Contacts")));
}

TEST_F(ThreadManagerTest, TwoHoldersEachReleaseTheirOwnCount)
{
    // Two contexts stand in for two windows; no window is started.
    ThreadContext a, b;
    tm->SetModal(a, true); // an in-place edit in one window
    tm->SetModal(b, true); // a form in another
    // a's only count goes, so b, still held, is the one reported.
    tm->SetModal(a, false);
    EXPECT_EQ(tm->GetModalThread(), b.threadId());
    tm->SetModal(a, false); // an extra off of a context that holds nothing changes nothing
    EXPECT_EQ(tm->GetModalThread(), b.threadId());
    tm->SetModal(b, false);
    EXPECT_EQ(tm->GetModalThread(), 0);

    // A holder's end releases its count, however high, and only its count.
    tm->SetModal(a, true);
    tm->SetModal(a, true);
    tm->SetModal(b, true);
    // A start while busy fails. The busy prompt it shows is then cleared.
    ASSERT_EQ(tm->AddThread(a, 0, QStringLiteral("Day Book"), {}), Level::Failed); // busy
    prompts().clear();
    // Ending a's thread releases both of a's counts and leaves b's alone.
    tm->RemoveThread(a, QStringLiteral("Day Book"), {});
    EXPECT_EQ(tm->GetModalThread(), b.threadId());
    tm->SetModal(b, false);
    EXPECT_EQ(tm->GetModalThread(), 0);
}

TEST_F(ThreadManagerTest, ATableWordMarksTheWindowsThatShowItExceptTheWriters)
{
    struct Case {
        const char* word;
        std::vector<const char*> marked;
    } cases[] = {
        {"Matter", {"Matters"}},
        {"WIP", {"Time Costing", "Day Book", "Snap Shot"}},
        {"Income", {"Receive Money", "Invoices", "Snap Shot"}},
        {"Receipt", {"Receive Money", "Invoices", "Snap Shot"}},
        {"Documents", {"Register - All Matters", "Register"}},
        {"Journal", {"Chart of Accounts"}},
        {"Disbursement", {"Spend Money", "Time Costing", "Snap Shot"}},
        {"Topic", {}},
        {"matter", {}},
        {"Nothing", {}},
    };
    // Ten names are registered as threads, each with its own context, so a mark can be read for
    // each window.
    const QStringList names{QStringLiteral("Matters"),
                            QStringLiteral("Time Costing"),
                            QStringLiteral("Day Book"),
                            QStringLiteral("Snap Shot"),
                            QStringLiteral("Receive Money"),
                            QStringLiteral("Invoices"),
                            QStringLiteral("Register - All Matters"),
                            QStringLiteral("Register"),
                            QStringLiteral("Chart of Accounts"),
                            QStringLiteral("Spend Money")};
    std::vector<std::unique_ptr<ThreadContext>> contexts;
    for (const QString& n : names) {
        contexts.push_back(std::make_unique<ThreadContext>());
        ASSERT_EQ(tm->AddThread(*contexts.back(), 1, n, {}), Level::Done);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Sender 0 is no window's thread here, so no window is left out as the writer.
        EXPECT_EQ(tm->TableChanged(QString::fromLatin1(c.word), 0), Level::Done);
        for (int i = 0; i < names.size(); ++i) {
            // A window should be marked exactly when its name is in the case's list. Matching is
            // by exact word, so the lower-case matter and unknown words mark nothing.
            const bool expected = std::any_of(c.marked.begin(), c.marked.end(),
                                              [&](const char* m) { return names[i] == QLatin1String(m); });
            // TakeRefresh reads and clears the mark, so each case starts with no marks left.
            EXPECT_EQ(tm->TakeRefresh(*contexts[std::size_t(i)], names[i], {}), expected) << names[i].toStdString();
        }
    }

    // The writer is not marked; the same word from another context marks it.
    ThreadContext& matters = *contexts[0];
    // The writer's own change leaves its window unmarked.
    tm->TableChanged(QStringLiteral("Matter"), matters.threadId());
    EXPECT_FALSE(tm->TakeRefresh(matters, QStringLiteral("Matters"), {}));
    // contexts[1] belongs to Time Costing, so a Matter change from it marks Matters.
    tm->TableChanged(QStringLiteral("Matter"), contexts[1]->threadId());
    EXPECT_TRUE(tm->TakeRefresh(matters, QStringLiteral("Matters"), {}));
    EXPECT_FALSE(tm->TakeRefresh(matters, QStringLiteral("Matters"), {})); // true once
}

TEST_F(ThreadManagerTest, AClosingWindowKeepsItsMark)
{
    ThreadContext ctx;
    ASSERT_EQ(tm->AddThread(ctx, 1, QStringLiteral("Matters"), {}), Level::Done);
    tm->TableChanged(QStringLiteral("Matter"), 0);
    // Lock and Unlock bracket a walk over the entries. NextThread moves to the next entry, and
    // GetThreadId names the current one.
    tm->Lock();
    ASSERT_EQ(tm->NextThread(), Level::Done);
    EXPECT_EQ(tm->GetThreadId(), QStringLiteral("Matters"));
    tm->SetClosing(true);
    // With one entry, the walk then ends with Failed; outside Lock, NextThread answers
    // NotAvailable.
    EXPECT_EQ(tm->NextThread(), Level::Failed);
    tm->Unlock();
    EXPECT_EQ(tm->NextThread(), Level::NotAvailable);

    // While its entry is closing, TakeRefresh answers false but keeps the mark, which returns once
    // the closing flag is cleared.
    EXPECT_FALSE(tm->TakeRefresh(ctx, QStringLiteral("Matters"), {}));
    tm->Lock();
    // The walk is repeated to make Matters current again, so SetClosing can clear its flag.
    tm->NextThread();
    tm->SetClosing(false);
    tm->Unlock();
    EXPECT_TRUE(tm->TakeRefresh(ctx, QStringLiteral("Matters"), {}));
}

TEST_F(ThreadManagerTest, AnEntryWithoutItsWindowIsStillOpening)
{
    ThreadContext ctx;
    // An entry with no window set, as while a window is still opening.
    ASSERT_EQ(tm->AddThread(ctx, 1, QStringLiteral("Matters"), {}), Level::Done);
    // The second start finds no window to bring forward: refused, nothing breaks.
    start(QStringLiteral("Matters"), {}, StartResult::AlreadyOpen);
    // BringForward fails quietly: no prompt is shown and the entry stays.
    EXPECT_EQ(tm->BringForward(QStringLiteral("Matters"), {}), Level::Failed);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(ThreadManagerTest, ACommittedMatterMarksTheMatterListsWhichReloadOnFocus)
{
    MatterList* matters = start();
    // Two Matters lists told apart by sub id, plus Contacts, which does not show the Matter table.
    MatterList* second = start(QStringLiteral("Matters"), QStringLiteral("Closed"));
    MatterList* contacts = start(QStringLiteral("Contacts"));
    ASSERT_TRUE(matters && second && contacts);
    // Contacts is made active so that neither Matters list can reload straight away.
    activate(contacts);
    const int before = matters->reloads;
    const int contactsBefore = contacts->reloads;

    // Written from a context no window owns, so both Matters lists are marked.
    addMatter(QStringLiteral("Smith v Jones"));
    // Written by the second list itself: it is not marked, the first one is.
    addMatter(QStringLiteral("Brown"), &second->context());
    settle();
    EXPECT_EQ(matters->reloads, before); // marked only, until it gains focus

    activate(matters);
    // Gaining focus takes the mark and reloads once, listing both matters in code order.
    EXPECT_EQ(matters->reloads, before + 1);
    EXPECT_EQ(matters->shortNames, (QStringList{QStringLiteral("Smith v Jones"), QStringLiteral("Brown")}));
    activate(contacts);
    // Focus without a new mark does not reload.
    activate(matters);
    EXPECT_EQ(matters->reloads, before + 1); // the mark is taken once

    const int secondBefore = second->reloads;
    activate(second);
    EXPECT_EQ(second->reloads, secondBefore + 1); // marked by the other writer only
    // Contacts never reloads.
    EXPECT_EQ(contacts->reloads, contactsBefore);
}

TEST_F(ThreadManagerTest, ClosingAWindowUnregistersItAndRemembersItsPlace)
{
    MatterList* w = start();
    ASSERT_TRUE(w);
    QMdiSubWindow* sub = subWindowOf(w);
    // The geometry is set before closing so the next start can be checked against it.
    sub->setGeometry(20, 30, 400, 300);
    QPointer<MatterList> guard = w;
    EXPECT_TRUE(sub->close());
    settle();
    // Closing deletes the window, which the QPointer shows as null.
    EXPECT_FALSE(guard);
    EXPECT_EQ(entryCount(), 0);

    MatterList* again = start();
    ASSERT_TRUE(again);
    // A new window of the same name opens in the remembered place.
    EXPECT_EQ(subWindowOf(again)->geometry(), QRect(20, 30, 400, 300));
}

// A window docked in a frame is closed and brought forward through its dock
// widget; the frame around it is not the window's to close.
TEST_F(ThreadManagerTest, TheRegistryStopsAtADockWidget)
{
    QMainWindow frame;
    auto* dock = new QDockWidget(QStringLiteral("Toolbox"), &frame);
    auto* docked = new QWidget;
    dock->setWidget(docked);
    frame.addDockWidget(Qt::TopDockWidgetArea, dock);
    frame.show();
    ThreadContext ctx;
    ASSERT_EQ(tm->AddThread(ctx, 1, QStringLiteral("Toolbox"), {}), Level::Done);
    // The frame is a main window outside the MDI area, and the docked widget is registered
    // directly with SetThreadWindow.
    ASSERT_EQ(tm->SetThreadWindow(ctx, docked, QStringLiteral("Toolbox"), {}), Level::Done);

    dock->hide();
    // A repeated AddThread for an open name fails and shows the docked window's dock again.
    ASSERT_EQ(tm->AddThread(ctx, 1, QStringLiteral("Toolbox"), {}), Level::Failed);
    settle();
    EXPECT_TRUE(dock->isVisible()) << "a second start shows the docked window again";

    tm->Lock();
    // Walks every entry and posts a close to the Toolbox entry; names are compared after trimming.
    while (tm->NextThread() == Level::Done)
        if (tm->GetThreadId().trimmed() == QLatin1String("Toolbox"))
            tm->PostCloseRequest();
    tm->Unlock();
    settle();
    // The close reached the dock and hid it, while the frame stays shown.
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(frame.isVisible());
    // Unregisters the entry by hand while the context and frame still exist.
    tm->RemoveThread(ctx, QStringLiteral("Toolbox"), {});
}

TEST_F(ThreadManagerTest, FrameGeometryComesFromTheMdiArea)
{
    // Width and Height report the size of the MDI area's viewport.
    EXPECT_EQ(tm->GetAppProperty(AppProperty::Width), area->viewport()->width());
    EXPECT_EQ(tm->GetAppProperty(AppProperty::Height), area->viewport()->height());
    tm->SetAppProperty(AppProperty::XPos, 15);
    EXPECT_EQ(tm->GetAppProperty(AppProperty::XPos), 15);
    // An unknown property answers 0 and shows a message naming its number.
    EXPECT_EQ(tm->GetAppProperty(AppProperty(12345)), 0);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().text, QStringLiteral("unknown property : 12345"));
}

TEST_F(ThreadManagerTest, TheActiveWindowFollowsFocusAndIsClearedWhenItEnds)
{
    MatterList* matters = start();
    MatterList* contacts = start(QStringLiteral("Contacts"));
    activate(contacts);
    activate(matters);
    // Activation makes Matters the active thread, both by name and by its context's id.
    EXPECT_EQ(tm->GetActiveThreadId(), QStringLiteral("Matters"));
    EXPECT_EQ(tm->GetActiveThread(), matters->context().threadId());
    subWindowOf(matters)->close();
    settle();
    // Once the active window closes, Matters is no longer reported as active.
    EXPECT_NE(tm->GetActiveThreadId(), QStringLiteral("Matters"));
}

} // namespace
} // namespace zarn::test

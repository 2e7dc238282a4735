/*
 * Tests a modal record form opened from a list window: how it writes, cancels, validates, merges
 * with other writers, waits for a busy data file, restores field values and obeys access rights.
 * `run` queues a zero-delay timer with the form as context, so each test's step runs inside
 * `Run`'s event loop once the form is up, and `Run` returns only after the step closes the form.
 * The fixture keeps one list window started in `SetUp`, whose context carries `GlobalRequest` into
 * the form and `GlobalResponse` out of it. `prompts()` records each message and question shown and
 * supplies the answer a test gave beforehand. While a form is open, `GetModalThread` is non-zero
 * and no other window may start.
 */
#include "framework/windows/AppFormManager.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "dictionary/JournalMode.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

class AppFormManagerTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // `list` is a `QPointer`, so a list window that gets deleted reads as null rather than
        // dangling.
        auto* w = new MatterList;
        list = w;
        ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
        // `settle()` is left to run after the start succeeds, so each test begins with the list
        // window already up.
        settle();
    }

    // Runs the form, doing `step` once it is on screen.
    Response run(MatterForm& form, Request request, std::function<void()> step)
    {
        // The form takes its request from the list's context, so it has to be set before `Run` is
        // called.
        list->context().GlobalRequest = request;
        // The timer uses the form as its context, so the step is dropped if the form is gone
        // before the loop runs it.
        QTimer::singleShot(0, &form, std::move(step));
        return form.Run();
    }

    // Reads every matter row again on each call, so sizes and values reflect writes made since the
    // last call.
    std::vector<Matter> matters() { return test::rowsOf(list->context().file<Matter>(), Matter::CodeKey); }

    QPointer<MatterList> list;
};

TEST_F(AppFormManagerTest, OkWritesTheNewRecordAndCompletes)
{
    MatterForm form(list->context(), std::nullopt, list);
    const Response r = run(form, Request::Insert, [&] {
        EXPECT_NE(tm->GetModalThread(), 0); // busy while the form is open
        form.shortName->setText(QStringLiteral("Smith v Jones"));
        form.ok->click();
    });
    EXPECT_EQ(r, Response::Completed);
    EXPECT_EQ(list->context().GlobalResponse, Response::Completed);
    EXPECT_EQ(tm->GetModalThread(), 0);
    ASSERT_EQ(matters().size(), 1u);
    EXPECT_EQ(matters().front().ShortName, QStringLiteral("Smith v Jones"));
    // The code the form reports as saved is the job code of the one row written.
    EXPECT_EQ(form.savedCode, matters().front().JobCode);
    EXPECT_EQ(form.parentWidget(), list.data()); // handed back to its owner
}

// Cancel, Escape and the window's close button give typed changes up only
// once the user says so; No goes back to the form with what was typed, and
// nothing is written either way.
TEST_F(AppFormManagerTest, CancellingTypedChangesAsksFirst)
{
    const QString lost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
    // The three ways of cancelling, each run through the same No-then-Yes sequence.
    const std::pair<const char*, std::function<void(MatterForm&)>> ways[] = {
        {"Cancel", [](MatterForm& f) { QTest::mouseClick(f.cancel, Qt::LeftButton); }},
        {"Escape", [](MatterForm& f) { QTest::keyClick(f.shortName, Qt::Key_Escape); }},
        {"close button", [](MatterForm& f) { f.window()->close(); }},
    };
    for (const auto& [way, cancel] : ways) {
        SCOPED_TRACE(way);
        prompts().clear();
        MatterForm form(list->context());
        bool stayed = false;
        QString kept;
        const Response r = run(form, Request::Insert, [&] {
            QTest::keyClicks(form.shortName, QStringLiteral("Never Saved"));
            // The No answer must leave the form visible with its typed text; only the Yes before
            // the second cancel lets it close.
            prompts().answer(Button::No);
            cancel(form);
            stayed = form.window()->isVisible();
            kept = form.shortName->text();
            prompts().answer(Button::Yes);
            cancel(form);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(kept, QStringLiteral("Never Saved"));
        EXPECT_EQ(r, Response::Cancelled);
        EXPECT_EQ(list->context().GlobalResponse, Response::Cancelled);
        // The same question is asked once for each cancel attempt, and both attempts must give the
        // exact same text.
        EXPECT_EQ(prompts().shown(), (QStringList{lost, lost}));
        EXPECT_TRUE(matters().empty());
        EXPECT_EQ(tm->GetModalThread(), 0);
    }
}

// Nothing to lose, nothing asked: a form left as it opened (or typed back to
// that), and a form that only shows a record.
TEST_F(AppFormManagerTest, CancellingWithoutChangesClosesAtOnce)
{
    addMatter(QStringLiteral("Original"));
    struct Case {
        const char* what;
        Request request;
        QString typed; // over the short name; null: nothing typed
    };
    // The typed-back case shows changes are judged by value, not by whether a key was pressed; the
    // view case shows a form that only shows a record never asks, even after typing.
    const Case cases[] = {
        {"unchanged", Request::Change, QString()},
        {"typed back", Request::Change, QStringLiteral("Original")},
        {"viewed", Request::View, QStringLiteral("Looked at")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        MatterForm form(list->context(), matters().front());
        const Response r = run(form, c.request, [&] {
            if (!c.typed.isNull()) {
                // Selecting all first makes the typed text replace the short name instead of
                // adding to it.
                form.shortName->selectAll();
                QTest::keyClicks(form.shortName, c.typed);
            }
            QTest::keyClick(form.shortName, Qt::Key_Escape);
        });
        EXPECT_EQ(r, Response::Cancelled);
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(matters().front().ShortName, QStringLiteral("Original"));
    }
}

TEST_F(AppFormManagerTest, AnInvalidFormStaysOpenUntilCorrected)
{
    MatterForm form(list->context());
    bool firstTry = true;
    const Response r = run(form, Request::Insert, [&] {
        // Called with the short name still empty, the save is refused with one message titled
        // "Update Matter" and the form stays open for the correction that follows.
        firstTry = form.TakeCompleted();
        form.shortName->setText(QStringLiteral("Brown"));
        form.ok->click();
    });
    EXPECT_FALSE(firstTry);
    EXPECT_EQ(r, Response::Completed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Update Matter"));
    // One row, so the refused first try wrote nothing.
    EXPECT_EQ(matters().size(), 1u);
}

// Another writer's changes since the form read the row are kept; only a field
// that both changed, to different values, refuses the save.
TEST_F(AppFormManagerTest, ARecordChangedElsewhereIsMergedUnlessBothChangedAField)
{
    addMatter(QStringLiteral("Original"));
    const Matter read = matters().front();

    // Another window changes the row after the form read it: a field of the
    // form and a total that the form never shows.
    ThreadContext other;
    Matter theirs = read;
    theirs.Reference = QStringLiteral("theirs");
    theirs.TotalValue = Decimal(12345, 2);
    {
        WriteTransaction tx(other);
        ASSERT_TRUE(other.file<Matter>().update(theirs).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }

    struct Case {
        const char* what;
        QString shortName, reference;
        bool saved;
        QString expectedShortName;
    };
    // First, both sides change the reference to different values, so the save is refused. Second,
    // both set it to the same value, so it saves. Third, the form changes only the short name, so
    // it saves and their reference and total are kept.
    const Case cases[] = {
        {"both changed the reference", QStringLiteral("Mine"), QStringLiteral("mine"), false,
         QStringLiteral("Original")},
        {"both set the reference alike", QStringLiteral("Original"), QStringLiteral("theirs"), true,
         QStringLiteral("Original")},
        {"the form changed another field", QStringLiteral("Again"), QString(), true, QStringLiteral("Again")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        MatterForm form(list->context(), read);
        bool saved = false;
        const Response r = run(form, Request::Change, [&] {
            form.shortName->setText(c.shortName);
            // An empty reference means the form's reference field is left as it was read.
            if (!c.reference.isEmpty())
                form.reference->setText(c.reference);
            saved = form.TakeCompleted();
            if (!saved) {
                prompts().answer(Button::Yes); // the refused changes are given up
                form.cancel->click();
            }
        });
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(r, c.saved ? Response::Completed : Response::Cancelled);
        if (!c.saved) {
            // The refusal is the first of the two messages; the other belongs to the cancel that
            // follows.
            ASSERT_EQ(prompts().messages().size(), 2u);
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Record Was Not Updated"));
        }
        const Matter now = matters().front();
        EXPECT_EQ(now.ShortName, c.expectedShortName);
        // In every case the other writer's reference and total survive, whether or not the form's
        // save went through.
        EXPECT_EQ(now.Reference, QStringLiteral("theirs"));
        EXPECT_EQ(now.TotalValue, Decimal(12345, 2));
    }
}

// Another station writing: a save waits for it as long as a user waits,
// under the busy cursor; past that it says so in plain words and the form
// stays open with what was typed. With the file's log, and with the rollback
// journal of a file shared by stations on several computers.
class AnotherStationWritingTest : public AppFormManagerTest, public testing::WithParamInterface<bool> {
protected:
    TempDataFile makeDataFile() override
    {
        TempDataFile f = AppFormManagerTest::makeDataFile();
        if (GetParam()) {
            // The mark is written through a separate raw connection before the fixture opens the
            // file.
            EXPECT_EQ(exec(f.path(), "PRAGMA user_version=" + QByteArray::number(kSharedFileMark)), SQLITE_OK);
        }
        return f;
    }
    static int exec(const QString& path, const QByteArray& sql)
    {
        sqlite3* db = nullptr;
        int rc = sqlite3_open(QFile::encodeName(path).constData(), &db);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        // Close is called even when open failed, because `sqlite3_open` can return a handle on
        // failure and closing a null handle does nothing.
        sqlite3_close(db);
        return rc;
    }
    // Another station's connection, holding the file's write lock.
    static sqlite3* holdWriteLock(const QString& path)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // `BEGIN IMMEDIATE` takes the write lock at once, so every other writer gets busy until
        // `letGo` runs.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        return db;
    }
    static void letGo(sqlite3* db)
    {
        // Rolling back releases the lock without writing anything.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A window's context, opened with the wait the program has then.
    std::unique_ptr<ThreadContext> stationContext(int busyMs)
    {
        // The busy wait is taken when a connection opens, so it is set around
        // `connection(nullptr)` and then put back, leaving later contexts with the default.
        setBusyTimeout(busyMs);
        auto ctx = std::make_unique<ThreadContext>();
        EXPECT_NE(ctx->connection(nullptr), nullptr);
        setBusyTimeout(kDefaultBusyTimeout);
        ctx->GlobalRequest = Request::Insert;
        return ctx;
    }
    std::optional<QString> savedName()
    {
        const std::vector<Matter> all = matters();
        // Empty when there are no rows or more than one, so a duplicate save cannot pass.
        return all.size() == 1 ? std::optional(all.front().ShortName) : std::nullopt;
    }
};

INSTANTIATE_TEST_SUITE_P(JournalModes, AnotherStationWritingTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Rollback" : "Wal"; });

TEST_P(AnotherStationWritingTest, ASaveWaitsLongerThanASecondForIt)
{
    std::unique_ptr<ThreadContext> ctx = stationContext(kDefaultBusyTimeout);
    sqlite3* other = holdWriteLock(file->path());
    // The station thread starts its 2.5 s hold only once the save has begun, so the wait is timed
    // from the click.
    std::atomic<bool> saving{false};
    std::thread station([&] {
        while (!saving.load())
            std::this_thread::yield();
        // The other station's write: longer than the one second a save used
        // to wait, well inside the wait a user is given.
        QThread::msleep(2500);
        letGo(other);
    });
    MatterForm form(*ctx, std::nullopt, list);
    QTimer::singleShot(0, &form, [&] {
        form.shortName->setText(QStringLiteral("Saved after the wait"));
        saving.store(true);
        form.ok->click();
        // If the save was refused, cancelling lets `Run` return, so the test fails on its checks
        // instead of hanging.
        if (form.window()->isVisible()) // the save was refused
            form.cancel->click();
    });
    const Response r = form.Run();
    station.join();
    EXPECT_EQ(r, Response::Completed);
    // gtest evaluates the streamed text only when the check fails, so `front()` is reached only
    // when a message exists.
    EXPECT_TRUE(prompts().messages().empty()) << prompts().messages().front().text.toStdString();
    EXPECT_EQ(savedName(), QStringLiteral("Saved after the wait"));
    // After the wait, the busy cursor has been taken down.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(AnotherStationWritingTest, PastTheWaitTheSaveSaysSoAndTheFormKeepsItsText)
{
    // A 200 ms wait gives up quickly while the lock is still held, so the first save is refused.
    std::unique_ptr<ThreadContext> ctx = stationContext(200);
    sqlite3* other = holdWriteLock(file->path());
    MatterForm form(*ctx, std::nullopt, list);
    bool firstTry = true, stillOpen = false;
    QString kept;
    QCursor* cursorAtMessage = nullptr;
    QTimer::singleShot(0, &form, [&] {
        form.shortName->setText(QStringLiteral("Typed while busy"));
        firstTry = form.TakeCompleted();
        // This is read after the refused save returns; null means the busy cursor was not left on
        // for the message.
        cursorAtMessage = QGuiApplication::overrideCursor();
        kept = form.shortName->text();
        stillOpen = form.window()->isVisible();
        // The lock is released before the retry, so the second Ok succeeds and `Run` returns
        // `Completed`.
        letGo(other);
        form.ok->click(); // tried again once the other station is done
    });
    const Response r = form.Run();
    EXPECT_FALSE(firstTry);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, QStringLiteral("Typed while busy"));
    EXPECT_EQ(cursorAtMessage, nullptr);
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage& m = prompts().messages().front();
    EXPECT_EQ(m.title, QStringLiteral("Record was not updated"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Another station was busy saving to the data file")))
        << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("Try saving again"))) << m.text.toStdString();
    EXPECT_FALSE(m.text.contains(QStringLiteral("support"), Qt::CaseInsensitive)) << m.text.toStdString();
    EXPECT_EQ(r, Response::Completed);
    EXPECT_EQ(savedName(), QStringLiteral("Typed while busy"));
}

TEST_F(AppFormManagerTest, CtrlBackspacePutsTheFieldsValueBack)
{
    addMatter(QStringLiteral("Original"));
    MatterForm form(list->context(), matters().front());
    // Given a history, the reference goes back to that value rather than to the one read from the
    // record, while the short name, which has none, goes back to the value read.
    form.setFieldHistory(form.reference, QStringLiteral("from the last save"));
    run(form, Request::Change, [&] {
        form.shortName->setText(QStringLiteral("Typed over"));
        form.reference->setText(QStringLiteral("Typed too"));
        for (QLineEdit* field : {form.shortName, form.reference}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
            QCoreApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(form.shortName->text(), QStringLiteral("Original"));
        EXPECT_EQ(form.reference->text(), QStringLiteral("from the last save"));
        prompts().answer(Button::Yes); // the value put back is given up
        form.cancel->click();
    });
}

TEST_F(AppFormManagerTest, TheRequestNeedsItsRight)
{
    auto rights = allRights();
    // `areaElement` gives a one-based position, hence the minus one. The matters area gets only
    // Access and Edit, so Change is allowed but Insert is refused.
    rights[std::size_t(*areaElement(Area::Matters) - 1)] = Right::Access | Right::Edit;
    GlobalSecurity().SetUser(5, {}, {}, rights);

    MatterForm insert(list->context());
    list->context().GlobalRequest = Request::Insert;
    // A refused request returns `Cancelled` with one "Access Restricted" message, and the form
    // never holds the modal slot.
    EXPECT_EQ(insert.Run(), Response::Cancelled);
    EXPECT_EQ(insert.level(), Level::FormRefused);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));
    EXPECT_EQ(tm->GetModalThread(), 0);

    addMatter(QStringLiteral("Editable"));
    MatterForm change(list->context(), matters().front());
    EXPECT_EQ(run(change, Request::Change, [&] { change.ok->click(); }), Response::Completed);
}

TEST_F(AppFormManagerTest, NoWindowStartsWhileAFormIsOpen)
{
    MatterForm form(list->context());
    run(form, Request::Insert, [&] {
        // While the form is open, starting another window is refused, and the list's own
        // sub-window will not close.
        EXPECT_EQ(tm->startWindow(new MatterList(QStringLiteral("Contacts"))), StartResult::Refused);
        EXPECT_FALSE(subWindowOf(list)->close()); // the list has an open form
        form.cancel->click();
    });
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Zarn"));
    // Once the form has closed, the same start succeeds.
    EXPECT_EQ(tm->startWindow(new MatterList(QStringLiteral("Contacts"))), StartResult::Opened);
}

} // namespace
} // namespace zarn::test

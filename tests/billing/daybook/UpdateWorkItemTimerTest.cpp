#include <functional>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "billing/daybook/TimeEntryControls.h"
#include "billing/daybook/UpdateWorkItemTimer.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/tables/Matter.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "platform/Prompt.h"
#include "tests/billing/daybook/DayBookFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

constexpr int64_t kMinute = 60 * 1000; // of the clock, in milliseconds

class UpdateWorkItemTimerTest : public DayBookFixture {
protected:
    void SetUp() override
    {
        DayBookFixture::SetUp();
        job = addMatter(QStringLiteral("Brown"), GST::Exclusive, "200.00");
    }
    // A timer on a clock the test moves.
    UpdateWorkItemTimer* open(int32_t workItem, StartResult expected = StartResult::Opened)
    {
        auto* t = new UpdateWorkItemTimer(QString::number(job), QString::number(workItem), [this] { return *now; });
        EXPECT_EQ(tm->startWindow(t), expected);
        settle();
        return expected == StartResult::Opened ? t : nullptr;
    }

    // Close asks: No keeps the timer open, Yes closes it.
    void closeAnsweringNoThenYes(QPointer<UpdateWorkItemTimer>& t)
    {
        prompts().answer(Button::No);
        QTest::mouseClick(t->closeButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(t && t->isVisible());
        prompts().answer(Button::Yes);
        QTest::mouseClick(t->closeButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(t.isNull() || !t->isVisible());
    }

    std::shared_ptr<int64_t> now = std::make_shared<int64_t>(1000);
    int32_t job = 0;
};

TEST_F(UpdateWorkItemTimerTest, TimesANewEntryAndSavesIt)
{
    // Started by name, as the matter list and the day book start it.
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                       {QString::number(job), QStringLiteral("0")}),
              StartResult::Opened);
    settle();
    auto* byName = openWindow<UpdateWorkItemTimer>();
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->windowTitle(), QLatin1String("Timer:Brown"));
    // One per matter.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                       {QString::number(job), QStringLiteral("0")}),
              StartResult::AlreadyOpen);
    byName->close(); // never started: no question
    settle();

    UpdateWorkItemTimer* t = open(0);
    ASSERT_NE(t, nullptr);
    t->start();
    // The clock shows the seconds; the duration charged is the one the
    // field and the list show, to the nearest minute.
    *now += 90 * kMinute + 5 * 1000;
    t->tick();
    EXPECT_EQ(t->elapsedLabel()->text(), QLatin1String("1:30:05"));
    const WorkItems timed = t->controls()->entry();
    EXPECT_EQ(timed.Quantity, dec("540001"));
    EXPECT_EQ(t->controls()->quantityField()->text(), QLatin1String("1:30"));
    EXPECT_EQ(GetFormattedQuantity(quantityText(timed.Quantity), timed.QuantityType), QLatin1String("1 hr 30 mins"));
    EXPECT_EQ(timed.Price, dec("300.00")); // 200.00 an hour for 90 minutes
    t->stop();
    *now += 60 * kMinute; // stopped: no time counts
    t->tick();
    EXPECT_EQ(t->stopwatch().elapsed(), 540500);

    // Closing with time on it asks first; No keeps it.
    prompts().answer(Button::No);
    t->close();
    settle();
    EXPECT_EQ(prompts().shown().back(), QStringLiteral("Timer|Are you sure you want to discard this timer?"));
    ASSERT_TRUE(t->isVisible());

    prompts().answer(Button::Ok); // the hh:mm notice
    t->controls()->setTexts(QStringLiteral("Conference"), QString());
    ASSERT_TRUE(t->save());
    settle();
    const std::vector<WorkItems> rows = test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job});
    ASSERT_FALSE(rows.empty());
    const WorkItems saved = rows.front();
    EXPECT_EQ(saved.ItemType, 1);
    EXPECT_EQ(saved.Quantity, dec("540001"));
    EXPECT_EQ(saved.Price, dec("300.00"));
    EXPECT_EQ(saved.AdditionalText, QLatin1String("Conference"));
    EXPECT_EQ(openWindow<UpdateWorkItemTimer>(), nullptr);
}

// A timer saved after another station deleted the user signed on here writes
// no entry: the station is told and signed off, and the timer stays open
// with its figures and text.
TEST_F(UpdateWorkItemTimerTest, ATimerOfAUserDeletedElsewhereSavesNothing)
{
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    QPointer<UpdateWorkItemTimer> t = open(0);
    ASSERT_NE(t, nullptr);
    t->start();
    *now += 30 * kMinute;
    t->tick();
    t->controls()->setTexts(QStringLiteral("Conference"), QString());
    deleteUserElsewhere(*ctx, clerk);

    prompts().clear();
    prompts().answer(Button::Ok); // the hh:mm notice
    EXPECT_FALSE(t->save());
    settle();
    EXPECT_TRUE(test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job}).empty());
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(shown.filter(QStringLiteral("|Clerk is no longer a user of this data file")).size(), 1);
    EXPECT_EQ(shown.filter(QStringLiteral("Your changes were not saved: this station is signed off.")).size(), 1);
    // The file was taken: the timer's words for a file it could not take are not said.
    EXPECT_TRUE(shown.filter(QStringLiteral("Couldn't logout")).isEmpty());
    ASSERT_TRUE(t && t->isVisible());
    EXPECT_EQ(t->controls()->textField()->text(), QStringLiteral("Conference"));
    EXPECT_EQ(t->controls()->quantityField()->text(), QLatin1String("0:30"));
    prompts().answer(Button::Yes); // the timer is given up
    t->close();
    settle();
}

// What the timer's field and the list show is what is charged: the duration
// to the nearest minute, never the seconds past it unseen.
TEST_F(UpdateWorkItemTimerTest, ChargesTheDurationItShows)
{
    struct Case {
        int64_t ms; // of the clock
        const char* field;
        const char* listed;
        const char* price; // at 200.00 an hour
    };
    const Case cases[] = {
        {65810, "0:01", "1 min", "3.33"},
        {89990, "0:01", "1 min", "3.33"},
        {90000, "0:02", "2 mins", "6.67"},
        {3599990, "1:00", "1 hr", "200.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        UpdateWorkItemTimer* t = open(0);
        ASSERT_NE(t, nullptr);
        t->start();
        *now += c.ms;
        t->tick();
        t->stop();
        const WorkItems timed = t->controls()->entry();
        EXPECT_EQ(t->controls()->quantityField()->text(), QLatin1String(c.field));
        EXPECT_EQ(GetFormattedQuantity(quantityText(timed.Quantity), timed.QuantityType), QLatin1String(c.listed));
        EXPECT_EQ(timed.Price, dec(c.price));
        prompts().answer(Button::Yes); // discard
        t->close();
        settle();
    }
}

// Typing into the invoice text opens the editor; the key that opened it and
// every one typed after it are kept, in order.
TEST_F(UpdateWorkItemTimerTest, TypingIntoTheInvoiceTextKeepsEveryCharacter)
{
    UpdateWorkItemTimer* t = open(0);
    ASSERT_NE(t, nullptr);
    QApplication::setActiveWindow(t->window());
    t->controls()->textField()->setFocus(Qt::MouseFocusReason);
    whenShown<AdditionalTextEditor>([](AdditionalTextEditor& e) {
        EXPECT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == e.window(); }, 30000))
            << "the editor never became the active window";
        if (QWidget* focus = QApplication::focusWidget()) {
            QTest::keyClicks(focus, QStringLiteral("erusing the brief"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); // Save and Exit
        }
        if (e.isVisible())
            e.TakeCancelled();
    });
    QTest::keyClick(t->controls()->textField(), 'P');
    EXPECT_EQ(t->controls()->entry().AdditionalText, QLatin1String("Perusing the brief"));

    // Cancel keeps the text as it was, without the key that opened the editor.
    whenShown<AdditionalTextEditor>([](AdditionalTextEditor& e) { e.TakeCancelled(); });
    QTest::keyClick(t->controls()->textField(), 'X');
    EXPECT_EQ(t->controls()->entry().AdditionalText, QLatin1String("Perusing the brief"));
    prompts().answer(Button::Yes); // the typed text is given up
    t->close();
    settle();
}

// A timer that never ran still holds what was typed into its entry: its
// Close asks, as it does once the clock has run; No keeps the entry.
TEST_F(UpdateWorkItemTimerTest, AnEntryTypedIntoAsksBeforeItIsThrownAway)
{
    const QString discard = QStringLiteral("Timer|Are you sure you want to discard this timer?");
    struct Case {
        const char* what;
        std::function<void(UpdateWorkItemTimer&)> type;
    };
    const Case cases[] = {
        {"a duration",
         [](UpdateWorkItemTimer& t) {
             QLineEdit* duration = t.controls()->quantityField();
             duration->setFocus(Qt::MouseFocusReason);
             duration->selectAll();
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0:15"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }},
        {"an invoice text",
         [](UpdateWorkItemTimer& t) { t.controls()->setTexts(QStringLiteral("Call with Brisbane Legal"), QString()); }},
    };
    const int64_t entries = test::counted(ctx->file<WorkItems>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                           {QString::number(job), QStringLiteral("0")}),
                  StartResult::Opened);
        settle();
        QPointer<UpdateWorkItemTimer> t = openWindow<UpdateWorkItemTimer>();
        ASSERT_TRUE(t);
        QApplication::setActiveWindow(t->window());
        c.type(*t);
        ASSERT_EQ(t->stopwatch().elapsed(), 0);

        ASSERT_NO_FATAL_FAILURE(closeAnsweringNoThenYes(t));
        EXPECT_EQ(prompts().shown(), (QStringList{discard, discard}));
        EXPECT_EQ(test::counted(ctx->file<WorkItems>()), entries);
    }
}

// A resumed entry continues from its recorded duration in its own type.
TEST_F(UpdateWorkItemTimerTest, ResumesFromTheRecordedDuration)
{
    struct Case {
        const char* quantity;
        const char* type;
        int64_t accumulated; // hundredths
        const char* after20; // the duration 20 minutes later
    };
    const Case cases[] = {
        {"1.50", "H", 540000, "1.83"},
        {"45", "M", 270000, "65.00"},
        {"366001", "X", 366000, "1:21"},
        {"1", "H", 360000, "1.33"}, // 80 minutes: 79.9998 rounds to 80 first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + c.type);
        const WorkItems w = addEntry(job, c.quantity, c.type, "100.00");
        UpdateWorkItemTimer* t = open(w.WORKITEMCODE);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->stopwatch().elapsed(), c.accumulated);
        t->start();
        *now += 20 * kMinute;
        t->tick();
        t->stop();
        EXPECT_EQ(t->controls()->quantityField()->text(), QLatin1String(c.after20));
        prompts().answer(Button::Yes); // discard
        t->close();
        settle();
    }
}

// A resumed entry's recorded time is already stored: its timer closed
// untouched goes at once, as the day book resumes it; once its clock has
// counted on, Close asks, and No keeps it.
TEST_F(UpdateWorkItemTimerTest, AResumedTimerAsksOnlyOnceItHasCountedOn)
{
    const QString discard = QStringLiteral("Timer|Are you sure you want to discard this timer?");
    const WorkItems w = addEntry(job, "1.50", "H", "100.00");
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                       {QString::number(job), QString::number(w.WORKITEMCODE)}),
              StartResult::Opened);
    settle();
    QPointer<UpdateWorkItemTimer> untouched = openWindow<UpdateWorkItemTimer>();
    ASSERT_TRUE(untouched);
    ASSERT_EQ(untouched->stopwatch().elapsed(), 540000);
    prompts().clear();
    QTest::mouseClick(untouched->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(untouched.isNull() || !untouched->isVisible());
    EXPECT_EQ(prompts().shown(), QStringList());

    QPointer<UpdateWorkItemTimer> t = open(w.WORKITEMCODE);
    ASSERT_TRUE(t);
    QTest::mouseClick(t->startButton(), Qt::LeftButton);
    *now += 2 * kMinute;
    QTest::mouseClick(t->stopButton(), Qt::LeftButton);
    ASSERT_EQ(t->stopwatch().elapsed(), 540000 + 12000);
    ASSERT_NO_FATAL_FAILURE(closeAnsweringNoThenYes(t));
    EXPECT_EQ(prompts().shown(), (QStringList{discard, discard}));
    EXPECT_EQ(stored(w.WORKITEMCODE)->Quantity, dec("1.50"));
}

TEST_F(UpdateWorkItemTimerTest, RefusesWhatCannotBeResumed)
{
    const WorkItems days = addEntry(job, "0.5", "D", "400.00");
    const WorkItems fixed = addEntry(job, "75", "F", "75.00");
    const WorkItems billed = addEntry(job, "1", "H", "200.00", QStringLiteral("Billed"), 4);
    const QString notMinutes =
        QStringLiteral("Resume Timer|You cannot resume a timer that is not based on either Minutes or Hours!");
    for (const auto& [code, shown] :
         {std::pair{days.WORKITEMCODE, notMinutes}, std::pair{fixed.WORKITEMCODE, notMinutes},
          std::pair{billed.WORKITEMCODE,
                    QStringLiteral("Resume Timer|You cannot resume a timer that has already been invoiced!")},
          std::pair{999999, QStringLiteral("|Couldnt locate work item")}}) {
        SCOPED_TRACE(shown.toStdString());
        open(code, StartResult::Refused);
        EXPECT_EQ(prompts().shown().back(), shown);
    }
    job = 0;
    open(0, StartResult::Refused);
    EXPECT_EQ(prompts().shown().back(), QStringLiteral("Timer|No matter has been selected for the timer."));
}

// An entry invoiced while its timer ran stays on its invoice as it was.
TEST_F(UpdateWorkItemTimerTest, AnEntryInvoicedMeanwhileIsNotWrittenBack)
{
    const WorkItems w = addEntry(job, "1", "H", "200.00");
    UpdateWorkItemTimer* t = open(w.WORKITEMCODE);
    ASSERT_NE(t, nullptr);
    t->start();
    *now += 30 * kMinute;
    t->tick();
    WorkItems billed = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {w.WORKITEMCODE});
    billed.InvoiceCode = 8;
    ASSERT_TRUE(ctx->file<WorkItems>().update(billed).isOk());
    prompts().answer(Button::Ok); // the hh:mm notice
    EXPECT_FALSE(t->save());
    EXPECT_EQ(prompts().shown().back(),
              QStringLiteral("Resume Timer|You cannot resume a timer that has already been invoiced!"));
    EXPECT_EQ(stored(w.WORKITEMCODE)->InvoiceCode, 8);
    EXPECT_EQ(stored(w.WORKITEMCODE)->Quantity, dec("1.00"));
    prompts().answer(Button::Yes);
    t->close();
    settle();
}

// An entry another user changed while its timer ran keeps that change: the
// save is refused in the same words as a stale edit, and the timer stays open
// with what it counted.
TEST_F(UpdateWorkItemTimerTest, AnEntryChangedMeanwhileIsNotWrittenOver)
{
    const WorkItems w = addEntry(job, "1", "H", "200.00");
    QPointer<UpdateWorkItemTimer> t = open(w.WORKITEMCODE);
    ASSERT_NE(t, nullptr);
    t->start();
    *now += 30 * kMinute;
    t->tick();
    WorkItems edited = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {w.WORKITEMCODE});
    edited.AdditionalText = QStringLiteral("Read brief and advise on merits");
    ASSERT_TRUE(ctx->file<WorkItems>().update(edited).isOk());
    prompts().answer(Button::Ok); // the hh:mm notice
    EXPECT_FALSE(t->save());
    EXPECT_TRUE(prompts().shown().back().startsWith(
        QStringLiteral("|Couldn't update record|This record was changed by another station.")))
        << prompts().shown().back().toStdString();
    EXPECT_EQ(stored(w.WORKITEMCODE)->AdditionalText, QStringLiteral("Read brief and advise on merits"));
    EXPECT_EQ(stored(w.WORKITEMCODE)->Quantity, dec("1.00"));
    ASSERT_TRUE(t && t->isVisible());
    closeAnsweringNoThenYes(t);
}

// Another station deletes the matter while its timer runs: Stop names the
// matter (once, not at every tick), and Save refuses by the matter's name
// with nothing written, the timer staying open with what it counted.
TEST_F(UpdateWorkItemTimerTest, AMatterDeletedMeanwhileIsNamedAtStopAndSave)
{
    QPointer<UpdateWorkItemTimer> t = open(0);
    ASSERT_NE(t, nullptr);
    t->start();
    *now += 30 * kMinute;
    t->tick();
    {
        ThreadContext other;
        const Status s = other.relate<Matter>().remove(*test::fetched(other.file<Matter>(), Matter::CodeKey, {job}));
        ASSERT_TRUE(s) << s.message.toStdString();
    }
    prompts().clear();
    *now += 5 * kMinute;
    t->stop();
    t->tick();
    ASSERT_EQ(prompts().shown().size(), 1u);
    EXPECT_EQ(prompts().shown().front(),
              QStringLiteral("Matter Not Found|The matter Brown has been deleted by another station. This time entry "
                             "cannot be saved to it."));
    prompts().answer(Button::Ok); // the hh:mm notice
    t->controls()->setTexts(QStringLiteral("Conference"), QString());
    EXPECT_FALSE(t->save());
    EXPECT_EQ(prompts().shown().back(),
              QStringLiteral("Matter Not Found|The matter Brown has been deleted by another station. Nothing was "
                             "saved.|The timer's figures are still shown: note them before you close the timer."));
    EXPECT_TRUE(test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job}).empty());
    EXPECT_EQ(t->elapsedLabel()->text(), QLatin1String("0:35:00"));
    ASSERT_TRUE(t && t->isVisible());
    closeAnsweringNoThenYes(t);
}

} // namespace
} // namespace zarn::test

/*
 * Tests the day book window and the period choice behind it. They cover the period and its totals,
 * entries made, changed and deleted in place, writes refused once the signed-on user was deleted
 * at another station, spell checking of unbilled texts, and a snapshot's fixed period. The fixture
 * opens the window through the thread manager, sets a one-day range, and counts entries rather
 * than display lines. Prompts are recorded, and an answer is queued before the click that asks for
 * it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "billing/daybook/EditDayBook.h"
#include "billing/daybook/TimeEntryControls.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "costing/timecosting/ShowWhatPeriod.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Matter.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/windows/FormFields.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/billing/daybook/DayBookFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// A checker that corrects one word and can be told to stop.
class ReplacingSpeller final : public SpellCheckerClass {
public:
    // Each call is counted. When the count reaches cancelAt, the text is left alone and Failed
    // stops the walk. A cancelAt of 0 never matches, because checked is at least 1.
    Level CheckText(QString& text, bool) override
    {
        ++checked;
        if (cancelAt == checked)
            return Level::Failed;
        text.replace(QStringLiteral("teh"), QStringLiteral("the"));
        return Level::Done;
    }
    int checked = 0;
    int cancelAt = 0;
};

class EditDayBookTest : public DayBookFixture {
protected:
    // A day with no entries of the practice's own.
    const int32_t day = DateTime::fromYmd(2040, 1, 10);

    // The default arguments {0, 0} open the day book itself; a date pair opens a snapshot of that
    // period.
    EditDayBook* open(const QVariantList& args = {0, 0})
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditDayBook"), args), StartResult::Opened);
        settle();
        EditDayBook* w = openWindow<EditDayBook>();
        if (w)
            w->list().finishLoading();
        return w;
    }
    void showDay(EditDayBook* w)
    {
        // Choice 5 keeps the given range, as ShowWhatPeriodTest shows, so the list covers the one
        // day.
        w->setShowWhat(5);
        w->setRange(day, day);
        w->list().finishLoading();
        settle();
    }
    int rowsOf(EditDayBook* w)
    {
        int n = 0;
        // An entry shown on several lines counts once, by its first line; header rows are skipped.
        for (const DisplayRow& r : w->list().rows())
            n += !r.header && r.lineNo == 1;
        return n;
    }
};

TEST(ShowWhatPeriodTest, PeriodsEndTodayAndDateRangeKeepsItsDates)
{
    const int32_t march10 = DateTime::fromYmd(2026, 3, 10);
    const int32_t march31 = DateTime::fromYmd(2026, 3, 31);
    struct Case {
        int choice;
        int32_t today;
        ShowWhatPeriod expected;
    };
    const ShowWhatPeriod kept{100, 200};
    // Choice 2 ends today and spans 7 days, March 4 to 10. Choice 3 runs from the 1st of the
    // month, and choice 4 spans 91 days. Choice 5 answers kept unchanged.
    const Case cases[] = {
        {1, march10, {march10, march10}},
        {2, march10, {DateTime::fromYmd(2026, 3, 4), march10}},
        {3, march31, {DateTime::fromYmd(2026, 3, 1), march31}}, // 31 days
        {4, march31, {march31 - 90, march31}},                  // 91 days
        {5, march31, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(showWhatPeriod(c.choice, c.today, kept), c.expected);
    }
}

// The period's unbilled entries, their totals with and without GST, and the
// hours and days they make; invoiced entries only when asked for.
TEST_F(EditDayBookTest, ListsThePeriodWithItsTotals)
{
    const int32_t job = addMatter(QStringLiteral("Brown"), GST::Exclusive, "200.00");
    const int32_t free = addMatter(QStringLiteral("Green"), GST::Free, "100.00");
    GlobalMacro g;
    g.MACROCODE = QStringLiteral("CONF");
    g.TEXT = QStringLiteral("Conference with client");
    ASSERT_TRUE(ctx->file<GlobalMacro>().insert(g).isOk());
    // The braces name the global macro inserted above, which the list shows expanded.
    addEntry(job, "540001", "X", "300.00", QStringLiteral("{CONF} re terms"), 0, day);
    addEntry(job, "45", "M", "150.00", QStringLiteral("Letter"), 0, day);
    addEntry(free, "2", "H", "200.00", QStringLiteral("Drafting"), 0, day);
    addEntry(job, "0.5", "D", "800.00", QStringLiteral("Hearing"), 0, day);
    addEntry(job, "75", "F", "75.00", QStringLiteral("Search fee"), 0, day);
    // Invoice 5 marks this entry billed, and the one after it falls outside the day, so five
    // unbilled entries are listed.
    const WorkItems billed = addEntry(job, "1", "H", "200.00", QStringLiteral("Billed"), 5, day);
    addEntry(job, "1", "H", "200.00", QStringLiteral("Next day"), 0, day + 1);

    EditDayBook* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Day Book"));
    showDay(w);
    EXPECT_EQ(rowsOf(w), 5);
    // 300 + 150 + 200 + 800 + 75 = 1,525.00.
    EXPECT_EQ(w->wipTotal()->text(), QLatin1String("$1,525.00"));
    // Green is GST-free: its row shows no GST.
    EXPECT_EQ(w->wipTotalIncGST()->text(), QLatin1String("$1,657.50"));
    EXPECT_EQ(w->hoursTotal()->text(), QLatin1String("4.25"));
    // Only the D entry, 0.5, counts as days.
    EXPECT_EQ(w->daysTotal()->text(), QLatin1String("0.50"));
    EXPECT_EQ(w->list().GetTitle(), QStringLiteral("Unbilled Work Items between ")
                                        + Picture(u"@d7").format(int64_t(day)).trimmed() + QStringLiteral(" and ")
                                        + Picture(u"@d7").format(int64_t(day)).trimmed());
    QStringList texts;
    for (const DisplayRow& r : w->list().rows())
        texts << r.text.trimmed();
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("Conference with client re terms")))
        << texts.join(QLatin1Char('/')).toStdString();

    w->showAllBox()->setChecked(true);
    w->list().finishLoading();
    settle();
    // Showing all adds the billed one-hour entry: 6 rows, and 4.25 + 1 = 5.25 hours.
    EXPECT_EQ(rowsOf(w), 6);
    EXPECT_EQ(w->hoursTotal()->text(), QLatin1String("5.25"));
    EXPECT_TRUE(w->list().GetTitle().startsWith(QStringLiteral("All Work Items")));

    // An invoiced entry is read-only and cannot be resumed in a timer.
    ASSERT_EQ(w->list().LocateRow(billed.WORKITEMCODE, 0), Level::Done);
    w->list().TakeNewSelection(w->list().selectedRow());
    w->editButton()->click();
    // The edit button leaves a billed row out of editing.
    EXPECT_FALSE(w->list().isEditing());
    w->resumeTimer();
    // A recorded prompt reads as its title and text joined by "|".
    EXPECT_EQ(prompts().shown().back(),
              QStringLiteral("Resume Timer|No valid work item has been selected for it to be resumed"));
}

// A new entry is priced as it is typed, checked, written with the matter's
// totals, changed and deleted, all in place.
TEST_F(EditDayBookTest, EntersChangesAndDeletesInPlace)
{
    const int32_t job = addMatter(QStringLiteral("Brown"), GST::Exclusive, "200.00");
    const Decimal unbilledBefore = test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE;
    EditDayBook* w = open();
    ASSERT_NE(w, nullptr);
    Matter chosen = *test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job});
    // The chooser is stubbed, so the new entry takes Brown without asking.
    w->setMatterChooser([chosen] { return std::optional<Matter>(chosen); });

    w->newButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    TimeEntryControls* c = w->controls();
    EXPECT_EQ(c->quantityField()->text(), QLatin1String("0:00"));
    EXPECT_EQ(c->dateField()->date(), DateTime::today());
    // 1:30 at Brown's 200.00 an hour prices to 300.00, and 330.00 with 10% GST.
    c->quantityField()->setText(QStringLiteral("1:30"));
    c->quantityAccepted();
    EXPECT_EQ(c->priceField()->value(), dec("300.00"));
    EXPECT_EQ(c->priceIncField()->value(), dec("330.00"));
    // Typing the price including GST works back to the price: 110.00 / 1.1 = 100.00.
    c->priceIncField()->setText(QStringLiteral("110.00"));
    c->priceIncAccepted();
    EXPECT_EQ(c->priceField()->value(), dec("100.00"));

    // No text: refused, and the edit stays open on the text.
    prompts().answer(Button::Ok); // the hh:mm notice, dismissed for good
    w->saveButton()->click();
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(prompts().shown().back(), QStringLiteral("Time Costing|You need to enter some text for the item"));
    c->setTexts(QStringLiteral("Advice on terms"), QString());
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    const std::vector<WorkItems> rows = test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job});
    ASSERT_FALSE(rows.empty());
    const WorkItems saved = rows.front();
    // The test expects the typed 1:30 to be stored in this form for its type.
    EXPECT_EQ(saved.Quantity, dec("540001"));
    EXPECT_EQ(saved.Price, dec("100.00"));
    EXPECT_EQ(saved.GST, dec("10.00"));
    // The matter's unbilled value grows by the price including GST, 110.00.
    EXPECT_EQ(test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE,
              unbilledBefore + dec("110.00"));
    ASSERT_EQ(w->list().LocateRow(saved.WORKITEMCODE, 0), Level::Done);

    // The type changes the duration's form, not the price.
    w->list().TakeNewSelection(w->list().selectedRow());
    w->editButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    // Choosing H shows 1:30 as 1.50 hours and leaves the price as it was.
    c->typeChosen(QStringLiteral("H"));
    EXPECT_EQ(c->quantityField()->text(), QLatin1String("1.50"));
    w->saveButton()->click();
    settle();
    EXPECT_EQ(stored(saved.WORKITEMCODE)->QuantityType, QLatin1String("H"));
    EXPECT_EQ(stored(saved.WORKITEMCODE)->Quantity, dec("1.50"));

    ASSERT_EQ(w->list().LocateRow(saved.WORKITEMCODE, 0), Level::Done);
    w->list().TakeNewSelection(w->list().selectedRow());
    w->deleteButton()->setFocus();
    // The Yes is queued for the delete's confirmation before the click that asks for it.
    prompts().answer(Button::Yes);
    w->deleteButton()->click();
    settle();
    EXPECT_FALSE(stored(saved.WORKITEMCODE));
    // Deleting takes the entry's 110.00 back off the matter.
    EXPECT_EQ(test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE, unbilledBefore);
}

// The day book open before another station deleted the user signed on here:
// neither a new entry nor a delete is written, the station is told and signed
// off, and a typed entry stays as typed.
TEST_F(EditDayBookTest, AnEntryOrDeleteOfAUserDeletedElsewhereWritesNothing)
{
    const int32_t job = addMatter(QStringLiteral("Brown"), GST::Exclusive, "200.00");
    const WorkItems kept = addEntry(job, "1.00", "H", "200.00");
    const Decimal unbilled = test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE;
    const Matter chosen = *test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job});
    // Each pass signs on a clerk of its own, because the previous pass's clerk has been deleted.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "new entry");
        GlobalSecurity().SetUser(0, {}, {}, {}); // the data file opened again
        const Users clerk = signOnStationUser(*ctx, deleting ? QStringLiteral("Clerk2") : QStringLiteral("Clerk"));
        EditDayBook* w = open();
        ASSERT_NE(w, nullptr);
        w->setMatterChooser([chosen] { return std::optional<Matter>(chosen); });
        prompts().clear();
        if (deleting) {
            ASSERT_EQ(w->list().LocateRow(kept.WORKITEMCODE, 0), Level::Done);
            w->list().TakeNewSelection(w->list().selectedRow());
            w->deleteButton()->setFocus();
            // The user is deleted after the row is chosen and before the delete is confirmed, so
            // only the write meets the missing user.
            deleteUserElsewhere(*ctx, clerk);
            prompts().answer(Button::Yes);
            w->deleteButton()->click();
        } else {
            w->newButton()->click();
            ASSERT_TRUE(w->list().isEditing());
            w->controls()->quantityField()->setText(QStringLiteral("1:30"));
            w->controls()->quantityAccepted();
            w->controls()->setTexts(QStringLiteral("Advice on terms"), QString());
            deleteUserElsewhere(*ctx, clerk);
            prompts().answer(Button::Ok); // the hh:mm notice
            w->saveButton()->click();
        }
        settle();
        const QStringList shown = prompts().shown();
        SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
        // Each message must appear exactly once: the notice that the user is gone, and the one
        // that says what was not written.
        EXPECT_EQ(shown.filter(QStringLiteral(" is no longer a user of this data file")).size(), 1);
        EXPECT_EQ(shown.filter(deleting ? QStringLiteral("|The record was not deleted: this station is signed off.")
                                        : QStringLiteral("|Your changes were not saved: this station is signed off."))
                      .size(),
                  1);
        EXPECT_TRUE(GlobalSecurity().SignedOff());
        const std::vector<WorkItems> rows = test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job});
        // Only the entry made before the loop remains, and the matter's unbilled value is
        // unchanged.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().WORKITEMCODE, kept.WORKITEMCODE);
        EXPECT_EQ(test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE, unbilled);
        if (!deleting) {
            // The refused new entry stays open with its text, so nothing typed is lost.
            EXPECT_TRUE(w->list().isEditing());
            EXPECT_EQ(w->controls()->textField()->text(), QStringLiteral("Advice on terms"));
            // No gives up the typed entry when the edit is cancelled, so the window can close.
            prompts().answer(Button::No); // the typed entry is given up
            w->list().CancelEdit();
        }
        w->close();
        settle();
    }
}

// Corrections are written at once, only for unbilled entries; cancelling
// stops the walk.
TEST_F(EditDayBookTest, SpellCheckAllCorrectsUnbilledTexts)
{
    const int32_t job = addMatter(QStringLiteral("Brown"), GST::Exclusive, "200.00");
    const WorkItems a = addEntry(job, "1", "H", "200.00", QStringLiteral("Read teh lease"), 0, day);
    const WorkItems billed = addEntry(job, "1", "H", "200.00", QStringLiteral("Signed teh deed"), 3, day);
    const WorkItems b = addEntry(job, "2", "H", "400.00", QStringLiteral("Called teh bank"), 0, day);
    EditDayBook* w = open();
    ASSERT_NE(w, nullptr);
    // The window owns the speller through its parent, so the test does not delete it.
    auto* speller = new ReplacingSpeller;
    speller->setParent(w);
    w->setSpeller(speller);
    showDay(w);
    // The billed entry is listed, yet spell checking must still skip it.
    w->showAllBox()->setChecked(true);
    w->list().finishLoading();
    // With cancelAt 2, the walk corrects a, is cancelled on b, and never reaches the billed entry.
    speller->cancelAt = 2;
    w->spellCheckAll();
    EXPECT_EQ(speller->checked, 2);
    EXPECT_EQ(stored(a.WORKITEMCODE)->AdditionalText, QLatin1String("Read the lease"));
    EXPECT_EQ(stored(b.WORKITEMCODE)->AdditionalText, QLatin1String("Called teh bank"));
    speller->cancelAt = 0;
    // cancelAt 0 never cancels, so b is corrected. a is checked again, but has nothing left to
    // replace.
    w->spellCheckAll();
    EXPECT_EQ(stored(b.WORKITEMCODE)->AdditionalText, QLatin1String("Called the bank"));
    // Both walks left the billed entry's text as written.
    EXPECT_EQ(stored(billed.WORKITEMCODE)->AdditionalText, QLatin1String("Signed teh deed"));
}

TEST_F(EditDayBookTest, ASnapshotShowsItsFixedPeriod)
{
    // A non-zero range opens a snapshot of those six days rather than the day book.
    EditDayBook* w = open({day - 5, day});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Snap Shot - Work Details"));
    EXPECT_EQ(w->threadName(), QLatin1String("Snap Shot - WIP"));
    EXPECT_EQ(w->startDate(), day - 5);
    // A snapshot's period is fixed, so the period choice is disabled.
    EXPECT_FALSE(w->showWhatBox()->isEnabled());
}

} // namespace
} // namespace zarn::test

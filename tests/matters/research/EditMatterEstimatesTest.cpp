/*
 * Exercises the matter estimates window, where priced service items are kept in order and the
 * matter's minimum and maximum estimate totals follow them. Tests open the window by procedure
 * name, add items through the edit group with addItem, and read stored rows back with items() and
 * matter(). Item checks, GST pricing from either the price or the price including GST, reordering,
 * the manual estimate toggle and the Documents button are all driven through the widgets. Prompts
 * are answered in advance, and amounts are compared as two-place decimals built by money().
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/ListRowModel.h"
#include "matters/research/EditMatterEstimates.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/research/ResearchWindowFixture.h"

namespace zarn::test {
namespace {

using EditMatterEstimatesTest = ResearchWindowFixture;

// Reads the items of one matter in EstimateOrderKey order, so index 0 has the lowest Order.
std::vector<EstimateItem> items(int32_t job)
{
    ThreadContext c;
    return test::rowsOf(c.file<EstimateItem>(), EstimateItem::EstimateOrderKey, {job});
}

Matter matter(int32_t job)
{
    ThreadContext c;
    return *test::fetched(c.file<Matter>(), Matter::CodeKey, {job});
}

Decimal money(const char* text)
{
    // fromText is dereferenced directly, so callers pass only readable amounts; rounding to 2
    // places matches the stored money values.
    return Decimal::fromText(QString::fromLatin1(text))->rounded(2);
}

EditMatterEstimates* openEstimates(AppThreadManagerClass& tm, int32_t job)
{
    EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("EditMatterEstimates"), {QString::number(job)}),
              StartResult::Opened);
    ResearchWindowFixture::settle();
    auto* sub = tm.mdiArea()->activeSubWindow();
    auto* w = sub ? qobject_cast<EditMatterEstimates*>(sub->widget()) : nullptr;
    if (w) {
        w->list().finishLoading();
        ResearchWindowFixture::settle();
    }
    return w;
}

// Adds an item through the edit group, typing the prices.
void addItem(EditMatterEstimates& w, const QString& service, const QString& from, const QString& to)
{
    ASSERT_EQ(w.list().Insert(false), Level::Done);
    w.serviceField()->setPlainText(service);
    w.priceFromField()->setText(from);
    // setText does not raise editingFinished, so the signal is emitted by hand. The window works
    // out GST and the other price fields from that signal, as the checks below show.
    Q_EMIT w.priceFromField()->editingFinished();
    w.priceToField()->setText(to);
    Q_EMIT w.priceToField()->editingFinished();
    ASSERT_EQ(w.list().SaveEdit(), Level::Done);
}

TEST_F(EditMatterEstimatesTest, ItemWritesKeepTheMatterTotals)
{
    const int32_t job = addMatter(QStringLiteral("Smith"));
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);

    addItem(*w, QStringLiteral("Advice"), QStringLiteral("100"), QStringLiteral("0"));
    // A maximum of 0 counts as none, so with only this item the To total stays 0.
    EXPECT_EQ(matter(job).EstimateFromTotal, money("100"));
    EXPECT_EQ(matter(job).EstimateToTotal, money("0"));
    addItem(*w, QStringLiteral("Hearing"), QStringLiteral("50"), QStringLiteral("80"));
    ASSERT_EQ(items(job).size(), 2u);
    // A new item is ordered one after the last.
    EXPECT_EQ(items(job)[1].Order, items(job)[0].Order + 1);
    // GST is 10% here: a minimum of 50 gives 5 GST, and a maximum of 80 gives 88 including GST.
    EXPECT_EQ(items(job)[1].GSTFROM, money("5"));
    EXPECT_EQ(items(job)[1].PRICEINCGSTTO, money("88"));
    EXPECT_EQ(matter(job).EstimateFromTotal, money("150"));
    // The From total is 100 + 50. The To total is 100 + 80: once another item has a maximum, the
    // first item's minimum is counted in place of its missing one.
    EXPECT_EQ(matter(job).EstimateToTotal, money("180"));
    EXPECT_EQ(w->minTotalField()->text(), "150.00");

    // A price including GST typed: GST and price follow from it.
    w->list().SelectRow(1);
    // Row 1 is the Advice item, the first in order.
    ASSERT_EQ(w->list().Change(), Level::Done);
    // Typing 110 including GST works back to a price of 100.00 at the 10% rate.
    w->priceIncFromField()->setText(QStringLiteral("110"));
    Q_EMIT w->priceIncFromField()->editingFinished();
    EXPECT_EQ(w->priceFromField()->text(), "100.00");
    w->priceToField()->setText(QStringLiteral("120"));
    Q_EMIT w->priceToField()->editingFinished();
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    // Advice now reaches 120 and Hearing 80, so the To total becomes 200.
    EXPECT_EQ(matter(job).EstimateToTotal, money("200"));

    // Deleting every item leaves both totals at 0.
    for (int i = 0; i < 2; ++i) {
        // After each delete the remaining item moves up, so row 1 is selected both times, with a
        // queued Yes for each confirmation.
        w->list().SelectRow(1);
        w->list().listControl()->setFocus();
        prompts().answer(Button::Yes);
        ASSERT_EQ(w->list().Delete(), Level::Done);
    }
    EXPECT_TRUE(items(job).empty());
    EXPECT_EQ(matter(job).EstimateFromTotal, money("0"));
    EXPECT_EQ(matter(job).EstimateToTotal, money("0"));
}

TEST_F(EditMatterEstimatesTest, SaveChecksAndTheZeroQuestion)
{
    const int32_t job = addMatter(QStringLiteral("Jones"));
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().Insert(false), Level::Done);

    w->priceFromField()->setText(QStringLiteral("12x"));
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "The amount \"12x\" cannot be read as a number.");
    // A refused save keeps the edit open so that the value can be corrected.
    EXPECT_TRUE(w->list().isEditing());

    w->priceFromField()->setText(QStringLiteral("-1"));
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "The minimum amount cannot be less than zero.");

    w->priceFromField()->setText(QStringLiteral("100"));
    // A maximum below the minimum is refused. The maximum of 0 set next is not refused, so that
    // save reaches the description check.
    w->priceToField()->setText(QStringLiteral("50"));
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text,
              "The maximum amount must be larger than or equal to the minimum amount");

    w->priceToField()->setText(QStringLiteral("0"));
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "You must enter a service description.");

    w->serviceField()->setPlainText(QStringLiteral("Advice"));
    w->priceFromField()->setText(QStringLiteral("0"));
    // With both minimum fields at zero, the save asks a question instead of refusing: No makes the
    // save fail, and Yes lets it through.
    w->priceIncFromField()->setText(QStringLiteral("0"));
    prompts().answer(Button::No);
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "The minimum amount is zero. Is this correct");
    prompts().answer(Button::Yes);
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    EXPECT_EQ(items(job).size(), 1u);
}

TEST_F(EditMatterEstimatesTest, MovesSwapOrdersAndStopAtTheEnds)
{
    const int32_t job = addMatter(QStringLiteral("Brown"));
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);
    addItem(*w, QStringLiteral("First"), QStringLiteral("10"), QStringLiteral("0"));
    addItem(*w, QStringLiteral("Second"), QStringLiteral("20"), QStringLiteral("0"));
    const auto services = [job] {
        QStringList s;
        for (const EstimateItem& e : items(job))
            s << e.Service;
        return s;
    };

    w->list().SelectRow(1);
    // Row 1 holds the first item, so moving it up is refused and nothing changes.
    EXPECT_EQ(w->MoveItem(true), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "This is the first item so it cannot be moved up.");
    EXPECT_EQ(services(), (QStringList{"First", "Second"}));

    // Moving down swaps the two items' orders, which read 1 and 2 afterwards.
    ASSERT_EQ(w->MoveItem(false), Level::Done);
    EXPECT_EQ(services(), (QStringList{"Second", "First"}));
    EXPECT_EQ(items(job)[0].Order, 1);
    EXPECT_EQ(items(job)[1].Order, 2);

    // Once the list is sorted by column 4 instead of the order column, moves are refused.
    w->list().ApplySort(4);
    EXPECT_EQ(w->MoveItem(true), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "The list must be sorted by the order column to move an item up");
}

TEST_F(EditMatterEstimatesTest, ManualEstimateWritesTypedTotalsUntilTheNextItemWrite)
{
    const int32_t job = addMatter(QStringLiteral("Green"));
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);
    // The button toggles between "Manual Estimate" and "Save Estimate", and while in manual mode
    // the total fields are editable.
    w->manualButton()->click();
    EXPECT_EQ(w->manualButton()->text(), "Save Estimate");
    EXPECT_TRUE(w->minTotalField()->isEnabled());
    w->minTotalField()->setText(QStringLiteral("five hundred"));
    // An unreadable total is refused with a prompt, and manual mode stays on so the typed totals
    // can be corrected.
    w->manualButton()->click();
    EXPECT_EQ(prompts().messages().back().text, "The amount \"five hundred\" cannot be read as a number.");
    EXPECT_EQ(w->manualButton()->text(), "Save Estimate") << "the typed totals stay open";
    w->minTotalField()->setText(QStringLiteral("500"));
    w->maxTotalField()->setText(QStringLiteral("900"));
    w->manualButton()->click();
    EXPECT_EQ(w->manualButton()->text(), "Manual Estimate");
    EXPECT_FALSE(w->minTotalField()->isEnabled());
    // The typed totals are written to the matter as they stand, not worked out from the items.
    EXPECT_EQ(matter(job).EstimateFromTotal, money("500"));
    EXPECT_EQ(matter(job).EstimateToTotal, money("900"));

    addItem(*w, QStringLiteral("Advice"), QStringLiteral("100"), QStringLiteral("0"));
    // The next item write recalculates from the items, replacing the typed 500 with 100.
    EXPECT_EQ(matter(job).EstimateFromTotal, money("100"));
}

// "Documents" opens the document window on the matter, never during an edit
// or a manual estimate.
TEST_F(EditMatterEstimatesTest, DocumentsStartsTheDocumentWindowByName)
{
    const int32_t job = addMatter(QStringLiteral("Green"));
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);
    QStringList started;
    tm->setUnknownProcedure([&started](const QString& name, const QVariantList& args) {
        // Records the procedure name with its first and third arguments, enough to see the kind of
        // window and the matter code.
        started << name + QLatin1Char(' ') + args.value(0).toString() + QLatin1Char(' ') + args.value(2).toString();
        return StartResult::Opened;
    });
    EXPECT_FALSE(w->documentsButton()->isEnabled()) << "no item";
    addItem(*w, QStringLiteral("Advice"), QStringLiteral("100"), QStringLiteral("0"));
    ASSERT_TRUE(w->documentsButton()->isEnabled());
    w->documentsButton()->click();
    EXPECT_EQ(started, QStringList{QStringLiteral("LetterGeneratorWindow Matter %1").arg(job)});
    // Entering manual mode disables Documents; the second click ends manual mode before the edit
    // is checked.
    w->manualButton()->click();
    EXPECT_FALSE(w->documentsButton()->isEnabled());
    w->manualButton()->click();
    ASSERT_EQ(w->list().Change(), Level::Done);
    EXPECT_FALSE(w->documentsButton()->isEnabled());
    w->list().CancelEdit();
}

// Hours to minutes converts the quantity, and the minimum is priced from it
// at the matter's hourly rate.
TEST_F(EditMatterEstimatesTest, ATypeChangeConvertsTheQuantityAndPricesIt)
{
    const int32_t job = addMatter(QStringLiteral("White"));
    {
        ThreadContext c;
        Matter m = *test::fetched(c.file<Matter>(), Matter::CodeKey, {job});
        // The hourly rate of 300 is what prices the hours and minutes below.
        m.RatePerHour = money("300");
        ASSERT_TRUE(c.file<Matter>().update(m).isOk());
    }
    EditMatterEstimates* w = openEstimates(*tm, job);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user's choice
    // would raise it.
    w->typeFromField()->setCurrentIndex(w->typeFromField()->findData(QStringLiteral("H")));
    Q_EMIT w->typeFromField()->activated(w->typeFromField()->currentIndex());
    w->quantityFromField()->setText(QStringLiteral("2"));
    // setText clears QLineEdit's modified flag, so the flag is set again to make the quantity look
    // typed by the user.
    w->quantityFromField()->setModified(true);
    Q_EMIT w->quantityFromField()->editingFinished();
    // 2 hours at 300 an hour gives 600.00.
    EXPECT_EQ(w->priceFromField()->text(), "600.00");
    w->typeFromField()->setCurrentIndex(w->typeFromField()->findData(QStringLiteral("M")));
    Q_EMIT w->typeFromField()->activated(w->typeFromField()->currentIndex());
    // Switching to minutes turns 2 hours into 120. The price stays 600.00, and with 10% GST it is
    // 660.00 including GST.
    EXPECT_EQ(w->quantityFromField()->text(), "120.00");
    EXPECT_EQ(w->priceFromField()->text(), "600.00");
    EXPECT_EQ(w->priceIncFromField()->text(), "660.00");
}

} // namespace
} // namespace zarn::test

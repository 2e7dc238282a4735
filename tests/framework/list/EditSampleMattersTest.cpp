/*
 * Tests the sample matters window the way the program reaches it: started by its registered name,
 * then its rows, column layout and total are checked, and a filter is chosen through the filter
 * dialog before matters are tagged in a chosen order. The fixture's start() registers and starts
 * the procedure, takes the newest MDI sub-window and waits for its list to load. The tests then
 * drive the list directly and read the results back through widgets found by accessible name and
 * through the prompt recorder.
 */
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/EditSampleMatters.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

class EditSampleMattersTest : public ListFixture {
protected:
    // Answers null when the newest sub-window does not hold this window. Tests check the result
    // before using it.
    EditSampleMatters* start()
    {
        registerSampleMatters(*tm);
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("Sample Matters")), StartResult::Opened);
        settle();
        // last() is the window just opened, since each test starts one.
        auto* w = qobject_cast<EditSampleMatters*>(area->subWindowList().last()->widget());
        if (w)
            waitLoaded(w->list());
        return w;
    }
};

// The sample list starts by name, as a menu of the program starts it.
TEST_F(EditSampleMattersTest, OpensByNameAndShowsTheMattersWithTheirTotal)
{
    addMatter(QStringLiteral("A"), QStringLiteral("First"), {}, QStringLiteral("T"), 1000);
    addMatter(QStringLiteral("B"), QStringLiteral("Second"), {}, QStringLiteral("F"), 250);
    EditSampleMatters* w = start();
    ASSERT_TRUE(w);
    auto* view = w->findChild<QTableView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->rowCount(), 2);
    // Model row 1 is the second matter. The model counts columns from 0, so column 2 is the
    // description, after the tag column and the short name.
    EXPECT_EQ(view->model()->index(1, 2).data().toString(), QStringLiteral("Second")) << "after the tag column";
    QLabel* total = childNamed<QLabel>(*w, QStringLiteral("Total"));
    ASSERT_TRUE(total);
    // The totals of 1000 and 250 cents add up to 12.50.
    EXPECT_EQ(total->text(), QStringLiteral("Total: $12.50"));
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("Sample Matters")), StartResult::AlreadyOpen);
}

// What the sample shows of the list: a filter on a field with a choice list,
// and tagged matters acted on in the order they were tagged.
TEST_F(EditSampleMattersTest, FiltersByChoiceAndActsOnTheTaggedMatters)
{
    addMatter(QStringLiteral("A"), QStringLiteral("First"), {}, QStringLiteral("T"), 1000);
    addMatter(QStringLiteral("B"), QStringLiteral("Second"), {}, QStringLiteral("F"), 250);
    addMatter(QStringLiteral("C"), QStringLiteral("Third"), {}, QStringLiteral("F"), 0);
    EditSampleMatters* w = start();
    ASSERT_TRUE(w);
    QStringList editMenu;
    for (const QAction* a : w->list().editMenu()->actions())
        editMenu << a->text();
    EXPECT_TRUE(editMenu.contains(QStringLiteral("Filter Data\tF7")));
    EXPECT_TRUE(editMenu.contains(QStringLiteral("Turn Tagging On\tF6")));

    // The handler is queued before FilterData runs, because the filter dialog is modal and
    // FilterData does not return until the dialog closes.
    whenModal([](QDialog& d) {
        childNamed<QComboBox>(d, QStringLiteral("Field 1"))->setCurrentText(QStringLiteral("Billing"));
        QComboBox* comparisons = childNamed<QComboBox>(d, QStringLiteral("Comparison 1"));
        EXPECT_EQ(comparisons->count(), 2) << "a choice list is only equal or not";
        QComboBox* choices = nullptr;
        for (QComboBox* c : d.findChildren<QComboBox*>())
            if (c->accessibleName() == QLatin1String("Criteria 1"))
                choices = c;
        ASSERT_TRUE(choices);
        // Item 1 is Fixed, the second word of the column's picture after Time.
        EXPECT_EQ(choices->itemText(1), QStringLiteral("Fixed"));
        choices->setCurrentText(QStringLiteral("Fixed"));
        childNamed<QPushButton>(d, QStringLiteral("Apply"))->click();
    });
    EXPECT_EQ(w->list().FilterData(false), Level::Done);
    waitLoaded(w->list());
    // Only B and C are billed "F"; A is billed "T".
    EXPECT_EQ(shortNames(w->list()), (QStringList{"B", "C"}));
    EXPECT_EQ(w->list().GetFilterDescription(), QStringLiteral("Billing Equal to Fixed"));

    // Row 2 (C) is tagged before row 1 (B), so the tag order differs from the row order, and
    // taggedMatters must answer C before B.
    w->list().StartTagging();
    w->list().TakeNewSelection(2);
    w->list().TagItem(true, false);
    w->list().TakeNewSelection(1);
    w->list().TagItem(true, false);
    EXPECT_EQ(w->list().taggedMatters(), (QStringList{"C", "B"}));
    // Item 1 shows the names as a single message, which the prompt recorder catches.
    w->list().TakeUserPopup(1);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Tagged Matters"));
    EXPECT_EQ(prompts().messages().front().text, QStringLiteral("C|B"));
}

} // namespace
} // namespace zarn::test

// The highlighted row of a list is always in view: the details beside a list
// show the highlighted record, so a user must see which row that is.

#include <QAbstractItemModel>
#include <QAction>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/list/EditListClass.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "tests/journeys/JourneyFixture.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {
namespace {

// Lets the list finish loading and the events it posted run.
void loaded(EditListClass& list)
{
    (void)waitUntil(
        [&list] {
            settle();
            return !list.isLoading();
        },
        "the list to load");
    settle();
}

// Why the highlighted row is not the one the user sees highlighted in full
// view, or nothing when it is.
QString notInView(EditListClass& list)
{
    QTableView* view = list.listControl();
    const int row = list.firstHighlightRow();
    if (!view || row < 1)
        return QStringLiteral("nothing is highlighted");
    const std::vector<DisplayRow>& rows = list.rows();
    if (rows[std::size_t(row - 1)].recordId != list.selectedRecord())
        return QStringLiteral("row %1 is highlighted, but the details show record %2")
            .arg(row)
            .arg(list.selectedRecord());
    if (view->selectionModel()->currentIndex().row() != row - 1)
        return QStringLiteral("row %1 is highlighted, but the current row is %2")
            .arg(row)
            .arg(view->selectionModel()->currentIndex().row() + 1);
    const int top = view->rowViewportPosition(row - 1);
    if (view->isRowHidden(row - 1) || top < 0 || top + view->rowHeight(row - 1) > view->viewport()->height())
        return QStringLiteral("row %1 of %2 is highlighted but out of view (rows %3 to %4 show)")
            .arg(row)
            .arg(rows.size())
            .arg(view->rowAt(0) + 1)
            .arg(view->rowAt(view->viewport()->height() - 1) + 1);
    return {};
}

using HighlightInView = Journey;

TEST_F(HighlightInView, MattersAndContactsShowTheirHighlightedRowAtOpenAfterGroupingAndAfterReload)
{
    // A practice the size of the example: its lists load in several chunks
    // and hold more rows than a window shows.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Chambers.ZRN"));
    PracticeMaker maker({40, 150, 800});
    maker.setToday(PracticeMaker::fixedToday());
    ASSERT_TRUE(maker.build(path).isOk());
    open(path);
    closeWindows();

    menuItem(QStringLiteral("View>Contacts"))->trigger();
    auto* contacts = window<EditContacts>();
    ASSERT_TRUE(contacts);
    EditListClass& people = contacts->list();
    loaded(people);
    ASSERT_GT(people.rows().size(), 20u) << "the list must hold more rows than it shows";
    EXPECT_EQ(notInView(people), QString()) << "Contacts at first open";

    // The last record, then a reload (another station's change) keeps it highlighted and in view.
    QTableView* view = people.listControl();
    people.SelectRow(int(people.rows().size()));
    settle();
    view->verticalScrollBar()->setValue(0);
    people.Reset(true);
    loaded(people);
    EXPECT_EQ(notInView(people), QString()) << "Contacts after a reload";

    menuItem(QStringLiteral("View>Matters"))->trigger();
    auto* matters = window<EditMatters>();
    ASSERT_TRUE(matters);
    EditListClass& jobs = matters->list();
    loaded(jobs);
    EXPECT_EQ(notInView(jobs), QString()) << "Matters at first open";
    jobs.SelectRow(int(jobs.rows().size()));
    settle();
    jobs.listControl()->verticalScrollBar()->setValue(0);
    jobs.Reset(true);
    loaded(jobs);
    EXPECT_EQ(notInView(jobs), QString()) << "Matters after a reload";
    // Grouped by another column, the rows move under the highlight.
    jobs.GroupBy(2);
    settle();
    EXPECT_EQ(notInView(jobs), QString()) << "Matters grouped";
}

} // namespace
} // namespace zarn::test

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
#include "tests/journeys/JourneyForms.h"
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

// A practice the size of the example, open with Contacts listed: its lists
// load in several chunks and hold more rows than a window shows.
class HighlightInView : public Journey {
protected:
    EditContacts* openContacts()
    {
        PracticeMaker maker({40, 150, 800});
        maker.setToday(PracticeMaker::fixedToday());
        if (!maker.build(path).isOk()) {
            ADD_FAILURE() << "the practice was not made";
            return nullptr;
        }
        open(path);
        closeWindows();
        menuItem(QStringLiteral("View>Contacts"))->trigger();
        auto* contacts = window<EditContacts>();
        if (contacts)
            loaded(contacts->list());
        return contacts;
    }

    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Chambers.ZRN"));
};

TEST_F(HighlightInView, MattersAndContactsShowTheirHighlightedRowAtOpenAfterGroupingAndAfterReload)
{
    auto* contacts = openContacts();
    ASSERT_TRUE(contacts);
    EditListClass& people = contacts->list();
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

// A contact saved through the New Contact button takes its place in the
// order the open Contacts list is sorted in, highlighted and in view, not
// the top of the list.
TEST_F(HighlightInView, ANewContactTakesItsSortedPlaceInTheOpenContacts)
{
    auto* contacts = openContacts();
    ASSERT_TRUE(contacts);
    EditListClass& people = contacts->list();
    const QString name = QStringLiteral("Mmm Middle Chambers");
    whenNewFirm(name, QStringLiteral("Brisbane"));
    clickButton(contacts, QStringLiteral("New Contact"));
    loaded(people);
    // The newest firm is the one just saved.
    const int64_t code = sqlNumber(path, QStringLiteral("SELECT MAX(ContactCode) FROM Firm WHERE ContactType = 1"));
    ASSERT_GT(code, 0) << "SQL finds no new firm";
    EXPECT_EQ(people.selectedRecord(), code) << "the new contact is not highlighted";
    EXPECT_EQ(notInView(people), QString()) << "Contacts after the new contact";
    // Its place among its neighbours, by the name the list shows (wrapped over a record's lines).
    QTableView* view = people.listControl();
    const std::vector<DisplayRow>& rows = people.rows();
    const int first = people.firstHighlightRow() - 1;
    ASSERT_GE(first, 0);
    const auto nameOf = [&](std::size_t at, int column) {
        QStringList lines;
        for (std::size_t r = at; r < rows.size() && rows[r].recordId == rows[at].recordId; ++r)
            lines << view->model()->index(int(r), column).data().toString().trimmed();
        return lines.join(QLatin1Char(' ')).simplified();
    };
    int column = -1;
    for (int c = 0; c < view->model()->columnCount() && column < 0; ++c)
        if (nameOf(std::size_t(first), c) == name)
            column = c;
    ASSERT_GE(column, 0) << "the highlighted record does not show the new contact's name";
    EXPECT_GT(first, 0) << "the new contact is at the top of the list";
    std::size_t before = std::size_t(first);
    while (before > 0 && rows[before - 1].recordId == rows[std::size_t(first)].recordId)
        --before;
    if (before > 0) {
        std::size_t prev = before - 1;
        while (prev > 0 && rows[prev - 1].recordId == rows[before - 1].recordId)
            --prev;
        EXPECT_LE(nameOf(prev, column).compare(name, Qt::CaseInsensitive), 0)
            << "\"" << nameOf(prev, column).toStdString() << "\" is listed before the new contact";
    }
    std::size_t after = std::size_t(first);
    while (after < rows.size() && rows[after].recordId == rows[std::size_t(first)].recordId)
        ++after;
    if (after < rows.size()) {
        EXPECT_GE(nameOf(after, column).compare(name, Qt::CaseInsensitive), 0)
            << "\"" << nameOf(after, column).toStdString() << "\" is listed after the new contact";
    }
}

} // namespace
} // namespace zarn::test

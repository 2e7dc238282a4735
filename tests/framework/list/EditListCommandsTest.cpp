/*
 * Tests how an edit list turns keys, a double click and its menus into commands, and how the rows
 * and the user's rights limit them. The fixture's keys helper switches on the list's command log,
 * empties it and presses keys on the view, so each check reads back only the commands those keys
 * ran. matterRights signs on a user with other Matters rights before a window is opened. menuTexts
 * flattens a menu into strings so a whole menu is compared in one expectation, and submenu finds a
 * nested menu by its title.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

class EditListCommandsTest : public ListFixture {
protected:
    // Signs on a user whose "Matters" rights are `mask` (every other area as before).
    void matterRights(int32_t mask)
    {
        auto rights = allRights();
        // The index is one less than the area's element number, and only that slot of the full
        // rights is replaced.
        rights[std::size_t(*areaElement(Area::Matters) - 1)] = mask;
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    }

    QStringList keys(MatterWindow& w, std::initializer_list<QKeyCombination> combos)
    {
        // Emptying the log before the presses keeps commands from earlier cases out of the result.
        w.list.noteCommands = true;
        w.list.commands.clear();
        for (QKeyCombination k : combos)
            pressKey(w.view, k.key(), k.keyboardModifiers());
        return w.list.commands;
    }
};

QStringList menuTexts(const QMenu& menu)
{
    QStringList out;
    // Order matters: a submenu entry gets " >" and is never marked " (off)", even when disabled,
    // because the menu branch is tested first.
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << a->text() + QStringLiteral(" >");
        else
            out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return out;
}

const QMenu* submenu(const QMenu& menu, const QString& title)
{
    for (const QAction* a : menu.actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// The keys of a list, with rows, without rows and without the rights they need.
TEST_F(EditListCommandsTest, KeysRunTheirCommandsWhereTheyMayRun)
{
    addMatter(QStringLiteral("A"));
    addMatter(QStringLiteral("B"));
    struct Case {
        const char* name;
        QKeyCombination key;
        QStringList withRows, withoutRows, withoutRights;
    };
    // Each key's commands in three states: with rows, after the rows are cleared, and for a user
    // with only Access and Report rights. For example, F5 runs Reset in all three, Ins runs Insert
    // with or without rows but not without the rights, and Ctrl+C runs Copy only with rows.
    const Case cases[] = {
        {"Ins", {Qt::Key_Insert}, {"Insert"}, {"Insert"}, {}},
        {"Ctrl+Ins", QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), {"Duplicate"}, {}, {}},
        {"Ctrl+Enter", QKeyCombination(Qt::ControlModifier, Qt::Key_Return), {"Change"}, {}, {}},
        {"Del", {Qt::Key_Delete}, {"Delete"}, {}, {}},
        {"F3", {Qt::Key_F3}, {"FindNext"}, {}, {"FindNext"}},
        {"Ctrl+F", QKeyCombination(Qt::ControlModifier, Qt::Key_F), {"Search"}, {}, {"Search"}},
        {"Ctrl+C", QKeyCombination(Qt::ControlModifier, Qt::Key_C), {"Copy"}, {}, {}},
        {"Ctrl+X", QKeyCombination(Qt::ControlModifier, Qt::Key_X), {"Export"}, {}, {}},
        {"Ctrl+P", QKeyCombination(Qt::ControlModifier, Qt::Key_P), {"Portrait"}, {}, {"Portrait"}},
        {"Ctrl+L", QKeyCombination(Qt::ControlModifier, Qt::Key_L), {"Landscape"}, {}, {"Landscape"}},
        {"F5", {Qt::Key_F5}, {"Reset"}, {"Reset"}, {"Reset"}},
    };
    MatterWindow* w = open(true, QStringLiteral("rows"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(*w, {c.key}), c.withRows);
    }
    // Clearing the queue empties the rows of the same window, so the next loop checks the no-rows
    // column without opening a new one.
    w->list.UpdateQueue(0, 0, EditListClass::QueueAction::Clear);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(*w, {c.key}), c.withoutRows);
    }

    matterRights(Right::Access | Right::Report);
    // A new window is opened after the rights change, and its keys are checked against the
    // withoutRights column.
    MatterWindow* limited = open(true, QStringLiteral("limited"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(*limited, {c.key}), c.withoutRights);
    }
}

// While a record is edited in place the list's other keys wait; Esc in an
// edit field gives the edit up.
TEST_F(EditListCommandsTest, DuringAnInPlaceEditOnlyTheEditKeysWork)
{
    addMatter(QStringLiteral("A"));
    // With the window opened by open(false), Insert starts an edit inside the list rather than a
    // form, and the view is disabled while it runs.
    MatterWindow* w = open(false);
    ASSERT_EQ(w->list.Insert(false), Level::Done);
    ASSERT_TRUE(w->list.isEditing());
    EXPECT_FALSE(w->view->isEnabled());
    // F5 and Ctrl+G are pressed in the edit field; the edit must survive them and still hold its
    // one row.
    pressKey(w->shortNameEdit, Qt::Key_F5);
    pressKey(w->shortNameEdit, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(w->list.isEditing());
    EXPECT_EQ(w->list.rows().size(), 1u);
    pressKey(w->shortNameEdit, Qt::Key_Escape);
    EXPECT_FALSE(w->list.isEditing());
    EXPECT_TRUE(w->view->isEnabled());
    // One stored record after Esc shows that the given-up insert wrote nothing.
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(EditListCommandsTest, TypingALetterFindsTheNextRecordStartingWithIt)
{
    for (const char* n : {"Apple", "Banana", "Quince", "Queen", "Zebra"})
        addMatter(QString::fromUtf8(n));
    // The expectations need Queen listed before Quince. From Apple, Q finds Queen, then Quince,
    // then passes Zebra and wraps back to Queen, and X, matching nothing, leaves Queen selected.
    MatterWindow* w = open();
    w->list.SelectRow(1);
    const auto typed = [&](Qt::Key k) {
        pressKey(w->view, k);
        // selectedRow counts from 1, hence the minus one before indexing rows().
        return w->list.rows()[std::size_t(w->list.selectedRow() - 1)].values[0].text();
    };
    EXPECT_EQ(typed(Qt::Key_Q), QStringLiteral("Queen"));
    EXPECT_EQ(typed(Qt::Key_Q), QStringLiteral("Quince"));
    EXPECT_EQ(typed(Qt::Key_Q), QStringLiteral("Queen")) << "wraps to the top";
    EXPECT_EQ(typed(Qt::Key_X), QStringLiteral("Queen")) << "no match keeps the selection";
}

// Ctrl+n counts only the columns that can be seen.
TEST_F(EditListCommandsTest, CtrlDigitSortsAndCtrlShiftDigitGroupsByTheNthVisibleColumn)
{
    addMatter(QStringLiteral("A"), {}, {}, QStringLiteral("T"));
    addMatter(QStringLiteral("B"), {}, {}, QStringLiteral("F"));
    MatterWindow* w = open();
    // With column 1 hidden, the visible columns are 0, 2, 3 and so on, so Ctrl+2 picks column 2
    // (billing). sortOrder reports it as 3, counting from 1, and sorting "F" before "T" puts B
    // above A.
    w->view->horizontalHeader()->hideSection(1);
    pressKey(w->view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(w->list.sortOrder(), 3);
    EXPECT_EQ(shortNames(w->list), (QStringList{"B", "A"}));
    pressKey(w->view, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->list.groupColumn(), 3);
    pressKey(w->view, Qt::Key_G, Qt::ControlModifier);
    // A group column of 0 means no grouping, which Ctrl+G restores.
    EXPECT_EQ(w->list.groupColumn(), 0);
}

TEST_F(EditListCommandsTest, ADoubleClickChangesTheRecord)
{
    addMatter(QStringLiteral("A"));
    MatterWindow* w = open();
    w->list.noteCommands = true;
    // The double click goes to the viewport, at the centre of the first cell's rectangle.
    const QRect cell = w->view->visualRect(w->list.model()->index(0, 0));
    doubleClickAt(w->view->viewport(), cell.center());
    EXPECT_EQ(w->list.commands, QStringList{"Change"});
}

TEST_F(EditListCommandsTest, TheRowMenuOffersWhatTheRowAndTheRightsAllow)
{
    addMatter(QStringLiteral("A"));
    MatterWindow* w = open();
    // "Call{" and "}" bracket a submenu holding Home and Work, and "-" adds a separator. The
    // entries that open, close or separate do not count as items, so Home is item 1, Work item 2
    // and Email item 3.
    w->list.AddUserPopup(0, QStringLiteral("Call{"));
    w->list.AddUserPopup(1, QStringLiteral("Home"));
    w->list.AddUserPopup(2, QStringLiteral("Work"));
    w->list.AddUserPopup(0, QStringLiteral("}"));
    w->list.AddUserPopup(0, QStringLiteral("-"));
    w->list.AddUserPopup(3, QStringLiteral("Email"));
    w->view->horizontalHeader()->hideSection(3);

    QMenu onRow;
    w->list.BuildRowPopup(onRow, 1, true);
    EXPECT_EQ(menuTexts(onRow),
              (QStringList{"Short Name", "-", "New\tIns", "Duplicate Record\tCtrl-Ins", "Change\tCtrl-Enter",
                           "Delete\tDelete", "-", "Call >", "-", "Email", "-", "Copy to Clipboard\tCtrl-C",
                           "Export to File\tCtrl-X", "Create Report >", "-", "Sort ... >", "Group by ... >",
                           "Filter Data\tF7", "Search\tCtrl-F"}));
    const QMenu* call = submenu(onRow, QStringLiteral("Call"));
    ASSERT_TRUE(call);
    EXPECT_EQ(menuTexts(*call), (QStringList{"Home", "Work (off)"}));
    int item = 0;
    const auto command = EditListClass::commandOf(call->actions()[0], &item);
    w->list.TakeRowPopup(command, item, 1);
    // Entry 9 of the row menu is Email; only the item number is used, and the command is passed
    // explicitly.
    EditListClass::commandOf(onRow.actions()[9], &item);
    w->list.TakeRowPopup(EditListClass::PopupCommand::UserItem, item, 1);
    EXPECT_EQ(w->list.commands, (QStringList{"User 1", "User 3"})) << "window items count without structure";

    const QMenu* sort = submenu(onRow, QStringLiteral("Sort ..."));
    ASSERT_TRUE(sort);
    EXPECT_TRUE(sort->actions()[0]->isChecked());
    EXPECT_FALSE(sort->actions()[3]->isEnabled()) << "a hidden column";
    const QMenu* group = submenu(onRow, QStringLiteral("Group by ..."));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->actions().last()->isEnabled()) << "Remove Grouping, not grouped";

    QMenu empty;
    w->list.BuildRowPopup(empty, 1, false);
    EXPECT_TRUE(menuTexts(empty).contains(QStringLiteral("New\tIns")));
    for (const char* t : {"Duplicate Record\tCtrl-Ins", "Change\tCtrl-Enter", "Delete\tDelete"})
        EXPECT_FALSE(menuTexts(empty).contains(QString::fromUtf8(t))) << t;

    QMenu onHeader;
    // Here the column counts from 1, as groupColumn does, so 2 is the Matter column; entry 4 is
    // "Group by Matter".
    w->list.BuildHeaderPopup(onHeader, 2);
    EXPECT_EQ(menuTexts(onHeader), (QStringList{"Matter", "-", "Reset Formatting", "Format Matter", "Group by Matter",
                                                "Remove Grouping (off)", "Filter Data", "Clear Filter (off)"}));
    w->list.TakeHeaderPopup(EditListClass::commandOf(onHeader.actions()[4]), 2);
    EXPECT_EQ(w->list.groupColumn(), 2);
}

TEST_F(EditListCommandsTest, TheEditMenuFollowsTheButtonsAndRights)
{
    addMatter(QStringLiteral("A"));
    MatterWindow* w = open(true, QStringLiteral("all"));
    EXPECT_EQ(menuTexts(*w->list.editMenu()),
              (QStringList{"New\tIns", "Duplicate Record\tCtrl-Ins", "Change\tCtrl-Enter", "Delete\tDelete", "-",
                           "Copy to Clipboard\tCtrl-C", "Export to File\tCtrl-X", "Create Report >", "-",
                           "Search\tCtrl-F", "Find Next\tF3", "Filter Data\tF7"}));

    // With only Access and Edit rights, New, Duplicate, Delete, Copy, Export and Create Report are
    // gone, and only one separator remains.
    matterRights(Right::Access | Right::Edit);
    MatterWindow* limited = open(true, QStringLiteral("limited"));
    EXPECT_EQ(menuTexts(*limited->list.editMenu()),
              (QStringList{"Change\tCtrl-Enter", "-", "Search\tCtrl-F", "Find Next\tF3", "Filter Data\tF7"}));
}

} // namespace
} // namespace zarn::test

/*
 * Tests the tagging behaviour of a list built on TagEditListClass, plus the tag queue it keeps.
 * TagWindow sets up a matters table with record buttons, six tagging buttons and a File/Tools menu
 * bar, and Init hands all of them to the list. The fixture's openTagging grants the user chosen
 * matter rights, opens a window and waits for its rows to load before the tests press keys, click
 * buttons or use menus. The tests check that tagging mode swaps the visible buttons and the tag
 * column, that tags survive reloads, that a double click depends on the mode, and that tagging
 * needs the Tag right.
 */
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "framework/list/ListRowModel.h"
#include "framework/list/TagEditListClass.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

// A matter list with tagging, as the feature windows that act on tagged
// records build theirs.
class TagWindow final : public AppWindowManager {
public:
    // Overrides two hooks so the tests can watch them: opening the edit form only bumps a counter,
    // and the row text comes from column 2, the short name. The tests expect each tag's
    // DESCRIPTION to equal that short name.
    class List final : public TagEditListClass {
    public:
        // The form is only counted: a double click outside tagging opens it.
        Level CallEditProcedure(Request) override
        {
            ++forms;
            return Level::Failed;
        }
        QString GetRowText() override
        {
            // Rows are numbered from 1, and a positive m_rowInHand takes priority over the current
            // row.
            const int row = m_rowInHand > 0 ? m_rowInHand : currentRow();
            // A row outside 1..rowCount(), such as 0 when nothing is current, gives an empty
            // string rather than reading a missing row.
            return row >= 1 && row <= rowCount() ? cellText(rowAt(row), 2) : QString();
        }
        int forms = 0;
    };

    // The sub id lets a second window of the same kind open, as TaggingNeedsItsRight does with
    // "2".
    explicit TagWindow(const QString& subId) : AppWindowManager(QStringLiteral("EditTagMatters"))
    {
        setThreadId(QStringLiteral("EditTagMatters"), subId);
        setSecurityArea(Area::Matters);
        setWindowTitle(QStringLiteral("Matters"));
        view = new QTableView(this);
        auto* buttons = new QHBoxLayout;
        // Each button is parented to the window and added to the row in creation order, so the row
        // reads New, Change, Delete, then the tagging buttons.
        const auto button = [&](const char* text) {
            auto* b = new QPushButton(QString::fromLatin1(text), this);
            buttons->addWidget(b);
            return b;
        };
        insert = button("New");
        change = button("Change");
        remove = button("Delete");
        taggingOn = button("Tagging");
        tag = button("Tag");
        untag = button("Untag");
        tagAll = button("Tag All");
        untagAll = button("Untag All");
        taggingOff = button("Done");
        // Only File and Tools are added here; TheEditMenuIsInTheWindowsMenuBar expects the list to
        // place its own Edit menu between them.
        auto* menus = new QMenuBar(this);
        menus->addMenu(QStringLiteral("&File"));
        menus->addMenu(QStringLiteral("&Tools"));
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(menus);
        layout->addWidget(view);
        layout->addLayout(buttons);
        resize(700, 400);
    }

    // The base Init must succeed before the list is wired to the Matter file, the view, the tag
    // and record controls, its columns and its hot keys.
    Level Init() override
    {
        if (AppWindowManager::Init() != Level::Done)
            return Level::Failed;
        list.InitFile<Matter>(*this, Matter::CodeKey, QStringLiteral("JobCode"), true);
        list.InitView();
        list.SetQueueFields();
        // The tests show that these buttons stay hidden until tagging is on, and that taggingOn is
        // hidden while tagging is on or when the user lacks the Tag right.
        list.SetTagFields(true, {.tagItem = tag,
                                 .untagItem = untag,
                                 .tagAll = tagAll,
                                 .untagAll = untagAll,
                                 .taggingOff = taggingOff,
                                 .taggingOn = taggingOn});
        // These record buttons hide while tagging, and in that mode the Insert key adds no record.
        list.SetControls({.insert = insert, .change = change, .remove = remove, .list = view});
        list.AddColumn(2, {.FIELDNAME = "MAT:ShortName", .FIELDDESC = "Short Name", .field = "ShortName", .width = 12});
        list.AddColumn(3,
                       {.FIELDNAME = "MAT:BillingMethod", .FIELDDESC = "Billing", .field = "BillingMethod", .width = 4});
        list.SetHotKeys();
        return Level::Done;
    }

    List list;
    QTableView* view;
    QPushButton *insert, *change, *remove, *taggingOn, *tag, *untag, *tagAll, *untagAll, *taggingOff;
};

class TagEditListTest : public ListFixture {
protected:
    // By default the user gets every matter right, Tag included. Every other area keeps
    // allRights(), and only the Matters element, found through the 1-based areaElement, is
    // replaced.
    TagWindow* openTagging(int32_t matterRights = Right::Access | Right::Create | Right::Edit | Right::Delete
                                                  | Right::Tag,
                           const QString& subId = {})
    {
        auto rights = allRights();
        rights[std::size_t(*areaElement(Area::Matters) - 1)] = matterRights;
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
        auto* w = new TagWindow(subId);
        EXPECT_EQ(tm->startWindow(w), StartResult::Opened);
        settle();
        // Waiting for the load makes sure rows() and rowOf see the records before the test acts on
        // them.
        waitLoaded(w->list);
        return w;
    }
    // Returns the descriptions in the queue's current order, which changes whenever the queue is
    // sorted.
    static QStringList tagged(TagWindow& w)
    {
        QStringList out;
        for (const TagQueue& t : w.list.tagList().entries())
            out << t.DESCRIPTION;
        return out;
    }
    // Returns the 1-based index of the first record row, skipping headings, whose first-line first
    // value matches name, or 0 if none matches.
    static int rowOf(TagWindow& w, const QString& name)
    {
        const std::vector<DisplayRow>& rows = w.list.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].header && rows[i].lineNo == 1 && rows[i].values[0].text() == name)
                return int(i) + 1;
        return 0;
    }
};

// The queue keeps one entry per id, and its walk order depends on the last sort.
TEST(TagQueueClassTest, OneEntryPerIdWalkedInTheOrderAsked)
{
    TagQueueClass q;
    EXPECT_EQ(q.First(), Level::Failed);
    EXPECT_EQ(q.AddTag(5, QStringLiteral("e")), Level::Done);
    EXPECT_EQ(q.AddTag(2, QStringLiteral("b")), Level::Done);
    EXPECT_EQ(q.AddTag(9, QStringLiteral("a")), Level::Done);
    // A second AddTag with id 5 fails even though the text differs, and removing an id that was
    // never added also fails.
    EXPECT_EQ(q.AddTag(5, QStringLiteral("x")), Level::Failed);
    EXPECT_EQ(q.RemoveTag(7), Level::Failed);
    EXPECT_EQ(q.Count(), 3);
    const auto walk = [&q] {
        QList<int32_t> ids;
        for (Level l = q.First(); l == Level::Done; l = q.Next())
            ids << q.current().RECORDID;
        return ids;
    };
    // The default walk is by id: 2, 5, 9.
    EXPECT_EQ(walk(), (QList<int32_t>{2, 5, 9}));
    q.SortTags(false);
    // SortTags(false) orders by text: "a", "b", "e" gives ids 9, 2, 5.
    EXPECT_EQ(walk(), (QList<int32_t>{9, 2, 5})) << "by row text";
    // Id 2 is still a duplicate after the sort.
    EXPECT_EQ(q.AddTag(2, QStringLiteral("z")), Level::Failed);
    q.sortInTagOrder();
    // sortInTagOrder restores the order of the AddTag calls: 5, 2, 9.
    EXPECT_EQ(walk(), (QList<int32_t>{5, 2, 9}));
    // With true, IsTagged also makes the found entry current, as the DESCRIPTION check on the next
    // line shows.
    EXPECT_TRUE(q.IsTagged(9, true));
    EXPECT_EQ(q.current().DESCRIPTION, QStringLiteral("a"));
    EXPECT_EQ(q.Last(), Level::Done);
    EXPECT_EQ(q.current().RECORDID, 9);
    EXPECT_EQ(q.FreeTags(), Level::Done);
    EXPECT_EQ(q.Count(), 0);
}

// F6 turns tagging on: the tag column and buttons show, the record buttons
// go; Ctrl+T tags and moves on, staying on the last record; the window walks
// the tags in the order they were made.
TEST_F(TagEditListTest, TaggingModeTagsRecordByRecord)
{
    addMatter(QStringLiteral("A"));
    addMatter(QStringLiteral("B"));
    addMatter(QStringLiteral("C"));
    TagWindow* w = openTagging();
    QHeaderView* header = w->view->horizontalHeader();
    // Column 0 is the tag column, hidden outside tagging.
    EXPECT_TRUE(header->isSectionHidden(0));
    EXPECT_TRUE(w->tag->isHidden());

    pressKey(w->view, Qt::Key_F6);
    ASSERT_TRUE(w->list.isTagging());
    EXPECT_FALSE(header->isSectionHidden(0));
    EXPECT_GT(header->sectionSize(0), 0);
    EXPECT_TRUE(w->insert->isHidden());
    EXPECT_FALSE(w->tag->isHidden());
    EXPECT_TRUE(w->taggingOn->isHidden());
    pressKey(w->view, Qt::Key_Insert);
    // The count stays at the three matters added above.
    EXPECT_EQ(stored().size(), 3u) << "no insert while tagging";

    // C is the last row, so Ctrl+T tags it and the selection stays there.
    w->list.TakeNewSelection(rowOf(*w, QStringLiteral("C")));
    pressKey(w->view, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w->list.record<Matter>().ShortName, QStringLiteral("C")) << "the last record stays selected";
    w->list.TakeNewSelection(rowOf(*w, QStringLiteral("A")));
    pressKey(w->view, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w->list.record<Matter>().ShortName, QStringLiteral("B")) << "moved to the next record";
    // While tagging, a tagged record shows icon 2 and an untagged one shows 1.
    EXPECT_EQ(w->list.rows()[std::size_t(rowOf(*w, QStringLiteral("A")) - 1)].tagIcon, 2);
    EXPECT_EQ(w->list.rows()[std::size_t(rowOf(*w, QStringLiteral("B")) - 1)].tagIcon, 1);
    // The queue's default order is A, C; sorting into tag order gives C, A, the order of the key
    // presses.
    EXPECT_EQ(tagged(*w), (QStringList{"A", "C"}));
    w->list.tagList().sortInTagOrder();
    EXPECT_EQ(tagged(*w), (QStringList{"C", "A"}));

    // Ctrl+Alt+U is Untag All.
    pressKey(w->view, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->list.tagList().Count(), 0);

    pressKey(w->view, Qt::Key_F6);
    EXPECT_FALSE(w->list.isTagging());
    EXPECT_TRUE(header->isSectionHidden(0));
    EXPECT_FALSE(w->insert->isHidden());
    EXPECT_TRUE(w->tag->isHidden());
}

// Tags outlive leaving tagging and reloads, less the records no longer
// listed; Untag All empties them all; headings are never tagged.
TEST_F(TagEditListTest, TagsOutliveReloadsOfTheRecordsStillListed)
{
    // The fourth argument sets each matter's billing value, here T or F.
    addMatter(QStringLiteral("A"), {}, {}, QStringLiteral("T"));
    const int32_t b = addMatter(QStringLiteral("B"), {}, {}, QStringLiteral("F"));
    addMatter(QStringLiteral("C"), {}, {}, QStringLiteral("T"));
    TagWindow* w = openTagging();
    // Grouping adds heading rows, so Tag All can be seen to skip them.
    ASSERT_EQ(w->list.GroupBy(2), Level::Done);
    w->list.StartTagging();
    w->tagAll->click();
    EXPECT_EQ(tagged(*w), (QStringList{"A", "B", "C"})) << "every record, no heading";
    // Heading rows always show icon 0.
    for (const DisplayRow& r : w->list.rows())
        EXPECT_EQ(r.tagIcon, r.header ? 0 : 2);

    // Tagging off and back on keeps the queue as it was.
    w->taggingOff->click();
    w->list.StartTagging();
    EXPECT_EQ(tagged(*w), (QStringList{"A", "B", "C"}));

    // Once B is deleted, the reload drops its tag and keeps the others.
    removeMatter(b);
    w->list.Reset(true);
    waitLoaded(w->list);
    EXPECT_EQ(tagged(*w), (QStringList{"A", "C"}));

    // Untag All also forgets tagged records the filter now hides.
    w->list.EndEdit();
    w->list.setUserFilter(Filter::eq(QStringLiteral("ShortName"), QStringLiteral("A")),
                          QStringLiteral("Short Name Equal to A"));
    w->list.Reset(true);
    waitLoaded(w->list);
    w->list.StartTagging();
    // Id 99 matches no listed record, yet Untag All must clear it too.
    w->list.tagList().AddTag(99, QStringLiteral("not listed"));
    w->untagAll->click();
    EXPECT_EQ(w->list.tagList().Count(), 0);
}

TEST_F(TagEditListTest, ADoubleClickTogglesTheTagOnlyWhileTagging)
{
    addMatter(QStringLiteral("A"));
    TagWindow* w = openTagging();
    const auto doubleClick = [w] {
        // The center of row 0, column 1, which is a data cell rather than the tag column.
        const QRect cell = w->view->visualRect(w->list.model()->index(0, 1));
        doubleClickAt(w->view->viewport(), cell.center());
    };
    doubleClick();
    // Outside tagging, the double click reaches CallEditProcedure.
    EXPECT_EQ(w->list.forms, 1) << "outside tagging a double click changes the record";
    w->list.StartTagging();
    doubleClick();
    // While tagging, each double click toggles the tag and opens no form, so forms stays at 1.
    EXPECT_EQ(tagged(*w), QStringList{"A"});
    doubleClick();
    EXPECT_TRUE(tagged(*w).isEmpty());
    EXPECT_EQ(w->list.forms, 1);
}

// Without the tagging right the menu item is off and F6 does nothing.
// The Edit menu stands second in the window's own menu bar, with the tagging
// items; an item chosen there does what its key does.
TEST_F(TagEditListTest, TheEditMenuIsInTheWindowsMenuBar)
{
    addMatter(QStringLiteral("A"));
    TagWindow* w = openTagging();
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QStringList titles;
    for (const QAction* a : bar->actions())
        titles << a->text();
    // The list inserts its Edit menu, titled without a mnemonic, between the window's two menus.
    EXPECT_EQ(titles, (QStringList{"&File", "Edit", "&Tools"}));
    QMenu* edit = bar->actions()[1]->menu();
    ASSERT_EQ(edit, w->list.editMenu());
    QAction* on = nullptr;
    for (QAction* a : edit->actions())
        if (a->text() == QLatin1String("Turn Tagging On\tF6"))
            on = a;
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->isVisible() && on->isEnabled());
    // Triggering the menu item turns tagging on just as F6 would.
    on->trigger();
    EXPECT_TRUE(w->list.isTagging());
    EXPECT_FALSE(w->tag->isHidden());
}

TEST_F(TagEditListTest, TaggingNeedsItsRight)
{
    addMatter(QStringLiteral("A"));
    // This user has Access and Edit but no Tag right.
    TagWindow* w = openTagging(Right::Access | Right::Edit);
    QMenu menu;
    // The row popup holds the same "Turn Tagging On" item, here disabled.
    w->list.BuildRowPopup(menu, 2, true);
    const QAction* on = nullptr;
    for (const QAction* a : menu.actions())
        if (a->text() == QLatin1String("Turn Tagging On\tF6"))
            on = a;
    ASSERT_TRUE(on);
    EXPECT_FALSE(on->isEnabled());
    ASSERT_TRUE(w->list.editTaggingOn());
    EXPECT_FALSE(w->list.editTaggingOn()->isEnabled());
    pressKey(w->view, Qt::Key_F6);
    EXPECT_FALSE(w->list.isTagging());
    // Without the right, the taggingOn button stays hidden as well.
    EXPECT_TRUE(w->taggingOn->isHidden());

    // With it, the menu offers the tagging items once tagging is on.
    TagWindow* allowed = openTagging(Right::Access | Right::Tag, QStringLiteral("2"));
    allowed->list.StartTagging();
    QMenu tagging;
    allowed->list.BuildRowPopup(tagging, 2, true);
    QStringList texts;
    for (const QAction* a : tagging.actions())
        if (!a->isSeparator())
            texts << a->text();
    // Once tagging is on, the popup shows all five tagging items with their key hints.
    for (const char* item : {"Turn Tagging Off\tF6", "Tag Item\tCtrl-T", "Untag Item\tCtrl-U", "Tag All\tCtrl-Alt-T",
                             "Untag All\tCtrl-Alt-U"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(item))) << item;
}

} // namespace
} // namespace zarn::test

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>

#include <gtest/gtest.h>

#include "framework/list/ListRowModel.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

using EditListColumnsTest = ListFixture;

QString header(const MatterWindow& w, int column)
{
    return w.list.model()->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
}

void clickHeader(MatterWindow& w, int column)
{
    QHeaderView* h = w.view->horizontalHeader();
    clickAt(h->viewport(),
            QPoint(h->sectionViewportPosition(column - 1) + h->sectionSize(column - 1) / 2, h->height() / 2));
    w.list.finishLoading();
    settle();
}

// The rows of each record, as "short name/line".
QStringList recordLines(const EditListClass& list)
{
    QStringList out;
    QString name;
    for (const DisplayRow& r : list.rows()) {
        if (r.header)
            continue;
        if (r.lineNo == 1)
            name = r.values[0].text();
        out << QStringLiteral("%1/%2").arg(name).arg(r.lineNo);
    }
    return out;
}

// A click sorts by the column, a second reverses it, a third turns it back;
// the lines of a record stay together in their order either way.
TEST_F(EditListColumnsTest, HeaderClicksSortAscendingDescendingAscending)
{
    addMatter(QStringLiteral("b"), {}, QStringLiteral("1\n2"));
    addMatter(QStringLiteral("C"));
    addMatter(QStringLiteral("a"), {}, QStringLiteral("1\n2\n3"));
    MatterWindow* w = open();

    clickHeader(*w, 2); // away from the stored sort column first
    clickHeader(*w, 1);
    EXPECT_EQ(header(*w, 1), QStringLiteral("Short Name \u00bb"));
    EXPECT_EQ(header(*w, 2), QStringLiteral("Matter"));
    EXPECT_EQ(recordLines(w->list), (QStringList{"a/1", "a/2", "a/3", "b/1", "b/2", "C/1"}));

    clickHeader(*w, 1);
    EXPECT_EQ(header(*w, 1), QStringLiteral("Short Name \u00ab"));
    EXPECT_EQ(recordLines(w->list), (QStringList{"C/1", "b/1", "b/2", "a/1", "a/2", "a/3"}));

    clickHeader(*w, 1);
    EXPECT_EQ(header(*w, 1), QStringLiteral("Short Name \u00bb"));
    EXPECT_EQ(shortNames(w->list), (QStringList{"a", "b", "C"}));
}

// A column one of the table's keys orders is read again in that key's order;
// the short name's key leaves blank names out, so that column sorts in memory.
TEST_F(EditListColumnsTest, ASortTheTableCanGiveRunsTheQueryAgain)
{
    addMatter(QStringLiteral("z"), QStringLiteral("Beta"));
    addMatter(QString(), QStringLiteral("Alpha"));
    addMatter(QStringLiteral("y"), QStringLiteral("Gamma"));
    MatterWindow* w = open();
    const int matterKey = Matter::table().keyIndex(Matter::MatterKey);

    clickHeader(*w, 2);
    EXPECT_EQ(w->list.source()->orderKey(), matterKey);
    EXPECT_EQ(shortNames(w->list), (QStringList{"", "z", "y"}));

    clickHeader(*w, 1);
    EXPECT_EQ(w->list.source()->orderKey(), matterKey) << "no key for this column: the rows were reordered";
    EXPECT_EQ(shortNames(w->list), (QStringList{"", "y", "z"})) << "the blank name is still listed";
}

// Grouping puts heading rows before each group with the group's totals;
// the list's totals leave the headings out, the minimum and maximum start
// from the first value, and headings are never taken for records.
TEST_F(EditListColumnsTest, GroupingAddsHeadingsWithGroupTotals)
{
    const int32_t first = addMatter(QStringLiteral("A"), {}, {}, QStringLiteral("T"), 1000);
    addMatter(QStringLiteral("B"), {}, {}, QStringLiteral("F"), 250);
    addMatter(QStringLiteral("C"), {}, {}, QStringLiteral("T"), 500);
    addMatter(QStringLiteral("D"), {}, {}, QStringLiteral("P"), 125);
    MatterWindow* w = open();
    EditListClass& list = w->list;
    ASSERT_EQ(first, 1);

    ASSERT_EQ(list.GroupBy(3), Level::Done);
    ASSERT_EQ(list.groups().size(), 3u);
    QStringList shown;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        const DisplayRow& r = list.rows()[std::size_t(i)];
        if (r.header && r.text.isEmpty())
            continue;
        shown << (r.header ? r.text + QStringLiteral(" = ") + list.model()->index(i, 4).data().toString()
                           : r.values[0].text());
    }
    // The sum, the minimum and the maximum of the column, each shown.
    EXPECT_EQ(shown, (QStringList{"Billing : F = 2.50 / 2.50 / 2.50", "B", "Billing : P = 1.25 / 1.25 / 1.25", "D",
                                  "Billing : T = 15.00 / 5.00 / 10.00", "A", "C"}));
    EXPECT_EQ(w->sum, Decimal(1875, 2)) << "headings are not counted";
    EXPECT_EQ(w->minimum, Decimal(125, 2));
    EXPECT_EQ(w->maximum, Decimal(1000, 2));

    for (const DisplayRow& r : list.rows()) {
        if (r.header) {
            EXPECT_LT(r.recordId, 0);
        }
    }
    ASSERT_EQ(list.LocateRow(first, 0), Level::Done);
    list.TakeNewSelection(0);
    for (const DisplayRow& r : list.rows())
        EXPECT_EQ(r.mark, !r.header && r.recordId == first);

    // A heading is no record: Change refuses it without a word.
    list.SelectRow(2);
    ASSERT_TRUE(list.rows()[1].header);
    EXPECT_EQ(list.Change(), Level::Failed);
    EXPECT_FALSE(list.transactionActive());
    EXPECT_TRUE(prompts().messages().empty());

    ASSERT_EQ(list.GroupBy(-1), Level::Done);
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "C", "D"}));
    std::vector<int32_t> shading;
    for (const DisplayRow& r : list.rows())
        shading.push_back(r.normalBg);
    EXPECT_EQ(shading, (std::vector<int32_t>{0xFFFFFF, 0xEEE2E7, 0xFFFFFF, 0xEEE2E7}));
}

// Each row as shown: a heading's line or a record's short name and line; with
// the total column and the shading when `withTotals`.
QStringList shownRows(const EditListClass& list, bool withTotals)
{
    QStringList out;
    QString name;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        const DisplayRow& r = list.rows()[std::size_t(i)];
        if (!r.header && r.lineNo == 1)
            name = r.values[0].text();
        QString line = r.header ? QStringLiteral("[%1]").arg(r.text) : QStringLiteral("%1/%2").arg(name).arg(r.lineNo);
        if (withTotals)
            line += QStringLiteral(" %1 %2").arg(list.model()->index(i, 4).data().toString()).arg(r.normalBg, 0, 16);
        out << line;
    }
    return out;
}

// A grouped list read a few records at a time shows no row out of its place
// while they come in, and ends with the rows, headings, totals and shading of
// the same rows grouped at once; the record chosen before the reload stays
// chosen.
TEST_F(EditListColumnsTest, GroupsAreBuiltAsTheRowsArrive)
{
    const struct {
        const char* name;
        const char* billing;
        int64_t cents;
        const char* notes;
    } matters[] = {{"A", "T", 1000, ""},       {"B", "P", 250, "one\ntwo"}, {"C", "F", 500, ""},
                   {"D", "T", 125, "x\ny\nz"}, {"E", "P", 700, ""},         {"F", "T", 300, ""},
                   {"G", "F", 50, "note"},     {"H", "T", 900, ""}};
    for (const auto& m : matters)
        addMatter(QString::fromLatin1(m.name), {}, QString::fromLatin1(m.notes), QString::fromLatin1(m.billing),
                  m.cents);
    MatterWindow* w = open();
    EditListClass& list = w->list;
    ASSERT_EQ(list.GroupBy(3), Level::Done);
    const QStringList atOnce = shownRows(list, true);
    const Decimal sum = w->sum;

    // The user picks B, then the list reloads.
    const int rowOfB = int(shownRows(list, false).indexOf(QStringLiteral("B/1"))) + 1;
    list.listControl()->setCurrentIndex(list.model()->index(rowOfB - 1, 1));
    ASSERT_EQ(list.selectedRecord(), 2);
    list.setChunkRows(3);
    list.UpdateQueue(0, 0, EditListClass::QueueAction::ReloadAll);
    ASSERT_TRUE(list.isLoading());
    EXPECT_EQ(shownRows(list, false), QStringList()) << "the rows wait for their groups' order";

    list.finishLoading();
    settle();
    EXPECT_EQ(shownRows(list, true), atOnce);
    EXPECT_EQ(w->sum, sum);
    EXPECT_EQ(list.groups().size(), 3u);
    EXPECT_EQ(list.selectedRecord(), 2);
    ASSERT_GE(list.firstHighlightRow(), 1);
    EXPECT_EQ(shownRows(list, false)[list.firstHighlightRow() - 1], QStringLiteral("B/1"));
    for (const DisplayRow& r : list.rows())
        EXPECT_EQ(r.mark, !r.header && r.recordId == 2);
}

TEST_F(EditListColumnsTest, DateGroupsShowThroughThePictureWithoutADateTotal)
{
    const int32_t day = DateTime::fromYmd(2024, 3, 5);
    addMatter(QStringLiteral("A"), {}, {}, QStringLiteral("T"), 100, day);
    addMatter(QStringLiteral("B"), {}, {}, QStringLiteral("T"), 200, day);
    MatterWindow* w = open();
    ASSERT_EQ(w->list.AddSummaryColumn(QStringLiteral("MAT:Date"), SummaryColumn::Operation::Sum), Level::Done);
    w->list.GroupBy(4);
    QStringList text;
    for (const DisplayRow& r : w->list.rows())
        if (r.header && r.style == 255)
            text << r.text;
    EXPECT_EQ(text.join(QLatin1Char(' ')), QStringLiteral("Date : 05/03/2024"));
    const DisplayRow& heading = w->list.rows()[1];
    ASSERT_TRUE(heading.header);
    ASSERT_EQ(heading.totals.size(), 3u) << "the three totals of the amounts, none of the date";
    for (const DisplayRow::Total& t : heading.totals)
        EXPECT_EQ(t.slot, w->list.fields()[4].slot);
}

// The wrapped text column shows lines but sorts, groups and types ahead by
// the record's whole text.
TEST_F(EditListColumnsTest, TheTextColumnSortsGroupsAndTypesAheadByItsText)
{
    addMatter(QStringLiteral("A"), {}, QStringLiteral("gamma"));
    addMatter(QStringLiteral("B"), {}, QStringLiteral("Alpha\nsecond line"));
    addMatter(QStringLiteral("C"), {}, QStringLiteral("beta"));
    MatterWindow* w = open();

    clickHeader(*w, 6);
    EXPECT_EQ(header(*w, 6), QStringLiteral("Notes \u00bb"));
    EXPECT_EQ(recordLines(w->list), (QStringList{"B/1", "B/2", "C/1", "A/1"}));
    clickHeader(*w, 6);
    EXPECT_EQ(shortNames(w->list), (QStringList{"A", "C", "B"}));

    pressKey(w->view, Qt::Key_B);
    EXPECT_EQ(w->list.record<Matter>().ShortName, QStringLiteral("C"));

    ASSERT_EQ(w->list.GroupBy(6), Level::Done);
    QStringList groups;
    for (const HeaderEntry& g : w->list.groups())
        groups << g.HEADERDESC;
    EXPECT_EQ(groups, (QStringList{"Alpha\nsecond line", "beta", "gamma"}));
    EXPECT_EQ(shortNames(w->list), (QStringList{"B", "C", "A"}));
}

// Texts sort in memory as the table's keys fold them, so rows that begin with
// a character between the capitals and the small letters stay where the
// first chunk (read in key order) put them once every row is in.
TEST_F(EditListColumnsTest, RowsReadInKeyOrderKeepTheirPlaceOnceSorted)
{
    for (const char* m : {"apple", "_under", "Zed", "[bracket", "`tick", "Mango", "^caret", "\\slash"})
        addMatter(QString::fromLatin1(m).left(1) + QStringLiteral("x"), QString::fromLatin1(m));
    MatterWindow* w = open();
    w->list.setChunkRows(3);
    clickHeader(*w, 2); // the matter key reads the rows in its order
    QStringList matters;
    for (const DisplayRow& r : w->list.rows())
        if (!r.header && r.lineNo == 1)
            matters << r.values[1].text();
    EXPECT_EQ(matters, (QStringList{"[bracket", "\\slash", "^caret", "_under", "`tick", "apple", "Mango", "Zed"}));
}

// A column narrower than its heading opens to show it while the list has room.
TEST_F(EditListColumnsTest, ColumnsOpenToTheirHeadingsWhenThereIsRoom)
{
    addMatter(QStringLiteral("A"));
    // A narrow size the user left the window at.
    IniFile ini(paths::iniFile());
    ASSERT_TRUE(ini.setValue(QStringLiteral("EditMatters"), QStringLiteral("Width"), QStringLiteral("360")));
    ASSERT_TRUE(ini.setValue(QStringLiteral("EditMatters"), QStringLiteral("Height"), QStringLiteral("300")));
    MatterWindow* w = open();
    QHeaderView* h = w->view->horizontalHeader();
    EXPECT_LT(h->sectionSize(2), h->sectionSizeHint(2)) << "no room at first for \"Billing\"";
    w->parentWidget()->resize(900, 400);
    settle();
    w->list.FitTextColumn(false); // as the list does once it has its new size
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << "column " << c + 1;
}

// The columns' widths and order, and the sort, come back when the window opens again.
TEST_F(EditListColumnsTest, TheListLayoutAndSortAreKeptPerWindow)
{
    addMatter(QStringLiteral("A"), QStringLiteral("Zed"));
    addMatter(QStringLiteral("B"), QStringLiteral("Why"));
    MatterWindow* w = open();
    clickHeader(*w, 2);
    clickHeader(*w, 2);
    w->view->horizontalHeader()->resizeSection(1, 222);
    w->view->horizontalHeader()->moveSection(4, 0);
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    settle();

    MatterWindow* again = open();
    EXPECT_EQ(again->view->horizontalHeader()->sectionSize(1), 222);
    EXPECT_EQ(again->view->horizontalHeader()->logicalIndex(0), 4);
    EXPECT_EQ(again->list.sortOrder(), 2);
    EXPECT_TRUE(again->list.sortDescending());
    EXPECT_EQ(shortNames(again->list), (QStringList{"A", "B"}));
    EXPECT_EQ(header(*again, 2), QStringLiteral("Matter \u00ab"));

    again->list.ResetFormatting();
    EXPECT_EQ(again->view->horizontalHeader()->logicalIndex(0), 0);
}

} // namespace
} // namespace zarn::test

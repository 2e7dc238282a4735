/*
 * Tests the list's search by answering its modal window ahead of time and checking which record
 * ends up selected. `searchFor` fills in the window and presses Search. `Search(true)` starts a
 * search and shows the window, and `Search(false)` moves on to the next match. Prompts at the end
 * of the matches are answered through the prompt recorder.
 */
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

class EditListSearchTest : public ListFixture {
protected:
    // Types `text` into the "Search" window and presses Search.
    static void searchFor(const QString& text)
    {
        // The handler is set up before the window opens, so `searchFor` must be called before the
        // `Search(true)` that shows the window.
        whenModal([text](QDialog& d) {
            auto* entry = childNamed<QLineEdit>(d, QStringLiteral("Search for what"));
            auto* search = childNamed<QPushButton>(d, QStringLiteral("Search"));
            ASSERT_TRUE(entry && search);
            // Clearing first lets the blank-text check hold even when the window opens with the
            // last search's text.
            entry->clear();
            EXPECT_FALSE(search->isEnabled()) << "Search is off while the text is blank";
            entry->setText(text);
            EXPECT_TRUE(search->isEnabled());
            search->click();
        });
    }
    // The search moves the list's current record, so its short name tells which row was found.
    static QString selected(MatterWindow& w) { return w.list.record<Matter>().ShortName; }
};

// A text is found in any column the rows sort by, in the list's order, the
// wrapped text column included (by its whole text, across its lines); at the
// end the user may start again or keep the record where the search started.
TEST_F(EditListSearchTest, FindsInSortedColumnsAndAsksAtTheEnd)
{
    addMatter(QStringLiteral("Smith"), QStringLiteral("Estate"));
    addMatter(QStringLiteral("Jones"), QStringLiteral("Blacksmith dispute"));
    // Brown's only "smith" is on the second line of its notes, so finding Brown first shows the
    // whole text is searched. "smi" also matches "Smith" and "Blacksmith", so the match ignores
    // case.
    addMatter(QStringLiteral("Brown"), QStringLiteral("Lease"), QStringLiteral("R v Jackson & O'Neil\nsmith was here"));
    // The date shows day first, and the later search for "05/03/2024" finds it only if columns are
    // matched as they show.
    addMatter(QStringLiteral("Adams"), QStringLiteral("Wills"), {}, QStringLiteral("T"), 0,
              DateTime::fromYmd(2024, 3, 5));
    MatterWindow* w = open();
    ASSERT_EQ(shortNames(w->list), (QStringList{"Adams", "Brown", "Jones", "Smith"}));

    searchFor(QStringLiteral("smi"));
    EXPECT_EQ(w->list.Search(true), Level::Done);
    EXPECT_EQ(selected(*w), QStringLiteral("Brown")) << "in the second line of its notes";
    EXPECT_EQ(w->list.Search(false), Level::Done);
    EXPECT_EQ(selected(*w), QStringLiteral("Jones"));
    EXPECT_EQ(w->list.Search(false), Level::Done);
    EXPECT_EQ(selected(*w), QStringLiteral("Smith"));

    // The answer is queued before the end-of-matches prompt appears.
    prompts().answer(Button::No);
    EXPECT_EQ(w->list.Search(false), Level::Done);
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage& m = prompts().messages().back();
    EXPECT_EQ(m.title, QStringLiteral("Search"));
    EXPECT_EQ(m.text, QStringLiteral("Zarn has reached the end. There are no more items that match your criteria.|"
                                     "Would you like to start from the beginning?"));
    EXPECT_EQ(m.icon, Icon::Question);
    EXPECT_EQ(m.buttons, Button::Yes | Button::No);
    EXPECT_EQ(m.defaultButton, Button::No);
    EXPECT_EQ(selected(*w), QStringLiteral("Smith")) << "declining keeps the row the search started from";

    prompts().answer(Button::Yes);
    w->list.Search(false);
    EXPECT_EQ(selected(*w), QStringLiteral("Brown")) << "starting again finds the first match";

    searchFor(QStringLiteral("o'neil"));
    w->list.Search(true);
    EXPECT_EQ(selected(*w), QStringLiteral("Brown"));

    // Other columns are searched as they show.
    searchFor(QStringLiteral("05/03/2024"));
    w->list.Search(true);
    EXPECT_EQ(selected(*w), QStringLiteral("Adams"));
}

TEST_F(EditListSearchTest, FindNextWithoutASearchAsksForTheText)
{
    addMatter(QStringLiteral("Smith"));
    MatterWindow* w = open(false);
    bool asked = false;
    whenModal([&asked](QDialog& d) {
        asked = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search All Columns"));
        d.reject();
    });
    // F3 with no search text yet opens the search window instead of finding next. Rejecting it
    // leaves the search text empty.
    pressKey(w->view, Qt::Key_F3);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w->list.searchText().isEmpty()) << "Cancel searches nothing";

    // Not while a record is being edited in place.
    ASSERT_EQ(w->list.Change(), Level::Done);
    // The list is in an in-place edit here. `CancelEdit` afterwards closes that edit.
    EXPECT_EQ(w->list.Search(true), Level::Failed);
    w->list.CancelEdit();
}

} // namespace
} // namespace zarn::test

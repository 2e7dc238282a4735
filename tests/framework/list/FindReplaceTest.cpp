/*
 * Tests the find and replace window against a plain text editor that holds one fixed sentence. The
 * tests cover finding forward with and without case and whole words, replacing one match and every
 * match, and running the window as a dialog. The editor's cursor is the shared state: each find
 * moves its selection, and selected() and start() read it back. The window's settings outlive it,
 * so a second window opens with the first one's values.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "framework/list/FindReplace.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

class FindReplaceTest : public testing::Test {
protected:
    FindReplaceTest() { editor.setPlainText(QStringLiteral("Mr Smith and smithers met Smith.")); }
    QString selected() const { return editor.textCursor().selectedText(); }
    int start() const { return editor.textCursor().selectionStart(); }

    QPlainTextEdit editor;
};

// Find Next goes on from just after the selection's start, without regard to
// case unless asked; a text not there leaves nothing selected.
TEST_F(FindReplaceTest, FindNextSelectsTheNextOccurrence)
{
    // Searching for "smith" without case finds 3, in "Mr Smith", and then 13, inside "smithers",
    // which shows whole words is off.
    FindReplaceWindow w(&editor);
    w.findWhat->setText(QStringLiteral("smith"));
    w.direction->setCurrentText(QStringLiteral("Down"));
    ASSERT_TRUE(w.findNext());
    EXPECT_EQ(selected(), QStringLiteral("Smith"));
    EXPECT_EQ(start(), 3);
    ASSERT_TRUE(w.findNext());
    EXPECT_EQ(start(), 13);

    // With case on, "Smith" passes over "smithers" and is found at 26.
    w.caseSensitive->setChecked(true);
    w.findWhat->setText(QStringLiteral("Smith"));
    ASSERT_TRUE(w.findNext());
    EXPECT_EQ(start(), 26);

    // A text that is not found answers false and clears the selection.
    w.findWhat->setText(QStringLiteral("Jones"));
    EXPECT_FALSE(w.findNext());
    EXPECT_FALSE(editor.textCursor().hasSelection());

    // The values are the program's: the next window offers them again.
    FindReplaceWindow next(&editor);
    EXPECT_EQ(next.findWhat->text(), QStringLiteral("Jones"));
    EXPECT_TRUE(next.caseSensitive->isChecked());
    EXPECT_EQ(next.direction->currentText(), QStringLiteral("Down"));
    // Leaves case off and the direction at All as the values kept after this test.
    next.caseSensitive->setChecked(false);
    next.direction->setCurrentText(QStringLiteral("All"));
    next.findNext();
}

TEST_F(FindReplaceTest, ReplaceAndReplaceAllChangeTheText)
{
    // With whole words on and case off, "smithers" is passed over, so the matches are the Smith at
    // 3 and the Smith at 26.
    FindReplaceWindow w(&editor);
    w.findWhat->setText(QStringLiteral("smith"));
    w.replaceWith->setText(QStringLiteral("Jones"));
    w.caseSensitive->setChecked(false);
    w.wholeWords->setChecked(true);
    w.direction->setCurrentText(QStringLiteral("Down"));
    w.findNext();
    ASSERT_EQ(selected(), QStringLiteral("Smith"));
    // The match is replaced and the next one is selected. It stays at 26 because "Jones" and
    // "Smith" are both five letters long.
    EXPECT_TRUE(w.replace());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Mr Jones and smithers met Smith."));
    EXPECT_EQ(start(), 26) << "the next whole word is selected";

    // Only the Smith at 26 is left. The undo that follows checks that replacing all of them was
    // one edit.
    EXPECT_EQ(w.replaceAll(), 1);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Mr Jones and smithers met Jones."));
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Mr Jones and smithers met Smith.")) << "one step to undo";
    w.wholeWords->setChecked(false);
    // Without whole words, "smith" matches both in "smithers" and in the final "Smith", which
    // gives 2.
    w.replaceWith->setText(QStringLiteral("smith smith"));
    EXPECT_EQ(w.replaceAll(), 2) << "a replacement holding the text is not replaced again";
}

TEST_F(FindReplaceTest, TheWindowFindsAndCloses)
{
    // FindReplace below opens the window modally. This handler fills in the window and presses
    // Find Next while the window is open.
    whenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Find / Replace"));
        childNamed<QLineEdit>(d, QStringLiteral("Find What"))->setText(QStringLiteral("met"));
        childNamed<QCheckBox>(d, QStringLiteral("Whole Words Only"))->setChecked(false);
        childNamed<QComboBox>(d, QStringLiteral("Search"))->setCurrentText(QStringLiteral("Down"));
        childNamed<QPushButton>(d, QStringLiteral("Find Next"))->click();
    });
    FindReplace(1, 0, nullptr, &editor);
    EXPECT_EQ(selected(), QStringLiteral("met"));
}

} // namespace
} // namespace zarn::test

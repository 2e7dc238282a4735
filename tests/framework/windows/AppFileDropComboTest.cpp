/*
 * Checks that the editable combo box keeps typed text exactly as typed: nothing is completed,
 * nothing is matched to a list item, and nothing is added when Return is pressed. It also checks
 * that the text is not selected when the entry gets the cursor, and that the combo's length limit
 * applies to typing. Key and focus events go straight to the combo's line edit through
 * `sendEvent`, so the tests do not depend on which window is active.
 */
#include "framework/windows/AppFileDropComboClass.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace zarn::test {
namespace {

// Sends a press and a release for each character, with key code 0 and the character as the event
// text, so the line edit inserts that text as typing would.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Sends only a press with no event text, which suits keys such as Return that insert nothing.
void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class AppFileDropComboTest : public testing::Test {
protected:
    void SetUp() override
    {
        combo.addItems({QStringLiteral("Supreme Court"), QStringLiteral("Federal Court")});
        // With no item chosen, `currentText` starts empty and `currentIndex` stays -1, so any
        // lookup that picked an item would show in the checks.
        combo.setCurrentIndex(-1);
        combo.show();
    }
    AppFileDropComboClass combo;
};

TEST_F(AppFileDropComboTest, TypedTextIsNeitherCompletedNorLookedUpNorAdded)
{
    const struct {
        const char* typed;
    } cases[] = {{"Sup"}, {"supreme court"}, {"Family Court"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        combo.lineEdit()->clear();
        type(combo.lineEdit(), QLatin1String(c.typed));
        EXPECT_EQ(combo.currentText(), QLatin1String(c.typed));
        // Inline completion would add the rest of an item as selected text, so an empty selection
        // shows that none was added.
        EXPECT_TRUE(combo.lineEdit()->selectedText().isEmpty());
        press(combo.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo.currentText(), QLatin1String(c.typed)) << "Return keeps the text as typed";
        EXPECT_EQ(combo.currentIndex(), -1);
        // Still two items, so Return did not append the typed text to the list.
        EXPECT_EQ(combo.count(), 2);
    }
    // Choosing from the list still fills the entry.
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Federal Court"));
}

TEST_F(AppFileDropComboTest, ReceivingTheCursorLeavesTheTextUnselected)
{
    combo.setCurrentText(QStringLiteral("Federal Court"));
    // A plain `QLineEdit` selects all its text when focus arrives for these reasons, so each is
    // tried, with a focus-out after each so the next focus-in is a fresh arrival.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::ShortcutFocusReason}) {
        SCOPED_TRACE(int(reason));
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(combo.lineEdit(), &in);
        EXPECT_TRUE(combo.lineEdit()->selectedText().isEmpty());
        EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("Federal Court"));
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(combo.lineEdit(), &out);
    }
    // The limit set on the combo must reach its line edit, so "Magistrates" is cut to its first
    // five characters, "Magis".
    combo.setMaxLength(5);
    combo.lineEdit()->clear();
    type(combo.lineEdit(), QStringLiteral("Magistrates"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Magis"));
}

} // namespace
} // namespace zarn::test

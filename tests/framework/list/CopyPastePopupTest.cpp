/*
 * Tests ShowCopyPastePopup against a shown window holding a line edit and a button. whenMenu
 * queues a zero-delay timer before the call, so its callback runs while the popup is up and can
 * read the items with states or pick one with choose. The tests expect -1 when the menu is closed
 * without a choice or nothing is offered over the entry, 0 after Copy, Cut or Paste, and the
 * item's number for the window's own items. overEdit must be called just before each popup, so
 * that the edit has focus and the point lies over it.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "framework/list/CopyPastePopup.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

// Runs `act` on the menu the popup shows; a test fails when none shows.
void whenMenu(std::function<void(QMenu&)> act)
{
    // No context object is given, so the callback fires on the next loop pass, which is inside the
    // popup's own menu loop.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no menu shown";
            return;
        }
        act(*menu);
    });
}

// Makes the item active and sends Return, as a keyboard choice would; the text must match exactly,
// with the '&' and the tab-separated shortcut.
void choose(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text) {
            menu.setActiveAction(a);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&menu, &enter);
            return;
        }
    ADD_FAILURE() << "no item " << text.toStdString();
    // Closing the menu lets ShowCopyPastePopup return, so a missing item fails the test rather
    // than leaving the popup open.
    menu.close();
}

// One entry per action: "-" for a separator, otherwise the text with " (off)" added when the
// action is disabled.
QStringList states(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return out;
}

class CopyPastePopupTest : public testing::Test {
protected:
    CopyPastePopupTest()
    {
        edit = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("OK"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        // Shown so that the edit can take focus and be mapped to screen coordinates.
        window.show();
    }
    // The entry has the focus (a closed menu may have taken it) and the mouse is over it.
    QPoint overEdit()
    {
        window.activateWindow();
        edit->setFocus();
        // Lets the activation and focus change be processed before the point is taken.
        settle();
        return edit->mapToGlobal(edit->rect().center());
    }

    QWidget window;
    QLineEdit* edit;
    QPushButton* button;
};

// Copy, Cut and Paste are offered as the selection and the clipboard allow;
// with nothing to offer there is no menu.
TEST_F(CopyPastePopupTest, TheItemsFollowTheSelectionAndTheClipboard)
{
    overEdit();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    struct Case {
        const char* name;
        bool selection;
        QString clipboard;
        QString extras;
        QStringList menu; // empty: no menu
    };
    // In extras, '|' separates items and "-" is a separator; a leading '~' gives a disabled item,
    // so "Mine|-|~Theirs" adds "-", "Mine", "-" and "Theirs (off)" after the three standard items.
    const Case cases[] = {
        {"selection, clipboard", true, QStringLiteral("x"), {}, {"&Copy\tCtrl-C", "Cu&t\tCtrl-X", "&Paste\tCtrl-V"}},
        {"selection only", true, {}, {}, {"&Copy\tCtrl-C", "Cu&t\tCtrl-X", "&Paste\tCtrl-V (off)"}},
        {"clipboard only",
         false,
         QStringLiteral("x"),
         {},
         {"&Copy\tCtrl-C (off)", "Cu&t\tCtrl-X (off)", "&Paste\tCtrl-V"}},
        {"the window's items only",
         false,
         {},
         QStringLiteral("Mine|-|~Theirs"),
         {"&Copy\tCtrl-C (off)", "Cu&t\tCtrl-X (off)", "&Paste\tCtrl-V (off)", "-", "Mine", "-", "Theirs (off)"}},
        {"nothing", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(QStringLiteral("abc"));
        if (c.selection)
            edit->selectAll();
        else
            edit->deselect();
        QGuiApplication::clipboard()->setText(c.clipboard);
        QStringList shown;
        const QPoint at = overEdit();
        // Queued only when a menu is expected; for "nothing" no menu appears, and a callback would
        // report a failure.
        if (!c.menu.isEmpty())
            whenMenu([&shown](QMenu& m) {
                shown = states(m);
                m.close();
            });
        EXPECT_EQ(ShowCopyPastePopup(c.extras, at), -1) << "cancelled, or nothing to offer";
        EXPECT_EQ(shown, c.menu);
    }
}

TEST_F(CopyPastePopupTest, TheChoicesChangeTheEntryAndTheClipboard)
{
    // Paste into an upper-case entry upper-cases, the caret after the text.
    edit->setProperty(kUpperCaseEntry, true);
    edit->setText(QStringLiteral("AD"));
    edit->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("bc"));
    QPoint at = overEdit();
    whenMenu([](QMenu& m) { choose(m, QStringLiteral("&Paste\tCtrl-V")); });
    EXPECT_EQ(ShowCopyPastePopup({}, at), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("ABCD"));
    EXPECT_EQ(edit->cursorPosition(), 3);

    // Cutting everything leaves the entry empty with the caret at its start.
    edit->selectAll();
    at = overEdit();
    whenMenu([](QMenu& m) { choose(m, QStringLiteral("Cu&t\tCtrl-X")); });
    EXPECT_EQ(ShowCopyPastePopup({}, at), 0);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->cursorPosition(), 0);
    // Cut placed the removed text on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ABCD"));

    // Copy puts the selection without its trailing blanks on the clipboard.
    edit->setText(QStringLiteral("one two  "));
    edit->selectAll();
    at = overEdit();
    whenMenu([](QMenu& m) { choose(m, QStringLiteral("&Copy\tCtrl-C")); });
    EXPECT_EQ(ShowCopyPastePopup({}, at), 0);
    // "one two  " reaches the clipboard with its two trailing blanks dropped.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one two"));

    at = overEdit();
    whenMenu([](QMenu& m) { choose(m, QStringLiteral("Second")); });
    // The separator is not counted, so "Second" is item 2.
    EXPECT_EQ(ShowCopyPastePopup(QStringLiteral("First|-|Second"), at), 2) << "the window's second item";
}

TEST_F(CopyPastePopupTest, NoMenuOffTheEntryAndNoCopyOfAPassword)
{
    edit->setText(QStringLiteral("secret"));
    edit->selectAll();
    overEdit();
    // (-50, -50) from the window's origin lies outside the entry, so no menu is offered.
    EXPECT_EQ(ShowCopyPastePopup({}, window.mapToGlobal(QPoint(-50, -50))), -1) << "the mouse is elsewhere";

    // In password mode Copy and Cut are disabled even with the text selected.
    edit->setEchoMode(QLineEdit::Password);
    QGuiApplication::clipboard()->clear();
    QStringList shown;
    const QPoint at = overEdit();
    whenMenu([&shown](QMenu& m) {
        shown = states(m);
        m.close();
    });
    ShowCopyPastePopup(QStringLiteral("Mine"), at);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"&Copy\tCtrl-C (off)", "Cu&t\tCtrl-X (off)"}));

    window.activateWindow();
    button->setFocus();
    settle();
    // With the button focused the call returns 0 and shows no menu.
    EXPECT_EQ(ShowCopyPastePopup({}, button->mapToGlobal(button->rect().center())), 0) << "a button gets no menu";
}

} // namespace
} // namespace zarn::test

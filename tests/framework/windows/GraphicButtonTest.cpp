/*
 * Tests GraphicButtonClass, which keeps a normal and a highlighted picture for each registered
 * button and chooses which one shows from hover, the swap setting and the active button. The
 * fixture puts two tool buttons with tips into a shown widget and sets ALWAYSCHECKMOUSEOVER before
 * each test. Tests call Init, register buttons with AddButton, send enter, leave and mouse events
 * directly to the buttons, and read the chosen picture back with GetImage or shownImage. The last
 * test checks how picture names map to theme icon names.
 */
#include "framework/windows/GraphicButtonClass.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "framework/windows/IconTable.h"

namespace zarn::test {
namespace {

const ButtonPictures kClose{.normal = QStringLiteral("~icon_close_u.ico"),
                            .highlighted = QStringLiteral("~icon_close_d.ico")};
const ButtonPictures kSave{.normal = QStringLiteral("~icon_save_u.ico"),
                           .highlighted = QStringLiteral("~icon_save_d.ico")};

void enter(QWidget* w)
{
    // The event's positions lie inside the button, at (1, 1).
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

class GraphicButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        close = new QToolButton(&window);
        close->setToolTip(QStringLiteral("Close"));
        save = new QToolButton(&window);
        save->setToolTip(QStringLiteral("Save"));
        window.show();
        buttons.ALWAYSCHECKMOUSEOVER = true;
    }

    QWidget window;
    QToolButton* close;
    QToolButton* save;
    GraphicButtonClass buttons;
};

TEST_F(GraphicButtonTest, ThePictureFollowsHoverAndSwapping)
{
    struct Case {
        bool mouseOver, swap, highlighted;
        const QString& expected;
    } cases[] = {
        {true, false, true, kClose.highlighted}, {true, false, false, kClose.normal},
        {true, true, true, kClose.normal},       {true, true, false, kClose.highlighted},
        {false, false, true, kClose.normal},     {false, false, false, kClose.highlighted},
        {false, true, true, kClose.highlighted}, {false, true, false, kClose.normal},
    };
    // Each case runs Init again on the same button, so the settings, not the registration, decide
    // the result.
    buttons.AddButton(close, kClose);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mouseOver << c.swap << c.highlighted);
        buttons.Init(c.mouseOver, c.swap);
        // With hover on, asking for the highlighted picture gives it; with hover off the answer is
        // turned over, and swapping turns it over again: hover off and swap on with highlighted
        // true gives kClose.highlighted.
        EXPECT_EQ(buttons.GetImage(close, c.highlighted), c.expected);
        buttons.ShowNormalImage(close);
        // The normal state shows the highlighted picture when swapping is on.
        EXPECT_EQ(buttons.shownImage(close), c.swap ? kClose.highlighted : kClose.normal);
    }
}

TEST_F(GraphicButtonTest, MovingStraightFromOneButtonToAnotherSwapsTheirPictures)
{
    buttons.Init(true, false);
    buttons.AddButton(close, kClose);
    buttons.AddButton(save, kSave);
    enter(close);
    EXPECT_EQ(buttons.shownImage(close), kClose.highlighted);
    leave(close);
    // No Leave is needed for the first button to go back: entering the second makes it normal.
    enter(save);
    EXPECT_EQ(buttons.shownImage(close), kClose.normal);
    EXPECT_EQ(buttons.shownImage(save), kSave.highlighted);
}

TEST_F(GraphicButtonTest, TheActiveButtonStaysHighlighted)
{
    buttons.Init(true, false);
    buttons.AddButton(close, kClose);
    buttons.AddButton(save, kSave);
    // The active button keeps its highlight through leave and ResetAll until another button is
    // made active.
    buttons.SetActiveButton(save);
    enter(save);
    leave(save);
    EXPECT_EQ(buttons.shownImage(save), kSave.highlighted);
    buttons.ResetAll();
    EXPECT_EQ(buttons.shownImage(save), kSave.highlighted);
    buttons.SetActiveButton(close);
    EXPECT_EQ(buttons.shownImage(save), kSave.normal);
}

TEST_F(GraphicButtonTest, WithoutHoverAndOnHiddenButtonsNothingChanges)
{
    buttons.Init(false, false);
    buttons.AddButton(close, kClose);
    // With hover off, entering a button leaves its normal picture.
    enter(close);
    EXPECT_EQ(buttons.shownImage(close), kClose.normal);
    leave(close);

    buttons.Init(true, false);
    buttons.AddButton(save, kSave);
    // A hidden button ignores the enter, and no button counts as under the mouse.
    save->hide();
    enter(save);
    EXPECT_EQ(buttons.shownImage(save), kSave.normal);
    EXPECT_EQ(buttons.GetButtonUnderMouse(), nullptr);
}

TEST_F(GraphicButtonTest, RegisteringAgainKeepsTheLastPicturesAndNamesIconOnlyButtons)
{
    buttons.Init(true, false);
    buttons.AddButton(close, kSave);
    // The second registration replaces the first pictures.
    buttons.AddButton(close, kClose);
    EXPECT_EQ(buttons.GetImage(close, true), kClose.highlighted);
    // A button with a tip and no caption takes the tip as its accessible name.
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
}

TEST_F(GraphicButtonTest, NormalHighlightedAndPressedLookDifferent)
{
    buttons.Init(true, false);
    buttons.AddButton(close, kClose);
    // Each look renders the icon at 24x24 so the three states can be compared as images.
    const auto look = [&] { return close->icon().pixmap(24, 24).toImage(); };
    const auto mouse = [&](QEvent::Type type) {
        // The press carries the left button in its button state; the release carries none.
        QMouseEvent e(type, QPointF(2, 2), close->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(close, &e);
    };

    const QImage normal = look();
    ASSERT_FALSE(normal.isNull());
    buttons.SetActiveButton(close);
    const QImage highlighted = look();
    mouse(QEvent::MouseButtonPress);
    const QImage pressed = look();
    mouse(QEvent::MouseButtonRelease);

    EXPECT_NE(normal, highlighted);
    EXPECT_NE(highlighted, pressed);
    EXPECT_NE(normal, pressed);
    // After the release the active button looks highlighted again.
    EXPECT_EQ(look(), highlighted);
    // Menus and lists show the plain picture whatever its form.
    EXPECT_EQ(iconFor(kClose.highlighted).pixmap(24, 24).toImage(), normal);
}

TEST(IconTableTest, PictureNamesMapToThemeIcons)
{
    struct Case {
        const char* picture;
        const char* icon;
    } cases[] = {
        {"~icon_save_u.ico", "document-save"},
        {"~icon_save_d.ico", "document-save"},
        {"~icon_save_small_u.ico", "document-save"},
        {"~small_copy.ico", "edit-copy"},
        {"~ICON_CLOSE_D.ICO", "window-close"},
        {"~tagon.ico", "object-select"},
        {"~small_blank.ico", ""},
        {"~tagoff.ico", ""},
        {"~nothing.ico", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(themeIconName(QLatin1String(c.picture)), QLatin1String(c.icon));
    }
    // A picture with no theme icon gives a null icon.
    EXPECT_TRUE(iconFor(QStringLiteral("~small_blank.ico")).isNull());
}

} // namespace
} // namespace zarn::test

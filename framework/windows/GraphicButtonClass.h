#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "framework/windows/WindowComponent.h"

class QAbstractButton;

namespace zarn {

class UtilityClass;

// The two pictures of a graphic button, by name, so that no caller can swap
// them by argument order: `highlighted` is the "_d" picture (called pressed or
// down by some windows), `normal` the "_u" one.
struct ButtonPictures {
    QString normal;
    QString highlighted;
};

// Icon buttons that show their highlighted picture while the mouse is over
// them (when hover highlighting is on), or for good when marked as the active
// button; a "_d" picture is drawn highlighted, and a button held down shows
// its picture pressed. With SwapImages the two pictures exchange roles.
//
//     buttons.InitFromSettings();
//     buttons.AddButton(closeButton, {.normal = "~icon_close_u.ico",
//                                     .highlighted = "~icon_close_d.ico"});
//
// A button without a caption gets its accessible name from its tool tip;
// give one to every icon-only button.
class GraphicButtonClass : public QObject, public WindowComponent {
    Q_OBJECT

public:
    explicit GraphicButtonClass(QObject* parent = nullptr);
    ~GraphicButtonClass() override;

    void Init(bool mouseOver, bool swapImages);
    // [Config] "MouseOver" (default 1) and "SwapImages" (default 0) of "zarn.ini".
    void InitFromSettings();
    void InitFromSettings(const UtilityClass& utility);

    // Registering a button again replaces its pictures.
    void AddButton(QAbstractButton* control, const ButtonPictures& pictures);
    // The picture a button shows highlighted (true) or at rest (false).
    QString GetImage(const QAbstractButton* control, bool highlighted) const;
    // The first registered, visible button under the mouse; null when none.
    QAbstractButton* GetButtonUnderMouse() const;
    void ShowNormalImage(QAbstractButton* control);
    void ResetAll();
    void SetActiveButton(QAbstractButton* control);

    // The picture name a button shows now (for tests and accessibility checks).
    QString shownImage(const QAbstractButton* control) const;

    bool MOUSEOVER = false;
    bool SWAPIMAGES = false;
    // Track the mouse even while the window is not the active window.
    bool ALWAYSCHECKMOUSEOVER = false;

    void TakeEvent(Event e) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QAbstractButton> control;
        ButtonPictures pictures;
        QString shown;
    };

    Entry* find(const QAbstractButton* control);
    const Entry* find(const QAbstractButton* control) const;
    void show(Entry& e, bool highlighted);
    void mouseMovedTo(QAbstractButton* control);

    std::vector<Entry> GRAPHICBUTTONS;
    QPointer<QAbstractButton> ACTIVEGRAPHICCONTROL;
    QPointer<QAbstractButton> ACTIVEBUTTON;
};

} // namespace zarn

/*
 * Switches the icons of registered buttons between their two pictures as the mouse enters and
 * leaves them, as a button is pressed and released, and as one button is made active. An event
 * filter and press and release connections drive these changes, and all of them go through show.
 * show asks GetImage for a picture, where the MOUSEOVER and SWAPIMAGES flags adjust the requested
 * state, and it sets the icon only when the picture changes. AddButton shows the rest picture at
 * once, so the flags are best set through Init or InitFromSettings before buttons are added.
 * Entries hold QPointer, so a deleted button leaves a null control that the loops skip.
 */
#include "framework/windows/GraphicButtonClass.h"

#include <algorithm>

#include <QAbstractButton>
#include <QEvent>

#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"

namespace zarn {

GraphicButtonClass::GraphicButtonClass(QObject* parent) : QObject(parent) {}

GraphicButtonClass::~GraphicButtonClass() = default;

void GraphicButtonClass::Init(bool mouseOver, bool swapImages)
{
    MOUSEOVER = mouseOver;
    SWAPIMAGES = swapImages;
    // Hover tracking restarts with no button under the mouse; the active button is kept.
    ACTIVEGRAPHICCONTROL = nullptr;
}

void GraphicButtonClass::InitFromSettings()
{
    UtilityClass utility;
    utility.Init();
    InitFromSettings(utility);
}

void GraphicButtonClass::InitFromSettings(const UtilityClass& utility)
{
    // A setting is on when its text reads as a non-zero integer; text that is not a number reads
    // as 0, which is off.
    const auto flag = [&](const char* entry, const char* fallback) {
        return utility.GetSetting(QStringLiteral("Config"), QLatin1String(entry), QLatin1String(fallback)).toInt() != 0;
    };
    Init(flag("MouseOver", "1"), flag("SwapImages", "0"));
}

void GraphicButtonClass::AddButton(QAbstractButton* control, const ButtonPictures& pictures)
{
    if (!control)
        return;
    // Removing any earlier entry keeps one entry per button.
    std::erase_if(GRAPHICBUTTONS, [control](const Entry& e) { return e.control == control; });
    GRAPHICBUTTONS.push_back({control, pictures, {}});
    control->installEventFilter(this);
    // While held down a button shows its picture pressed.
    disconnect(control, nullptr, this, nullptr);
    connect(control, &QAbstractButton::pressed, this, [this, control] {
        if (const Entry* e = find(control))
            control->setIcon(iconFor(e->shown, IconLook::Pressed));
    });
    connect(control, &QAbstractButton::released, this, [this, control] {
        // On release the button returns to the look of the picture it is showing.
        if (const Entry* e = find(control))
            control->setIcon(iconFor(e->shown, lookOf(e->shown)));
    });
    if (control->text().isEmpty() && control->accessibleName().isEmpty())
        control->setAccessibleName(control->toolTip());
    ShowNormalImage(control);
}

QString GraphicButtonClass::GetImage(const QAbstractButton* control, bool highlighted) const
{
    const Entry* e = find(control);
    if (!e)
        return {};
    // Each flag flips the request. For example, with both SWAPIMAGES and MOUSEOVER off,
    // GetImage(c, false) returns the highlighted picture; with both on, the two flips cancel.
    if (SWAPIMAGES)
        highlighted = !highlighted;
    if (!MOUSEOVER)
        highlighted = !highlighted;
    return highlighted ? e->pictures.highlighted : e->pictures.normal;
}

QAbstractButton* GraphicButtonClass::GetButtonUnderMouse() const
{
    // Buttons are checked in registration order, and the first match wins.
    for (const Entry& e : GRAPHICBUTTONS)
        if (e.control && e.control->isVisible() && e.control->underMouse())
            return e.control;
    return nullptr;
}

void GraphicButtonClass::ShowNormalImage(QAbstractButton* control)
{
    // The picture at rest in either hover mode: with hover off GetImage
    // inverts its argument, so the negated flag always lands on `normal`.
    if (Entry* e = find(control))
        show(*e, !MOUSEOVER);
}

void GraphicButtonClass::ResetAll()
{
    for (Entry& e : GRAPHICBUTTONS)
        if (e.control)
            show(e, e.control == ACTIVEBUTTON ? true : !MOUSEOVER);
}

void GraphicButtonClass::SetActiveButton(QAbstractButton* control)
{
    if (Entry* previous = find(ACTIVEBUTTON))
        show(*previous, false);
    ACTIVEBUTTON = control;
    if (Entry* e = find(control))
        show(*e, true);
}

QString GraphicButtonClass::shownImage(const QAbstractButton* control) const
{
    const Entry* e = find(control);
    return e ? e->shown : QString();
}

void GraphicButtonClass::TakeEvent(Event e)
{
    // Every other event is ignored.
    if (e == Event::RefreshLayout)
        ResetAll();
}

bool GraphicButtonClass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const bool entered = event->type() == QEvent::Enter;
        // Hover is tracked only with MOUSEOVER on, and only in the active window unless
        // ALWAYSCHECKMOUSEOVER is set; leaving a button reports no button.
        if (button && MOUSEOVER && (ALWAYSCHECKMOUSEOVER || button->isActiveWindow()) && button->isVisible())
            mouseMovedTo(entered ? button : nullptr);
    }
    // The base result is returned, so the event still reaches the button.
    return QObject::eventFilter(watched, event);
}

void GraphicButtonClass::mouseMovedTo(QAbstractButton* control)
{
    // Entering the button already tracked changes nothing.
    if (control == ACTIVEGRAPHICCONTROL)
        return;
    // The button left goes back to rest, unless it is the active button.
    if (Entry* left = find(ACTIVEGRAPHICCONTROL))
        show(*left, left->control == ACTIVEBUTTON);
    if (Entry* entered = find(control))
        show(*entered, true);
    ACTIVEGRAPHICCONTROL = control;
}

GraphicButtonClass::Entry* GraphicButtonClass::find(const QAbstractButton* control)
{
    if (!control)
        return nullptr;
    auto it = std::find_if(GRAPHICBUTTONS.begin(), GRAPHICBUTTONS.end(),
                           [control](const Entry& e) { return e.control == control; });
    return it == GRAPHICBUTTONS.end() ? nullptr : &*it;
}

const GraphicButtonClass::Entry* GraphicButtonClass::find(const QAbstractButton* control) const
{
    // The const lookup reuses the non-const one.
    return const_cast<GraphicButtonClass*>(this)->find(control);
}

void GraphicButtonClass::show(Entry& e, bool highlighted)
{
    const QString picture = GetImage(e.control, highlighted);
    // An entry that has never shown a picture has a null shown, so its first call always sets an
    // icon.
    if (picture == e.shown && !e.shown.isNull())
        return;
    e.shown = picture;
    if (e.control)
        e.control->setIcon(iconFor(picture, e.control->isDown() ? IconLook::Pressed : lookOf(picture)));
}

} // namespace zarn

/*
 * Keeps one window's rights and applies them to its controls. Init binds the global security
 * object and the window's area, and nothing else works before it. ResetAllowed builds ALLOWED from
 * the area's permissions and from each control row that names an alternate area. CheckAccess uses
 * ALLOWED to decide whether the window may open, and ApplySecurity uses it to disable or hide the
 * refused controls. TakeEvent runs ResetAllowed and ApplySecurity again on open and on focus, so
 * rights that changed meanwhile take effect.
 */
#include "framework/windows/WindowSecurityClass.h"

#include <QAction>
#include <QWidget>

namespace zarn {

namespace {

// A station signed off has no rights, whatever was read before.
bool signedOff(const GlobalSecurityClass* security)
{
    // Without a security object nobody counts as signed off, so the rights alone decide.
    return security && security->SignedOff();
}

} // namespace

WindowSecurityClass::WindowSecurityClass() = default;
WindowSecurityClass::~WindowSecurityClass() = default;

void WindowSecurityClass::Init(const GlobalSecurityClass& security, Area area)
{
    m_security = &security;
    WINDOWID = area;
}

Level WindowSecurityClass::CheckAccess(int32_t mask)
{
    // Returns Failed without the "Access Restricted" message when Init was never called or the
    // area does not validate.
    if (!m_security || !m_security->ValidateArea(WINDOWID))
        return Level::Failed;
    ResetAllowed();
    // With ALLOWED 0b0101, a mask of 0b0010 shares no bit and is refused, while 0b0110 shares bit
    // 0b0100 and passes.
    if (mask == 0 || (ALLOWED & mask) != 0)
        return Level::Done;
    m_security->AccessDenied();
    return Level::Failed;
}

void WindowSecurityClass::AddControl(QObject* control, int32_t mask)
{
    CONTROLLIST.push_back({control, mask, std::nullopt, 0});
    // Recomputed at each add so that an alternate row's private bit is in ALLOWED at once.
    ResetAllowed();
}

void WindowSecurityClass::AddControl(QObject* control, int32_t mask, Area alternate, int32_t alternateMask)
{
    CONTROLLIST.push_back({control, mask, alternate, alternateMask});
    ResetAllowed();
}

bool WindowSecurityClass::IsAllowed(const QObject* control) const
{
    // Only the first row for a control counts; later rows for the same control are never
    // consulted.
    for (const Row& row : CONTROLLIST)
        if (row.CONTROLID == control)
            return !signedOff(m_security) && (ALLOWED & row.SECURITYMASK) != 0;
    return true;
}

void WindowSecurityClass::ResetAllowed()
{
    if (!m_security) {
        ALLOWED = 0;
        return;
    }
    ALLOWED = m_security->GetPermissions(WINDOWID);
    for (const Row& row : CONTROLLIST) {
        if (!row.ALTERNATEWINDOW)
            continue;
        // The private bit is cleared first, so the window's own area can never grant it; it comes
        // back only if the alternate area grants any bit of the alternate mask.
        ALLOWED &= ~row.SECURITYMASK;
        if (m_security->GetPermissions(*row.ALTERNATEWINDOW) & row.ALTERNATEMASK)
            ALLOWED |= row.SECURITYMASK;
    }
}

void WindowSecurityClass::ApplySecurity()
{
    const DisableProperty property = m_security ? m_security->disableProperty() : DisableProperty::Disabled;
    for (const Row& row : CONTROLLIST)
        if (row.CONTROLID && (signedOff(m_security) || (ALLOWED & row.SECURITYMASK) == 0))
            setRefused(row.CONTROLID, property, true);
}

void WindowSecurityClass::SetControlState(QObject* control, DisableProperty property)
{
    if (control)
        setRefused(control, property, !IsAllowed(control));
}

void WindowSecurityClass::TakeEvent(Event e)
{
    // RefreshLayout changes nothing here.
    if (e == Event::OpenWindow || e == Event::GainFocus) {
        ResetAllowed();
        ApplySecurity();
    }
}

void WindowSecurityClass::setRefused(QObject* control, DisableProperty property, bool refused)
{
    // Only the control's own state counts: a control inside a disabled group
    // reports itself disabled, yet would come back with the group.
    if (auto* w = qobject_cast<QWidget*>(control)) {
        if (property == DisableProperty::Hidden) {
            // Only an explicit hide counts as hidden, so a widget that was simply never shown is
            // still hidden explicitly when refused.
            const bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
            if (hidden != refused)
                w->setHidden(refused);
        } else if (w->testAttribute(Qt::WA_ForceDisabled) != refused) {
            w->setEnabled(!refused);
        }
    } else if (auto* a = qobject_cast<QAction*>(control)) {
        if (property == DisableProperty::Hidden) {
            if (a->isVisible() == refused)
                a->setVisible(!refused);
        } else if (a->isEnabled() == refused) {
            a->setEnabled(!refused);
        }
    }
}

} // namespace zarn

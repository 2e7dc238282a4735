#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPointer>

#include "framework/security/AccessRightsClass.h"
#include "framework/windows/WindowComponent.h"
#include "platform/Status.h"

class QObject;

namespace zarn {

// The rights of one window: its area's mask for the signed-on user, and the
// controls (widgets or actions) that need bits of it.
//
//     security.Init(GlobalSecurity(), Area::Invoices);
//     if (security.CheckAccess(Right::Access) != Level::Done) return Level::Failed;
//     security.AddControl(newButton, Right::Create);
//     security.AddControl(timeAction, 1024, Area::TimeCosting, Right::Access);   // a private bit
//
// A control leading into another area takes a private bit (one the window's
// area does not use) that is set exactly when the other area grants the
// asked bit. Security only ever disables: a control the window disabled for
// its own reasons stays disabled, and SetControlState is the one way back.
class WindowSecurityClass : public WindowComponent {
public:
    using DisableProperty = GlobalSecurityClass::DisableProperty;

    WindowSecurityClass();
    ~WindowSecurityClass() override;

    void Init(const GlobalSecurityClass& security, Area area);
    bool isInitialised() const { return m_security != nullptr; }
    Area area() const { return WINDOWID; }

    // Done when mask is 0 or the window's rights hold any of its bits;
    // otherwise "Access Restricted" is shown and the answer is Failed.
    Level CheckAccess(int32_t mask);

    void AddControl(QObject* control, int32_t mask);
    void AddControl(QObject* control, int32_t mask, Area alternate, int32_t alternateMask);
    // True for a control with no row; otherwise by the first row of the control.
    bool IsAllowed(const QObject* control) const;
    void ResetAllowed();
    // Disables (or hides) every listed control the rights refuse; never enables.
    void ApplySecurity();
    // Enables (shows) an allowed control and disables (hides) a refused one.
    void SetControlState(QObject* control, DisableProperty property = DisableProperty::Disabled);

    // The effective rights: the area's mask with the private bits applied.
    int32_t allowed() const { return ALLOWED; }

    void TakeEvent(Event e) override;
    void UpdateWindow() { ApplySecurity(); }

private:
    struct Row {
        QPointer<QObject> CONTROLID;
        int32_t SECURITYMASK = 0;
        std::optional<Area> ALTERNATEWINDOW;
        int32_t ALTERNATEMASK = 0;
    };

    static void setRefused(QObject* control, DisableProperty property, bool refused);

    const GlobalSecurityClass* m_security = nullptr;
    Area WINDOWID = Area::Documents;
    std::vector<Row> CONTROLLIST;
    int32_t ALLOWED = 0;
};

} // namespace zarn

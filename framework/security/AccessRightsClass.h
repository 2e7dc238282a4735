#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include <QString>

#include "framework/security/AccessArea.h"

namespace zarn {

// The signed-on user and that user's rights, one 32-bit mask per area.
//
// Rights fail closed: until a user with a code of its own (USR:UserCode 1 and
// up) is signed on, every area answers 0, the unrestricted ones included.
// There is no anonymous all-rights sign-on.
class GlobalSecurityClass {
public:
    // What window security does to a control the user may not use.
    enum class DisableProperty { Disabled, Hidden };

    GlobalSecurityClass();
    virtual ~GlobalSecurityClass();
    GlobalSecurityClass(const GlobalSecurityClass&) = delete;
    GlobalSecurityClass& operator=(const GlobalSecurityClass&) = delete;

    // Every area of the closed list is valid.
    virtual bool ValidateArea(Area area) const;
    virtual int32_t GetPermissions(Area area) const = 0;
    // "Access Restricted": the user may not use this part of the program.
    virtual void AccessDenied() const;

    // Signs the user on: code, name and id of the Users record and its
    // USR:AccessRights, element 1 first. Elements past the span keep 0.
    // `userRow`, the record's row id, tells the signed-on record from one
    // another station made since under the same code; 0 when not known.
    void SetUser(int32_t userCode, const QString& userName, const QString& userId, std::span<const int32_t> rights,
                 int64_t userRow = 0);
    // Signs the station off because its user is no longer the record it
    // signed on as: nobody is signed on, and unlike a plain SetUser(0) the
    // station stays refused (SignedOff) until a user signs on again.
    void SignOff();
    bool SignedOff() const;
    // Told after every sign-on and sign-off, on the thread that made it.
    void setUserChanged(std::function<void()> changed);
    int32_t GetUserCode() const;
    int64_t GetUserRow() const;
    QString GetUserName() const;
    QString GetUserId() const;

    DisableProperty disableProperty() const;
    void setDisableProperty(DisableProperty p);

protected:
    // Element 1..40 of the signed-on user's masks; 0 while nobody is signed on.
    int32_t permission(int element) const;
    bool signedOn() const;

private:
    void setUser(int32_t userCode, const QString& userName, const QString& userId, std::span<const int32_t> rights,
                 int64_t userRow, bool signedOff);

    mutable std::mutex m_mutex; // read by workers, written at sign-on
    DisableProperty DISABLEPROPERTY = DisableProperty::Disabled;
    int32_t USERCODE = 0;
    int64_t USERROW = 0;
    bool m_signedOff = false;
    std::function<void()> m_userChanged;
    QString USERID;
    QString USERNAME;
    std::array<int32_t, kAccessRightsElements> PERMISSIONS{};
};

// The program's rights: the user's mask of the area; "Snap Shot" always
// grants Report and Export; Documents and Outlook grant everything to a
// signed-on user.
class AccessRightsClass : public GlobalSecurityClass {
public:
    int32_t GetPermissions(Area area) const override;
};

// Every element set, as given to a user made by the program.
std::array<int32_t, kAccessRightsElements> allRights();

// The process's security object. main() owns one and installs it; when none
// is installed (tools, tests) a default one is made on first use.
AccessRightsClass& GlobalSecurity();
void installGlobalSecurity(AccessRightsClass* security);

} // namespace zarn

/*
 * Holds the signed-on user behind one mutex and turns that user's stored masks into per-area
 * rights. SetUser and SignOff both go through setUser, which replaces every field at once and then
 * tells the listener; the getters read under the same lock, so a worker never sees half a sign-on.
 * GlobalSecurity hands out the installed object, or a process-wide default when none was
 * installed.
 */
#include "framework/security/AccessRightsClass.h"

#include <algorithm>
#include <atomic>

#include "platform/Prompt.h"

namespace zarn {

namespace {

// Stored with release and read with acquire, so a thread that finds the pointer also sees the
// object it points to.
std::atomic<AccessRightsClass*> g_installed{nullptr};

} // namespace

GlobalSecurityClass::GlobalSecurityClass() = default;
GlobalSecurityClass::~GlobalSecurityClass() = default;

bool GlobalSecurityClass::ValidateArea(Area) const
{
    return true;
}

void GlobalSecurityClass::AccessDenied() const
{
    showMessage(QStringLiteral("Access Restricted"),
                QStringLiteral("Access to this part of the application has been restricted"), Icon::Information);
}

void GlobalSecurityClass::SetUser(int32_t userCode, const QString& userName, const QString& userId,
                                  std::span<const int32_t> rights, int64_t userRow)
{
    setUser(userCode, userName, userId, rights, userRow, false);
}

void GlobalSecurityClass::SignOff()
{
    setUser(0, {}, {}, {}, 0, true);
}

void GlobalSecurityClass::setUser(int32_t userCode, const QString& userName, const QString& userId,
                                  std::span<const int32_t> rights, int64_t userRow, bool signedOff)
{
    // Copied under the lock and called after the lock is released, so the listener may call the
    // getters without deadlocking on the non-recursive mutex.
    std::function<void()> changed;
    {
        std::lock_guard lock(m_mutex);
        USERCODE = userCode;
        // A row id is kept only for a real user code; signing off or a code of 0 leaves it 0.
        USERROW = userCode > 0 ? userRow : 0;
        USERNAME = userName;
        USERID = userId;
        m_signedOff = signedOff;
        // Cleared first so that elements past a short span are 0; a span longer than 40 is cut at
        // 40.
        PERMISSIONS.fill(0);
        std::copy_n(rights.begin(), std::min<std::size_t>(rights.size(), PERMISSIONS.size()), PERMISSIONS.begin());
        changed = m_userChanged;
    }
    if (changed)
        changed();
}

bool GlobalSecurityClass::SignedOff() const
{
    std::lock_guard lock(m_mutex);
    return m_signedOff;
}

void GlobalSecurityClass::setUserChanged(std::function<void()> changed)
{
    std::lock_guard lock(m_mutex);
    m_userChanged = std::move(changed);
}

int32_t GlobalSecurityClass::GetUserCode() const
{
    std::lock_guard lock(m_mutex);
    return USERCODE;
}

int64_t GlobalSecurityClass::GetUserRow() const
{
    std::lock_guard lock(m_mutex);
    return USERROW;
}

QString GlobalSecurityClass::GetUserName() const
{
    std::lock_guard lock(m_mutex);
    return USERNAME;
}

QString GlobalSecurityClass::GetUserId() const
{
    std::lock_guard lock(m_mutex);
    return USERID;
}

GlobalSecurityClass::DisableProperty GlobalSecurityClass::disableProperty() const
{
    std::lock_guard lock(m_mutex);
    return DISABLEPROPERTY;
}

void GlobalSecurityClass::setDisableProperty(DisableProperty p)
{
    std::lock_guard lock(m_mutex);
    DISABLEPROPERTY = p;
}

int32_t GlobalSecurityClass::permission(int element) const
{
    std::lock_guard lock(m_mutex);
    if (USERCODE <= 0 || element < 1 || element > kAccessRightsElements)
        return 0;
    return PERMISSIONS[std::size_t(element - 1)];
}

bool GlobalSecurityClass::signedOn() const
{
    std::lock_guard lock(m_mutex);
    return USERCODE > 0;
}

int32_t AccessRightsClass::GetPermissions(Area area) const
{
    if (!signedOn())
        return 0;
    const std::optional<int> element = areaElement(area);
    if (!element)
        return kAllRights;
    // The mask drops the sign bit: a stored -1 gives 2147483647.
    int32_t rights = kAllRights & permission(*element);
    if (area == Area::SnapShot)
        rights |= Right::Report | Right::Export;
    return rights;
}

std::array<int32_t, kAccessRightsElements> allRights()
{
    std::array<int32_t, kAccessRightsElements> r;
    r.fill(kAllRights);
    return r;
}

AccessRightsClass& GlobalSecurity()
{
    if (AccessRightsClass* s = g_installed.load(std::memory_order_acquire))
        return *s;
    static AccessRightsClass fallback;
    return fallback;
}

void installGlobalSecurity(AccessRightsClass* security)
{
    g_installed.store(security, std::memory_order_release);
}

} // namespace zarn

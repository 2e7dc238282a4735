/*
 * Holds the toolbox's fixed tables and rules: the button table, which buttons a user sees, maps
 * from window names to list icons and to buttons, and the synchronisation caption. NavigationClock
 * turns timer ticks and the clock into due actions: reminders every 60 ticks while not busy,
 * appointment refresh every 10 ticks, and auto-sync once the set number of minutes has passed.
 * navigationServices holds one shared set of optional hooks.
 */
#include "frame/settings/NavigationRules.h"

#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"

namespace zarn {

namespace {

constexpr int kReminderTicks = 60;
constexpr int kRefreshTicks = 10;
constexpr int64_t kHundredthsPerMinute = 6000;

} // namespace

const std::vector<NavigationButtonInfo>& navigationButtons()
{
    using B = NavigationButton;
    // The table order sets the order of the buttons in the toolbox and of their entries in the
    // configuration menu.
    static const std::vector<NavigationButtonInfo> buttons{
        {B::Matters, "Matters", "Matters", "Matters", Area::Matters, "icon_matter_d.ico"},
        {B::Contacts, "Contacts", "Contacts", "Contacts", Area::Contacts, "icon_contact_d.ico"},
        {B::DayBook, "Day Book", "Day Book", "DayBook", Area::TimeCosting, "icon_timecost_d.ico"},
        {B::Invoices, "Invoices", "Invoices", "Invoices", Area::Invoices, "icon_invoice_d.ico"},
        {B::SpendMoney, "Spend Money", "Spend Money", "SpendMoney", Area::SpendMoney, "icon_expenses_d.ico"},
        {B::ReceiveMoney, "Receive Money", "Receive Money", "ReceiveMoney", Area::ReceiveMoney, "icon_receipt_d.ico"},
        {B::Diary, "Diary", "Diary", "Diary", Area::Diary, "icon_diary_d.ico"},
        {B::Authorities, "Authorities", "Authorities", "Authorities", Area::Authorities, "icon_authorities_d.ico"},
        {B::Tasks, "Tasks", "Tasks", "Tasks", Area::Tasks, "icon_tasks_d.ico"},
        {B::Documents, "Document Register", "Document Register", "Documents", Area::Documents, "icon_template_d.ico"},
        {B::SnapShot, "Snap Shot", "Snap Shot", "SnapShot", Area::SnapShot, "icon_estimate_d.ico"},
        {B::Outlook, "Outlook", "Sync Outlook", "SyncOutlook", Area::Outlook, "outlook.ico"},
    };
    return buttons;
}

const NavigationButtonInfo& navigationButton(NavigationButton b)
{
    // The table is indexed by the enum's value, so its rows must stay in the enum's order.
    return navigationButtons()[std::size_t(b)];
}

// A button is shown when its setting, "1" by default, is any nonzero number and the user's rights
// for its area include Access.
std::vector<NavigationButton> ShowButtons(const UtilityClass& utility, const GlobalSecurityClass& security)
{
    std::vector<NavigationButton> shown;
    for (const NavigationButtonInfo& b : navigationButtons()) {
        const bool wanted =
            utility.GetSetting(QStringLiteral("Navigation"), QLatin1String(b.key), QStringLiteral("1")).trimmed().toInt()
            != 0;
        if (wanted && (security.GetPermissions(b.area) & Right::Access) != 0)
            shown.push_back(b.button);
    }
    return shown;
}

// The numbers are 1-based indexes into windowIconPictures; names must match exactly after
// trimming, letter case included, and unknown windows get 1.
int windowIcon(const QString& windowName)
{
    static const std::vector<std::pair<int, std::vector<const char*>>> byName{
        {2, {"Matters"}},
        {3, {"Users", "Contacts"}},
        {4, {"Invoices", "Billing", "Time and Billing"}},
        {5, {"Time Costing", "Day Book"}},
        {6, {"Tasks", "Tasks - All Matters"}},
        {7, {"Receipts", "Income", "Receive Money"}},
        {8, {"Authorities", "Authorities - Master List"}},
        {9, {"Expenses", "Spend Money"}},
        {10, {"Estimate"}},
        {11, {"Chronology"}},
        {12, {"Diary", "Create Diary Entries"}},
        {13, {"Manage Emails"}},
        {14, {"Snap Shot"}},
        {15, {"Register", "Register - All Matters"}},
    };
    const QString name = windowName.trimmed();
    for (const auto& [icon, names] : byName)
        for (const char* n : names)
            if (name == QLatin1String(n))
                return icon;
    return 1;
}

const std::vector<QString>& windowIconPictures()
{
    static const std::vector<QString> pictures{
        QStringLiteral("~zarn.ico"),
        QStringLiteral("~icon_matter_small_d.ico"),
        QStringLiteral("~icon_contact_small_d.ico"),
        QStringLiteral("~icon_invoices_small_d.ico"),
        QStringLiteral("~icon_timecost_small_d.ico"),
        QStringLiteral("~icon_task_small_d.ico"),
        QStringLiteral("~icon_receipts_small_d.ico"),
        QStringLiteral("~icon_authorities_small_d.ico"),
        QStringLiteral("~icon_expenses_small_d.ico"),
        QStringLiteral("~icon_estimate_small_d.ico"),
        QStringLiteral("~icon_chronology_small_d.ico"),
        QStringLiteral("~icon_diary_small_d.ico"),
        QStringLiteral("~icon_email_small_d.ico"),
        QStringLiteral("~icon_estimate_small_d.ico"),
        QStringLiteral("~icon_template_small_d.ico"),
    };
    return pictures;
}

// Only these exact window names light a button; any other name, such as a single matter's window,
// lights none.
std::optional<NavigationButton> activeButtonFor(const QString& windowName)
{
    using B = NavigationButton;
    static const std::vector<std::pair<const char*, B>> byName{
        {"Matters", B::Matters},
        {"Contacts", B::Contacts},
        {"Invoices", B::Invoices},
        {"Day Book", B::DayBook},
        {"Spend Money", B::SpendMoney},
        {"Receive Money", B::ReceiveMoney},
        {"Tasks - All Matters", B::Tasks},
        {"Authorities - Master List", B::Authorities},
        {"Diary", B::Diary},
        {"Snap Shot", B::SnapShot},
        {"Register - All Matters", B::Documents},
    };
    const QString name = windowName.trimmed();
    for (const auto& [n, b] : byName)
        if (name == QLatin1String(n))
            return b;
    return std::nullopt;
}

// For example, 15 gives "Synchronise All - Every 15 minutes"; zero or a negative value gives
// Manual.
QString synchroniseAllCaption(int32_t howOftenMinutes)
{
    if (howOftenMinutes > 0)
        return QStringLiteral("Synchronise All - Every %1 minutes").arg(howOftenMinutes);
    return QStringLiteral("Synchronise All - Manual");
}

void NavigationClock::start(int32_t clock, int32_t howOftenMinutes)
{
    m_reminders = 0;
    m_refresh = 0;
    m_lastSync = 0;
    // For example, 15 minutes at clock 100000 sets 100000 - 90000 + 6000 = 16000, so tick first
    // syncs once the clock passes 106000, a minute later; zero minutes leaves auto-sync off.
    if (howOftenMinutes > 0)
        m_lastSync = clock - int64_t(howOftenMinutes) * kHundredthsPerMinute + kHundredthsPerMinute;
}

NavigationClock::Actions NavigationClock::tick(int32_t clock, bool checkReminders, bool busy, int32_t howOftenMinutes)
{
    Actions a;
    if (checkReminders) {
        ++m_reminders;
        // While a window holds the busy flag the count waits at its mark.
        if (m_reminders >= kReminderTicks && !busy) {
            a.checkReminders = true;
            m_reminders = 0;
        }
    }
    // The refresh count runs even while reminders are off or a window is busy.
    if (++m_refresh >= kRefreshTicks) {
        m_refresh = 0;
        a.refreshAppointments = true;
    }
    if (howOftenMinutes > 0) {
        // A sync is due only when more than the set minutes have passed, and its time becomes the
        // new mark.
        if (m_lastSync + int64_t(howOftenMinutes) * kHundredthsPerMinute < clock) {
            a.startAutoSync = true;
            m_lastSync = clock;
        }
        // Past midnight the clock starts again from nothing.
        if (clock < m_lastSync)
            m_lastSync = clock;
    }
    return a;
}

NavigationServices& navigationServices()
{
    // Every hook starts unset, and callers check each one before use.
    static NavigationServices s;
    return s;
}

} // namespace zarn

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "framework/security/AccessArea.h"

namespace zarn {

class GlobalSecurityClass;
class UtilityClass;

// The feature buttons of the navigation toolbox, in the order they are laid
// out and listed in its configuration menu.
enum class NavigationButton : uint8_t {
    Matters,
    Contacts,
    DayBook,
    Invoices,
    SpendMoney,
    ReceiveMoney,
    Diary,
    Authorities,
    Tasks,
    Documents,
    SnapShot,
    Outlook,
};

struct NavigationButtonInfo {
    NavigationButton button;
    const char* caption;     // on the button
    const char* menuCaption; // in the configuration menu
    const char* key;         // its [Navigation] key
    Area area;               // whose entry right it needs
    const char* icon;        // picture name
};
const std::vector<NavigationButtonInfo>& navigationButtons();
const NavigationButtonInfo& navigationButton(NavigationButton b);

// The buttons shown, in order: those whose [Navigation] key is not 0 (a
// missing key counts as 1) and whose area grants the signed-on user entry.
std::vector<NavigationButton> ShowButtons(const UtilityClass& utility, const GlobalSecurityClass& security);

// Where the toolbox is docked ([Navigation] Position).
enum class Docking : int32_t { Left = 1, Top = 2, Right = 4, Bottom = 8, Floating = 16 };

// The icon of the open-windows list for a window name (first match; 1 for any other).
int windowIcon(const QString& windowName);
// The picture names of those icons, 1 to 15.
const std::vector<QString>& windowIconPictures();
// The feature button marked as active while the named window is the active one.
std::optional<NavigationButton> activeButtonFor(const QString& windowName);

// The second entry of the Outlook menu: "Synchronise All - Manual" or
// "Synchronise All - Every 5 minutes".
QString synchroniseAllCaption(int32_t howOftenMinutes);

// The toolbox's clock for background work, one call per timer tick.
class NavigationClock {
public:
    struct Actions {
        bool checkReminders = false;      // show the reminders that are due
        bool refreshAppointments = false; // refresh the shared appointment lists
        bool startAutoSync = false;       // start the automatic synchronisation
    };

    // The toolbox opened at `clock` (hundredths of a second since midnight)
    // with automatic synchronisation every `howOftenMinutes`: the first one
    // starts about a minute later.
    void start(int32_t clock, int32_t howOftenMinutes);
    // Reminders every 60th tick unless a window holds the busy flag (then at
    // the first tick after it), the appointments every 10th, the
    // synchronisation when its interval has passed.
    Actions tick(int32_t clock, bool checkReminders, bool busy, int32_t howOftenMinutes);

    int reminderCount() const { return m_reminders; }
    int64_t lastSync() const { return m_lastSync; }

private:
    int m_reminders = 0;
    int m_refresh = 0;
    int64_t m_lastSync = 0;
};

// The kinds of synchronisation the Outlook menu offers, in its order.
enum class SyncKind : uint8_t { Appointments, Contacts, Tasks, Matters };

// What the toolbox reaches of the diary and synchronisation, which come
// later: reminders and synchronisation. A member nobody filled does nothing.
struct NavigationServices {
    // Loads the reminders that are due; `show` false keeps them from showing.
    std::function<void(bool show)> LoadReminders;
    std::function<void()> CheckReminders;
    std::function<void()> FreeReminders;
    std::function<void(SyncKind)> Synchronise;
    std::function<void(SyncKind)> Resynchronise;
    // Starts the automatic synchronisation in the background.
    std::function<void()> OutlookAutoSync;
};
NavigationServices& navigationServices();

} // namespace zarn

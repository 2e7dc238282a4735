#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QPointer>

#include "frame/settings/NavigationRules.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/GraphicButtonClass.h"
#include "framework/windows/ThreadManagerClass.h"

class QBoxLayout;
class QComboBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QTimer;
class QToolButton;

namespace zarn {

// A row of the open-windows list.
struct OpenWindowRow {
    QString THREADNAME; // the name, and " (sub id)" when it has one
    int32_t NORMALFG = 0, NORMALBG = 0xFFFFFF, SELECTEDFG = 0, SELECTEDBG = 0xFFFFFF;
    int ICON = 1;
    QString TIP;
    QString THREADID;
    QString SUBTHREADID;
};

// "Navigation": the toolbox docked at an edge of the frame while a data file
// is open, with a button per main window (those the settings want and the
// user's rights allow), the list of open windows, the Outlook menu and a
// configuration menu (right click, or the frame's Tools > "Toolbar"). Its
// timer is the program's clock for reminders, the shared appointment lists
// and the automatic synchronisation. One toolbox at a time: it registers as
// "Navigation".
class Navigation final : public AppWindowManager {
    Q_OBJECT

public:
    Navigation();
    ~Navigation() override;

    // Registers, docks in the frame's main window (or opens as a window of its
    // own when there is none) and opens the toolbox; a second start brings
    // the open one forward.
    static StartResult start(ThreadManagerClass& tm);

    Level Init() override;
    void Kill() override;
    void Open() override;

    void ShowButtons();
    void PlaceButtons();
    void RefreshWindowList();
    // The configuration menu at a place on the screen.
    void ShowToolboxMenu(const QPoint& globalPos);
    void fillToolboxMenu(QMenu& menu);
    void fillOutlookMenu(QMenu& menu);
    // One tick of the toolbox's timer.
    void takeTimer();

    Docking docking() const { return m_docking; }
    void dock(Docking where);

    QToolButton* button(NavigationButton b) const;
    const std::vector<NavigationButton>& visibleButtons() const { return m_visible; }
    const std::vector<OpenWindowRow>& openWindows() const { return OpenWindowQueue; }
    QListWidget* windowList() const { return m_windowList; }
    QComboBox* windowDropList() const { return m_windowDrop; }
    QLabel* windowPrompt() const { return m_windowPrompt; }
    NavigationClock& clock() { return m_clock; }
    GraphicButtonClass& graphicButtons() { return m_buttons; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place(ThreadManagerClass& tm);
    void opened();
    void closeToolbox();
    void startFeature(NavigationButton b);
    void showOutlookMenu();
    void chooseWindow(int row);
    void configureSynchronisation();
    void resynchronise(const std::vector<SyncKind>& kinds);
    void synchronise(const std::vector<SyncKind>& kinds, bool onlyFlagged);
    void toggleSetting(const char* key);
    void gainFocus();

    std::vector<NavigationButton> m_visible;
    std::map<NavigationButton, QToolButton*> m_featureButtons;
    bool m_smallButtons = true;
    bool CHECKREMINDERS = true;
    bool CHECKACTIVEWINDOW = true;
    uint64_t m_lastChanged = ~uint64_t(0);
    QString m_lastActive;
    int m_lastActiveThread = -1;
    std::vector<OpenWindowRow> OpenWindowQueue;
    Docking m_docking = Docking::Top;
    NavigationClock m_clock;
    GraphicButtonClass m_buttons;

    QBoxLayout* m_layout;
    QBoxLayout* m_buttonLayout;
    QLabel* m_windowPrompt;
    QComboBox* m_windowDrop;
    QListWidget* m_windowList;
    QTimer* m_timer;
    QPointer<QDockWidget> m_dock;
};

} // namespace zarn

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "framework/security/AccessArea.h"
#include "framework/windows/WindowSecurityClass.h"
#include "platform/Status.h"

class QAbstractButton;

namespace zarn {

class ThreadContext;
class UtilityClass;
class WindowComponent;

// The common look every window takes from the settings when it opens.
struct WindowLook {
    enum class Wallpaper {
        Designed, // "Default": as the window was built
        None,     // "None": no wallpaper
        Picture,  // "Graphic": the picture of "Wallpaper"
        Colour,   // "Colour": the background colour of "Background"
        Plain,    // any other value: no picture, tiling on
    };
    enum class Placement { Tiled, Centred, Stretched };

    Wallpaper wallpaper = Wallpaper::Designed;
    Placement placement = Placement::Tiled;
    QString picture;
    QColor background;        // invalid: no colour of its own (-1)
    bool flatButtons = false; // buttons with a caption are drawn flat
    QString listFont;         // blank: the desktop's font
    int listSize = 0;         // points; 0 keeps the size
    QColor listColour;        // invalid: the desktop's colour
    int32_t listStyle = 0;    // weight (700 bold) | 4096 italic | 8192 underline | 16384 strike-out

    // [Defaults] UseWallpaper, Wallpaper, WallpaperState, Background and
    // [Config] UseFlatButtons, ListFont, ListSize, ListColour, ListStyle of "zarn.ini".
    static WindowLook read(const UtilityClass& utility, bool alwaysFlatButtons);
};

// A colour as the settings keep it (red in the low byte, blue in the high
// one); -1 is no colour.
QColor colourFromValue(int32_t value);

// The base of every window: a list window that the thread manager places in
// the frame, and (through AppFormManager) every record form.
//
// A window has a procedure name, which names its section of the settings
// (position, size, list layouts) and its help page, and a window name and
// sub id under which it registers with the thread manager ("EditMatters"
// registers as "Matters"). It owns a ThreadContext, or works on the one of
// the window that opened it.
//
// Derived windows build their controls in the constructor, then override:
//   Init()     call the base first; on Done register controls with security()
//   Reset()    reload the window's data (force: even if nothing seems changed)
//   Kill()     call the base last
// The base handles focus (refresh marks, rights), F1 help, the look, the
// remembered geometry and the refresh-and-layout event.
class AppWindowManager : public QWidget {
    Q_OBJECT

public:
    explicit AppWindowManager(const QString& procedure, QWidget* parent = nullptr);
    AppWindowManager(const QString& procedure, ThreadContext& ctx, QWidget* parent = nullptr);
    ~AppWindowManager() override;

    const QString& procedureName() const { return m_procedure; }
    // The window name and sub id it registers under; the procedure name and
    // a blank sub id unless set.
    void setThreadId(const QString& name, const QString& subId = {});
    const QString& threadName() const { return m_threadName; }
    const QString& subThreadId() const { return m_subId; }

    ThreadContext& context() const { return *m_context; }

    // The area whose rights the window follows and the bits it needs to
    // open (entry, or another bit of its area).
    void setSecurityArea(Area area, int32_t entryMask = Right::Access);
    WindowSecurityClass& security() { return m_security; }
    const WindowSecurityClass& security() const { return m_security; }

    // Checks the user's right to the window; Failed (after "Access
    // Restricted") stops the window from opening.
    virtual Level Init();
    virtual void Kill();
    // Applies the look, lets rows of buttons wrap (ButtonRowLayout) and
    // restores the remembered position and size.
    virtual void Open();
    virtual void Reset(bool force);
    // A text through the program's translator, without blanks at either end.
    virtual QString Translate(const QString& text) const;

    // Opens "help/<topic>.html" beside the program in the desktop's browser.
    Level ShowHelp();
    void setHelpTopic(const QString& topic) { m_helpTopic = topic; }
    QString helpTopic() const;
    // A button that does what F1 does, kept in the top right corner.
    void setHelpButton(QAbstractButton* button);

    void AddItem(WindowComponent* component);

    UtilityClass& utility() const { return *UTILITY; }
    // Settings of this window, under the procedure's section of "zarn.ini".
    QString GetWindowSetting(const QString& entry, const QString& defaultValue = {}) const;
    bool PutWindowSetting(const QString& entry, const QString& value) const;

    const WindowLook& look() const { return m_look; }

    // Typed work the window holds that closing it would ask about ("unsaved
    // entry"): by default what its parts hold; blank when there is none.
    virtual QString unsavedWork() const;

    // Set when the frame asked the window to close; lists stop their work.
    bool IsClosing() const { return m_closing; }
    void setClosing(bool closing) { m_closing = closing; }

    // Kept by the thread manager: whether the window is in its list.
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }
    // The window is shown: its components hear of it and the refresh-and-
    // layout event is posted.
    void windowOpened();

    // Buttons are flat (when they have a caption) whatever the settings say.
    bool ALWAYSFLATBUTTONS = false;

    // The refresh-and-layout event, posted after opening and when the window
    // is brought forward.
    static QEvent::Type refreshLayoutEventType();

protected:
    // The window became the active one: rights are recomputed, and a window
    // marked for refresh reloads.
    virtual void GainFocus();
    virtual void RefreshLayout();
    // Whether the window may close now. A window holding typed work comes
    // forward and each part holding some asks its question (an entry being
    // edited: whether to save it); then it is refused while its context
    // holds the busy flag (an open form, an edit, a running operation).
    virtual bool TakeCloseEvent();

    // The widget that carries the window's position: its MDI sub-window, its
    // dialog, or itself when it is a top-level window.
    QWidget* frameWidget() const;
    // The size and place the user left the window at; the first time, a
    // size that shows the whole content (fitFirstSize).
    void restoreGeometrySettings();
    void saveGeometrySettings();
    // Grows the window, within the room its frame gives, until every control
    // has the room it asks for, each list's columns fit whole and the tallest
    // list shows at least kFirstListRows rows.
    void fitFirstSize();
    static constexpr int kFirstListRows = 10;
    // The width the lists' columns and the height the tallest list's rows
    // lack at the window's present layout.
    QSize missingListRoom() const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    void giveProgramIcon();
    void watchFocus();
    void unregister();

    QString m_procedure;
    QString m_threadName;
    QString m_subId;
    QString m_helpTopic;
    std::unique_ptr<ThreadContext> m_ownContext;
    ThreadContext* m_context = nullptr;
    std::unique_ptr<UtilityClass> UTILITY;
    WindowSecurityClass m_security;
    std::optional<Area> m_area;
    int32_t m_entryMask = Right::Access;
    std::vector<WindowComponent*> m_components;
    QPointer<QAbstractButton> HELPBUTTON;
    WindowLook m_look;
    QPixmap m_wallpaper;
    QPointer<QObject> m_focusSource;
    QMetaObject::Connection m_focusConnection;
    bool m_registered = false;
    bool m_closing = false;
    bool m_killed = false;
};

// Opens a help page in the desktop's browser. The desktop answers later: a
// page it could not show is said then, with the help file's path.
void openHelpPage(const QString& page);

} // namespace zarn

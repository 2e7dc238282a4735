/*
 * Builds the dockable toolbox that opens with a data file, with feature buttons, an open-windows
 * drop list or list, and two pop-up menus. start registers the window's thread, Init reads the
 * settings and picks the visible buttons, place wraps the widget in a dock of the frame's main
 * window, Open restores a floating size and position, and opened starts the timer. Each timer tick
 * refreshes the open-windows list when that is enabled, then asks NavigationClock which of
 * reminders, appointment refresh and auto-sync are due, calling whichever navigationServices hooks
 * are set. Kill saves the docking position, and the floating size and position, which Init and
 * Open read back on the next start.
 */
#include "frame/settings/Navigation.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "datafile/PracticeSession.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "frame/FrameProcedures.h"
#include "frame/settings/UpdateSystem.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kName = QStringLiteral("Navigation");
// event() answers this custom type by showing the configuration menu at the cursor; the value lies
// above QEvent::User, so it cannot clash with Qt's own event types.
const QEvent::Type kToolboxMenuEvent = QEvent::Type(1025);
// Both intervals are in hundredths of a second, and Init multiplies by 10 to get milliseconds: 25
// gives 250 ms, and 10 gives 100 ms when the graphic buttons track the mouse.
constexpr int kTimerHundredths = 25;
constexpr int kMouseOverTimerHundredths = 10;
// Row colours are passed to colourFromValue through shown(); the front window's row uses the first
// two, every other row black on white.
constexpr int32_t kActiveRowColour = 10040166;
constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 0xFFFFFF;

QColor shown(int32_t value)
{
    return colourFromValue(value);
}

Qt::DockWidgetArea dockArea(Docking d)
{
    switch (d) {
    case Docking::Left: return Qt::LeftDockWidgetArea;
    case Docking::Right: return Qt::RightDockWidgetArea;
    case Docking::Bottom: return Qt::BottomDockWidgetArea;
    default: return Qt::TopDockWidgetArea;
    }
}

Docking dockingOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return Docking::Left;
    case Qt::RightDockWidgetArea: return Docking::Right;
    case Qt::BottomDockWidgetArea: return Docking::Bottom;
    default: return Docking::Top;
    }
}

// The stored codes are 1 left, 4 right, 8 bottom and 16 floating; Init's default "2", a blank
// value or text that toInt reads as 0 all fall to Top.
Docking dockingFromSetting(const QString& value)
{
    switch (value.trimmed().toInt()) {
    case 1: return Docking::Left;
    case 4: return Docking::Right;
    case 8: return Docking::Bottom;
    case 16: return Docking::Floating;
    default: return Docking::Top;
    }
}

// A left or right dock stacks the toolbox in a column and shows the open windows as a list instead
// of a drop list.
bool sideways(Docking d)
{
    return d == Docking::Left || d == Docking::Right;
}

// Every "_d.ico" becomes "_u.ico", so "~icon_matter_d.ico" gives "~icon_matter_u.ico"; a name
// without that ending comes back unchanged.
QString normalPicture(const QString& highlighted)
{
    QString p = highlighted;
    p.replace(QLatin1String("_d.ico"), QLatin1String("_u.ico"));
    return p;
}

} // namespace

// Creates one tool button per entry of navigationButtons(), in table order, and keys it in
// m_featureButtons so later code can find it by NavigationButton.
Navigation::Navigation() : AppWindowManager(kName)
{
    setWindowTitle(kName);
    setHelpTopic(QStringLiteral("zarnenvironment"));

    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_buttonLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonLayout->setSpacing(1);
    m_layout->addLayout(m_buttonLayout);

    for (const NavigationButtonInfo& info : navigationButtons()) {
        auto* b = new QToolButton(this);
        const QString caption = QLatin1String(info.caption);
        b->setText(caption);
        b->setToolTip(caption);
        b->setAccessibleName(caption);
        b->setIcon(iconFor(QLatin1String(info.icon)));
        b->setAutoRaise(true);
        m_featureButtons[info.button] = b;
        m_buttonLayout->addWidget(b);
        const NavigationButton which = info.button;
        // The button id is captured by value so each button's lambda starts its own feature.
        connect(b, &QToolButton::clicked, this, [this, which] { startFeature(which); });
    }

    m_windowPrompt = new QLabel(QStringLiteral("Open Windows"), this);
    m_windowDrop = new QComboBox(this);
    m_windowDrop->setAccessibleName(QStringLiteral("Open Windows"));
    m_windowDrop->setMinimumContentsLength(16);
    m_windowList = new QListWidget(this);
    m_windowList->setAccessibleName(QStringLiteral("Open Windows"));
    m_windowPrompt->setBuddy(m_windowDrop);
    m_layout->addWidget(m_windowPrompt);
    m_layout->addWidget(m_windowDrop);
    m_layout->addWidget(m_windowList, 1);
    m_layout->addStretch();
    connect(m_windowDrop, &QComboBox::activated, this, &Navigation::chooseWindow);
    // Activating a row and clicking it once both bring that window forward.
    connect(m_windowList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { chooseWindow(m_windowList->row(item)); });
    connect(m_windowList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseWindow(m_windowList->row(item)); });

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Navigation::takeTimer);
    // gainFocus runs only when focus arrives from outside the toolbox, not when it moves between
    // the toolbox's own children.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
            gainFocus();
    });
}

Navigation::~Navigation() = default;

StartResult Navigation::start(ThreadManagerClass& tm)
{
    auto toolbox = std::make_unique<Navigation>();
    ThreadContext& ctx = toolbox->context();
    // The modal state is read before AddThread, so a refusal can be told apart: a modal window
    // gives Refused, otherwise the name is taken and the answer is AlreadyOpen.
    const bool busy = tm.GetModalThread() != 0;
    if (tm.AddThread(ctx, 1, kName, QString()) != Level::Done)
        return busy ? StartResult::Refused : StartResult::AlreadyOpen;
    // Marked registered before Init, because gainFocus does nothing for an unregistered toolbox.
    toolbox->setRegistered(true);
    // On a failed Init the unique_ptr still owns the toolbox, so returning deletes it after Kill.
    if (toolbox->Init() != Level::Done) {
        toolbox->Kill();
        return StartResult::Refused;
    }
    // Ownership passes to Qt here: the dock widget made in place, or WA_DeleteOnClose when there
    // is no main window.
    Navigation* n = toolbox.release();
    // place must come before Open, which reads m_dock to restore a floating dock.
    n->place(tm);
    n->Open();
    tm.SetThreadWindow(ctx, n, kName, QString());
    n->windowOpened();
    n->opened();
    return StartResult::Opened;
}

Level Navigation::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // Any nonzero number turns reminder checks on; "0", or text that toInt cannot read, turns them
    // off.
    CHECKREMINDERS =
        utility().GetSetting(QStringLiteral("Config"), QStringLiteral("CheckReminders"), QStringLiteral("1")).toInt()
        != 0;
    CHECKACTIVEWINDOW =
        utility()
            .GetSetting(QStringLiteral("Defaults"), QStringLiteral("CheckActiveWindow"), QStringLiteral("1"))
            .toInt()
        != 0;
    // Each hook in navigationServices may be unset, so every call checks it first.
    if (navigationServices().LoadReminders)
        navigationServices().LoadReminders(CHECKREMINDERS);

    m_buttons.InitFromSettings(utility());
    // Every button except Outlook gets a highlighted picture "~" plus its icon and a normal one
    // derived from it, e.g. "~icon_matter_d.ico" and "~icon_matter_u.ico".
    for (const NavigationButtonInfo& info : navigationButtons()) {
        if (info.button == NavigationButton::Outlook)
            continue; // keeps its plain icon
        const QString highlighted = QStringLiteral("~") + QLatin1String(info.icon);
        m_buttons.AddButton(m_featureButtons[info.button],
                            {.normal = normalPicture(highlighted), .highlighted = highlighted});
    }
    AddItem(&m_buttons);
    // The timer interval is set from MOUSEOVER, which InitFromSettings has already read.
    m_timer->setInterval((m_buttons.MOUSEOVER ? kMouseOverTimerHundredths : kTimerHundredths) * 10);

    m_docking = dockingFromSetting(utility().GetSetting(kName, QStringLiteral("Position"), QStringLiteral("2")));
    ShowButtons();
    m_windowPrompt->setVisible(CHECKACTIVEWINDOW);
    // Exactly one of the drop list and the list shows, chosen by the docking side; both stay
    // hidden when the open-windows check is off.
    m_windowDrop->setVisible(CHECKACTIVEWINDOW && !sideways(m_docking));
    m_windowList->setVisible(CHECKACTIVEWINDOW && sideways(m_docking));
    // NavigationClock::start backdates the last sync, so the first automatic sync comes about a
    // minute after opening.
    m_clock.start(DateTime::clockNow(), practiceSession().SyncOptions.HOWOFTENMINUTES);
    return Level::Done;
}

// Without a QMainWindow around the MDI area the toolbox stays a top-level window that deletes
// itself on close.
void Navigation::place(ThreadManagerClass& tm)
{
    QMdiArea* area = tm.mdiArea();
    auto* main = area ? qobject_cast<QMainWindow*>(area->window()) : nullptr;
    if (!main) {
        setAttribute(Qt::WA_DeleteOnClose);
        return;
    }
    m_dock = new QDockWidget(kName, main);
    m_dock->setObjectName(kName);
    // No closable feature is set, so the dock has no close button of its own; a close still
    // reaches eventFilter through the filter installed below.
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dock->setWidget(this);
    // The registry closes a docked window through its dock widget.
    m_dock->installEventFilter(this);
    main->addDockWidget(dockArea(m_docking), m_dock);
    // These two signals keep m_docking in step when the user drags the dock; a new area is ignored
    // while the dock floats, and going floating records Floating.
    connect(m_dock, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea a) {
        if (m_dock && !m_dock->isFloating())
            dock(dockingOf(a));
    });
    connect(m_dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            dock(Docking::Floating);
    });
}

void Navigation::Open()
{
    // Only a floating toolbox has a place of its own to restore; docked, its
    // window is the frame's.
    if (m_dock && m_docking == Docking::Floating) {
        m_dock->setFloating(true);
        // A saved size of zero, or none at all, leaves the default size; the position moves only
        // when an XPos was saved.
        const int w = GetWindowSetting(QStringLiteral("Width"), QStringLiteral("0")).toInt();
        const int h = GetWindowSetting(QStringLiteral("Height"), QStringLiteral("0")).toInt();
        if (w > 0 && h > 0)
            m_dock->resize(w, h);
        if (!GetWindowSetting(QStringLiteral("XPos")).isEmpty())
            m_dock->move(GetWindowSetting(QStringLiteral("XPos")).toInt(),
                         GetWindowSetting(QStringLiteral("YPos")).toInt());
    }
    // dock() also lays the buttons out for the docking side, and it runs for the docked and the
    // stand-alone case alike.
    dock(m_docking);
    if (m_dock)
        m_dock->show();
    else
        show();
}

// Makes the toolbox the active thread and starts the clock.
void Navigation::opened()
{
    ThreadManagerClass& tm = AppThreadManager();
    tm.SetActiveThread(context(), kName, QString());
    m_timer->start();
    // The matter list opens with the toolbox, for a user who may see it.
    if (std::find(m_visible.begin(), m_visible.end(), NavigationButton::Matters) != m_visible.end())
        QMetaObject::invokeMethod(
            this, [this] { startFeature(NavigationButton::Matters); }, Qt::QueuedConnection);
}

void Navigation::Kill()
{
    // The timer stops first so no tick runs while the hooks and the window are torn down.
    m_timer->stop();
    if (navigationServices().FreeReminders)
        navigationServices().FreeReminders();
    // The size and position are saved only while floating, matching Open, which restores them only
    // for a floating dock.
    utility().PutSetting(kName, QStringLiteral("Position"), QString::number(int(m_docking)));
    if (m_dock && m_dock->isFloating()) {
        PutWindowSetting(QStringLiteral("XPos"), QString::number(m_dock->x()));
        PutWindowSetting(QStringLiteral("YPos"), QString::number(m_dock->y()));
        PutWindowSetting(QStringLiteral("Width"), QString::number(m_dock->width()));
        PutWindowSetting(QStringLiteral("Height"), QString::number(m_dock->height()));
    }
    AppWindowManager::Kill();
}

// A docked toolbox is deleted as the child of its dock widget; a stand-alone one hides and deletes
// itself.
void Navigation::closeToolbox()
{
    Kill();
    if (m_dock) {
        if (auto* main = qobject_cast<QMainWindow*>(m_dock->parentWidget()))
            main->removeDockWidget(m_dock);
        m_dock->deleteLater();
    } else {
        hide();
        deleteLater();
    }
}

// --- buttons --------------------------------------------------------------------------------

QToolButton* Navigation::button(NavigationButton b) const
{
    const auto it = m_featureButtons.find(b);
    return it == m_featureButtons.end() ? nullptr : it->second;
}

// SmallButtons counts as on only when it is exactly 1.
void Navigation::ShowButtons()
{
    m_smallButtons =
        utility().GetSetting(kName, QStringLiteral("SmallButtons"), QStringLiteral("1")).trimmed().toInt() == 1;
    m_visible = zarn::ShowButtons(utility(), GlobalSecurity());
    for (const auto& [which, b] : m_featureButtons) {
        const bool shown = std::find(m_visible.begin(), m_visible.end(), which) != m_visible.end();
        // A button that settings or rights exclude is disabled as well as hidden.
        b->setEnabled(shown);
        b->setVisible(shown);
    }
    PlaceButtons();
}

void Navigation::PlaceButtons()
{
    const bool column = sideways(m_docking);
    m_layout->setDirection(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_buttonLayout->setDirection(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // 27 or 65 dialog units wide, a dialog unit being a quarter of a character.
    const int width = fontMetrics().averageCharWidth() * (m_smallButtons ? 27 : 65) / 4;
    for (const auto& [which, b] : m_featureButtons) {
        // A button whose picture the desktop lacks keeps its caption.
        if (b->icon().isNull())
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        else
            b->setToolButtonStyle(m_smallButtons ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(width);
    }
    // With the open-windows check off, Init has hidden both widgets, and they stay hidden.
    if (CHECKACTIVEWINDOW) {
        m_windowDrop->setVisible(!column);
        m_windowList->setVisible(column);
    }
}

// Moving from one docked side to another re-adds the dock only when its area differs; leaving
// floating unfloats it first. Docking::Floating just records the state and leaves the dock where
// the user put it.
void Navigation::dock(Docking where)
{
    m_docking = where;
    if (m_dock && where != Docking::Floating && !m_dock->isFloating()) {
        if (auto* main = qobject_cast<QMainWindow*>(m_dock->parentWidget()))
            if (main->dockWidgetArea(m_dock) != dockArea(where))
                main->addDockWidget(dockArea(where), m_dock);
    } else if (m_dock && where != Docking::Floating && m_dock->isFloating()) {
        m_dock->setFloating(false);
        if (auto* main = qobject_cast<QMainWindow*>(m_dock->parentWidget()))
            main->addDockWidget(dockArea(where), m_dock);
    }
    PlaceButtons();
}

// Most features start through the thread manager by procedure name; Day Book, Invoices, Spend
// Money and Receive Money start through this window's own StartProcedureByName, and the Diary also
// gets the data file's open text.
void Navigation::startFeature(NavigationButton b)
{
    ThreadManagerClass& tm = AppThreadManager();
    switch (b) {
    case NavigationButton::Matters: tm.StartProcedureByName(QStringLiteral("EditMatters")); break;
    case NavigationButton::Contacts: tm.StartProcedureByName(QStringLiteral("EditContacts")); break;
    case NavigationButton::DayBook: StartProcedureByName(QStringLiteral("Day Book")); break;
    case NavigationButton::Invoices: StartProcedureByName(QStringLiteral("Invoice")); break;
    case NavigationButton::SpendMoney: StartProcedureByName(QStringLiteral("Expense")); break;
    case NavigationButton::ReceiveMoney: StartProcedureByName(QStringLiteral("Income")); break;
    case NavigationButton::Diary:
        tm.StartProcedureByName(QStringLiteral("Diary"), {QString(), practiceSession().DataFileOpenText});
        break;
    case NavigationButton::Authorities: tm.StartProcedureByName(QStringLiteral("EditAuthorities")); break;
    case NavigationButton::Tasks: tm.StartProcedureByName(QStringLiteral("EditTasksAll")); break;
    case NavigationButton::Documents: tm.StartProcedureByName(QStringLiteral("EditDocuments")); break;
    case NavigationButton::SnapShot: tm.StartProcedureByName(QStringLiteral("SnapShot")); break;
    case NavigationButton::Outlook: showOutlookMenu(); break;
    }
}

// --- the open windows -------------------------------------------------------------------------

void Navigation::RefreshWindowList()
{
    ThreadManagerClass& tm = AppThreadManager();
    if (tm.GetLastChanged() != m_lastChanged) {
        m_lastChanged = tm.GetLastChanged();
        OpenWindowQueue.clear();
        // The thread list is walked under the manager's lock, and the toolbox and the Reminders
        // window are left out.
        tm.Lock();
        while (tm.NextThread() == Level::Done) {
            const QString name = tm.GetThreadId().trimmed();
            if (name == kName || name == QLatin1String("Reminders"))
                continue;
            OpenWindowRow row;
            row.THREADID = name;
            row.SUBTHREADID = tm.GetSubThreadId().trimmed();
            // A window "Matters" with sub id "123" is listed as "Matters (123)".
            row.THREADNAME =
                row.SUBTHREADID.isEmpty() ? name : name + QStringLiteral(" (") + row.SUBTHREADID + QLatin1Char(')');
            row.TIP = row.THREADNAME;
            row.ICON = zarn::windowIcon(name);
            OpenWindowQueue.push_back(row);
        }
        tm.Unlock();
        // Sorted by the shown name without regard to case; stable, so equal names keep the thread
        // manager's order.
        std::stable_sort(OpenWindowQueue.begin(), OpenWindowQueue.end(),
                         [](const OpenWindowRow& a, const OpenWindowRow& b) {
                             return QString::compare(a.THREADNAME, b.THREADNAME, Qt::CaseInsensitive) < 0;
                         });
        // Clearing the last active values forces the restyle below after every rebuild, so the
        // widgets never show stale rows.
        m_lastActive.clear();
        m_lastActiveThread = -1;
    }

    const QString active = tm.GetActiveThreadId().trimmed();
    const int activeThread = tm.GetActiveThread();
    if (active != m_lastActive || activeThread != m_lastActiveThread) {
        m_lastActive = active;
        m_lastActiveThread = activeThread;
        const std::optional<NavigationButton> feature = activeButtonFor(active);
        // The matching feature button is highlighted, or none when the front window is not a
        // feature window.
        m_buttons.SetActiveButton(feature ? button(*feature) : nullptr);
        for (OpenWindowRow& row : OpenWindowQueue) {
            const bool isActive = row.THREADID == active;
            row.NORMALFG = row.SELECTEDFG = isActive ? kWhite : kBlack;
            row.NORMALBG = row.SELECTEDBG = isActive ? kActiveRowColour : kWhite;
        }
        m_windowList->clear();
        m_windowDrop->clear();
        const std::vector<QString>& pictures = windowIconPictures();
        int activeRow = -1;
        for (const OpenWindowRow& row : OpenWindowQueue) {
            // windowIcon answers 1..15, which maps onto indexes 0..14 of the picture list.
            const QIcon icon = iconFor(pictures[std::size_t(row.ICON - 1)]);
            auto* item = new QListWidgetItem(icon, row.THREADNAME, m_windowList);
            item->setToolTip(row.TIP);
            item->setForeground(shown(row.NORMALFG));
            item->setBackground(shown(row.NORMALBG));
            m_windowDrop->addItem(icon, row.THREADNAME);
            // The first row for the front window is selected; when no row matches, -1 clears the
            // selection.
            if (activeRow < 0 && row.THREADID == active)
                activeRow = m_windowDrop->count() - 1;
        }
        // The box shows the window in front.
        const QSignalBlocker quietDrop(m_windowDrop);
        const QSignalBlocker quietList(m_windowList);
        m_windowDrop->setCurrentIndex(activeRow);
        m_windowList->setCurrentRow(activeRow);
        // For example, a font height of 16 gives 20 px rows, so three windows cap the list at 64
        // px, and an empty list still allows one row, or 24 px.
        const int rowHeight = m_windowList->fontMetrics().height() + 4;
        m_windowList->setMaximumHeight(rowHeight * std::max<int>(1, int(OpenWindowQueue.size())) + 4);
    }
}

void Navigation::chooseWindow(int row)
{
    // Row numbers match OpenWindowQueue because both widgets are refilled in queue order after
    // every rebuild; -1 or any stale number is ignored.
    if (row < 0 || row >= int(OpenWindowQueue.size()))
        return;
    const OpenWindowRow& w = OpenWindowQueue[std::size_t(row)];
    AppThreadManager().BringForward(w.THREADID, w.SUBTHREADID);
}

// --- the timer -------------------------------------------------------------------------------

void Navigation::takeTimer()
{
    if (CHECKACTIVEWINDOW)
        RefreshWindowList();
    ThreadManagerClass& tm = AppThreadManager();
    // A window holding the modal flag counts as busy, which holds the reminder check back.
    const NavigationClock::Actions a = m_clock.tick(DateTime::clockNow(), CHECKREMINDERS, tm.GetModalThread() != 0,
                                                    practiceSession().SyncOptions.HOWOFTENMINUTES);
    const NavigationServices& s = navigationServices();
    if (a.checkReminders && s.CheckReminders)
        s.CheckReminders();
    // Only when the appointment refresh reports a change are reminders reloaded and the Diary
    // table announced as changed to other windows.
    if (a.refreshAppointments && services().RefreshAppointmentQueues
        && services().RefreshAppointmentQueues(context())) {
        if (CHECKREMINDERS && s.LoadReminders)
            s.LoadReminders(true);
        tm.TableChanged(QStringLiteral("Diary"), context().threadId());
    }
    if (a.startAutoSync && s.OutlookAutoSync)
        s.OutlookAutoSync();
}

// --- menus -----------------------------------------------------------------------------------

void Navigation::showOutlookMenu()
{
    // exec blocks until the menu closes; the menu lives on the stack.
    QMenu menu(this);
    fillOutlookMenu(menu);
    menu.exec(QCursor::pos());
}

void Navigation::fillOutlookMenu(QMenu& menu)
{
    // The options are copied when the menu is built, so the captions and enabled entries reflect
    // the settings at that moment.
    const OutlookSyncOptions o = practiceSession().SyncOptions;
    const SyncKind all[] = {SyncKind::Appointments, SyncKind::Contacts, SyncKind::Tasks, SyncKind::Matters};
    menu.addAction(iconFor(QStringLiteral("~icon_email_small_d.ico")), QStringLiteral("Manage Emails"), this,
                   [] { AppThreadManager().StartProcedureByName(QStringLiteral("EditEmails")); });
    // Synchronise All passes all four kinds, and synchronise runs only those whose flag is 1.
    menu.addAction(iconFor(QStringLiteral("~outlook_small.ico")), synchroniseAllCaption(o.HOWOFTENMINUTES), this,
                   [this, all] {
                       synchronise({std::begin(all), std::end(all)}, true);
                   });
    menu.addSeparator();
    const std::pair<const char*, const char*> entries[] = {
        {"Synchronise Appointments", "~icon_diary_small_d.ico"},
        {"Synchronise Contacts", "~icon_contact_small_d.ico"},
        {"Synchronise Tasks", "~icon_task_small_d.ico"},
        {"Synchronise Matters", "~icon_matter_small_d.ico"},
    };
    // The flags are in the same order as entries and all, so index i describes one kind in all
    // three arrays.
    const uint8_t flags[] = {o.SYNCAPPOINTMENTS, o.SYNCCONTACTS, o.SYNCTASKS, o.SYNCMATTERS};
    for (int i = 0; i < 4; ++i) {
        QAction* a = menu.addAction(iconFor(QLatin1String(entries[i].second)), QLatin1String(entries[i].first), this,
                                    [this, kind = all[i]] { synchronise({kind}, true); });
        a->setEnabled(flags[i] == 1);
    }
    menu.addSeparator();
    QMenu* options =
        menu.addMenu(iconFor(QStringLiteral("~icon_tools_small_d.ico")), QStringLiteral("Outlook Sync Options"));
    options->addAction(QStringLiteral("Configure Synchronisation"), this, &Navigation::configureSynchronisation);
    options->addSeparator();
    // Each re-sync entry asks for confirmation in resynchronise before running.
    options->addAction(QStringLiteral("Re-Sync All Outlook components"), this, [this] {
        resynchronise({SyncKind::Matters, SyncKind::Contacts, SyncKind::Tasks, SyncKind::Appointments});
    });
    options->addAction(QStringLiteral("Re-Sync Appointments Only"), this,
                       [this] { resynchronise({SyncKind::Appointments}); });
    options->addAction(QStringLiteral("Re-Sync Contacts Only"), this, [this] { resynchronise({SyncKind::Contacts}); });
    options->addAction(QStringLiteral("Re-Sync Tasks Only"), this, [this] { resynchronise({SyncKind::Tasks}); });
    options->addAction(QStringLiteral("Re-Sync Matters Only"), this, [this] { resynchronise({SyncKind::Matters}); });
}

void Navigation::synchronise(const std::vector<SyncKind>& kinds, bool onlyFlagged)
{
    const OutlookSyncOptions o = practiceSession().SyncOptions;
    // A kind counts as flagged only when its option is exactly 1.
    const auto flagged = [&o](SyncKind k) {
        switch (k) {
        case SyncKind::Appointments: return o.SYNCAPPOINTMENTS == 1;
        case SyncKind::Contacts: return o.SYNCCONTACTS == 1;
        case SyncKind::Tasks: return o.SYNCTASKS == 1;
        case SyncKind::Matters: return o.SYNCMATTERS == 1;
        }
        return false;
    };
    const NavigationServices& s = navigationServices();
    // With onlyFlagged set, the four kinds and only SYNCCONTACTS at 1 run just Contacts; an unset
    // hook runs nothing.
    for (SyncKind k : kinds)
        if ((!onlyFlagged || flagged(k)) && s.Synchronise)
            s.Synchronise(k);
}

void Navigation::resynchronise(const std::vector<SyncKind>& kinds)
{
    const int answer =
        ask(QStringLiteral("Force full sync"),
            QStringLiteral("Are you sure you want to force a full synchronisation?||This will make sure everything is "
                           "synchronised and not just items that have changed."),
            Icon::Exclamation, Button::Yes | Button::No, Button::Yes);
    // Any answer other than Yes, including closing the prompt, cancels every kind.
    if (answer != Button::Yes)
        return;
    const NavigationServices& s = navigationServices();
    for (SyncKind k : kinds)
        if (s.Resynchronise)
            s.Resynchronise(k);
}

void Navigation::configureSynchronisation()
{
    const QString fileName = practiceSession().DataFileName;
    std::optional<FileHistory> entry;
    // The data file's history record is looked up by file name: a failed read shows the error, and
    // a missing record shows a message instead of opening the settings.
    if (Status s = context().file<FileHistory>().fetch(entry, FileHistory::FileNameKey, {fileName}); !s) {
        showFileError(s);
        return;
    }
    if (!entry) {
        showMessage(QStringLiteral("Configure Data File"),
                    QStringLiteral("Configuration for this data file is unavailable"), Icon::Information);
        return;
    }
    // The change request is set on this context before the update system opens on its
    // synchronisation page.
    context().GlobalRequest = Request::Change;
    RunUpdateSystem(context(), UpdateSystem::OutlookPage, nullptr, this);
}

void Navigation::ShowToolboxMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    fillToolboxMenu(menu);
    menu.exec(globalPos);
}

void Navigation::fillToolboxMenu(QMenu& menu)
{
    QMenu* location = menu.addMenu(QStringLiteral("Toolbar Location"));
    const std::pair<const char*, Docking> places[] = {{"Top", Docking::Top},
                                                      {"Left", Docking::Left},
                                                      {"Right", Docking::Right},
                                                      {"Bottom", Docking::Bottom}};
    for (const auto& [caption, where] : places) {
        // Each action carries its own docking value; the check mark shows the current side.
        QAction* a = location->addAction(QLatin1String(caption), this, [this, where = where] { dock(where); });
        a->setCheckable(true);
        a->setChecked(m_docking == where);
    }
    menu.addSeparator();
    QAction* small = menu.addAction(QStringLiteral("Icons Only"), this, [this] { toggleSetting("SmallButtons"); });
    small->setCheckable(true);
    small->setChecked(m_smallButtons);
    menu.addSeparator();
    for (const NavigationButtonInfo& info : navigationButtons()) {
        QAction* a =
            menu.addAction(QLatin1String(info.menuCaption), this, [this, key = info.key] { toggleSetting(key); });
        a->setCheckable(true);
        // The setting only: a button may stay hidden for want of rights.
        a->setChecked(utility().GetSetting(kName, QLatin1String(info.key), QStringLiteral("1")).trimmed().toInt() == 1);
    }
}

void Navigation::toggleSetting(const char* key)
{
    // Only a stored 1 counts as on and is turned to "0"; any other value is written as "1".
    // ShowButtons then applies the change right away.
    const bool on = utility().GetSetting(kName, QLatin1String(key), QStringLiteral("1")).trimmed().toInt() == 1;
    utility().PutSetting(kName, QLatin1String(key), on ? QStringLiteral("0") : QStringLiteral("1"));
    ShowButtons();
}

void Navigation::gainFocus()
{
    // Buttons are re-evaluated each time focus enters, before the registration check, so setting
    // or rights changes show even for an unregistered toolbox.
    ShowButtons();
    ThreadManagerClass& tm = AppThreadManager();
    if (!isRegistered())
        return;
    tm.SetActiveThread(context(), kName, QString());
    // Reset(true) runs only when the thread manager holds a pending refresh for this window.
    if (tm.TakeRefresh(context(), kName, QString()))
        Reset(true);
}

bool Navigation::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: comparing with the guarded dock casts the watched object,
    // which may be a widget half destroyed.
    if (event->type() == QEvent::Close && watched == m_dock) {
        // TakeCloseEvent decides; a refusal leaves the dock open, and the event is consumed either
        // way so the dock never closes on its own.
        const bool closing = TakeCloseEvent();
        event->setAccepted(closing);
        if (closing)
            closeToolbox();
        return true;
    }
    return AppWindowManager::eventFilter(watched, event);
}

bool Navigation::event(QEvent* event)
{
    if (event->type() == kToolboxMenuEvent) {
        ShowToolboxMenu(QCursor::pos());
        return true;
    }
    return AppWindowManager::event(event);
}

void Navigation::contextMenuEvent(QContextMenuEvent* event)
{
    // Covers a right click anywhere in the toolbox that a child widget does not handle.
    ShowToolboxMenu(event->globalPos());
}

} // namespace zarn

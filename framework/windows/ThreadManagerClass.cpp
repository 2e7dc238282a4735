/*
 * Keeps the registry of open windows, each an Entry keyed by thread id, name and sub id, all
 * guarded by QUEUELOCK. A window registers through AddThread, gets its widget attached by
 * SetThreadWindow, and leaves through RemoveThread. Every change bumps a counter that
 * GetLastChanged reports. Lock, NextThread, the Get/Set accessors and Unlock walk the entries with
 * one cursor while the lock is held. A per-thread busy count decides which thread holds the modal
 * flag, and that flag blocks new registrations. startWindow and StartProcedureByName open windows,
 * and AppThreadManagerClass adds a settings-record check and marks windows for refresh when tables
 * change.
 */
#include "framework/windows/ThreadManagerClass.h"

#include <memory>

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMutexLocker>
#include <QWidget>

#include "dictionary/FileErrors.h"
#include "dictionary/TableNotices.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Names are cut to this many characters where they are reported and where they are matched against
// the refresh table.
constexpr int kShownNameLength = 40;

// Names are compared as the runtime compared padded texts: trailing blanks
// do not count, letter case does.
QString padless(const QString& s)
{
    // Only spaces are stripped, and only at the end. "Matters  " then equals "Matters", while
    // "matters" and " Matters" do not.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

bool sameName(const QString& a, const QString& b)
{
    return padless(a) == padless(b);
}

// What the registry closes and brings forward for a window: its MDI
// sub-window, the dock widget it sits in (docked, its top-level window is the
// frame, which is not the window's to close), or its top-level window.
QWidget* frameOf(QWidget* window)
{
    // A null window has no frame, so every caller of frameOf handles nullptr.
    if (!window)
        return nullptr;
    // Tried first: a window inside an MDI sub-window is closed and raised through that sub-window,
    // whether or not a dock encloses the area.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    // Walks the parents up to the first top-level widget, which is itself not examined, and takes
    // the nearest dock on the way.
    for (QWidget* w = window; w && !w->isWindow(); w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            return dock;
    return window->window();
}

bool isActiveWindow(QWidget* window)
{
    if (!window)
        return false;
    // Inside an MDI area, being active means being the area's active sub-window. A sub-window not
    // in any area counts as inactive.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return window->isActiveWindow();
}

void bringForward(QWidget* window)
{
    QWidget* frame = frameOf(window);
    if (!frame)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        // Restored first, because activating a minimized sub-window would leave it minimized.
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else if (auto* dock = qobject_cast<QDockWidget*>(frame); dock && !dock->isFloating()) {
        dock->show();
        dock->raise();
    } else {
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        frame->activateWindow();
    }
}

} // namespace

ThreadManagerClass::ThreadManagerClass() = default;
ThreadManagerClass::~ThreadManagerClass() = default;

// --- registration -----------------------------------------------------------

ThreadManagerClass::AddResult ThreadManagerClass::addThread(int thread, int maximum, const QString& name,
                                                            const QString& subId)
{
    // While any thread holds the busy flag, no window may register, whatever its name. This is
    // checked before the lock is taken.
    if (GetModalThread() != 0) {
        QApplication::beep();
        showMessage(QStringLiteral("Zarn"),
                    QStringLiteral("You must complete the current operation before moving to another window!"),
                    Icon::Exclamation);
        return AddResult::Busy;
    }
    QMutexLocker lock(&QUEUELOCK);
    // A maximum below 1 means no limit. Otherwise the maximum-th matching entry refuses: with a
    // maximum of 2, the first match only counts, the second is brought forward (or beeped at) and
    // AlreadyOpen is returned.
    if (maximum >= 1) {
        int count = 0;
        for (const Entry& e : THREADLIST) {
            if (!sameName(e.THREADID, name) || !sameName(e.SUBTHREADID, subId))
                continue;
            if (++count < maximum)
                continue;
            // An entry whose window is not attached yet is still opening.
            if (e.WIN)
                postBringForward(e.WIN);
            else
                QApplication::beep();
            return AddResult::AlreadyOpen;
        }
    }
    // The entry has no window yet; SetThreadWindow attaches it once the window is shown.
    Entry added;
    added.THREAD = thread;
    added.THREADID = name;
    added.SUBTHREADID = subId;
    THREADLIST.push_back(std::move(added));
    stamp();
    return AddResult::Added;
}

Level ThreadManagerClass::AddThread(ThreadContext& ctx, int maximum, const QString& name, const QString& subId)
{
    // Busy and AlreadyOpen both come back as Failed; startWindow tells them apart by reading the
    // busy flag before calling.
    return addThread(ctx.threadId(), maximum, name, subId) == AddResult::Added ? Level::Done : Level::Failed;
}

Level ThreadManagerClass::SetThreadWindow(ThreadContext& ctx, QWidget* window, const QString& name,
                                          const QString& subId)
{
    QMutexLocker lock(&QUEUELOCK);
    for (Entry& e : THREADLIST) {
        // The first entry of this thread with this name and sub id takes the window; with no such
        // entry nothing is attached.
        if (e.THREAD == ctx.threadId() && sameName(e.THREADID, name) && sameName(e.SUBTHREADID, subId)) {
            e.WIN = window;
            stamp();
            return Level::Done;
        }
    }
    return Level::Failed;
}

Level ThreadManagerClass::RemoveThread(ThreadContext& ctx, const QString& name, const QString& subId)
{
    const int thread = ctx.threadId();
    QMutexLocker lock(&QUEUELOCK);
    // The cached active window is dropped when it is the one leaving, so GetActiveThread looks it
    // up afresh.
    if (thread == ACTIVETHREAD && sameName(name, ACTIVETHREADID) && sameName(subId, ACTIVESUBTHREADID)) {
        ACTIVETHREAD = 0;
        ACTIVETHREADID.clear();
        ACTIVESUBTHREADID.clear();
    }
    for (auto it = THREADLIST.begin(); it != THREADLIST.end(); ++it) {
        // Only the first entry of this thread with this name is removed, whatever its sub id.
        if (it->THREAD == thread && sameName(it->THREADID, name)) {
            THREADLIST.erase(it);
            break;
        }
    }
    // Stamped even when no entry matched.
    stamp();
    // A window that ends releases the busy flag it still holds.
    m_modalCounts.erase(thread);
    updateModalHolder();
    return Level::Done;
}

Level ThreadManagerClass::TableChanged(const QString&, int)
{
    return Level::Done;
}

bool ThreadManagerClass::TakeRefresh(ThreadContext& ctx, const QString& name, const QString& subId)
{
    QMutexLocker lock(&QUEUELOCK);
    for (Entry& e : THREADLIST) {
        if (e.THREAD == ctx.threadId() && sameName(e.THREADID, name) && sameName(e.SUBTHREADID, subId)) {
            // A closing window is told no refresh, and its flag is left set.
            if (e.CLOSING)
                return false;
            // Reading the flag clears it, so each mark is taken at most once.
            const bool refresh = e.REFRESH;
            e.REFRESH = false;
            return refresh;
        }
    }
    return false;
}

void ThreadManagerClass::SetActiveThread(ThreadContext& ctx, const QString& name, const QString& subId)
{
    QMutexLocker lock(&QUEUELOCK);
    // Caches the active window without stamping the registry.
    ACTIVETHREAD = ctx.threadId();
    ACTIVETHREADID = name;
    ACTIVESUBTHREADID = subId;
}

Level ThreadManagerClass::BringForward(const QString& name, const QString& subId)
{
    QMutexLocker lock(&QUEUELOCK);
    for (const Entry& e : THREADLIST) {
        // Matches entries of any thread, and the first match decides.
        if (sameName(e.THREADID, name) && sameName(e.SUBTHREADID, subId)) {
            if (!e.WIN) {
                QApplication::beep();
                return Level::Failed;
            }
            postBringForward(e.WIN);
            return Level::Done;
        }
    }
    return Level::Failed;
}

int ThreadManagerClass::GetActiveThread()
{
    QMutexLocker lock(&QUEUELOCK);
    // The cached value wins. Only when it is zero are the entries scanned, and the first whose
    // window is active is cached.
    if (ACTIVETHREAD != 0)
        return ACTIVETHREAD;
    for (const Entry& e : THREADLIST) {
        if (isActiveWindow(e.WIN)) {
            ACTIVETHREAD = e.THREAD;
            ACTIVETHREADID = e.THREADID;
            ACTIVESUBTHREADID = e.SUBTHREADID;
            break;
        }
    }
    return ACTIVETHREAD;
}

QString ThreadManagerClass::GetActiveThreadId()
{
    QMutexLocker lock(&QUEUELOCK);
    // The scan runs when the cached name is empty or all blanks.
    if (padless(ACTIVETHREADID).isEmpty())
        GetActiveThread();
    return padless(ACTIVETHREADID);
}

// --- walking -----------------------------------------------------------------

void ThreadManagerClass::Lock()
{
    // The lock stays held until Unlock, so every Lock needs one Unlock. The cursor goes back to
    // before the first entry.
    QUEUELOCK.lock();
    ++WAITCOUNT;
    m_cursor = -1;
}

void ThreadManagerClass::Unlock()
{
    --WAITCOUNT;
    QUEUELOCK.unlock();
}

Level ThreadManagerClass::NextThread()
{
    // Without a held Lock the walk is refused.
    if (WAITCOUNT <= 0)
        return Level::NotAvailable;
    // With three entries, cursor -1 steps to 0, 1 and 2 with Done. The fourth call parks it at 3
    // and answers Failed, so current() then yields null.
    if (m_cursor + 1 >= int(THREADLIST.size())) {
        m_cursor = int(THREADLIST.size());
        return Level::Failed;
    }
    ++m_cursor;
    return Level::Done;
}

int ThreadManagerClass::Count() const
{
    QMutexLocker lock(&QUEUELOCK);
    return int(THREADLIST.size());
}

uint64_t ThreadManagerClass::GetLastChanged() const
{
    QMutexLocker lock(&QUEUELOCK);
    return LASTCHANGEDTIME;
}

const ThreadManagerClass::Entry* ThreadManagerClass::current() const
{
    // Outside the entries, whether before the first NextThread or past the end, there is no
    // current entry and the getters give empty values.
    if (m_cursor < 0 || m_cursor >= int(THREADLIST.size()))
        return nullptr;
    return &THREADLIST[std::size_t(m_cursor)];
}

ThreadManagerClass::Entry* ThreadManagerClass::current()
{
    return const_cast<Entry*>(std::as_const(*this).current());
}

int ThreadManagerClass::GetThread() const
{
    const Entry* e = current();
    return e ? e->THREAD : 0;
}

QString ThreadManagerClass::GetThreadId() const
{
    const Entry* e = current();
    // Cut to the shown length but keeps its trailing blanks, unlike GetSubThreadId.
    return e ? e->THREADID.left(kShownNameLength) : QString();
}

QString ThreadManagerClass::GetSubThreadId() const
{
    const Entry* e = current();
    return e ? padless(e->SUBTHREADID.left(kShownNameLength)) : QString();
}

QWidget* ThreadManagerClass::GetThreadWindow() const
{
    const Entry* e = current();
    return e ? e->WIN.data() : nullptr;
}

bool ThreadManagerClass::IsClosing() const
{
    const Entry* e = current();
    return e && e->CLOSING;
}

void ThreadManagerClass::SetClosing(bool closing)
{
    Entry* e = current();
    if (!e)
        return;
    // The flag is also passed on to the window when it is an AppWindowManager, so the window knows
    // it is closing.
    e->CLOSING = closing;
    if (auto* w = qobject_cast<AppWindowManager*>(e->WIN.data()))
        w->setClosing(closing);
}

void ThreadManagerClass::SetRefresh()
{
    QMutexLocker lock(&QUEUELOCK);
    // Marks only the entry the walk stands on; with no current entry nothing is marked.
    if (Entry* e = current())
        markRefresh(*e);
}

QWidget* ThreadManagerClass::frameOfWindow(QWidget* window)
{
    return frameOf(window);
}

void ThreadManagerClass::bringWindowForward(QWidget* window)
{
    bringForward(window);
}

void ThreadManagerClass::PostCloseRequest()
{
    const Entry* e = current();
    if (!e || !e->WIN)
        return;
    // Queued so the close runs later from the event loop. The guarded pointer skips the close if
    // the frame is gone by then.
    QPointer<QWidget> frame = frameOf(e->WIN);
    QMetaObject::invokeMethod(
        frame,
        [frame] {
            if (frame)
                frame->close();
        },
        Qt::QueuedConnection);
}

// --- busy flag ----------------------------------------------------------------

void ThreadManagerClass::SetModal(ThreadContext& ctx, bool on)
{
    QMutexLocker lock(&QUEUELOCK);
    const int thread = ctx.threadId();
    if (on) {
        // Calls nest: on, on, off leaves the thread holding the flag with a count of 1. An off
        // with no matching on is ignored.
        ++m_modalCounts[thread];
    } else if (auto it = m_modalCounts.find(thread); it != m_modalCounts.end()) {
        if (--it->second <= 0)
            m_modalCounts.erase(it);
    }
    updateModalHolder();
}

int ThreadManagerClass::GetModalThread() const
{
    // Read without the lock, so addThread can test it before taking QUEUELOCK.
    return MODALTHREAD.load(std::memory_order_acquire);
}

bool ThreadManagerClass::holdsModal(const ThreadContext& ctx) const
{
    QMutexLocker lock(&QUEUELOCK);
    return m_modalCounts.count(ctx.threadId()) != 0;
}

void ThreadManagerClass::updateModalHolder()
{
    // Zero when no thread holds a count; otherwise the first key the map yields holds the flag.
    MODALTHREAD.store(m_modalCounts.empty() ? 0 : m_modalCounts.begin()->first, std::memory_order_release);
}

// --- geometry -----------------------------------------------------------------

void ThreadManagerClass::SetAppProperty(AppProperty property, int32_t value)
{
    QMutexLocker lock(&QUEUELOCK);
    switch (property) {
    case AppProperty::XPos: APPXPOS = value; break;
    case AppProperty::YPos: APPYPOS = value; break;
    case AppProperty::Width: APPWIDTH = value; break;
    case AppProperty::Height: APPHEIGHT = value; break;
    case AppProperty::Iconize: APPICONIZE = value; break;
    }
}

int32_t ThreadManagerClass::GetAppProperty(AppProperty property) const
{
    QMutexLocker lock(&QUEUELOCK);
    switch (property) {
    case AppProperty::XPos: return APPXPOS;
    case AppProperty::YPos: return APPYPOS;
    // With an MDI area set, the width and height reported are its viewport's, not the values
    // stored by SetAppProperty.
    case AppProperty::Width: return m_area ? m_area->viewport()->width() : APPWIDTH;
    case AppProperty::Height: return m_area ? m_area->viewport()->height() : APPHEIGHT;
    case AppProperty::Iconize: return APPICONIZE;
    }
    // Reached only for values outside the enum, such as an integer cast to AppProperty.
    showMessage({}, QStringLiteral("unknown property : %1").arg(int32_t(property)));
    return 0;
}

// --- windows by name ------------------------------------------------------------

void ThreadManagerClass::registerProcedure(const QString& name, Procedure procedure)
{
    // Registering a name again replaces the procedure it had.
    m_procedures.insert(name, std::move(procedure));
}

bool ThreadManagerClass::hasProcedure(const QString& name) const
{
    return m_procedures.contains(name);
}

ThreadManagerClass::Procedure ThreadManagerClass::procedure(const QString& name) const
{
    // An unregistered name yields an empty Procedure.
    return m_procedures.value(name);
}

void ThreadManagerClass::setUnknownProcedure(UnknownProcedure procedure)
{
    m_unknown = std::move(procedure);
}

QStringList ThreadManagerClass::procedureNames() const
{
    QStringList names = m_procedures.keys();
    names.sort();
    return names;
}

StartResult ThreadManagerClass::StartProcedureByName(const QString& name, const QVariantList& args)
{
    const auto it = m_procedures.constFind(name);
    // A name registered with an empty procedure counts as unknown.
    if (it == m_procedures.constEnd() || !*it) {
        if (m_unknown)
            return UnknownProcedure(m_unknown)(name, args);
        showMessage(QStringLiteral("Start Window"), QStringLiteral("The window \"%1\" is not available.").arg(name),
                    Icon::Exclamation);
        return StartResult::Unknown;
    }
    // A copy: the procedure may register others while it runs.
    const Procedure procedure = *it;
    return procedure(args);
}

StartResult ThreadManagerClass::startWindow(AppWindowManager* window)
{
    if (!window)
        return StartResult::Refused;
    // Owns the window until Qt does: each early return before that deletes it.
    std::unique_ptr<AppWindowManager> owned(window);
    ThreadContext& ctx = window->context();
    const QString name = window->threadName();
    const QString subId = window->subThreadId();

    // Read before AddThread, because a busy refusal also comes back as Failed, and addThread has
    // already told the user.
    const bool busy = GetModalThread() != 0;
    if (AddThread(ctx, 1, name, subId) != Level::Done) {
        if (busy)
            return StartResult::Refused;
        QMutexLocker lock(&QUEUELOCK);
        // Any thread's entry with this name and sub id means the window is open elsewhere. Any
        // other refusal, such as the settings-record check, is Refused.
        for (const Entry& e : THREADLIST)
            if (sameName(e.THREADID, name) && sameName(e.SUBTHREADID, subId))
                return StartResult::AlreadyOpen;
        return StartResult::Refused;
    }
    // Marked as registered before Init, so the window is already registered when Init runs or
    // fails.
    window->setRegistered(true);
    if (window->Init() != Level::Done) {
        window->Kill();
        // Deleted later rather than at once, since the window was already registered and Kill has
        // just run on it.
        owned.release()->deleteLater();
        return StartResult::Refused;
    }

    QWidget* frame = window;
    if (m_area) {
        QMdiSubWindow* sub = m_area->addSubWindow(owned.release());
        // The sub-window now owns the window and is deleted when closed; without an area the
        // window deletes itself on close.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        frame = sub;
    } else {
        owned.release()->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->Open();
    frame->show();
    // Attached only after it is shown; until then addThread and BringForward find an entry without
    // a window and beep.
    SetThreadWindow(ctx, window, name, subId);
    window->windowOpened();
    // A new window comes up in front, as one brought forward does.
    bringForward(window);
    return StartResult::Opened;
}

void ThreadManagerClass::setMdiArea(QMdiArea* area)
{
    QMutexLocker lock(&QUEUELOCK);
    m_area = area;
}

QMdiArea* ThreadManagerClass::mdiArea() const
{
    QMutexLocker lock(&QUEUELOCK);
    return m_area;
}

void ThreadManagerClass::stamp()
{
    // A change counter, not a time: callers compare two readings to see whether the registry
    // changed between them.
    ++LASTCHANGEDTIME;
}

void ThreadManagerClass::postBringForward(QWidget* window)
{
    // Posted, never waited for: the caller may hold the lock.
    QPointer<QWidget> target = window;
    // The guarded pointer drops the step if the window is destroyed first. After coming forward,
    // the window is sent a layout refresh event.
    QMetaObject::invokeMethod(
        window,
        [target] {
            if (!target)
                return;
            bringForward(target);
            QCoreApplication::postEvent(target, new QEvent(AppWindowManager::refreshLayoutEventType()));
        },
        Qt::QueuedConnection);
}

// --- the program's manager ------------------------------------------------------

namespace {

// Any of the words, as a table notice names it, marks every open window whose shown name is in
// windows.
struct RefreshRow {
    QStringList words;
    QStringList windows;
};

const std::vector<RefreshRow>& refreshTable()
{
    // Window names here are compared exactly, letter case and all, with each entry's name cut to
    // the shown length and stripped of trailing blanks.
    static const std::vector<RefreshRow> rows{
        {{QStringLiteral("WIP")},
         {QStringLiteral("Time Costing"), QStringLiteral("Billing"), QStringLiteral("Time and Billing"),
          QStringLiteral("Day Book"), QStringLiteral("Snap Shot"), QStringLiteral("Snap Shot - WIP")}},
        {{QStringLiteral("Disbursement")},
         {QStringLiteral("Spend Money"), QStringLiteral("Time Costing"), QStringLiteral("Billing"),
          QStringLiteral("Time and Billing"), QStringLiteral("Snap Shot"), QStringLiteral("Snap Shot - Spend Money")}},
        {{QStringLiteral("Documents")}, {QStringLiteral("Register - All Matters"), QStringLiteral("Register")}},
        {{QStringLiteral("Receipt"), QStringLiteral("Income")},
         {QStringLiteral("Receive Money"), QStringLiteral("Billing"), QStringLiteral("Time and Billing"),
          QStringLiteral("Invoices"), QStringLiteral("Receipts"), QStringLiteral("Snap Shot"),
          QStringLiteral("Snap Shot - Invoices"), QStringLiteral("Snap Shot - Receive Money"),
          QStringLiteral("Snap Shot - Write Offs"), QStringLiteral("Snap Shot - Other Income")}},
        {{QStringLiteral("Invoice")},
         {QStringLiteral("Time Costing"), QStringLiteral("Billing"), QStringLiteral("Time and Billing"),
          QStringLiteral("Day Book"), QStringLiteral("Invoices"), QStringLiteral("Snap Shot"),
          QStringLiteral("Snap Shot - WIP"), QStringLiteral("Snap Shot - Invoices")}},
        {{QStringLiteral("Authority")}, {QStringLiteral("Authorities - Master List"), QStringLiteral("Authorities")}},
        {{QStringLiteral("Topic")}, {QStringLiteral("Authorities - All"), QStringLiteral("Authorities")}},
        {{QStringLiteral("Journal")},
         {QStringLiteral("Chart of Accounts"), QStringLiteral("General Journal"), QStringLiteral("Account Rec"),
          QStringLiteral("Close Year Accounts")}},
        {{QStringLiteral("Expenses")},
         {QStringLiteral("Spend Money"), QStringLiteral("Snap Shot"), QStringLiteral("Snap Shot - Spend Money")}},
        {{QStringLiteral("Matter")}, {QStringLiteral("Matters")}},
        {{QStringLiteral("Firm")}, {QStringLiteral("Firms")}},
        {{QStringLiteral("Contact")}, {QStringLiteral("Contacts")}},
        {{QStringLiteral("Tasks")}, {QStringLiteral("Tasks - All Matters"), QStringLiteral("Tasks")}},
        {{QStringLiteral("Diary")}, {QStringLiteral("Diary"), QStringLiteral("Create Diary Entries")}},
    };
    return rows;
}

// Null until installAppThreadManager runs, and null again when the installed manager is destroyed.
std::atomic<AppThreadManagerClass*> g_installed{nullptr};

} // namespace

AppThreadManagerClass::AppThreadManagerClass()
{
    // Notices call TableChanged with the changed word and the writing thread; the destructor
    // unsubscribes before this object goes away.
    m_subscription = TableNotices::subscribe([this](const QString& word, int thread) { TableChanged(word, thread); });
}

AppThreadManagerClass::~AppThreadManagerClass()
{
    TableNotices::unsubscribe(m_subscription);
    AppThreadManagerClass* self = this;
    // Cleared only if this manager is the installed one, so destroying another leaves the
    // installed manager in place.
    g_installed.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

Level AppThreadManagerClass::AddThread(ThreadContext& ctx, int maximum, const QString& name, const QString& subId)
{
    // A window's delete refusals speak the program's own words.
    GlobalErrors().useDeleteRefusedWording();
    // A window of an open practice reads its settings record first. Windows
    // shown while no data file is open (the start window, the logon) have
    // no practice to read.
    if (!ctx.dataFile().isEmpty()) {
        const QString title = QStringLiteral("Start Thread");
        Status error;
        bool found = false;
        // When the connection fails, error keeps what it reported and found stays false.
        if (ctx.connection(&System::table(), &error)) {
            std::optional<System> first;
            error = ctx.file<System>().readFirst(first, System::BarristerKey);
            found = first.has_value();
        }
        // A data file moved away under the station fails its connections
        // without words of their own: the window says what became of it.
        if (!error.isOk() && error.title.isEmpty() && error.message.isEmpty()) {
            const Status moved = FileErrors::dataFileMoved(ctx.dataFile());
            showMessage(moved.title, moved.message, Icon::Exclamation);
            return Level::Failed;
        }
        if (!error.isOk()) {
            // Such a window cannot work: it is not opened.
            showMessage(title, QStringLiteral(
                                   "Unable to open the system table. It is required for the thread to run properly. "
                                   "Please contact Zarn support"));
            return Level::Failed;
        }
        // Without the record the window still opens and works from defaults.
        if (!found)
            showMessage(title,
                        QStringLiteral("Unable to locate system record. It is required for the thread to run properly. "
                                       "Please contact Zarn support"));
    }
    // Reached only once the settings record was read, found or not, or when no data file is open.
    return ThreadManagerClass::AddThread(ctx, maximum, name, subId);
}

QStringList AppThreadManagerClass::windowsShowing(const QString& word)
{
    // The first row listing the word decides; trailing blanks do not count, letter case does.
    for (const RefreshRow& row : refreshTable())
        for (const QString& w : row.words)
            if (sameName(w, word))
                return row.windows;
    return {};
}

Level AppThreadManagerClass::TableChanged(const QString& word, int thread)
{
    const QStringList windows = windowsShowing(word);
    if (windows.isEmpty())
        return Level::Done;
    QMutexLocker lock(&QUEUELOCK);
    for (Entry& e : entries()) {
        // Windows of the writing thread are skipped, whatever their names.
        if (e.THREAD == thread)
            continue; // the writer refreshes itself
        const QString shown = padless(e.THREADID.left(kShownNameLength));
        if (windows.contains(shown))
            markRefresh(e);
    }
    return Level::Done;
}

AppThreadManagerClass& AppThreadManager()
{
    // When none is installed, a fallback is built on first use, and it subscribes to table notices
    // like any other manager.
    if (AppThreadManagerClass* m = g_installed.load(std::memory_order_acquire))
        return *m;
    static AppThreadManagerClass fallback;
    return fallback;
}

void installAppThreadManager(AppThreadManagerClass* manager)
{
    // The manager is not owned here, and a later call replaces it.
    g_installed.store(manager, std::memory_order_release);
}

} // namespace zarn

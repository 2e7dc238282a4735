#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QHash>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/Status.h"

class QMdiArea;
class QWidget;

namespace zarn {

class AppWindowManager;
class ThreadContext;

// Frame geometry kept for the windows that place themselves in the frame.
enum class AppProperty : int32_t {
    XPos = 31746,
    YPos = 31747,
    Width = 31748,
    Height = 31749,
    Iconize = 31849,
};

// How a start by name went.
enum class StartResult {
    Opened,      // the window is open and registered
    AlreadyOpen, // a window of that name and sub id was open and came forward
    Refused,     // busy, no right, or the window's own Init refused
    Unknown,     // no window is registered under the name
};

// The list of open windows. A "thread" of the original is a window's
// ThreadContext here: entries are kept per window name, sub id and context
// (its threadId()), one instance per name and sub id.
//
// Every window follows one pattern (AppWindowManager does it for them):
// AddThread when its run begins (a second start brings the open one forward
// and is refused), SetThreadWindow once its window exists, SetActiveThread
// and TakeRefresh whenever it gains focus (reloading when marked), and
// RemoveThread at its end. Forms and long operations hold the busy flag
// (SetModal) while they run, which refuses every window start.
//
// The object lives on the GUI thread. TableChanged, SetModal and
// GetModalThread may also be called from workers; the list and the busy
// counts are guarded by one re-entrant lock.
class ThreadManagerClass {
public:
    ThreadManagerClass();
    virtual ~ThreadManagerClass();
    ThreadManagerClass(const ThreadManagerClass&) = delete;
    ThreadManagerClass& operator=(const ThreadManagerClass&) = delete;

    // --- registration -------------------------------------------------------
    // Done when registered. Failed while any context holds the busy flag
    // (after the message), or when `maximum` windows of the name and sub id
    // are open (the first of them is brought forward; a beep when it has no
    // window yet). A maximum of 0 or less never refuses for that reason.
    virtual Level AddThread(ThreadContext& ctx, int maximum, const QString& name, const QString& subId);
    // Attaches the window (its top-level frame is found from it). Failed
    // when no entry matches.
    virtual Level SetThreadWindow(ThreadContext& ctx, QWidget* window, const QString& name, const QString& subId);
    // Unregisters; also releases whatever busy count the context still holds.
    virtual Level RemoveThread(ThreadContext& ctx, const QString& name, const QString& subId);
    // Marks for refresh the windows of other contexts that show what the
    // table word names; the writer (thread) is never marked.
    virtual Level TableChanged(const QString& word, int thread);
    // True once after a mark; false for a closing window, which keeps its mark.
    virtual bool TakeRefresh(ThreadContext& ctx, const QString& name, const QString& subId);
    virtual void SetActiveThread(ThreadContext& ctx, const QString& name, const QString& subId);
    // Brings the open window of that name and sub id forward, as a second
    // start would; Failed when none is open.
    Level BringForward(const QString& name, const QString& subId);

    int GetActiveThread();
    QString GetActiveThreadId();

    // --- walking the list: Lock, NextThread ..., Unlock ---------------------
    void Lock();
    void Unlock();
    // Done on the next entry, Failed at the end, NotAvailable outside Lock.
    Level NextThread();
    int Count() const;
    // Moves whenever an entry is added, removed or given its window.
    uint64_t GetLastChanged() const;
    // The current entry's fields; names are cut to 40 characters.
    int GetThread() const;
    QString GetThreadId() const;
    QString GetSubThreadId() const;
    QWidget* GetThreadWindow() const;
    bool IsClosing() const;
    void SetClosing(bool closing);
    void SetRefresh();
    // Asks the current entry's window to close (posted, not waited for).
    void PostCloseRequest();

    // What closes a registered window: its MDI sub-window, the dock it sits
    // in, or its top-level window.
    static QWidget* frameOfWindow(QWidget* window);
    // Brings a window forward at once, restored when minimised.
    static void bringWindowForward(QWidget* window);

    // --- the busy flag ------------------------------------------------------
    // Counted per context; busy while any context's count is above 0. Off
    // only lowers the caller's own count.
    void SetModal(ThreadContext& ctx, bool on);
    // A context holding the flag; 0 when nobody does.
    int GetModalThread() const;
    bool holdsModal(const ThreadContext& ctx) const;

    // --- frame geometry -----------------------------------------------------
    void SetAppProperty(AppProperty property, int32_t value);
    // Width and height are those of the MDI area while one is set.
    int32_t GetAppProperty(AppProperty property) const;

    // --- windows by name ----------------------------------------------------
    // What starts a window: usually `return tm.startWindow(new EditMatters(args));`
    using Procedure = std::function<StartResult(const QVariantList& args)>;
    void registerProcedure(const QString& name, Procedure procedure);
    bool hasProcedure(const QString& name) const;
    // What is registered under the name (empty when nothing is), so a caller
    // can register it again inside a procedure of its own.
    Procedure procedure(const QString& name) const;
    // Every name a window is registered under, sorted.
    QStringList procedureNames() const;
    // A name nobody registered goes to the unknown-name procedure when one is
    // set (the program shows its "not built yet" window there); without one
    // it is reported and answers Unknown.
    StartResult StartProcedureByName(const QString& name, const QVariantList& args = {});
    using UnknownProcedure = std::function<StartResult(const QString& name, const QVariantList& args)>;
    void setUnknownProcedure(UnknownProcedure procedure);
    // Registers, initialises, places (in the MDI area when one is set) and
    // opens the window, which it owns until then; a refused window is deleted.
    StartResult startWindow(AppWindowManager* window);

    void setMdiArea(QMdiArea* area);
    QMdiArea* mdiArea() const;

protected:
    struct Entry {
        int THREAD = 0;
        QString THREADID;
        QString SUBTHREADID;
        bool REFRESH = false;
        bool CLOSING = false;
        QPointer<QWidget> WIN;
    };

    // Called with the lock held.
    void markRefresh(Entry& e) { e.REFRESH = true; }
    std::vector<Entry>& entries() { return THREADLIST; }
    mutable QRecursiveMutex QUEUELOCK;

private:
    enum class AddResult { Added, Busy, AlreadyOpen };
    AddResult addThread(int thread, int maximum, const QString& name, const QString& subId);
    void stamp();
    void updateModalHolder();
    void postBringForward(QWidget* window);
    const Entry* current() const;
    Entry* current();

    std::vector<Entry> THREADLIST;
    int m_cursor = -1;
    int WAITCOUNT = 0;
    uint64_t LASTCHANGEDTIME = 0;

    int ACTIVETHREAD = 0;
    QString ACTIVETHREADID;
    QString ACTIVESUBTHREADID;

    std::map<int, int> m_modalCounts; // context -> count
    std::atomic<int> MODALTHREAD{0};

    int32_t APPXPOS = 0, APPYPOS = 0, APPWIDTH = 0, APPHEIGHT = 0, APPICONIZE = 0;
    QPointer<QMdiArea> m_area;
    QHash<QString, Procedure> m_procedures;
    UnknownProcedure m_unknown;
};

// The program's thread manager: the table of which windows a table word
// refreshes, and the subscription to the dictionary's table notices.
class AppThreadManagerClass : public ThreadManagerClass {
public:
    AppThreadManagerClass();
    ~AppThreadManagerClass() override;

    // While a data file is open, first reads the practice's System record
    // for the window: "Start Thread" messages when the table cannot be read
    // (the window is refused) or holds no record (the window goes on).
    Level AddThread(ThreadContext& ctx, int maximum, const QString& name, const QString& subId) override;
    Level TableChanged(const QString& word, int thread) override;

    // The windows a table word marks (empty for a word no row names).
    static QStringList windowsShowing(const QString& word);

private:
    int m_subscription = 0;
};

// The process's thread manager. main() owns one and installs it; one that is
// destroyed while installed uninstalls itself. When none is installed a
// default one is made on first use.
AppThreadManagerClass& AppThreadManager();
void installAppThreadManager(AppThreadManagerClass* manager);

} // namespace zarn

#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "office-control/word/Uno.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

// A private LibreOffice: one soffice process in a process group of its own,
// with its own profile and pipe, and the UNO bridge to it. The program has
// one shared headless office, started by the first control that needs it and
// used by every later one; it is started again after some hundreds of
// documents or when it grows too large, and ends with the library. A control
// editing a template gets an office of its own, with a window when there is a
// display.
//
// An office whose owner was killed is found at the next start (its profile
// folder names the owner) and its process group is killed. A killed office
// leaves its pipes' socket files behind: the control removes them with the
// profile.

namespace zarn::office {

class Office {
public:
    // The program's headless office (not started until start()).
    static std::shared_ptr<Office> shared();
    // Ends the shared office (the library is about to be unloaded).
    static void endShared();
    // An office of its own, with windows when a display exists.
    static std::shared_ptr<Office> makePrivate();
    // An editor's office of its own: it edits files others may hold.
    bool isPrivate() const { return m_private; }
    ~Office();
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    // Starts the office unless it runs; one that died is started again. Throws Failure.
    void start();
    bool running();
    // Counts the office's starts: a document opened in one start is gone once
    // another has begun, though the office runs again.
    unsigned starts() const { return m_starts; }
    // A call found the bridge disposed. The office's first process may not
    // have ended yet, so running() would still say yes: one more call tells a
    // lost office from a disposed object, and a lost office is ended now.
    void checkAfterDisposed();
    // Ends the office: terminate(), up to 15 s for it to go, then its process group is killed.
    void stop();

    bool showsWindows() const { return m_windows; }
    uno::Reference<uno::css::uno::XComponentContext> context() const { return m_context; }
    // The desktop, or a Failure when the office is not running.
    uno::Reference<uno::css::frame::XDesktop2> desktop() const;

    // The merge steps (runModelSteps) as a job inside the office's own
    // process, loaded once an office from libzarnofficesteps.so beside the
    // control; null where that library cannot be loaded, and the steps then
    // run over the bridge.
    uno::Reference<uno::css::task::XJob> modelSteps();

    // Documents open in this office through the controls.
    void noteOpened();
    void noteClosed();
    int openDocuments() const { return m_open; }
    // Before a document is loaded: a fresh office when this one's bridge has
    // gone, or, with no document open, when it has loaded many documents or
    // grown large.
    void recycleIfDue();

    // Files in folder (a path ending in "/") that a process of the office has
    // open now: what an unfinished write of the office's own left there.
    std::vector<std::string> filesOpenIn(const std::string& folder) const;
    // Ends the office at once, its process group killed, whatever it is
    // doing; a call waiting on it fails.
    void killNow();

    // Resident memory of the whole process group, in bytes.
    long long residentBytes() const;
    pid_t processGroup() const { return m_pid; }
    // The folder of the running office's profile ("" before it starts).
    const std::string& folder() const { return m_folder; }
    // Milliseconds from spawning soffice to a working bridge, for the last start.
    double lastStartMilliseconds() const { return m_startMs; }

private:
    explicit Office(bool windows);
    void spawn();
    void connect();
    // Remembers the pipes the running office has bound, so they can go when it is killed.
    void notePipes();
    // The profile folder and the pipes of an office that has gone.
    void removeLeftovers();
    // Whether the bridge still answers a call: only a disposed one says no.
    bool answers();
    // Ends an office whose bridge has gone.
    void abandon();

    bool m_windows = false;
    pid_t m_pid = 0;
    std::string m_folder; // profile and owner marker
    std::string m_pipe;
    std::vector<std::string> m_pipes; // socket files of the office's pipes
    uno::Reference<uno::css::uno::XComponentContext> m_context;
    uno::Reference<uno::css::frame::XDesktop2> m_desktop;
    uno::Reference<uno::css::task::XJob> m_steps;
    bool m_stepsTried = false;
    int m_open = 0;
    int m_loadedSinceStart = 0;
    unsigned m_starts = 0;
    double m_startMs = 0;
    bool m_private = false;
};

} // namespace zarn::office

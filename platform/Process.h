#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zarn::process {

// Outside programs are always started with an argument list, never through a
// shell: every argument reaches the program as it stands, whatever quotes,
// blanks or ";" it holds.

// Starts the program without waiting for it. On failure error (when given)
// receives the reason.
bool startDetached(const QString& program, const QStringList& args, QString* error = nullptr);

struct RunResult {
    bool started = false;
    bool timedOut = false; // killed after timeoutMs
    int exitCode = -1;     // -1 when it did not start, crashed or was killed
    QByteArray out;        // standard output
    QByteArray err;        // standard error
    QString error;         // why it did not start or finish

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// Runs a short tool (xdg-mime and the like) to its end and collects its output.
RunResult run(const QString& program, const QStringList& args, int timeoutMs = 10000);

// Hands a local file or an address to the desktop's opener (xdg-open). A local
// path is made absolute first, so a name beginning with "-" is never taken for
// an option.
bool openWithDesktop(const QString& pathOrUrl, QString* error = nullptr);

// Hands a local file or an address to the desktop's opener as openWithDesktop
// does, and calls `failed` later, from the event loop, with the reason when
// the opener could not open it: it did not start, or it ended with an error
// (where the desktop has no program for the page, "no method available").
// An opener still running after a few seconds (it waits for the program it
// started) is left to run, beyond the end of this program too.
void openWithDesktopChecked(const QString& pathOrUrl, std::function<void(const QString& reason)> failed);

} // namespace zarn::process

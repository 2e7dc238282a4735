#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace zarn {

// What a transfer tells the person waiting for it: the "Sending Email" and
// "Retrieving File" windows implement it in the windows target, which installs
// a factory at start-up. Without one (command-line runs, tests of the logic)
// transfers run without a window. All calls come on the thread that started
// the transfer.
class TransferMonitor {
public:
    virtual ~TransferMonitor() = default;

    virtual void setStatus(const QString& text) = 0; // the status line
    virtual void setProgress(int percent) = 0;       // 0..100; below 0: how much is left is not known
    virtual void appendLog(const QString& line) { Q_UNUSED(line); }
    // Download figures as shown: "12/40 Kb", "35k/s", " 30%".
    virtual void setFigures(const QString& bytes, const QString& speed, const QString& percent)
    {
        Q_UNUSED(bytes);
        Q_UNUSED(speed);
        Q_UNUSED(percent);
    }
    // True once the person asked to stop (the download's "Cancel").
    virtual bool cancelRequested() const { return false; }
};

enum class TransferKind { Email, Download };

// Makes the window for one transfer; address is the download's address (empty
// for e-mail). May answer null, e.g. when called off the GUI thread.
using TransferMonitorFactory =
    std::function<std::unique_ptr<TransferMonitor>(TransferKind kind, const QString& address)>;

// Installs f and answers the factory it replaces.
TransferMonitorFactory installTransferMonitorFactory(TransferMonitorFactory f);
// A window from the installed factory, or null when none is installed.
std::unique_ptr<TransferMonitor> makeTransferMonitor(TransferKind kind, const QString& address = {});

} // namespace zarn

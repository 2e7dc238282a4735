#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "dictionary/ThreadContext.h"

namespace zarn {

struct System;

// The small windows of the lifecycle's long steps, each with one status line.
enum class ProgressWindow : uint8_t {
    Loading,   // the start-up window of an open ("Please wait while Zarn loads")
    Creating,  // "Creating Data File"
    BackingUp, // "Backing Up", with the data file's name
};

// What opening, creating and backing up a data file reach above the
// dictionary: sign-on, the settings form, conversion, matter totals, the diary
// and the windows that show progress. app/ fills these in at start-up; a member
// nobody filled is not available and the lifecycle goes on without it, as the
// comment of each member says.
struct LifecycleServices {
    // Signs a user of the open data file on (the logon window). Answers false
    // when nobody signed on, which abandons the open. Unfilled: nobody is
    // signed on and the open goes on (tools, tests).
    std::function<bool(ThreadContext&)> Logon;

    // The system settings form on `tab` for the request (Insert with a primed
    // record, or Change with the stored one); the form saves the record itself
    // and answers Completed when it did. Unfilled: a primed record is saved as
    // it is and the open goes on.
    std::function<Response(ThreadContext&, Request, int tab, System&)> UpdateSystem;

    // Brings an older data file to the current version: 0 nothing to convert,
    // 5 converted, 3 declined, failed or a version it does not know (the open
    // is abandoned with the "Conversion Error" message), 4 the same when the
    // entry has already told the user why (abandoned without a message). It reads the version itself; the open has checked what
    // the file is without writing to it (inspectDataFile), and the context
    // has not opened it yet, so an answer of 3 leaves the file untouched as
    // long as the entry wrote nothing. app/ fills it at start-up. Unfilled: 0
    // (tools and tests, which open files of the current version).
    std::function<uint8_t(ThreadContext&)> ConvertDataFiles;
    // Recomputes every matter's totals after a conversion.
    std::function<void(ThreadContext&)> RecalcAllMatterTotals;

    // Registers the diary's reminder types with the reminder object.
    std::function<void()> AddReminderTypes;
    // Makes the next refresh of the process-wide appointment lists reload them.
    std::function<void()> ResetAppointmentQueueStamps;

    // Shows (or updates) the window of a long step with its status line.
    std::function<void(ProgressWindow, const QString& status)> ShowProgress;
    // Closes that window.
    std::function<void(ProgressWindow)> EndProgress;
};

// The one set of the process; filled before the first data file is opened.
LifecycleServices& lifecycleServices();

// Shows a step's status when a window is there to show it.
void showProgress(ProgressWindow window, const QString& status);
void endProgress(ProgressWindow window);

} // namespace zarn

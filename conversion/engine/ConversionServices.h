#pragma once

#include <functional>

#include <QString>

namespace zarn {

struct JournalProgress;

// What the "Converting Database" window shows while a table is converted.
struct ConversionProgress {
    QString text;      // "Converting Authority"
    int processed = 0; // records processed
    int total = 0;     // records of the old table
    int percent = 0;   // 0 to 100
};

// The window of a conversion run, filled in by app/ at start-up. Both are
// called on the thread that started the conversion (the GUI thread in the
// program). Unfilled: nothing is shown.
struct ConversionServices {
    std::function<void(const ConversionProgress&)> ShowProgress;
    std::function<void()> EndProgress;
    // The journal repair's window, "Update Journal".
    std::function<void(const JournalProgress&)> ShowJournalProgress;
    std::function<void()> EndJournalProgress;
};

ConversionServices& conversionServices();

} // namespace zarn

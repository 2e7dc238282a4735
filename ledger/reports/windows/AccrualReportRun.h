#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "framework/windows/ThreadManagerClass.h"
#include "ledger/reports/AccrualReports.h"

namespace zarn {

class PageModel;
class ThreadContext;
class ThreadPrintPreviewClass;

// Runs an accrual report as the menus start it: checks the user's "Reports"
// right for it, registers under its window name with the sub id "Report"
// (a second start brings the open one forward), asks for the period, shows
// "Preparing Report" while the data is collected on a thread of its own
// inside one read snapshot, lays the pages out and opens the preview, whose
// Print command goes to the printer, PDF or HTML.
//
// Options, when given, stands in for the options window (for callers that
// already know the period); it answers false to cancel.
using OptionsSource = std::function<bool(ReportOptions&)>;
StartResult runAccrualReport(AccrualReport report, OptionsSource options = {});

// One report as the menus run it: the right (a bit of "Reports"), the
// window name it registers under with the sub id "Report", the options
// (false: cancelled), the collection on a worker's own context while
// "Preparing Report" shows, and the layout on the GUI thread (null: no
// output, the run was cancelled).
struct ReportJob {
    QString windowName;
    int32_t bit = 0;
    std::function<bool()> ask;
    std::function<void(ThreadContext& ctx, const std::atomic<bool>& cancel)> collect;
    std::function<std::shared_ptr<const PageModel>(const FirmLines& firm)> layout;
};
StartResult runReportJob(const ReportJob& job);

// The preview of the last report opened, for tests.
ThreadPrintPreviewClass* lastAccrualPreview();

// Registers PrintTrialBalance, PrintProfitAndLoss, PrintBalanceSheet,
// PrintGeneralLedgerSummary, PrintGeneralLedgerDetail and PrintGeneralJournal.
void registerAccrualReports(ThreadManagerClass& tm);

} // namespace zarn

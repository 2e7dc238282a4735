#pragma once

#include <functional>

#include "framework/preview/ReportRun.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/reports/AccrualReports.h"

namespace zarn {

// Runs an accrual report as the menus start it, through the one report run
// (framework/preview/ReportRun.h): the "Reports" right, the period asked in
// "Report Filter", the collection on a worker and the preview.
//
// Options, when given, stands in for the options window (for callers that
// already know the period); it answers false to cancel.
using OptionsSource = std::function<bool(ReportOptions&)>;
StartResult runAccrualReport(AccrualReport report, OptionsSource options = {});

// Registers PrintTrialBalance, PrintProfitAndLoss, PrintBalanceSheet,
// PrintGeneralLedgerSummary, PrintGeneralLedgerDetail and PrintGeneralJournal.
void registerAccrualReports(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/report/FirmLines.h"
#include "framework/report/ReportOptions.h"
#include "ledger/posting/AccountTree.h" // balanceText
#include "platform/Decimal.h"
#include "platform/Picture.h"

namespace zarn {

class PageModel;
class ThreadContext;
struct System;

enum class AccrualReport { TrialBalance, ProfitAndLoss, BalanceSheet, LedgerSummary, LedgerDetail, GeneralJournal };

struct AccrualReportInfo {
    AccrualReport report;
    QString procedure;  // the name the menus start it by
    QString filterName; // shown in the options window
    QString windowName; // its entry with the thread manager, sub id "Report"
    QString title;      // the report's title text
    QString heading;    // printed at the top
    int32_t bit;        // its bit of the "Reports" rights
};
const std::vector<AccrualReportInfo>& accrualReports();
const AccrualReportInfo& reportInfo(AccrualReport report);

// One printed line, its texts already formatted for its band.
struct ReportLine {
    enum class Kind { Detail, GroupHeader, GroupFooter, Total };
    Kind kind = Kind::Detail;
    int level = 0;
    bool bold = false;
    QStringList texts;
    Decimal debit{0, 2}; // the line's amounts, for the column sums
    Decimal credit{0, 2};
};

// Everything a report prints, collected from the data file.
struct AccrualReportData {
    AccrualReport report = AccrualReport::TrialBalance;
    QString DATESTRING;
    std::vector<ReportLine> lines;
    Decimal totalDebit{0, 2};
    Decimal totalCredit{0, 2};
    Decimal net{0, 2};    // profit and loss: net profit; balance sheet: current earnings
    QStringList messages; // shown once the data is in
    bool cancelled = false;
};

// Collects a report's data on ctx, inside one read snapshot. Cancel, when
// set meanwhile, stops it between accounts or entries. Progress gets a count
// of accounts or entries done.
AccrualReportData collectAccrualReport(ThreadContext& ctx, AccrualReport report, const ReportOptions& options,
                                       const std::atomic<bool>* cancel = nullptr);

// Lays the collected data out into pages under the firm lines.
std::shared_ptr<const PageModel> layoutAccrualReport(const AccrualReportData& data, const FirmLines& firm);

} // namespace zarn

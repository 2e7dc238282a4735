#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "ledger/posting/AccountTree.h" // balanceText
#include "platform/Decimal.h"
#include "platform/Picture.h"

namespace zarn {

class PageModel;
class ThreadContext;
struct System;

// The options record ReportFilter fills. The reports read only the dates;
// the other five are collected and handed back as entered.
struct ReportOptions {
    uint8_t INCACCNUMS = 0;    // "Include Account Numbers"
    uint8_t REPORTLEVEL = 0;   // "Report Level" 1 to 4
    int32_t DATEFROM = 0;      // "From Date"
    int32_t DATETO = 0;        // "To Date"
    uint8_t INCZEROS = 0;      // "Include $0.00 Balances"
    uint8_t ROUND = 0;         // "Round Value to nearest dollar"
    uint8_t SEPERATEPAGES = 0; // "Seperate pages for each section"
    bool operator==(const ReportOptions&) const = default;
};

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

// The lines at the top of every accounting report.
struct FirmLines {
    QString PRINTED; // "Printed:  13 Dec 2026  10:15:00"
    QString ADDRESS;
    QString PHONENUMBERS;
    QString BARRISTER;
    QString ABN;
};
QString printedStamp(int32_t date, int32_t time);
FirmLines firmLines(const System& sys, int32_t date, int32_t time);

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

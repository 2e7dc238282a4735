#pragma once

#include <cstdint>

namespace zarn {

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

} // namespace zarn

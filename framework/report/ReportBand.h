#pragma once

#include <vector>

#include "framework/report/ReportItem.h"

namespace zarn {

// A strip of a report: the page header, the page footer, a detail line, a group
// heading or a totals line. The layout stacks detail bands down the page.
struct ReportBand {
    double height = 0;
    std::vector<ReportItem> items;

    // The band with every position, size, offset and font size multiplied by
    // factor, for a report shrunk to fit the page.
    ReportBand scaled(double factor) const;
};

// The factor that shrinks content of neededWidth into availableWidth: 1 when it
// already fits, else the ratio cut to four places (never rounded up, so the
// shrunk content fits).
double shrinkFactor(double neededWidth, double availableWidth);

} // namespace zarn

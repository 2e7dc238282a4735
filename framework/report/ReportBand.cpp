/*
 * Scales a band's geometry and font sizes by one factor, and computes that factor for content too
 * wide for its page.
 */
#include "framework/report/ReportBand.h"

#include <cmath>

namespace zarn {

ReportBand ReportBand::scaled(double factor) const
{
    ReportBand out;
    out.height = height * factor;
    out.items.reserve(items.size());
    for (ReportItem item : items) {
        item.rect = QRectF(item.rect.topLeft() * factor, item.rect.size() * factor);
        item.offset *= factor;
        item.font.size *= factor;
        out.items.push_back(std::move(item));
    }
    return out;
}

double shrinkFactor(double neededWidth, double availableWidth)
{
    if (neededWidth <= availableWidth || neededWidth <= 0)
        return 1.0;
    // For 7000 needed in 6000: 0.857142… × 10000 floored is 8571, so the factor is 0.8571.
    return std::floor(availableWidth / neededWidth * 10000.0) / 10000.0;
}

} // namespace zarn

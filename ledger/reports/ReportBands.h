#pragma once

#include <QString>

#include "framework/report/ReportBand.h"
#include "framework/report/ReportItem.h"

namespace zarn {

struct FirmLines;

// The bands every ledger and practice report shares.
inline const QString kReportFace = QStringLiteral("Liberation Sans");
constexpr double kLine = 190;

struct Column {
    double left;
    double width;
    Align align;
};

ReportItem reportText(double left, double top, double width, const QString& t, double size, bool bold,
                      Align align = Align::Left, bool whole = false);

// The firm lines, the heading, the dates and (when asked) the printed stamp.
ReportBand firmBand(const FirmLines& f, const QString& heading, const QString& dates, double width, bool printed);

// A rule across the page and the page number after `label`, right-aligned.
ReportBand pageFooterBand(double width, const QString& label);

} // namespace zarn

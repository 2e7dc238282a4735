/*
 * Lays out the verification report on A4 portrait pages. Each page has a header band with the
 * title and the data file's name. Each finding gets one detail band, and a totals band is added
 * last with a rule and the warning and error counts. Item positions are measured from the top of
 * their band.
 */
#include "conversion/verify/VerifyReportLayout.h"

#include "conversion/verify/VerifyChecks.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"

namespace zarn {

namespace {

// Arial's metric twin on Debian.
const QString kFace = QStringLiteral("Liberation Sans");
constexpr double kMargin = 500;
constexpr double kHeaderHeight = 650;
constexpr double kTextHeight = 190;
constexpr double kCountWidth = 700; // seven digits at 10 points

ReportItem text(double left, double top, double width, const QString& t, double size, bool bold = false,
                Align align = Align::Left)
{
    // Every text item is kTextHeight tall, whatever its point size.
    return ReportItem::makeText({left, top, width, kTextHeight}, t, ReportFont{kFace, size, bold}, align);
}

// A count as a seven-wide number picture shows it: whole, without grouping.
ReportItem countText(double left, double top, int32_t value)
{
    ReportItem i = text(left, top, kCountWidth, QString::number(value), 10, false, Align::Right);
    i.whole = true;
    return i;
}

} // namespace

QString verifyReportTitle()
{
    return QStringLiteral("Data Verification Report for Data File");
}

std::shared_ptr<const PageModel> layoutVerifyReport(const VerifyResults& results, const QString& dataFileName)
{
    const PageSetup setup =
        PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMargin, kHeaderHeight);
    const double width = setup.detail.width();
    ReportLayout layout(setup);
    layout.setTitle(verifyReportTitle());

    ReportBand header;
    header.items.push_back(text(0, 0, width, verifyReportTitle(), 12, true));
    // A long path breaks over lines rather than losing its end.
    ReportItem file = text(0, 260, width, dataFileName, 10);
    file.wrap = true;
    header.items.push_back(file);
    header.height = kHeaderHeight;
    layout.setPageHeader(header);

    // One detail band serves every finding: its single item is left empty, and each layout.add
    // supplies the finding's text as the band's value.
    ReportItem line = text(0, 20, width, QString(), 10);
    line.wrap = true; // a line of 255 characters takes two or three rows of the page
    // The band is 230 high: the item starts 20 down and is 190 tall, with room left below it.
    const auto detail = std::make_shared<const ReportBand>(ReportBand{kTextHeight + 40, {line}});
    for (const QString& l : results.lines)
        layout.add(detail, {l});

    ReportBand totals;
    // The rule runs across the full detail width, 100 below the top of the band.
    totals.items.push_back(ReportItem::makeLine({0, 100}, {width, 100}, 10));
    totals.items.push_back(text(0, 200, 2500, QStringLiteral("Number of Warnings"), 10));
    totals.items.push_back(countText(2500, 200, results.warnings));
    totals.items.push_back(text(0, 430, 2500, QStringLiteral("Number of Errors"), 10));
    totals.items.push_back(countText(2500, 430, results.errors));
    // 660: the second count starts at 430 and is 190 high, plus 40 below it.
    totals.height = 430 + kTextHeight + 40;
    layout.add(std::move(totals));
    return std::make_shared<const PageModel>(layout.finish());
}

} // namespace zarn

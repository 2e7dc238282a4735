/*
 * Builds the title and footer bands shared by the ledger and practice reports out of positioned
 * text and line items. reportText makes one line-high text item in the report face. firmBand
 * stacks the firm lines, the heading and the dates down the page. pageFooterBand puts a rule above
 * a right-aligned page number.
 */
#include "ledger/reports/ReportBands.h"

#include "ledger/reports/AccrualReports.h"

namespace zarn {

ReportItem reportText(double left, double top, double width, const QString& t, double size, bool bold, Align align,
                      bool whole)
{
    ReportItem i = ReportItem::makeText({left, top, width, kLine}, t, ReportFont{kReportFace, size, bold}, align);
    i.whole = whole;
    return i;
}

ReportBand firmBand(const FirmLines& f, const QString& heading, const QString& dates, double width, bool printed)
{
    ReportBand b;
    // y advances by fixed steps. With the firm lines the name sits at 0, address 230, phones 400,
    // ABN 570, heading 800 (after the extra 60) and dates 1030, so the height comes to 1030 + 190
    // + 40 = 1260.
    double y = 0;
    b.items.push_back(reportText(0, y, width, f.BARRISTER, 12, true, Align::Centre));
    y += 230;
    for (const QString& line : {f.ADDRESS, f.PHONENUMBERS, f.ABN}) {
        b.items.push_back(reportText(0, y, width, line, 8, false, Align::Centre));
        y += 170;
    }
    y += 60;
    b.items.push_back(reportText(0, y, width, heading, 12, true, Align::Centre));
    y += 230;
    b.items.push_back(reportText(0, y, width, dates, 9, false, Align::Centre));
    // The printed stamp shares the dates' row, right-aligned in the last 3000 units of the width.
    if (printed)
        b.items.push_back(reportText(width - 3000, y, 3000, f.PRINTED, 8, false, Align::Right));
    b.height = y + kLine + 40;
    return b;
}

ReportBand pageFooterBand(double width, const QString& label)
{
    ReportBand footer;
    footer.height = 300;
    footer.items.push_back(ReportItem::makeLine({0, 20}, {width, 20}, 8));
    ReportItem page =
        reportText(width - 2000, 80, 2000, label + QStringLiteral("{page}"), 8, false, Align::Right, true);
    // The text ends in the literal "{page}" field, and pageFields marks the item as one that holds
    // page fields.
    page.pageFields = true;
    footer.items.push_back(page);
    return footer;
}

} // namespace zarn

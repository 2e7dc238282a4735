/*
 * Computes page geometry in thousandths of an inch: the paper's size as it lies, a QPageLayout
 * without margins, and through standard() a split of the page inside one margin into header,
 * detail and footer areas.
 */
#include "framework/report/PageSetup.h"

namespace zarn {

QSizeF PageSetup::pageSize() const
{
    const QSizeF inches = paper.size(QPageSize::Inch);
    const QSizeF portrait(inches.width() * 1000.0, inches.height() * 1000.0);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QPageLayout PageSetup::pageLayout() const
{
    return QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0));
}

PageSetup PageSetup::standard(const QPageSize& paper, QPageLayout::Orientation orientation, double margin,
                              double headerHeight, double footerHeight)
{
    PageSetup s;
    s.paper = paper;
    s.orientation = orientation;
    const QSizeF page = s.pageSize();
    const double width = page.width() - 2 * margin;
    s.header = headerHeight > 0 ? QRectF(margin, margin, width, headerHeight) : QRectF();
    s.footer = footerHeight > 0 ? QRectF(margin, page.height() - margin - footerHeight, width, footerHeight) : QRectF();
    // For example, an 11000-high page with margin 500, header 600 and footer 400 gives a detail
    // top of 1100 and a height of 11000 - 500 - 400 - 1100 = 9000.
    const double top = margin + headerHeight;
    s.detail = QRectF(margin, top, width, page.height() - margin - footerHeight - top);
    return s;
}

} // namespace zarn

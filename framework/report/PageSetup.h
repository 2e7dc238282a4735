#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>

namespace zarn {

// Paper, orientation and the three areas of every page, in thousandths of an
// inch from the paper's top left corner as it lies (landscape turned).
struct PageSetup {
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QRectF header; // empty for none
    QRectF detail = {500, 500, 7270, 10690};
    QRectF footer; // empty for none

    // The paper's size as it lies, in thousandths of an inch.
    QSizeF pageSize() const;
    QPageLayout pageLayout() const; // no margins: the areas place everything

    // Areas inside equal margins: the header at the top, the footer at the
    // bottom, the detail area between them.
    static PageSetup standard(const QPageSize& paper, QPageLayout::Orientation orientation, double margin = 500,
                              double headerHeight = 0, double footerHeight = 0);
};

} // namespace zarn

/*
 * Factory helpers that fill one report item of each kind, leaving every field they do not take at
 * its default.
 */
#include "framework/report/ReportItem.h"

namespace zarn {

ReportItem ReportItem::makeText(const QRectF& rect, const QString& text, const ReportFont& font, Align align,
                                double offset)
{
    ReportItem item;
    item.rect = rect;
    item.text = text;
    item.font = font;
    item.align = align;
    item.offset = offset;
    return item;
}

ReportItem ReportItem::makeLine(const QPointF& from, const QPointF& to, double penWidth)
{
    ReportItem item;
    item.kind = Kind::Line;
    // A QRectF built from two points is not normalised, so topLeft() and bottomRight() give back
    // from and to in either direction.
    item.rect = QRectF(from, to);
    item.penWidth = penWidth;
    return item;
}

ReportItem ReportItem::makeBox(const QRectF& rect, const QColor& fill, double penWidth)
{
    ReportItem item;
    item.kind = Kind::Box;
    item.rect = rect;
    item.fill = fill;
    item.penWidth = penWidth;
    return item;
}

} // namespace zarn

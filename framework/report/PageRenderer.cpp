#include "framework/report/PageRenderer.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include "framework/report/PageModel.h"
#include "framework/report/ReportMetrics.h"

namespace zarn {

namespace {

Qt::Alignment horizontal(Align align)
{
    switch (align) {
    case Align::Centre: return Qt::AlignHCenter;
    case Align::Right:
    case Align::Decimal: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

// A point size that comes out at the report's size once the painter's scale to
// thousandths of an inch is applied: Qt turns points into logical units with
// the device's resolution, and the transform then scales them again.
QFont deviceFont(const ReportFont& font, const QPaintDevice* device)
{
    QFont f = ReportMetrics::toQFont(font);
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    f.setPointSizeF(std::max(font.size, 0.1) * 1000.0 / dpi);
    return f;
}

void drawText(QPainter& painter, const ReportItem& item, ReportMetrics& metrics)
{
    if (item.text.isEmpty())
        return;
    painter.setFont(deviceFont(item.font, painter.device()));
    painter.setPen(item.colour);
    int flags = int(horizontal(item.align)) | Qt::AlignTop;
    QRectF rect = item.rect;
    if (item.wrap) {
        flags |= Qt::TextWordWrap;
    } else {
        // The page model has fitted the text to its box already: a figure
        // that runs out of it is drawn whole, and a tight box must not cut
        // off descenders.
        flags |= Qt::TextSingleLine | Qt::TextDontClip;
        rect.setHeight(std::max(rect.height(), metrics.lineHeight(item.font)));
    }
    painter.drawText(rect, flags, item.text);
}

} // namespace

void PageRenderer::scaleToMils(QPainter& painter, double zoom)
{
    const QPaintDevice* device = painter.device();
    painter.scale(zoom * device->logicalDpiX() / 1000.0, zoom * device->logicalDpiY() / 1000.0);
}

void PageRenderer::paint(QPainter& painter, const PageModel& model, int page)
{
    ReportMetrics metrics;
    paint(painter, model, page, metrics);
}

void PageRenderer::paint(QPainter& painter, const PageModel& model, int page, ReportMetrics& metrics)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const ReportItem& item : model.itemsOf(page, metrics)) {
        switch (item.kind) {
        case ReportItem::Kind::Text: drawText(painter, item, metrics); break;
        case ReportItem::Kind::Line:
            painter.setPen(QPen(item.colour, std::max(item.penWidth, 1.0), Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case ReportItem::Kind::Box:
            painter.setPen(item.penWidth > 0 ? QPen(item.colour, item.penWidth) : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

} // namespace zarn

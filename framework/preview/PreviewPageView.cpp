/*
 * A scroll area that lays a report's pages out in one column, one stride (the scaled page height
 * plus a gap) apart, and paints only the pages in view through PageRenderer. Scroll positions and
 * page numbers convert into each other through stride: goToPage scrolls to page × stride, and
 * followScroll derives the current page back from the scroll value, emitting currentPageChanged
 * when it changes. Zoom comes either from setZoom or from a fit mode that applyFit recomputes from
 * the viewport size. Each change runs applyFit, relayout and goToPage in that order, so the
 * current page stays in view.
 */
#include "framework/preview/PreviewPageView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "framework/report/PageModel.h"
#include "framework/report/PageRenderer.h"

namespace zarn {

namespace {
constexpr int kGap = 12; // pixels around and between pages
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 8.0;
} // namespace

PreviewPageView::PreviewPageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Report pages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    // The viewport does not fill itself; paintEvent fills the damaged area with the Dark colour.
    viewport()->setAutoFillBackground(false);
}

void PreviewPageView::setModel(std::shared_ptr<const PageModel> model)
{
    m_model = std::move(model);
    // The page is reset before the fit and layout, so a new model always opens at its first page.
    m_current = 0;
    applyFit();
    relayout();
    goToPage(0);
    viewport()->update();
}

int PreviewPageView::pageCount() const
{
    return m_model ? m_model->pageCount() : 0;
}

void PreviewPageView::setZoom(double zoom)
{
    // An explicit zoom ends any fit mode, so later resizes keep this zoom.
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The page is saved first: relayout changes the stride and scroll range, after which the old
    // scroll value no longer points at this page.
    const int page = m_current;
    relayout();
    goToPage(page);
    viewport()->update();
}

void PreviewPageView::setFit(Fit fit)
{
    m_fit = fit;
    const int page = m_current;
    applyFit();
    relayout();
    goToPage(page);
    viewport()->update();
}

void PreviewPageView::goToPage(int page)
{
    // With an empty model, last is 0, so any requested page clamps to 0.
    const int last = std::max(pageCount() - 1, 0);
    page = std::clamp(page, 0, last);
    verticalScrollBar()->setValue(page * stride());
    followScroll();
}

QSizeF PreviewPageView::pagePixels() const
{
    if (!m_model)
        return {};
    const QSizeF mils = m_model->setup().pageSize();
    // Page sizes are in thousandths of an inch; for example, a width of 8500 at 96 dpi and zoom 1
    // gives 8500 × 96 / 1000 = 816 pixels.
    return {mils.width() * m_zoom * logicalDpiX() / 1000.0, mils.height() * m_zoom * logicalDpiY() / 1000.0};
}

int PreviewPageView::stride() const
{
    // The stride is at least kGap even with no model, so the divisions by stride elsewhere never
    // divide by zero.
    return int(std::ceil(pagePixels().height())) + kGap;
}

void PreviewPageView::applyFit()
{
    // Under Fit::None the zoom stays where setZoom put it.
    if (!m_model || m_fit == Fit::None)
        return;
    const QSizeF mils = m_model->setup().pageSize();
    const double atOneX = mils.width() * logicalDpiX() / 1000.0;
    const double atOneY = mils.height() * logicalDpiY() / 1000.0;
    // For example, a viewport 840 pixels wide and a page 816 pixels wide at zoom 1 give (840 − 24)
    // / 816 = 1.0. Fit::Width ignores the height; the other fit takes the smaller zoom, so the
    // whole page shows.
    const double byWidth = (viewport()->width() - 2 * kGap) / atOneX;
    const double byHeight = (viewport()->height() - 2 * kGap) / atOneY;
    const double zoom = m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight);
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void PreviewPageView::relayout()
{
    const QSizeF page = pagePixels();
    const int pages = pageCount();
    // Any page, the last one too, can be scrolled to the top of the view.
    verticalScrollBar()->setRange(0, std::max(pages - 1, 0) * stride());
    verticalScrollBar()->setPageStep(std::max(viewport()->height(), 1));
    // A single step is a twentieth of a stride, and at least one pixel.
    verticalScrollBar()->setSingleStep(std::max(stride() / 20, 1));
    const int wide = int(std::ceil(page.width())) + 2 * kGap;
    // Horizontal scrolling exists only when the page and its two gaps are wider than the viewport;
    // otherwise the range is 0..0 and paintEvent centres the page.
    horizontalScrollBar()->setRange(0, std::max(wide - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
    horizontalScrollBar()->setSingleStep(20);
}

void PreviewPageView::followScroll()
{
    // Integer division picks the page whose slot holds the scroll value; with a stride of 1068, a
    // value of 2000 is page 1.
    const int page = pageCount() > 0 ? std::clamp(verticalScrollBar()->value() / stride(), 0, pageCount() - 1) : 0;
    if (page != m_current) {
        m_current = page;
        Q_EMIT currentPageChanged(page);
    }
}

void PreviewPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_model || pageCount() == 0)
        return;

    const QSizeF size = pagePixels();
    const int step = stride();
    const int top = verticalScrollBar()->value();
    // Pages scroll sideways when the range allows it; otherwise the page is centred in the
    // viewport.
    const double left = horizontalScrollBar()->maximum() > 0 ? kGap - horizontalScrollBar()->value()
                                                             : (viewport()->width() - size.width()) / 2.0;
    // first and last bound the pages that overlap the viewport's height, clamped so the space
    // below the last page adds no page.
    const int first = std::clamp(top / step, 0, pageCount() - 1);
    const int last = std::clamp((top + viewport()->height()) / step, 0, pageCount() - 1);

    for (int page = first; page <= last; ++page) {
        // Each paper sits kGap below the start of its stride, moved up by the scroll value.
        const QRectF paper(left, page * step + kGap - top, size.width(), size.height());
        if (!paper.intersects(event->rect()))
            continue;
        // A shadow 3 pixels down and right is painted first, then the white paper over it.
        painter.fillRect(paper.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        // After the translate, the renderer draws in page units at this zoom, clipped to the
        // paper.
        PageRenderer::scaleToMils(painter, m_zoom);
        PageRenderer::paint(painter, *m_model, page, m_metrics);
        painter.restore();
        // Emitted only for pages that were actually painted in this pass.
        Q_EMIT pagePainted(page);
    }
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page is held across the resize, because a fit mode changes the zoom and stride along
    // with the viewport size.
    const int page = m_current;
    applyFit();
    relayout();
    goToPage(page);
}

// The deltas are ignored: painting reads the scroll bar values directly, so the whole viewport is
// repainted.
void PreviewPageView::scrollContentsBy(int, int)
{
    followScroll();
    viewport()->update();
}

void PreviewPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    // Up and Page Up move a whole page, not a scroll step; goToPage clamps at both ends.
    case Qt::Key_PageUp: goToPage(m_current - 1); break;
    case Qt::Key_Down:
    case Qt::Key_PageDown: goToPage(m_current + 1); break;
    case Qt::Key_Home: goToPage(0); break;
    case Qt::Key_End: goToPage(pageCount() - 1); break;
    // Other keys go to the scroll area, and the return skips the accept, leaving the event's
    // acceptance to the scroll area.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace zarn

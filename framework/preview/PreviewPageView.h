#pragma once

#include <memory>

#include <QAbstractScrollArea>

#include "framework/report/ReportMetrics.h"

namespace zarn {

class PageModel;

// The pages of a report one below the other, painted from the page model when
// they come into view and never before: a list of some thousands of pages opens
// as fast as one of a single page.
class PreviewPageView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Fit { None, Page, Width };

    explicit PreviewPageView(QWidget* parent = nullptr);

    void setModel(std::shared_ptr<const PageModel> model);
    int pageCount() const;

    // 1 shows the paper at its real size; setting a zoom ends fitting.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Keeps a whole page, or the page's width, in view as the window resizes.
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

    // Pages count from 0; the current page is the one at the top of the view.
    int currentPage() const { return m_current; }
    void goToPage(int page);

Q_SIGNALS:
    void currentPageChanged(int page);
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF pagePixels() const;
    int stride() const;
    void applyFit();
    void relayout();
    void followScroll();

    std::shared_ptr<const PageModel> m_model;
    ReportMetrics m_metrics;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Page;
    int m_current = 0;
};

} // namespace zarn

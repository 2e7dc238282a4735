#pragma once

#include <memory>
#include <vector>

#include <QStringList>

#include "framework/report/PageModel.h"
#include "framework/report/ReportMetrics.h"

namespace zarn {

// Lays a report out into pages once: detail bands go down the detail area and
// a band that does not fit starts a new page; the page header and footer are
// printed on every page. finish() hands over the finished pages. A detail
// area that runs into the header or the footer is cut back to meet them.
//
//   ReportLayout layout(setup);
//   layout.setPageHeader(header);
//   layout.setPageFooter(footer);                       // "Page {page} of {pages}"
//   auto line = std::make_shared<const ReportBand>(detail);
//   for (const Row& r : rows) layout.add(line, {r.name, r.amount});
//   PageModel pages = layout.finish();
class ReportLayout {
public:
    explicit ReportLayout(PageSetup setup);

    void setTitle(const QString& title);
    void setPageHeader(ReportBand band);
    void setPageFooter(ReportBand band);

    // Adds a band below the last one, on a new page when it does not fit in
    // what is left of this one. A band taller than the detail area goes on
    // over as many pages as its wrapped texts need: each page takes the next
    // of their lines, the band's other texts printed with the first only. One
    // with no wrapped text gets a page of its own.
    void add(ReportBand band);
    void add(std::shared_ptr<const ReportBand> band, QStringList texts = {});
    // The next band starts a new page; does nothing on a page still empty.
    void newPage();
    // Height left on the current page, for callers keeping bands together.
    double remaining() const;

    PageModel finish();

private:
    double heightOf(const ReportBand& band, const QStringList& texts);
    void place(std::shared_ptr<const ReportBand> band, QStringList texts, double height);
    // The band's texts in pieces that each fit a page, when it has wrapped
    // texts; empty when it has none.
    std::vector<QStringList> split(const ReportBand& band, const QStringList& texts);

    PageModel m_model;
    ReportMetrics m_metrics;
    double m_y = 0;
    bool m_breakPending = false;
};

} // namespace zarn

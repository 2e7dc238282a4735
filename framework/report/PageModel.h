#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/report/PageSetup.h"
#include "framework/report/ReportBand.h"

namespace zarn {

class ReportMetrics;

// One band placed on a page. Bands of the same shape (every detail line of a
// list) share it and differ only in their texts, which keeps a report of some
// thousands of pages small.
struct PlacedBand {
    std::shared_ptr<const ReportBand> band;
    QStringList texts; // replace the texts of the band's text items in order; items past the list keep their own
    double top = 0;    // from the top of the detail area
    double height = 0; // as laid out: the band's height, grown for wrapped texts
};

// A report laid out into pages, once, by ReportLayout. The preview, the printer
// and the PDF and HTML writers all read the same pages from it.
class PageModel {
public:
    const PageSetup& setup() const { return m_setup; }
    const QString& title() const { return m_title; }
    const ReportBand& pageHeader() const { return m_header; }
    const ReportBand& pageFooter() const { return m_footer; }

    int pageCount() const { return int(m_pages.size()); }
    const std::vector<PlacedBand>& bandsOf(int page) const { return m_pages.at(page); }

    // Everything printed on a page, placed on the paper: the page header, the
    // detail bands and the page footer, with page fields filled in and each
    // alignment settled to Left, Centre or Right with no offset and every
    // single-line text fitted to its box (shrunk, run out whole or cut with
    // "…", see ReportItem::whole) within the areas' width, so that an output
    // only has to draw what it is given, unclipped.
    std::vector<ReportItem> itemsOf(int page) const;
    std::vector<ReportItem> itemsOf(int page, ReportMetrics& metrics) const;

private:
    friend class ReportLayout;

    PageSetup m_setup;
    QString m_title;
    ReportBand m_header;
    ReportBand m_footer;
    std::vector<std::vector<PlacedBand>> m_pages;
};

} // namespace zarn

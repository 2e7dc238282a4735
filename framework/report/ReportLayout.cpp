#include "framework/report/ReportLayout.h"

#include <algorithm>

namespace zarn {

namespace {
// Bands are stacked by adding doubles; a band that fits exactly must not be
// pushed to the next page by the rounding of the sum.
constexpr double kFitTolerance = 0.001;
} // namespace

ReportLayout::ReportLayout(PageSetup setup)
{
    // The areas never overlap: detail lines stop where the footer starts and
    // begin below the header.
    QRectF& detail = setup.detail;
    if (!setup.footer.isEmpty() && detail.bottom() > setup.footer.top())
        detail.setBottom(std::max(detail.top(), setup.footer.top()));
    if (!setup.header.isEmpty() && detail.top() < setup.header.bottom())
        detail.setTop(std::min(detail.bottom(), setup.header.bottom()));
    m_model.m_setup = std::move(setup);
    m_model.m_pages.emplace_back();
}

void ReportLayout::setTitle(const QString& title)
{
    m_model.m_title = title;
}

void ReportLayout::setPageHeader(ReportBand band)
{
    m_model.m_header = std::move(band);
}

void ReportLayout::setPageFooter(ReportBand band)
{
    m_model.m_footer = std::move(band);
}

void ReportLayout::add(ReportBand band)
{
    add(std::make_shared<const ReportBand>(std::move(band)));
}

void ReportLayout::add(std::shared_ptr<const ReportBand> band, QStringList texts)
{
    const double height = heightOf(*band, texts);
    const bool pageEmpty = m_model.m_pages.back().empty();
    if (!pageEmpty && (m_breakPending || m_y + height > m_model.m_setup.detail.height() + kFitTolerance)) {
        // The pages of a long report hold about as many bands each: room for
        // as many as the last, rather than the slack of a list grown by doubling.
        const std::size_t last = m_model.m_pages.back().size();
        m_model.m_pages.emplace_back().reserve(last);
        m_y = 0;
    }
    m_breakPending = false;
    m_model.m_pages.back().push_back(PlacedBand{std::move(band), std::move(texts), m_y, height});
    m_y += height;
}

void ReportLayout::newPage()
{
    if (!m_model.m_pages.back().empty())
        m_breakPending = true;
}

double ReportLayout::remaining() const
{
    if (m_breakPending)
        return m_model.m_setup.detail.height();
    return std::max(0.0, m_model.m_setup.detail.height() - m_y);
}

PageModel ReportLayout::finish()
{
    PageModel out = std::move(m_model);
    m_model = PageModel();
    m_model.m_setup = out.m_setup;
    m_model.m_pages.emplace_back();
    m_y = 0;
    m_breakPending = false;
    return out;
}

double ReportLayout::heightOf(const ReportBand& band, const QStringList& texts)
{
    double growth = 0;
    int textIndex = 0;
    for (const ReportItem& item : band.items) {
        if (item.kind != ReportItem::Kind::Text)
            continue;
        const QString& text = textIndex < texts.size() ? texts.at(textIndex) : item.text;
        ++textIndex;
        if (!item.wrap)
            continue;
        const double needed = m_metrics.wrappedHeight(item.font, text, item.rect.width());
        growth = std::max(growth, needed - item.rect.height());
    }
    return band.height + growth;
}

} // namespace zarn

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
    if (height > m_model.m_setup.detail.height() + kFitTolerance) {
        const std::vector<QStringList> pieces = split(*band, texts);
        if (!pieces.empty()) {
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    newPage();
                place(band, pieces[i], heightOf(*band, pieces[i]));
            }
            return;
        }
    }
    place(std::move(band), std::move(texts), height);
}

void ReportLayout::place(std::shared_ptr<const ReportBand> band, QStringList texts, double height)
{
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

std::vector<QStringList> ReportLayout::split(const ReportBand& band, const QStringList& texts)
{
    // The texts of the band's text items, and which of them wrap.
    QStringList all;
    std::vector<const ReportItem*> items;
    for (const ReportItem& item : band.items)
        if (item.kind == ReportItem::Kind::Text) {
            all << (int(items.size()) < texts.size() ? texts.at(int(items.size())) : item.text);
            items.push_back(&item);
        }
    const double page = m_model.m_setup.detail.height();
    // Each wrapped text in pieces no taller than its box may grow on a page:
    // whole lines where they fit, words where one line alone does not.
    std::vector<QStringList> chunks(items.size());
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReportItem& item = *items[i];
        if (!item.wrap)
            continue;
        const double room = std::max(m_metrics.lineHeight(item.font), page - (band.height - item.rect.height()));
        const double width = item.rect.width();
        QStringList& out = chunks[i];
        QString piece;
        const auto flush = [&] {
            if (!piece.isNull())
                out << piece;
            piece = QString();
        };
        // Measured as the piece is laid out: lines together take more than
        // the sum of each alone.
        const auto append = [&](const QString& unit) {
            if (!piece.isNull()) {
                const QString joined = piece + QLatin1Char('\n') + unit;
                if (m_metrics.wrappedHeight(item.font, joined, width) <= room) {
                    piece = joined;
                    return;
                }
                flush();
            }
            piece = unit;
        };
        for (const QString& line : all.at(int(i)).split(QLatin1Char('\n'))) {
            if (m_metrics.wrappedHeight(item.font, line, width) <= room) {
                append(line);
                continue;
            }
            // A paragraph taller than a page goes in runs of words.
            flush();
            QString run;
            for (const QString& word : line.split(QLatin1Char(' '))) {
                const QString tried = run.isNull() ? word : run + QLatin1Char(' ') + word;
                if (!run.isNull() && m_metrics.wrappedHeight(item.font, tried, width) > room) {
                    out << run;
                    run = word;
                } else {
                    run = tried;
                }
            }
            if (!run.isNull())
                append(run);
        }
        flush();
        pieces = std::max<std::size_t>(pieces, out.size());
    }
    if (pieces < 2)
        return {};
    std::vector<QStringList> result(pieces);
    for (std::size_t p = 0; p < pieces; ++p)
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i]->wrap)
                result[p] << (p == 0 ? all.at(int(i)) : QString());
            else
                result[p] << (p < std::size_t(chunks[i].size()) ? chunks[i].at(int(p)) : QString());
        }
    return result;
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

#include "framework/report/ReportMetrics.h"

#include <algorithm>
#include <cmath>

namespace zarn {

namespace {
constexpr int kDotsPerMeterAt1000Dpi = 39370; // 1000 / 0.0254
}

ReportMetrics::ReportMetrics() : m_device(1, 1, QImage::Format_RGB32)
{
    m_device.setDotsPerMeterX(kDotsPerMeterAt1000Dpi);
    m_device.setDotsPerMeterY(kDotsPerMeterAt1000Dpi);
}

QFont ReportMetrics::toQFont(const ReportFont& font)
{
    QFont f(font.face);
    f.setPointSizeF(font.size > 0 ? font.size : 1);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

const QFontMetricsF& ReportMetrics::metrics(const ReportFont& font)
{
    for (const auto& [key, m] : m_cache)
        if (key == font)
            return *m;
    m_cache.emplace_back(font, std::make_unique<QFontMetricsF>(toQFont(font), &m_device));
    return *m_cache.back().second;
}

double ReportMetrics::width(const ReportFont& font, const QString& text)
{
    return metrics(font).horizontalAdvance(text);
}

double ReportMetrics::lineHeight(const ReportFont& font)
{
    return metrics(font).height();
}

double ReportMetrics::wrappedHeight(const ReportFont& font, const QString& text, double width)
{
    if (text.isEmpty())
        return lineHeight(font);
    const QRectF bounds = metrics(font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9),
                                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return std::ceil(bounds.height());
}

QString ReportMetrics::elided(const ReportFont& font, const QString& text, double width)
{
    const QString cut = metrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0.0));
    return metrics(font).horizontalAdvance(cut) > width ? QString() : cut;
}

} // namespace zarn

/*
 * Measures fonts on a one-pixel image set to 1000 dots per inch, so results come out in
 * thousandths of an inch. Font metrics, per-font ASCII advances and wrapped heights are each
 * cached by font, and every lookup is a linear search over few entries. wrappedHeight tries the
 * cached ASCII advances first and lays text out only when they cannot prove a single line.
 */
#include "framework/report/ReportMetrics.h"

#include <algorithm>
#include <cmath>

namespace zarn {

namespace {
constexpr int kDotsPerMeterAt1000Dpi = 39370; // 1000 / 0.0254
// At most this many texts are kept per font and width; a full box is emptied, not trimmed.
constexpr qsizetype kWrappedKept = 4096;
// At most this many font-and-width boxes are kept; when they are full, all of them are dropped at
// once.
constexpr std::size_t kWrappedBoxes = 32;
}

ReportMetrics::ReportMetrics() : m_device(1, 1, QImage::Format_RGB32)
{
    m_device.setDotsPerMeterX(kDotsPerMeterAt1000Dpi);
    m_device.setDotsPerMeterY(kDotsPerMeterAt1000Dpi);
}

QFont ReportMetrics::toQFont(const ReportFont& font)
{
    QFont f(font.face);
    // Qt does not accept a point size of 0 or less, so such a size is measured as 1 point.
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
    // Held by pointer so that references already handed out stay valid when the vector grows.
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

const ReportMetrics::Plain& ReportMetrics::plain(const ReportFont& font)
{
    for (const auto& [key, p] : m_plain)
        if (key == font)
            return *p;
    auto p = std::make_unique<Plain>();
    const QFontMetricsF& m = metrics(font);
    for (std::size_t c = 0; c < p->advance.size(); ++c)
        p->advance[c] = m.horizontalAdvance(QChar(char16_t(0x20 + c)));
    // Measured the same way wrappedHeight lays text out, so the fast path and a laid-out single
    // line give the same height.
    p->oneLine = std::ceil(
        m.boundingRect(QRectF(0, 0, 1e6, 1e9), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("0"))
            .height());
    m_plain.emplace_back(font, std::move(p));
    return *m_plain.back().second;
}

double ReportMetrics::wrappedHeight(const ReportFont& font, const QString& text, double width)
{
    if (text.isEmpty())
        return lineHeight(font);
    // Most wrapped texts of a report (amounts, short names) are printable
    // ASCII well within their width: one line, known without laying the text
    // out. The tenth to spare covers kerning, which the sum leaves out.
    const Plain& p = plain(font);
    double sum = 0;
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e) {
            ascii = false;
            break;
        }
        sum += p.advance[std::size_t(u - 0x20)];
    }
    // For example, advances summing to 900 give 990 with the margin, which is one line in a width
    // of 1000.
    if (ascii && sum * 1.1 <= width)
        return p.oneLine;
    auto box = std::find_if(m_wrapped.begin(), m_wrapped.end(),
                            [&](const Wrapped& w) { return w.width == width && w.font == font; });
    if (box == m_wrapped.end()) {
        if (m_wrapped.size() >= kWrappedBoxes)
            m_wrapped.clear();
        box = m_wrapped.insert(m_wrapped.end(), Wrapped{font, width, {}});
    }
    if (const auto it = box->heights.constFind(text); it != box->heights.cend())
        return *it;
    if (box->heights.size() >= kWrappedKept)
        box->heights.clear();
    const QRectF bounds = metrics(font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9),
                                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return *box->heights.insert(text, std::ceil(bounds.height()));
}

QString ReportMetrics::elided(const ReportFont& font, const QString& text, double width)
{
    const QString cut = metrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0.0));
    return metrics(font).horizontalAdvance(cut) > width ? QString() : cut;
}

} // namespace zarn

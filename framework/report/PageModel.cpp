#include "framework/report/PageModel.h"

#include <algorithm>
#include <cmath>

#include "framework/report/ReportMetrics.h"

namespace zarn {

namespace {

// Below this a figure is hard to read on paper; only a figure wider than the
// whole page goes smaller.
constexpr double kSmallestReadablePoints = 6;
// Widths measured for the same text and font may differ by rounding.
constexpr double kWidthTolerance = 0.5;

// The text from the decimal point on; an amount without a point lines its end
// up with the points of the others.
QString fractionPart(const QString& text)
{
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : text.mid(point);
}

void settleAlignment(ReportItem& item, ReportMetrics& metrics)
{
    if (item.kind != ReportItem::Kind::Text)
        return;
    QRectF& r = item.rect;
    switch (item.align) {
    case Align::Left: r.setLeft(r.left() + item.offset); break;
    case Align::Right: r.setRight(r.right() - item.offset); break;
    case Align::Centre: r.translate(item.offset, 0); break;
    case Align::Decimal: {
        const double point = r.right() - item.offset;
        r.setRight(point + metrics.width(item.font, fractionPart(item.text)));
        item.align = Align::Right;
        break;
    }
    }
    item.offset = 0;
}

// Amounts, counts and dates in figures: digits with their separators, signs,
// brackets, percent and currency signs, nothing else.
bool looksNumeric(const QString& text)
{
    static const QString marks = QStringLiteral(".,:/-+()%'");
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!c.isSpace() && !marks.contains(c) && c.category() != QChar::Symbol_Currency)
            return false;
    }
    return digit;
}

// The largest size, in quarter points and not below smallest, at which text
// fits width; smallest when none does.
double sizeToFit(const ReportItem& item, double width, double smallest, ReportMetrics& metrics)
{
    ReportFont font = item.font;
    const double natural = metrics.width(font, item.text);
    font.size = std::max(smallest, std::floor(item.font.size * width / natural * 4) / 4);
    while (font.size > smallest && metrics.width(font, item.text) > width + kWidthTolerance)
        font.size = std::max(smallest, font.size - 0.25);
    return font.size;
}

// Keeps a single-line text on the page between left and right and makes a
// text too wide for its box fit: a figure shrinks, and beyond a readable size
// runs out of its box away from its aligned edge, whole; other text is cut
// with "…". A box that lies wholly off the page prints nothing.
void fitText(ReportItem& item, double left, double right, ReportMetrics& metrics)
{
    if (item.kind != ReportItem::Kind::Text || item.wrap || item.text.isEmpty())
        return;
    QRectF& r = item.rect;
    if (r.left() >= right || r.right() <= left) {
        item.text.clear();
        return;
    }
    r.setLeft(std::max(r.left(), left));
    r.setRight(std::min(r.right(), right));
    double need = metrics.width(item.font, item.text);
    if (need <= r.width() + kWidthTolerance)
        return;
    if (!item.whole && !looksNumeric(item.text)) {
        item.text = metrics.elided(item.font, item.text, r.width());
        return;
    }
    item.font.size = sizeToFit(item, r.width(), std::min(item.font.size, kSmallestReadablePoints), metrics);
    need = metrics.width(item.font, item.text);
    if (need <= r.width() + kWidthTolerance)
        return;
    if (need > right - left) {
        item.font.size = sizeToFit(item, right - left, 0.25, metrics);
        need = metrics.width(item.font, item.text);
    }
    switch (item.align) {
    case Align::Right:
    case Align::Decimal: r.setLeft(r.right() - need); break;
    case Align::Centre: {
        const double centre = r.center().x();
        r.setLeft(centre - need / 2);
        r.setRight(centre + need / 2);
        break;
    }
    case Align::Left: r.setRight(r.left() + need); break;
    }
    if (r.left() < left)
        r.translate(left - r.left(), 0);
    if (r.right() > right)
        r.translate(right - r.right(), 0);
}

void fillPageFields(ReportItem& item, int page, int pages)
{
    if (!item.pageFields)
        return;
    item.text.replace(QLatin1String("{pages}"), QString::number(pages));
    item.text.replace(QLatin1String("{page}"), QString::number(page + 1));
    item.pageFields = false;
}

} // namespace

std::vector<ReportItem> PageModel::itemsOf(int page) const
{
    ReportMetrics metrics;
    return itemsOf(page, metrics);
}

std::vector<ReportItem> PageModel::itemsOf(int page, ReportMetrics& metrics) const
{
    std::vector<ReportItem> out;
    const int pages = pageCount();
    // Texts stay within the areas' left and right edges.
    double left = m_setup.detail.left();
    double right = m_setup.detail.right();
    for (const QRectF& area : {m_setup.header, m_setup.footer})
        if (!area.isEmpty()) {
            left = std::min(left, area.left());
            right = std::max(right, area.right());
        }

    auto place = [&](ReportItem item, QPointF origin) {
        item.rect.translate(origin);
        fillPageFields(item, page, pages);
        settleAlignment(item, metrics);
        fitText(item, left, right, metrics);
        out.push_back(std::move(item));
    };

    if (!m_setup.header.isEmpty())
        for (const ReportItem& item : m_header.items)
            place(item, m_setup.header.topLeft());

    for (const PlacedBand& placed : m_pages.at(page)) {
        const QPointF origin(m_setup.detail.left(), m_setup.detail.top() + placed.top);
        const double growth = placed.height - placed.band->height;
        int textIndex = 0;
        for (ReportItem item : placed.band->items) {
            if (item.kind == ReportItem::Kind::Text) {
                if (textIndex < placed.texts.size())
                    item.text = placed.texts.at(textIndex);
                ++textIndex;
                if (item.wrap && growth > 0)
                    item.rect.setHeight(item.rect.height() + growth);
            }
            place(std::move(item), origin);
        }
    }

    if (!m_setup.footer.isEmpty())
        for (const ReportItem& item : m_footer.items)
            place(item, m_setup.footer.topLeft());
    return out;
}

} // namespace zarn

#include "framework/report/PageModel.h"

#include "framework/report/ReportMetrics.h"

namespace zarn {

namespace {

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
    case Align::Left:
        r.setLeft(r.left() + item.offset);
        break;
    case Align::Right:
        r.setRight(r.right() - item.offset);
        break;
    case Align::Centre:
        r.translate(item.offset, 0);
        break;
    case Align::Decimal: {
        const double point = r.right() - item.offset;
        r.setRight(point + metrics.width(item.font, fractionPart(item.text)));
        item.align = Align::Right;
        break;
    }
    }
    item.offset = 0;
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

    auto place = [&](ReportItem item, QPointF origin) {
        item.rect.translate(origin);
        fillPageFields(item, page, pages);
        settleAlignment(item, metrics);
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

#include "documents/labels/LabelSheet.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QPageSize>
#include <QStringList>

namespace zarn {

namespace {

constexpr double kA4Width = 210;
constexpr double kA4Height = 297;
// The text keeps clear of the label's right edge by this much.
constexpr double kRightClearance = 300;
// The text is centred in a column of this width where the label is wider.
constexpr double kTextColumnMm = 55;
// A widened text column keeps clear of the label's left edge by this much.
constexpr double kLabelInset = 100;
// A row's band is this much shorter than its pitch, so that rounding never
// pushes the last row of a sheet onto the next page.
constexpr double kRowSlack = 0.01;

QColor colourOf(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

double millimetres(const Decimal& d)
{
    return double(d.units()) / std::pow(10.0, d.scale());
}

void LabelGroup::takeSheet(const LabelDefinition& d)
{
    NAME = d.NAME.trimmed().toUpper().left(40);
    LWIDTH = d.WIDTH;
    LHEIGHT = d.HEIGHT;
    HPITCH = d.HORIZONTALPITCH;
    VPITCH = d.VERTICALPITCH;
    TMARGIN = d.TOPMARGIN;
    SMARGIN = d.SIDEMARGIN;
    LPSHEET = d.LABELSPERSHEET;
    LPCOLUMN = d.LABELSPERCOLUMN;
}

Status checkLabelDefinition(const LabelDefinition& d)
{
    const auto refuse = [](const QString& text) {
        return Status::fail(Status::Code::Invalid, QStringLiteral("Label Details"), text);
    };
    if (d.NAME.trimmed().isEmpty())
        return refuse(QStringLiteral("The label needs a name."));
    const struct {
        const Decimal& value;
        const char* name;
    } lengths[] = {{d.WIDTH, "width"},
                   {d.HEIGHT, "height"},
                   {d.HORIZONTALPITCH, "horizontal pitch"},
                   {d.VERTICALPITCH, "vertical pitch"}};
    for (const auto& l : lengths)
        if (l.value.sign() <= 0)
            return refuse(QStringLiteral("The label's %1 must be more than 0.").arg(QLatin1String(l.name)));
    if (d.SIDEMARGIN.sign() < 0 || d.TOPMARGIN.sign() < 0)
        return refuse(QStringLiteral("The margins cannot be less than 0."));
    if (d.LABELSPERCOLUMN < 1 || d.LABELSPERSHEET < 1)
        return refuse(QStringLiteral("There must be at least one label per column and per sheet."));
    if (d.LABELSPERSHEET % d.LABELSPERCOLUMN != 0)
        return refuse(QStringLiteral("The labels per sheet must be a whole number of columns of %1 labels.")
                          .arg(d.LABELSPERCOLUMN));
    return Status::ok();
}

double LabelPlacement::textTop(int lines) const
{
    return std::max(0.0, (labelHeight - lines * lineHeight) / 2);
}

LabelPlacement placeLabels(const LabelGroup& g)
{
    LabelPlacement p;
    double width = millimetres(g.PWIDTH);
    double height = millimetres(g.PHEIGHT);
    if (width <= 0 || height <= 0) {
        width = kA4Width;
        height = kA4Height;
    }
    p.page = QSizeF(mmToThou(width), mmToThou(height));
    const double side = std::max(0.0, millimetres(g.SMARGIN));
    const double top = std::max(0.0, millimetres(g.TMARGIN));
    p.area = QRectF(mmToThou(side), mmToThou(top), mmToThou(std::max(0.0, width - side)),
                    mmToThou(std::max(0.0, height - top)));

    // A definition that was never checked still places without dividing by 0.
    p.rows = std::max(1, int(g.LPCOLUMN));
    p.columns = std::max(1, int(g.LPSHEET) / p.rows);
    // Labels step by the sheet's own pitches, within the area's share for
    // each column and row so that no label is placed off the sheet.
    p.columnPitch = p.area.width() / p.columns;
    p.rowPitch = p.area.height() / p.rows;
    if (const double h = mmToThou(millimetres(g.HPITCH)); h > 0)
        p.columnPitch = std::min(p.columnPitch, h);
    if (const double v = mmToThou(millimetres(g.VPITCH)); v > 0)
        p.rowPitch = std::min(p.rowPitch, v);

    // The row's room for the label: its pitch less the gap between labels.
    const double gap = std::max(0.0, mmToThou(millimetres(g.VPITCH) - millimetres(g.LHEIGHT)));
    const double rowRoom = std::max(0.0, p.rowPitch - gap);
    p.labelWidth = std::max(0.0, mmToThou(millimetres(g.LWIDTH)));
    p.labelHeight = std::max(0.0, mmToThou(millimetres(g.LHEIGHT)));
    if (p.labelWidth > p.columnPitch) {
        p.labelWidth = p.columnPitch;
        p.narrowed = true;
    }
    if (p.labelHeight > rowRoom) {
        p.labelHeight = rowRoom;
        p.narrowed = true;
    }
    const int size = g.TSIZE > 0 ? g.TSIZE : 10;
    p.lineHeight = mmToThou(0.5 * size);
    p.textX = std::max(0.0, (p.labelWidth - mmToThou(kTextColumnMm)) / 2);
    p.textWidth = std::max(0.0, p.labelWidth - p.textX - kRightClearance);
    return p;
}

namespace {

PageSetup sheetSetup(const LabelPlacement& p)
{
    PageSetup s;
    s.paper = QPageSize(QSizeF(p.page.width() / 1000.0, p.page.height() / 1000.0), QPageSize::Inch, QString(),
                        QPageSize::ExactMatch);
    s.orientation = QPageLayout::Portrait;
    s.header = QRectF();
    s.footer = QRectF();
    s.detail = p.area;
    return s;
}

} // namespace

LabelSheetLayout::LabelSheetLayout(const LabelGroup& group)
    : m_place(placeLabels(group)), m_colour(colourOf(group.TCOLOR)), m_layout(sheetSetup(m_place))
{
    m_font.face = group.TFACE.trimmed().isEmpty() ? QStringLiteral("Arial") : group.TFACE.trimmed();
    m_font.size = group.TSIZE > 0 ? group.TSIZE : 10;
    m_font.bold = group.TSTYLE % 4096 >= 600;
    m_font.italic = (group.TSTYLE & 4096) != 0;
    m_font.underline = (group.TSTYLE & 8192) != 0;
    m_layout.setTitle(group.NAME.isEmpty() ? QStringLiteral("Labels") : group.NAME);
    m_row.height = m_place.rowPitch - kRowSlack;
}

void LabelSheetLayout::skip(int positions)
{
    for (int i = 0; i < positions; ++i)
        if (++m_column == m_place.columns)
            endRow();
}

void LabelSheetLayout::add(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (lines.size() > 1 && lines.back().trimmed().isEmpty())
        lines.removeLast();
    // A line longer than the text column widens it, up to the label's width;
    // lines the label cannot hold at the group's size are printed smaller.
    const double inset = std::min(kLabelInset, m_place.labelWidth / 4);
    const double widest = std::accumulate(lines.begin(), lines.end(), 0.0, [&](double w, const QString& l) {
        return std::max(w, m_metrics.width(m_font, l));
    });
    const double room = std::max(0.0, m_place.labelWidth - inset - kRightClearance);
    double textX = m_place.textX;
    double textWidth = m_place.textWidth;
    if (widest > textWidth) {
        textWidth = std::min(widest + kLabelInset / 5, room);
        textX = std::max(inset, std::min(m_place.textX, m_place.labelWidth - kRightClearance - textWidth));
    }
    double scale = 1;
    if (lines.size() * m_place.lineHeight > m_place.labelHeight)
        scale = m_place.labelHeight / (lines.size() * m_place.lineHeight);
    if (widest > textWidth && widest > 0)
        scale = std::min(scale, textWidth / widest);
    ReportFont font = m_font;
    font.size = std::max(std::min(m_font.size, kSmallestSize), m_font.size * scale);
    const double lineHeight = m_place.lineHeight * font.size / m_font.size;
    // Lines that would run below the label even so are left off, never
    // printed on the next one, and the label is named (cutLabels).
    const int fit = std::max(1, int(m_place.labelHeight / lineHeight + 1e-9));
    if (lines.size() > fit) {
        m_cut << lines.front().trimmed();
        lines = lines.mid(0, fit);
    }
    const double left = m_column * m_place.columnPitch + textX;
    double y = std::max(0.0, (m_place.labelHeight - lines.size() * lineHeight) / 2);
    for (const QString& line : lines) {
        ReportItem item = ReportItem::makeText(QRectF(left, y, textWidth, lineHeight), line, font);
        item.colour = m_colour;
        m_row.items.push_back(std::move(item));
        y += lineHeight;
    }
    ++m_added;
    if (++m_column == m_place.columns)
        endRow();
}

void LabelSheetLayout::endRow()
{
    m_layout.add(m_row);
    m_row.items.clear();
    m_column = 0;
    if (++m_rowOnPage == m_place.rows) {
        m_rowOnPage = 0;
        m_layout.newPage();
    }
}

PageModel LabelSheetLayout::finish()
{
    if (m_column > 0)
        endRow();
    return m_layout.finish();
}

} // namespace zarn

/*
 * Draws and drives a calendar of 42 day cells in seven columns under a row of weekday names; a
 * date's cell is its offset from m_start. Each cell's text and background colour live in fixed
 * arrays that the setters write by that offset, and they ignore dates outside the grid. Every text
 * change bumps both version counters and schedules a repaint. Painting reads the arrays, the
 * selected date and today's date. Clicks and arrow keys go through pick, which moves the
 * selection, emits dateChange and tells an active screen reader; double-clicks and Enter emit
 * dateDblClick instead.
 */
#include "diary/calendar/MonthGridWidget.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "diary/calendar/CalendarAccessible.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {
// Fill of the selected cell, drawn in place of that cell's own background colour.
const QColor kSelectBack(207, 199, 221); // 14534095
// Painted over the whole widget first, so it is what shows behind the weekday header row.
const QColor kOutside(231, 227, 238);    // 15655655
} // namespace

MonthGridWidget::MonthGridWidget(QWidget* parent) : QWidget(parent)
{
    installCalendarAccessibility();
    // Strong focus lets tab and click give the widget focus, which keyPressEvent, the focus
    // outline and announce all depend on.
    setFocusPolicy(Qt::StrongFocus);
    // Every cell is white until setDateBackColor changes it.
    m_backs.fill(QColor(Qt::white));
}

void MonthGridWidget::setRange(int32_t start, int32_t selected)
{
    if (start == m_start && selected == m_selected)
        return;
    m_start = start;
    m_selected = selected;
    // Only m_version is bumped, because the texts are not touched. They stay with their cell
    // indexes, so after a new start they belong to different dates.
    ++m_version;
    update();
}

void MonthGridWidget::setDateText(int32_t date, const QString& text)
{
    // E.g. with m_start 1000, date 1005 is cell 5. Dates outside cells 0 to 41 are dropped without
    // notice.
    const int i = date - m_start;
    if (i < 0 || i >= kCells)
        return;
    m_texts[std::size_t(i)] = text;
    ++m_version;
    ++m_textsVersion;
    update();
}

void MonthGridWidget::setTexts(std::vector<QString> texts)
{
    // Pads with empty strings or drops entries past 42, so every cell is overwritten, including
    // those the caller gave no text.
    texts.resize(kCells);
    // Swapping with the by-value parameter moves each string in without copying it.
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_texts[i].swap(texts[i]);
    ++m_version;
    ++m_textsVersion;
    update();
}

QString MonthGridWidget::dateText(int32_t date) const
{
    const int i = date - m_start;
    return i >= 0 && i < kCells ? m_texts[std::size_t(i)] : QString();
}

void MonthGridWidget::setDateBackColor(int32_t date, const QColor& colour)
{
    const int i = date - m_start;
    // A repaint is requested only for a real change, and no version is bumped: backgrounds do not
    // count as content.
    if (i >= 0 && i < kCells && m_backs[std::size_t(i)] != colour) {
        m_backs[std::size_t(i)] = colour;
        update();
    }
}

QColor MonthGridWidget::dateBackColor(int32_t date) const
{
    const int i = date - m_start;
    // Dates outside the grid give an invalid QColor.
    return i >= 0 && i < kCells ? m_backs[std::size_t(i)] : QColor();
}

void MonthGridWidget::clearTexts()
{
    for (QString& t : m_texts)
        t.clear();
    ++m_version;
    ++m_textsVersion;
    update();
}

// The cell must be 0 to 41. The result is the trimmed Picture-formatted date plus either ", no
// appointments" or the text with each CRLF turned into "; ", e.g. lines A and B give "date: A; B".
QString MonthGridWidget::cellName(int cell) const
{
    const int32_t date = m_start + cell;
    QString name = Picture(u"@d18").format(int64_t(date)).trimmed();
    const QString& text = m_texts[std::size_t(cell)];
    if (text.isEmpty())
        return name + QStringLiteral(", no appointments");
    return name + QStringLiteral(": ") + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("; "));
}

int MonthGridWidget::headerHeight() const
{
    // One line of the widget font plus 8 pixels of padding.
    return fontMetrics().height() + 8;
}

QRect MonthGridWidget::cellRect(int cell) const
{
    // Column and row sizes stay fractional, and each edge is truncated on its own, so neighbouring
    // cells share edges exactly. E.g. width 500: column 1 spans 71 to 142 and column 2 spans 142
    // to 214.
    const double w = width() / 7.0, h = (height() - headerHeight()) / 6.0;
    // E.g. cell 9 is column 2 of row 1.
    const int c = cell % 7, r = cell / 7;
    const int x0 = int(c * w), x1 = int((c + 1) * w);
    const int y0 = headerHeight() + int(r * h), y1 = headerHeight() + int((r + 1) * h);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

int MonthGridWidget::cellAt(const QPoint& p) const
{
    for (int i = 0; i < kCells; ++i)
        if (cellRect(i).contains(p))
            return i;
    // Points in the header row or outside every cell give -1.
    return -1;
}

void MonthGridWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kOutside);
    // Sunday first, matching column 0 of the grid.
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const QFontMetrics fm = fontMetrics();
    // Whole names when every one fits, else all three letters long.
    const bool whole = fm.horizontalAdvance(QStringLiteral("Wednesday")) <= cellRect(0).width() - 4;
    for (int c = 0; c < 7; ++c) {
        QRect head = cellRect(c);
        head.setTop(0);
        head.setHeight(headerHeight());
        QString name = QLatin1String(days[c]);
        if (!whole)
            name = name.left(3);
        p.setPen(Qt::black);
        p.drawText(head, Qt::AlignCenter, name);
    }
    QFont small = font();
    // The lines' font is one point smaller than the widget's, but never below 6 points.
    small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
    const QFontMetrics sfm(small);
    for (int i = 0; i < kCells; ++i) {
        const QRect r = cellRect(i);
        const int32_t date = m_start + i;
        p.fillRect(r, date == m_selected ? kSelectBack : m_backs[std::size_t(i)]);
        p.setPen(QColor(160, 160, 160));
        // The rect is shrunk by one so the grey border stays inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QFont bold = font();
        bold.setBold(date == DateTime::today());
        p.setFont(bold);
        // The day number of today's cell is bold and in the palette's highlight colour.
        p.setPen(date == DateTime::today() ? palette().color(QPalette::Highlight) : QColor(Qt::black));
        const QRect number = r.adjusted(3, 1, -3, 0);
        p.drawText(number, Qt::AlignLeft | Qt::AlignTop, QString::number(DateTime::toYmd(date).day));
        p.setFont(small);
        p.setPen(Qt::black);
        // Text starts one main-font line below the cell top, under the day number.
        int y = r.top() + fm.height() + 1;
        // Lines are CRLF-separated; empty ones are skipped.
        const QStringList lines = m_texts[std::size_t(i)].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int l = 0; l < lines.size(); ++l) {
            const bool last = y + 2 * sfm.height() > r.bottom() && l + 1 < lines.size();
            const QString line = last ? QStringLiteral("+%1 more").arg(lines.size() - l) : lines[l];
            // Each line is cut with an ellipsis to the cell width less 6 pixels.
            p.drawText(QRect(r.left() + 3, y, r.width() - 6, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sfm.elidedText(line, Qt::ElideRight, r.width() - 6));
            y += sfm.height();
            if (last || y > r.bottom())
                break;
        }
        p.setFont(font());
        // The dotted outline marks the selected cell only while the widget has focus.
        if (date == m_selected && hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
            p.drawRect(r.adjusted(2, 2, -3, -3));
        }
    }
}

// The range is left unchanged, so a date that an arrow key carries past the grid's edge is
// selected but drawn in no cell until setRange moves the grid.
void MonthGridWidget::pick(int32_t date)
{
    m_selected = date;
    update();
    Q_EMIT dateChange(date);
    announce();
}

void MonthGridWidget::mousePressEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    // Only the left button picks, and only on a cell; header clicks do nothing.
    if (event->button() == Qt::LeftButton && cell >= 0)
        pick(m_start + cell);
}

void MonthGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && cell >= 0) {
        // The selection is set without dateChange, repaint or announce; the press that Qt delivers
        // before the double-click has normally already picked this date.
        m_selected = m_start + cell;
        Q_EMIT dateDblClick(m_selected);
    }
}

void MonthGridWidget::keyPressEvent(QKeyEvent* event)
{
    // With no selection (0 or less), keys move from the first cell: e.g. m_start 1000 and Right
    // picks 1001.
    const int32_t at = m_selected > 0 ? m_selected : m_start;
    switch (event->key()) {
    case Qt::Key_Left: pick(at - 1); return;
    case Qt::Key_Right: pick(at + 1); return;
    case Qt::Key_Up: pick(at - 7); return;
    case Qt::Key_Down: pick(at + 7); return;
    case Qt::Key_PageUp: pick(DateTime::addMonths(at, -1)); return;
    case Qt::Key_PageDown: pick(DateTime::addMonths(at, 1)); return;
    case Qt::Key_Return:
    // Enter opens the current date without changing the selection.
    case Qt::Key_Enter: Q_EMIT dateDblClick(at); return;
    // Other keys go to QWidget so the default handling still applies.
    default: QWidget::keyPressEvent(event);
    }
}

void MonthGridWidget::announce()
{
    // Nothing is sent unless an accessibility client is active and the widget has focus.
    if (!QAccessible::isActive() || !hasFocus())
        return;
    // A Focus event on the widget makes the screen reader read the focused item again.
    QAccessibleEvent e(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
}

} // namespace zarn

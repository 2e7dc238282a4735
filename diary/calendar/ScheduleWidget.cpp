/*
 * Draws a scrollable grid of day columns split into rows of m_increment minutes, with a time ruler
 * on the left and a heading strip and all-day band above. Appointments are Blocks keyed from 1 in
 * m_blocks, each holding a column and start and end minutes; side-by-side lanes for overlapping
 * timed blocks are worked out lazily after changed() marks them dirty. holdChanges defers both
 * repaint and scroll-range updates during a bulk load. Mouse and key handlers keep either one
 * selected block (m_selected) or a time slot (m_selColumn, 1-based, 0 for none), drag blocks
 * through Drag states, and report actions through signals such as appSelect, appChanged,
 * timeSelect and displayMenu.
 */
#include "diary/calendar/ScheduleWidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include "diary/calendar/CalendarAccessible.h"
#include "diary/calendar/DiaryRules.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// The number of minutes in a day. Block minutes, selections and the scroll content all lie within
// 0 to this value.
constexpr int kDayMinutes = 1440;
constexpr int kTaskBarWidth = 6;
// The all-day band grows by one row for each all-day block in its fullest column, up to this many
// rows.
constexpr int kMaxAllDayRows = 10;
const QColor kSelectedBack(0, 0, 128);          // 8388608
// The alpha of 110 lets the row colours show through the selected slot.
const QColor kSelectedTime(128, 128, 128, 110); // 8421504
const QColor kDragLine(128, 128, 128);          // 8421504
const QColor kColumnSeparator(Qt::white);

QString timeText(int minute)
{
    // Clamps the minute to the day, then formats it in the time unit, as minute * kMinute + 1.
    return Picture(u"@t7").format(int64_t(std::clamp(minute, 0, kDayMinutes)) * DateTime::kMinute + 1).trimmed();
}

// A block's bell: its size and the room it takes from the text.
int bellSize(const QFontMetrics& fm)
{
    // At most 10 pixels, and smaller for small fonts. For example, a font height of 12 gives 8.
    return std::min(10, fm.height() - 4);
}

// The text broken at words into lines of `width`; with `most` lines at
// most, the last holding the rest, elided.
QStringList wrapLines(const QString& text, const QFont& font, int width, int most)
{
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Once most - 1 lines are out, the current line takes all the remaining text, elided to
        // the width. With most = 1, the whole text is elided onto one line.
        if (int(out.size()) == most - 1) {
            out << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

int snap(int minute, int increment)
{
    // Rounds to the nearest multiple of the increment. For example, with 15, minute 37 gives 30
    // and minute 38 gives 45.
    return int(std::lround(double(minute) / increment)) * increment;
}

} // namespace

ScheduleWidget::ScheduleWidget(QWidget* parent) : QAbstractScrollArea(parent)
{
    installCalendarAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The first column starts at today until setFirstDate is called.
    m_firstDate = DateTime::today();
    // Sizes the scroll bars straight away, so scrolling works before the first resize.
    updateScrollRange();
}

ScheduleWidget::~ScheduleWidget() = default;

// --- settings ------------------------------------------------------------------------------

void ScheduleWidget::setColumns(int columns)
{
    // An unchanged count returns early, leaving the blocks and the version as they are.
    if (std::max(1, columns) == m_columns)
        return;
    m_columns = std::max(1, columns);
    ++m_blocksVersion;
    // Blocks of days the schedule no longer has go (the next load fills it
    // again): every count and place by column stays within the columns.
    std::erase_if(m_blocks, [this](const Block& b) { return b.column >= m_columns; });
    if (m_selected && !find(m_selected))
        m_selected = 0;
    changed();
    updateScrollRange();
}

void ScheduleWidget::setFirstDate(int32_t date)
{
    // Blocks keep their columns, so after a new first date they read as other days until they are
    // reloaded.
    if (date == m_firstDate)
        return;
    m_firstDate = date;
    changed();
}

void ScheduleWidget::setTimeIncrement(int minutes)
{
    // The current top minute is read before the increment changes. For example, a scroll value of
    // 320 px with 20 px rows and a 30-minute increment gives minute 480. That minute is restored
    // after the range is rebuilt, so the same time stays at the top.
    const int top = verticalScrollBar()->value() * m_increment / std::max(1, rowHeight());
    m_increment = std::clamp(minutes, 5, 60);
    updateScrollRange();
    setTopTime(top);
    changed();
}

void ScheduleWidget::setTopTime(int minute)
{
    // Converts the minute to pixels. For example, minute 480 with 20 px rows and a 30-minute
    // increment gives 320, which the scroll bar limits to its range.
    verticalScrollBar()->setValue(minute * rowHeight() / m_increment);
}

void ScheduleWidget::setColumnColour(int column, const QColor& colour)
{
    // This colour replaces the prime and non-prime row colours for the whole column.
    m_columnColours.insert(column, colour);
    viewport()->update();
}

void ScheduleWidget::setColours(const QColor& header, const QColor& background, const QColor& prime,
                                const QColor& nonPrime, const QColor& allDay)
{
    m_header = header;
    m_background = background;
    m_prime = prime;
    m_nonPrime = nonPrime;
    m_allDayColour = allDay;
    viewport()->update();
}

// --- blocks --------------------------------------------------------------------------------

int ScheduleWidget::addAppointment(int start, int end, int dayOffset, const QString& text)
{
    Block b;
    b.start = start;
    b.end = end;
    b.text = text;
    return addBlock(std::move(b), dayOffset);
}

int ScheduleWidget::addBlock(Block b, int dayOffset)
{
    // The day offset is the negated column. For example, an offset of -2 puts the block in the
    // third column. Columns outside the schedule give 0 and add nothing.
    const int column = -dayOffset;
    if (column < 0 || column >= m_columns)
        return 0;
    b.key = m_nextKey++;
    b.column = column;
    b.start = std::clamp(b.start, 0, kDayMinutes);
    // The end is made no earlier than the start, and both are kept within the day.
    b.end = std::clamp(std::max(b.end, b.start), 0, kDayMinutes);
    const bool allDay = b.allDay;
    const int key = b.key;
    m_blocks.push_back(std::move(b));
    ++m_blocksVersion;
    changed();
    // Only all-day blocks change the band height. While changes are held, the range update is
    // recorded and run when holdChanges(false) is called.
    if (allDay) { // the all-day band may grow
        if (m_held)
            m_heldRange = true;
        else
            updateScrollRange();
    }
    return key;
}

void ScheduleWidget::holdChanges(bool on)
{
    m_held = on;
    if (on)
        return;
    // Each deferred update runs at most once, however many changes were held. std::exchange also
    // clears its flag.
    if (std::exchange(m_heldRange, false))
        updateScrollRange();
    if (std::exchange(m_heldChange, false))
        changed();
}

void ScheduleWidget::clearAppointments()
{
    m_blocks.clear();
    ++m_blocksVersion;
    m_lanes.clear();
    m_selected = 0;
    // Restarting the keys at 1 keeps them equal to their place plus one, which is what find's fast
    // path relies on.
    m_nextKey = 1;
    // A slot selection being dragged survives a reload. A block move or resize does not, because
    // its block is gone.
    if (m_drag != Drag::Select)
        m_drag = Drag::None;
    changed();
    if (m_held) // the band is measured once the load lets go
        m_heldRange = true;
    else
        updateScrollRange();
}

void ScheduleWidget::keepAppointments()
{
    // With nothing to drop, this returns without calling changed(), so the version and the display
    // stay as they were.
    if (m_selected == 0 && (m_drag == Drag::None || m_drag == Drag::Select))
        return;
    m_selected = 0;
    if (m_drag != Drag::Select)
        m_drag = Drag::None;
    changed();
}

ScheduleWidget::Block* ScheduleWidget::find(int key)
{
    // Keys are handed out in order from 1 after each clearing, so a key is
    // usually its place.
    if (key >= 1 && std::size_t(key) <= m_blocks.size() && m_blocks[std::size_t(key - 1)].key == key)
        return &m_blocks[std::size_t(key - 1)];
    // Used once the blocks no longer match their keys by place, for example after setColumns has
    // erased some.
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [key](const Block& b) { return b.key == key; });
    return it == m_blocks.end() ? nullptr : &*it;
}

const ScheduleWidget::Block* ScheduleWidget::block(int key) const
{
    return const_cast<ScheduleWidget*>(this)->find(key);
}

void ScheduleWidget::setAllDay(int key, bool on)
{
    if (Block* b = find(key)) {
        ++m_blocksVersion;
        b->allDay = on;
        changed();
        // An all-day change can grow or shrink the band, so the scroll range is rebuilt.
        updateScrollRange();
    }
}

void ScheduleWidget::setLockTimes(int key, bool on)
{
    if (Block* b = find(key)) {
        // Only the version changes, because the lock does not show on screen.
        b->lockTimes = on;
        ++m_blocksVersion;
    }
}

void ScheduleWidget::setRemindIcon(int key, bool on)
{
    if (Block* b = find(key)) {
        ++m_blocksVersion;
        b->remindIcon = on;
        viewport()->update();
    }
}

void ScheduleWidget::setTaskBarColor(int key, const QColor& colour)
{
    if (Block* b = find(key)) {
        ++m_blocksVersion;
        b->taskBar = colour;
        viewport()->update();
    }
}

void ScheduleWidget::setBackColor(int key, const QColor& colour)
{
    if (Block* b = find(key)) {
        ++m_blocksVersion;
        b->back = colour;
        viewport()->update();
    }
}

void ScheduleWidget::setCode(int key, int code)
{
    if (Block* b = find(key)) {
        b->code = code;
        ++m_blocksVersion;
    }
}

void ScheduleWidget::selectAppointment(int key)
{
    // A key that names no block clears the selection.
    m_selected = find(key) ? key : 0;
    viewport()->update();
    if (m_selected)
        announce(0);
}

void ScheduleWidget::setTimeSelection(int column, int start, int end)
{
    // The column is 1-based. Any value outside 1 to m_columns, such as 0, clears the slot instead.
    if (column < 1 || column > m_columns) {
        clearTimeSelection();
        return;
    }
    m_selColumn = column;
    // The ends are swapped if given in reverse, then kept within the day.
    m_selStart = std::clamp(std::min(start, end), 0, kDayMinutes);
    m_selEnd = std::clamp(std::max(start, end), 0, kDayMinutes);
    viewport()->update();
    announce(0);
}

void ScheduleWidget::clearTimeSelection()
{
    m_selColumn = m_selStart = m_selEnd = 0;
    viewport()->update();
}

bool ScheduleWidget::moveAppointment(int key, int column, int start, int end)
{
    Block* b = find(key);
    // Refuses locked and all-day blocks, columns outside the schedule, times outside the day, and
    // empty or reversed ranges.
    if (!b || b->lockTimes || b->allDay || column < 0 || column >= m_columns || start < 0 || end > kDayMinutes
        || end <= start)
        return false;
    // A move to the same place returns false without emitting appChanged, just as a refused move
    // does.
    if (b->column == column && b->start == start && b->end == end)
        return false;
    b->column = column;
    b->start = start;
    b->end = end;
    ++m_blocksVersion;
    // The moved block becomes the selected one.
    m_selected = key;
    changed();
    Q_EMIT appChanged(key);
    return true;
}

// --- texts ---------------------------------------------------------------------------------

QString ScheduleWidget::dayText(int column) const
{
    return Picture(u"@d18").format(int64_t(m_firstDate + column)).trimmed();
}

QString ScheduleWidget::blockText(const Block& b) const
{
    const QString when =
        b.allDay ? QStringLiteral("All Day") : timeText(b.start) + QStringLiteral(" to ") + timeText(b.end);
    return when + QStringLiteral(", ") + b.text;
}

QString ScheduleWidget::slotText() const
{
    // With no slot selected, the text is empty.
    if (m_selColumn < 1)
        return {};
    return dayText(m_selColumn - 1) + QStringLiteral(", ") + timeText(m_selStart) + QStringLiteral(" to ")
           + timeText(m_selEnd);
}

// --- geometry ------------------------------------------------------------------------------

int ScheduleWidget::rowHeight() const
{
    // The pixel height of one row, which spans m_increment minutes.
    return fontMetrics().height() + 6;
}

int ScheduleWidget::headerHeight() const
{
    return fontMetrics().height() + 10;
}

int ScheduleWidget::bandHeight() const
{
    // Counts the all-day blocks in each column. The fullest column sets the band height.
    std::vector<int> perColumn(std::size_t(m_columns), 0);
    for (const Block& b : m_blocks)
        if (b.allDay)
            ++perColumn[std::size_t(b.column)];
    const int most = perColumn.empty() ? 0 : *std::max_element(perColumn.begin(), perColumn.end());
    // The band always keeps at least one row and at most kMaxAllDayRows. For example, three
    // all-day blocks in one column with a 14 px font give 20 * 3 + 2 = 62 px.
    return (fontMetrics().height() + 6) * std::clamp(most, 1, kMaxAllDayRows) + 2;
}

int ScheduleWidget::rulerWidth() const
{
    // The width is cached and measured again only after the font changes.
    if (m_rulerWidth < 0 || font() != m_rulerFont) {
        m_rulerFont = font();
        m_rulerWidth = fontMetrics().horizontalAdvance(QStringLiteral("12:00 AM")) + 14;
    }
    return m_rulerWidth;
}

// Room for the task bar, the bell and a dozen characters of a subject.
int ScheduleWidget::readableColumnWidth() const
{
    return fontMetrics().averageCharWidth() * 12 + kTaskBarWidth + bellSize(fontMetrics()) + 16;
}

double ScheduleWidget::columnWidth() const
{
    // The columns share the width beside the ruler but are never narrower than
    // readableColumnWidth. For example, 31 columns in 720 px give about 23 px each, so the
    // readable width is used instead and the horizontal scroll bar takes up the excess.
    return std::max(double(readableColumnWidth()), double(viewport()->width() - rulerWidth()) / m_columns);
}

QSize ScheduleWidget::sizeHint() const
{
    // A working week readable side by side, and a working day's hours.
    const int frame = 2 * frameWidth();
    return {rulerWidth() + std::min(m_columns, 7) * readableColumnWidth() + verticalScrollBar()->sizeHint().width()
                + frame,
            topArea() + 16 * rowHeight() + frame};
}

void ScheduleWidget::ensureColumnVisible(int column)
{
    if (column < 0 || column >= m_columns)
        return;
    const double w = columnWidth();
    // Column edges are in content pixels from the ruler's right edge, and the scroll bar value is
    // the left-most visible content pixel.
    const int left = int(column * w), right = int((column + 1) * w);
    const int visible = viewport()->width() - rulerWidth();
    QScrollBar* bar = horizontalScrollBar();
    // A column wider than the view shows from its left edge (aligning its
    // right edge instead would move the view at every call).
    if (left < bar->value() || right - left > visible)
        bar->setValue(left);
    else if (right > bar->value() + visible)
        bar->setValue(right - visible);
}

int ScheduleWidget::yOf(int minute) const
{
    // Turns a minute into a viewport y. For example, minute 540 with 20 px rows and a 30-minute
    // increment lies 360 px below topArea(), less the vertical scroll.
    return topArea() + minute * rowHeight() / m_increment - verticalScrollBar()->value();
}

QRect ScheduleWidget::columnRect(int column) const
{
    const double w = columnWidth();
    // Columns move left as the view scrolls sideways, and each spans the full viewport height.
    const int x = rulerWidth() - horizontalScrollBar()->value();
    const int x0 = x + int(column * w), x1 = x + int((column + 1) * w);
    return QRect(x0, 0, x1 - x0, viewport()->height());
}

QRect ScheduleWidget::blockRect(int key) const
{
    const Block* b = block(key);
    if (!b)
        return {};
    const QRect col = columnRect(b->column).adjusted(1, 0, -3, 0);
    if (b->allDay) {
        // An all-day block's row is the number of all-day blocks in the same column that come
        // before it in m_blocks.
        int row = 0;
        for (const Block& o : m_blocks) {
            if (&o == b)
                break;
            if (o.allDay && o.column == b->column)
                ++row;
        }
        const int h = fontMetrics().height() + 6;
        return QRect(col.x(), headerHeight() + 1 + row * h, col.width(), h - 2);
    }
    // Lanes are worked out only when asked for after a change, which is why this const method
    // calls the non-const layoutLanes.
    if (m_lanesDirty)
        const_cast<ScheduleWidget*>(this)->layoutLanes();
    // The pair is (lane, lane count), and a block with no entry takes the whole column. For
    // example, lane (1, 3) in a 90 px column is 30 px wide and starts 30 px in.
    const auto lane = m_lanes.value(key, {0, 1});
    const double w = double(col.width()) / lane.second;
    const int x = col.x() + int(lane.first * w);
    // The height is at least half a row, so zero-length blocks can still be seen and clicked.
    const int y0 = yOf(b->start), y1 = std::max(yOf(b->end), y0 + rowHeight() / 2);
    return QRect(x, y0, int(w) - 1, y1 - y0);
}

QPoint ScheduleWidget::slotPoint(int column, int minute) const
{
    const QRect c = columnRect(column);
    return QPoint(c.center().x(), yOf(minute) + rowHeight() / 2);
}

void ScheduleWidget::updateScrollRange()
{
    // The full day's height in pixels. For example, a 30-minute increment gives 48 rows, which at
    // 20 px each is 960 px.
    const int content = kDayMinutes / m_increment * rowHeight();
    // topArea() stays fixed above the rows, so only the space below it scrolls.
    const int visible = std::max(0, viewport()->height() - topArea());
    verticalScrollBar()->setRange(0, std::max(0, content - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(rowHeight());
    const int across = std::max(0, viewport()->width() - rulerWidth());
    horizontalScrollBar()->setRange(0, std::max(0, int(m_columns * columnWidth()) - across));
    horizontalScrollBar()->setPageStep(across);
    horizontalScrollBar()->setSingleStep(int(columnWidth()));
}

void ScheduleWidget::layoutLanes()
{
    m_lanesDirty = false;
    m_lanes.clear();
    // Each column is laid out separately from its timed blocks only. assignLanes takes their start
    // and end pairs in m_blocks order and returns one lane pair for each.
    for (int c = 0; c < m_columns; ++c) {
        std::vector<const Block*> list;
        std::vector<std::pair<int, int>> times;
        for (const Block& b : m_blocks)
            if (!b.allDay && b.column == c) {
                list.push_back(&b);
                times.push_back({b.start, b.end});
            }
        const auto lanes = assignLanes(times);
        for (std::size_t i = 0; i < list.size(); ++i)
            m_lanes.insert(list[i]->key, lanes[i]);
    }
}

void ScheduleWidget::changed()
{
    // Lanes are marked dirty even while changes are held, so blockRect never uses a stale layout.
    // Only the version bump, the repaint and the accessibility notice wait.
    m_lanesDirty = true;
    if (m_held) {
        m_heldChange = true;
        return;
    }
    ++m_version;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void ScheduleWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

ScheduleWidget::Hit ScheduleWidget::hitTest(const QPoint& p) const
{
    Hit h;
    // Points on the ruler or the headings return an empty Hit.
    if (p.x() < rulerWidth() || p.y() < headerHeight())
        return h;
    // The column is taken from the content x, then kept within the existing columns.
    h.column = std::clamp(int((p.x() - rulerWidth() + horizontalScrollBar()->value()) / columnWidth()), 0,
                          m_columns - 1);
    // The search runs from the last block to the first, so among overlapping blocks the one
    // painted last wins.
    for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
        const QRect r = blockRect(it->key);
        // Only blocks in the clicked region count: all-day blocks above topArea(), timed blocks
        // below it.
        if ((p.y() < topArea()) != it->allDay)
            continue;
        if (r.contains(p)) {
            h.key = it->key;
            // A press within 4 px of a timed block's bottom starts a resize rather than a move.
            h.lowerEdge = !it->allDay && p.y() >= r.bottom() - 4;
            break;
        }
    }
    if (p.y() < topArea())
        return h;
    const int minute = (p.y() - topArea() + verticalScrollBar()->value()) * m_increment / rowHeight();
    // The minute is rounded down to the start of its row and kept low enough for a whole row to
    // fit in the day.
    h.minute = std::clamp(minute / m_increment * m_increment, 0, kDayMinutes - m_increment);
    return h;
}

ScheduleWidget::Label ScheduleWidget::blockLabel(int key) const
{
    const Block* b = block(key);
    if (!b)
        return {};
    const QFontMetrics fm = fontMetrics();
    const QRect r = blockRect(key);
    Label label;
    // Leaves room for the task bar on the left, plus the bell when the block has a reminder.
    label.rect = r.adjusted(kTaskBarWidth + 3, 1, -3, -1);
    if (b->remindIcon)
        label.rect.setRight(r.right() - bellSize(fm) - 5);
    const int width = label.rect.width();
    if (width <= 0 || label.rect.height() <= 0)
        return label;
    // The number of lines is however many fit in the block's height, and at least one.
    const int lines = std::max(1, label.rect.height() / fm.lineSpacing());
    if (b->allDay) {
        label.lines = wrapLines(b->text, font(), width, lines);
        return label;
    }
    // The time leads only while the first characters of the subject still fit after it.
    static constexpr int kLeastSubject = 8;
    const QString time = timeText(b->start) + QLatin1Char(' ');
    const QStringList withTime = wrapLines(time + b->text, font(), width, lines);
    const QString shown = withTime.join(QLatin1Char(' '));
    // The time is kept when more than min(8, subject length) characters of the shown text follow
    // it, or when the whole subject fits. Otherwise the subject is wrapped alone, without the
    // time.
    if (shown.size() - time.size() > std::min<qsizetype>(kLeastSubject, b->text.size())
        || shown == time + b->text)
        label.lines = withTime;
    else
        label.lines = wrapLines(b->text, font(), width, lines);
    return label;
}

// --- painting ------------------------------------------------------------------------------

void ScheduleWidget::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int rh = rowHeight();
    const int W = viewport()->width(), H = viewport()->height();
    p.fillRect(viewport()->rect(), m_background);

    // The rows of each day, prime time lighter.
    p.save();
    // The rows are clipped to the area right of the ruler and below the top area, so scrolled rows
    // never cover them.
    p.setClipRect(QRect(rulerWidth(), topArea(), W - rulerWidth(), H - topArea()));
    // Painting starts at the first row scrolled into view and stops once a row starts below the
    // viewport.
    const int firstRow = verticalScrollBar()->value() / rh;
    const int rows = kDayMinutes / m_increment;
    for (int c = 0; c < m_columns; ++c) {
        const QRect col = columnRect(c);
        for (int r = firstRow; r < rows; ++r) {
            const int minute = r * m_increment;
            const int y = yOf(minute);
            if (y > H)
                break;
            QColor fill = minute >= kPrimeTimeStart && minute < kPrimeTimeEnd ? m_prime : m_nonPrime;
            if (m_columnColours.contains(c))
                fill = m_columnColours.value(c);
            p.fillRect(QRect(col.x(), y, col.width(), rh), fill);
            p.setPen(QPen(minute % 60 == 0 ? QColor(150, 150, 150) : QColor(200, 200, 200), 1));
            p.drawLine(col.x(), y, col.right(), y);
        }
        p.fillRect(QRect(col.right() - 2, topArea(), 3, H), kColumnSeparator);
    }
    if (m_selColumn > 0) {
        const QRect col = columnRect(m_selColumn - 1);
        const int y0 = yOf(m_selStart), y1 = yOf(std::max(m_selEnd, m_selStart + m_increment));
        p.fillRect(QRect(col.x(), y0, col.width() - 3, y1 - y0), kSelectedTime);
        // The dotted focus rectangle marks the slot only while the widget has focus and no block
        // is selected.
        if (hasFocus() && m_selected == 0) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
            p.drawRect(QRect(col.x() + 1, y0 + 1, col.width() - 6, y1 - y0 - 2));
        }
    }
    p.restore();

    const auto drawBlock = [&](const Block& b, QRect r) {
        const bool selected = b.key == m_selected;
        // A selected block fills with kSelectedBack and gets a white bell and text. Otherwise it
        // uses its own back colour with black.
        p.fillRect(r, selected ? kSelectedBack : b.back);
        p.fillRect(QRect(r.x(), r.y(), kTaskBarWidth, r.height()), b.taskBar);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (b.remindIcon) {
            // A small bell in the top right corner.
            const int s = bellSize(fm);
            const QRect bell(r.right() - s - 3, r.top() + 3, s, s);
            QPainterPath path;
            path.moveTo(bell.left(), bell.bottom() - 2);
            path.quadTo(bell.left() + 2, bell.bottom() - 3, bell.left() + 2, bell.top() + s / 2);
            path.arcTo(QRectF(bell.left() + 2, bell.top(), s - 4, s - 2), 180, -180);
            path.quadTo(bell.right() - 2, bell.bottom() - 3, bell.right(), bell.bottom() - 2);
            path.closeSubpath();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(path, selected ? QColor(Qt::white) : QColor(Qt::black));
            p.drawEllipse(QPoint(bell.center().x(), bell.bottom()), 1, 1);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        p.setPen(selected ? Qt::white : Qt::black);
        const Label label = blockLabel(b.key);
        p.drawText(label.rect, Qt::AlignLeft | Qt::AlignTop, label.lines.join(QLatin1Char('\n')));
    };

    p.save();
    p.setClipRect(QRect(rulerWidth(), topArea(), W - rulerWidth(), H - topArea()));
    for (const Block& b : m_blocks)
        if (!b.allDay)
            drawBlock(b, blockRect(b.key));
    // During a move or resize, a dashed outline shows the block's new place. The block itself
    // stays put until the mouse is released.
    if (m_dragging && (m_drag == Drag::Move || m_drag == Drag::Resize)) {
        const QRect col = columnRect(m_dragColumn).adjusted(1, 0, -3, 0);
        p.setPen(QPen(kDragLine, 2, Qt::DashLine));
        p.drawRect(QRect(col.x(), yOf(m_dragStart), col.width() - 1, yOf(m_dragEnd) - yOf(m_dragStart)));
    }
    p.restore();

    // The ruler.
    p.save();
    p.setClipRect(QRect(0, topArea(), rulerWidth(), H - topArea()));
    QLinearGradient ruler(0, 0, rulerWidth(), 0);
    ruler.setColorAt(0, m_header);
    ruler.setColorAt(1, m_background);
    p.fillRect(QRect(0, topArea(), rulerWidth(), H), ruler);
    p.setPen(Qt::black);
    for (int r = firstRow; r < rows; ++r) {
        const int minute = r * m_increment;
        const int y = yOf(minute);
        if (y > H)
            break;
        const bool hour = minute % 60 == 0;
        p.setPen(QColor(120, 120, 120));
        p.drawLine(hour ? 2 : rulerWidth() - 10, y, rulerWidth() - 1, y);
        p.setPen(Qt::black);
        // Every hour is labelled. Other rows get a ":mm" label only when the increment is at least
        // 15 minutes.
        if (hour || m_increment >= 15)
            p.drawText(QRect(0, y, rulerWidth() - 6, rh), Qt::AlignRight | Qt::AlignVCenter,
                       hour ? timeText(minute) : QStringLiteral(":%1").arg(minute % 60, 2, 10, QLatin1Char('0')));
    }
    p.restore();

    // The headings and the all-day band, over everything scrolled.
    QLinearGradient head(0, 0, 0, headerHeight());
    head.setColorAt(0, m_header);
    head.setColorAt(1, m_background);
    // The headings and the band are painted after the scrolled content, so they cover anything
    // scrolled beneath them.
    p.fillRect(QRect(0, 0, W, headerHeight()), head);
    p.fillRect(QRect(0, headerHeight(), W, bandHeight()), m_allDayColour);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Days scrolled sideways pass under the ruler.
    p.save();
    p.setClipRect(QRect(rulerWidth(), 0, W - rulerWidth(), topArea()));
    for (int c = 0; c < m_columns; ++c) {
        const QRect col = columnRect(c);
        const int32_t date = m_firstDate + c;
        const DateTime::Ymd d = DateTime::toYmd(date);
        const int wd = DateTime::weekday(date);
        QString title = wd >= 0 && d.month > 0 ? QStringLiteral("%1 %2 %3")
                                                     .arg(QLatin1String(days[wd]))
                                                     .arg(d.day)
                                                     .arg(QLatin1String(months[d.month - 1]))
                                               : QString();
        // When the weekday, day and month title is wider than the column, only the day number is
        // shown.
        if (fm.horizontalAdvance(title) > col.width() - 4)
            title = QString::number(d.day);
        // Today's heading is bold and drawn in the highlight colour.
        p.setPen(date == DateTime::today() ? palette().color(QPalette::Highlight) : QColor(Qt::black));
        QFont f = font();
        f.setBold(date == DateTime::today());
        p.setFont(f);
        p.drawText(col.adjusted(0, 0, 0, headerHeight() - col.height()), Qt::AlignCenter, title);
        p.setFont(font());
        p.fillRect(QRect(col.right() - 2, 0, 3, topArea()), kColumnSeparator);
    }
    for (const Block& b : m_blocks)
        if (b.allDay)
            drawBlock(b, blockRect(b.key));
    p.restore();
    // Over the ruler: the month and year of the first day.
    const DateTime::Ymd first = DateTime::toYmd(m_firstDate);
    if (first.month > 0) {
        p.setPen(Qt::black);
        p.drawText(QRect(2, 0, rulerWidth() - 4, headerHeight()), Qt::AlignCenter,
                   QStringLiteral("%1 %2").arg(QLatin1String(months[first.month - 1])).arg(first.year));
    }
    p.setPen(QColor(120, 120, 120));
    p.drawLine(0, topArea() - 1, W, topArea() - 1);
}

// --- mouse ---------------------------------------------------------------------------------

void ScheduleWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Hit h = hitTest(event->position().toPoint());
    // The press point and hit are stored for the drag test and for the deltas in mouseMoveEvent.
    m_pressAt = event->position().toPoint();
    m_pressHit = h;
    m_dragging = false;
    m_drag = Drag::None;
    if (h.key) {
        clearTimeSelection();
        const Block* b = block(h.key);
        // The drag outline starts at the block's current place.
        m_dragColumn = b->column;
        m_dragStart = b->start;
        m_dragEnd = b->end;
        if (!b->lockTimes && !b->allDay)
            m_drag = h.lowerEdge ? Drag::Resize : Drag::Move;
        const int key = h.key;
        if (m_selected != key) {
            m_selected = key;
            viewport()->update();
            Q_EMIT appSelect(key);
        }
        // The block is looked up again after appSelect, because it may be gone once that signal's
        // handlers return, and a drag must not then start.
        if (!find(key))
            m_drag = Drag::None;
    } else if (h.column >= 0 && h.minute >= 0) {
        m_selected = 0;
        m_drag = Drag::Select;
        // A press on an empty slot selects one row and starts a slot drag.
        setTimeSelection(h.column + 1, h.minute, h.minute + m_increment);
    }
}

void ScheduleWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        const Hit h = hitTest(pos);
        // Without a drag in progress, this only switches to the resize cursor over the lower edge
        // of an unlocked block.
        viewport()->setCursor(h.key && h.lowerEdge && block(h.key) && !block(h.key)->lockTimes ? Qt::SizeVerCursor
                                                                                               : Qt::ArrowCursor);
        return;
    }
    // Nothing moves until the pointer travels the platform's drag distance, so a plain click never
    // shifts a block.
    if (!m_dragging && (pos - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // The point is pulled inside the grid, so dragging over the ruler or headings still gives a
    // column and a minute.
    const Hit h = hitTest(QPoint(std::max(pos.x(), rulerWidth()), std::max(pos.y(), topArea())));
    // For example, moving 45 px down with 20 px rows and a 15-minute increment gives 33 minutes.
    const int deltaMinutes = (pos.y() - m_pressAt.y()) * m_increment / rowHeight();
    if (m_drag == Drag::Select && h.minute >= 0) {
        const int from = m_pressHit.minute, to = h.minute;
        // The slot runs from the pressed row to the current row, whichever is earlier, through the
        // end of the later row, and stays in the pressed column.
        setTimeSelection(m_pressHit.column + 1, std::min(from, to), std::max(from, to) + m_increment);
    } else if (m_drag == Drag::Move) {
        const Block* b = block(m_pressHit.key);
        if (!b)
            return;
        const int length = b->end - b->start;
        m_dragColumn = h.column >= 0 ? h.column : b->column;
        // The new start is snapped to the increment and kept far enough from the end of the day
        // for the block's length to fit. For example, 540 + 33 = 573 snaps to 570.
        m_dragStart = std::clamp(snap(b->start + deltaMinutes, m_increment), 0, kDayMinutes - length);
        m_dragEnd = m_dragStart + length;
        viewport()->update();
    } else if (m_drag == Drag::Resize) {
        const Block* b = block(m_pressHit.key);
        if (!b)
            return;
        m_dragColumn = b->column;
        m_dragStart = b->start;
        // Only the end moves. It is snapped and kept at least one increment after the start.
        m_dragEnd = std::clamp(snap(b->end + deltaMinutes, m_increment), b->start + m_increment, kDayMinutes);
        viewport()->update();
    }
}

void ScheduleWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Drag drag = m_drag;
    const bool dragged = m_dragging;
    m_drag = Drag::None;
    // The drag state is cleared first, so the repaint that follows draws no outline.
    m_dragging = false;
    // A slot press reports timeSelect even without any movement.
    if (drag == Drag::Select)
        Q_EMIT timeSelect();
    else if ((drag == Drag::Move || drag == Drag::Resize) && dragged)
        if (!moveAppointment(m_pressHit.key, m_dragColumn, m_dragStart, m_dragEnd))
            viewport()->update();
}

// A double click on a block asks for it to be opened. On an empty slot, it selects that row and
// asks for a new appointment there.
void ScheduleWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = Drag::None;
    const Hit h = hitTest(event->position().toPoint());
    if (h.key) {
        Q_EMIT appDblClick(h.key);
    } else if (h.column >= 0 && h.minute >= 0) {
        m_selected = 0;
        setTimeSelection(h.column + 1, h.minute, h.minute + m_increment);
        Q_EMIT timeDblClick();
    }
}

void ScheduleWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->globalPos();
    // A right click selects the block under the pointer. From the keyboard, the menu opens at the
    // centre of the selected block, or at the event's own position when nothing is selected.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const Hit h = hitTest(event->pos());
        if (h.key && h.key != m_selected) {
            m_selected = h.key;
            clearTimeSelection();
            Q_EMIT appSelect(h.key);
        }
    } else if (m_selected) {
        at = viewport()->mapToGlobal(blockRect(m_selected).center());
    }
    QApplication::beep();
    Q_EMIT displayMenu(at);
}

// --- keys ----------------------------------------------------------------------------------

void ScheduleWidget::moveCursor(int dColumn, int dRows, bool widen)
{
    // With no slot selected, the cursor starts on the selected block's column and row, rounded
    // down to a row start, or else on the first column and the top visible row. A call with no
    // movement stops after placing it.
    if (m_selColumn < 1) {
        const Block* b = block(m_selected);
        const int column = b ? b->column : 0;
        const int start = b && !b->allDay ? b->start / m_increment * m_increment
                                          : std::max(0, verticalScrollBar()->value() / rowHeight() * m_increment);
        setTimeSelection(column + 1, start, start + m_increment);
        if (dColumn == 0 && dRows == 0)
            return;
    }
    int column = std::clamp(m_selColumn - 1 + dColumn, 0, m_columns - 1);
    int start = m_selStart, end = m_selEnd;
    if (widen) {
        // Widening moves only the end, which stays at least one row after the start.
        end = std::clamp(end + dRows * m_increment, start + m_increment, kDayMinutes);
    } else {
        // A vertical move collapses the selection to one row. A sideways move keeps its length.
        const int length = dRows != 0 ? m_increment : end - start;
        start = std::clamp(start + dRows * m_increment, 0, kDayMinutes - m_increment);
        end = std::min(start + length, kDayMinutes);
    }
    setTimeSelection(column + 1, start, end);
    // Keep the cursor in sight.
    ensureColumnVisible(column);
    const int top = yOf(start), bottom = yOf(end);
    // Scrolls just enough to bring the top or the bottom of the slot into view.
    if (top < topArea())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (topArea() - top));
    else if (bottom > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + bottom - viewport()->height());
    selectUnderCursor();
}

void ScheduleWidget::selectUnderCursor()
{
    // The cursor on an appointment selects it; on an empty slot, the slot.
    for (const Block& b : m_blocks)
        if (!b.allDay && b.column == m_selColumn - 1 && b.start < m_selEnd
            && m_selStart < std::max(b.end, b.start + 1)) {
            if (b.key != m_selected) {
                m_selected = b.key;
                viewport()->update();
                Q_EMIT appSelect(b.key);
            }
            return;
        }
    // With no block under the cursor, the slot itself is reported through timeSelect.
    m_selected = 0;
    viewport()->update();
    Q_EMIT timeSelect();
}

void ScheduleWidget::shiftSelected(int dColumn, int dRows, bool stretch)
{
    const Block* b = block(m_selected);
    if (!b) {
        QApplication::beep();
        return;
    }
    const int key = b->key;
    int column = b->column + dColumn, start = b->start, end = b->end;
    // Stretching moves only the end, keeping the block at least one increment long. Otherwise the
    // whole block shifts by whole rows.
    if (stretch) {
        end = std::max(start + m_increment, end + dRows * m_increment);
    } else {
        start += dRows * m_increment;
        end += dRows * m_increment;
    }
    // A refused move, such as one past the last column, off the day or of a locked block, beeps.
    if (!moveAppointment(key, column, start, end))
        QApplication::beep();
}

void ScheduleWidget::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int d = event->key() == Qt::Key_Up ? -1 : 1;
        // Ctrl with the arrows moves the selected block, and plain arrows move the cursor. Shift
        // widens only with Up and Down; Left and Right ignore it.
        if (ctrl)
            shiftSelected(0, d, shift);
        else
            moveCursor(0, d, shift);
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int d = event->key() == Qt::Key_Left ? -1 : 1;
        if (ctrl)
            shiftSelected(d, 0, false);
        else
            moveCursor(d, 0, false);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected)
            Q_EMIT appDblClick(m_selected);
        else if (m_selColumn > 0)
            Q_EMIT timeDblClick();
        return;
    case Qt::Key_Insert:
        // Insert places the cursor if there is no slot yet, drops any block selection and asks for
        // a new appointment at the slot.
        if (m_selColumn < 1)
            moveCursor(0, 0, false);
        m_selected = 0;
        Q_EMIT timeDblClick();
        return;
    case Qt::Key_Delete: Q_EMIT deleteRequested(); return;
    default: break;
    }
    const QString typed = event->text();
    // A printable key on an empty slot starts a new appointment with that text. Other keys go to
    // the scroll area, for example to page through the rows.
    if (!ctrl && !typed.isEmpty() && typed.at(0).isPrint() && m_selected == 0 && m_selColumn > 0) {
        Q_EMIT textChange(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool ScheduleWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Hit h = hitTest(help->pos());
        // A tooltip shows the block's time and text, and is hidden over empty space. The event
        // counts as handled in both cases.
        if (const Block* b = block(h.key))
            QToolTip::showText(help->globalPos(), blockText(*b), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ScheduleWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so the dotted slot rectangle appears or disappears with focus.
    viewport()->update();
}

void ScheduleWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ScheduleWidget::announce(int)
{
    // The argument is not used. A Focus notice is sent only while accessibility is active and the
    // widget has focus.
    if (!QAccessible::isActive() || !hasFocus())
        return;
    QAccessibleEvent e(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
}

} // namespace zarn

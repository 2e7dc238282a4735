/*
 * Lays out a row of buttons so that it wraps onto more lines when the width runs short. The items
 * live in m_items, and arrange makes one pass over them: it puts each visible item on the current
 * line until the next one would overflow, then flushes that line. A flush centres the items
 * vertically and shifts them right by shares of the spare width, one share per stretch that came
 * before each item. heightForWidth runs the same pass without placing anything, so the height it
 * measures matches what setGeometry later places. wrapButtonRows walks a tree of layouts and swaps
 * each box that holds only buttons and spacers for one of these layouts, moving the box's items
 * into it.
 */
#include "framework/windows/ButtonRowLayout.h"

#include <algorithm>
#include <vector>

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace zarn {

namespace {

// Only a spacer that expands horizontally counts as a stretch; a fixed spacer is measured as an
// item with its own width.
bool isStretch(QLayoutItem* item)
{
    const QSpacerItem* s = item->spacerItem();
    return s && (s->expandingDirections() & Qt::Horizontal);
}

// A box laid left to right holding two buttons or more and nothing but buttons and spaces.
bool isButtonRow(const QBoxLayout* box)
{
    // Vertical and right-to-left boxes are never treated as button rows.
    if (box->direction() != QBoxLayout::LeftToRight)
        return false;
    int buttons = 0;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        // Spacers of any kind are allowed in the row but are not counted as buttons.
        if (item->spacerItem())
            continue;
        QWidget* w = item->widget();
        if (!w || !(qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)))
            return false;
        ++buttons;
    }
    // A box with one button, or with only spacers, is left as it is.
    return buttons >= 2;
}

// The new layout takes over the row's items, margins and spacing, and its destructor deletes the
// items; the row is left empty for the caller to delete.
ButtonRowLayout* wrappingCopy(QBoxLayout* row)
{
    auto* flow = new ButtonRowLayout;
    flow->setContentsMargins(row->contentsMargins());
    flow->setSpacing(row->spacing());
    // Taking index 0 until takeAt returns null keeps the items in their order.
    while (QLayoutItem* item = row->takeAt(0))
        flow->addItem(item);
    return flow;
}

} // namespace

ButtonRowLayout::ButtonRowLayout(QWidget* parent) : QLayout(parent) {}

ButtonRowLayout::~ButtonRowLayout()
{
    // The layout owns every item added to it.
    qDeleteAll(m_items);
}

void ButtonRowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // Invalidating drops cached sizes, so the parent asks for new hints after the change.
    invalidate();
}

int ButtonRowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* ButtonRowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* ButtonRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ButtonRowLayout::horizontalGap() const
{
    // An explicit spacing serves both directions; otherwise the parent widget's style gives the
    // gap, or 6 pixels when there is no parent widget.
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w) : 6;
}

int ButtonRowLayout::verticalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? w->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, w) : 6;
}

int ButtonRowLayout::arrange(const QRect& rect, bool place) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int gap = horizontalGap();
    // stretchesBefore is the running stretch count at the moment the item joined its line, and
    // flush uses it to decide how far to shift the item.
    struct Placed {
        QLayoutItem* item;
        QSize size;
        int stretchesBefore;
    };
    std::vector<Placed> line;
    int lineWidth = 0;
    int stretches = 0;          // on the line so far
    int stretchesSinceItem = 0; // after its last item: they go with the next item if it wraps
    int y = area.top();
    bool anyLine = false;

    // keptStretches are the stretches that trailed the last item on this line; they carry over and
    // push the first item of the next line.
    const auto flush = [&](int keptStretches) {
        if (line.empty())
            return;
        int height = 0;
        for (const Placed& p : line)
            height = std::max(height, p.size.height());
        // Clamped at 0, so a line wider than the area is never shifted left.
        const int spare = std::max(0, area.width() - lineWidth);
        const int lineStretches = stretches - keptStretches;
        int x = area.left();
        for (const Placed& p : line) {
            // Example: area 300 wide, items 80 wide, gap 6, with one stretch between them:
            // lineWidth is 166 and spare is 134. The first item is shifted by 0; the second is
            // shifted by 134*1/1, so it starts at 86+134=220 and ends flush at 300.
            const int shift =
                lineStretches > 0 ? spare * std::min(p.stretchesBefore, lineStretches) / lineStretches : 0;
            if (place)
                p.item->setGeometry(QRect(QPoint(x + shift, y + (height - p.size.height()) / 2), p.size));
            x += p.size.width() + gap;
        }
        // Every line adds a trailing vertical gap, and the return value subtracts the last one.
        y += height + verticalGap();
        anyLine = true;
        line.clear();
        lineWidth = 0;
        stretches = keptStretches;
    };

    for (QLayoutItem* item : m_items) {
        // Stretches take no room; they only raise the counts.
        if (isStretch(item)) {
            ++stretches;
            ++stretchesSinceItem;
            continue;
        }
        // Hidden items take no room and start no line.
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        // A fixed spacer adds width only, so it never makes a line taller.
        if (item->spacerItem())
            size.setHeight(0);
        int need = line.empty() ? size.width() : lineWidth + gap + size.width();
        // A line wraps only when it already has an item, so an item wider than the area still gets
        // a line to itself.
        if (!line.empty() && need > area.width()) {
            flush(stretchesSinceItem);
            need = size.width();
        }
        line.push_back({item, size, stretches});
        lineWidth = need;
        stretchesSinceItem = 0;
    }
    // The last line keeps all of its stretches, including trailing ones.
    flush(0);
    // With no visible items the height is 0, margins included.
    if (!anyLine)
        return 0;
    return y - verticalGap() - area.top() + margins.top() + margins.bottom();
}

int ButtonRowLayout::heightForWidth(int width) const
{
    // arrange reads only the width and top of the rectangle, so a zero height is enough for
    // measuring.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ButtonRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (isStretch(item) || item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
        ++shown;
    }
    // n items on one line have n-1 gaps between them.
    if (shown > 1)
        width += (shown - 1) * horizontalGap();
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// As narrow as its widest button, which then keeps a line of its own.
QSize ButtonRowLayout::minimumSize() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (isStretch(item) || item->isEmpty())
            continue;
        const QSize s = item->sizeHint().expandedTo(item->minimumSize());
        width = std::max(width, s.width());
        height = std::max(height, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void ButtonRowLayout::setGeometry(const QRect& rect)
{
    // The base class records the rectangle first; arrange then places the items inside it.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void ButtonRowLayout::wrapButtonRows(QLayout* layout)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        // Only nested layouts are examined; widget items are skipped.
        QLayout* inner = layout->itemAt(i)->layout();
        if (!inner)
            continue;
        auto* row = qobject_cast<QBoxLayout*>(inner);
        // Layouts that are not button rows are searched recursively.
        if (!row || !isButtonRow(row)) {
            wrapButtonRows(inner);
            continue;
        }
        // The wrapping row replaces the old one at the same index with the same stretch factor, so
        // the loop simply moves on to i+1.
        if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            const int stretch = box->stretch(i);
            box->takeAt(i);
            box->insertLayout(i, wrappingCopy(row), stretch);
            delete row;
        } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int r = 0, c = 0, rows = 0, columns = 0;
            // The cell and span are read before takeAt, because removal renumbers the grid's
            // items.
            grid->getItemPosition(i, &r, &c, &rows, &columns);
            grid->takeAt(i);
            grid->addLayout(wrappingCopy(row), r, c, rows, columns);
            delete row;
            --i; // the grid's items moved up by one
        }
    }
}

} // namespace zarn

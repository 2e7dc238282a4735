/*
 * Paints list cells through the standard item delegate, swapping in a row's own colours while it
 * is selected. The tree column is drawn here instead: first the background with the text removed,
 * then an arrow in the level's expander slot, then the text elided after it. indentation and
 * expanderRect are static and give the same geometry that paint uses.
 */
#include "framework/list/ListDelegate.h"

#include <cstdlib>

#include <QApplication>
#include <QPainter>

namespace zarn {

int ListDelegate::indentation(const QStyleOptionViewItem& option)
{
    // One tree level is as wide as a line of the font is high.
    return option.fontMetrics.height();
}

QRect ListDelegate::expanderRect(const QRect& cell, int level, const QStyleOptionViewItem& option)
{
    const int step = indentation(option);
    // Level 1 sits at the cell's left edge. With a step of 16, level 3, or -3 when contracted,
    // puts the expander 32 pixels in and 16 wide.
    return QRect(cell.left() + (std::abs(level) - 1) * step, cell.top(), step, cell.height());
}

void ListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The row's colours replace the palette's highlight only while the row is selected, and only
    // those colours the row gives.
    if (option->state & QStyle::State_Selected) {
        const QVariant bg = index.data(SelectedBackgroundRole);
        const QVariant fg = index.data(SelectedForegroundRole);
        if (bg.isValid())
            option->palette.setColor(QPalette::Highlight, bg.value<QColor>());
        if (fg.isValid())
            option->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    }
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int level = index.data(TreeLevelRole).toInt();
    // Cells outside the tree column, which have level 0, are painted as usual.
    if (level == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background across its whole width, then the expander and the
    // text moved in by the level.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect expander = expanderRect(option.rect, level, opt);
    const QString text = opt.text;
    // Clearing the text makes the style draw only the background and the selection; the text
    // itself is drawn below, moved in past the expander.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (index.data(TreeBranchRole).toBool()) {
        QStyleOption arrow;
        arrow.rect = expander;
        arrow.palette = opt.palette;
        arrow.state = QStyle::State_Enabled;
        // A negative level marks a contracted node and gets a right arrow; an expanded node gets a
        // down arrow.
        style->drawPrimitive(level > 0 ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow,
                             painter, widget);
    }
    QRect textRect = option.rect;
    textRect.setLeft(expander.right() + 2);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QVariant fg = index.data(Qt::ForegroundRole);
    // The row's own text colour applies only to unselected rows; selected rows keep the
    // highlighted text colour.
    if (!(opt.state & QStyle::State_Selected) && fg.isValid())
        painter->setPen(fg.value<QColor>());
    painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

} // namespace zarn

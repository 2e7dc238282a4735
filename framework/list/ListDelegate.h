#pragma once

#include <QStyledItemDelegate>

namespace zarn {

// Paints a list's cells: the selected rows in the colours the rows carry,
// and the tree column indented by level with an expander on nodes that
// have children.
class ListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Roles the list answers besides the standard ones.
    enum Role {
        SelectedBackgroundRole = Qt::UserRole + 1,
        SelectedForegroundRole,
        TreeLevelRole,  // the row's level in the tree column; 0 elsewhere
        TreeBranchRole, // the row has children
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Width of one tree level.
    static int indentation(const QStyleOptionViewItem& option);
    // Where the expander of a row at `level` sits in a cell.
    static QRect expanderRect(const QRect& cell, int level, const QStyleOptionViewItem& option);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace zarn

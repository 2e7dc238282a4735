#include "framework/list/ListRowModel.h"

#include <algorithm>

#include "framework/list/EditListClass.h"

namespace zarn {

ListRowModel::ListRowModel(const EditListClass& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}

int ListRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    return m_list.cellData(m_rows[std::size_t(index.row())], index.column() + 1, role);
}

QVariant ListRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    return m_list.headerData(section + 1, role);
}

void ListRowModel::setColumnCount(int columns)
{
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void ListRowModel::replaceRows(std::vector<DisplayRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ListRowModel::appendRows(std::vector<DisplayRow> rows)
{
    insertRowsAt(int(m_rows.size()), std::move(rows));
}

void ListRowModel::insertRowsAt(int position, std::vector<DisplayRow> rows)
{
    if (rows.empty())
        return;
    position = std::clamp(position, 0, int(m_rows.size()));
    beginInsertRows({}, position, position + int(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + position, std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void ListRowModel::mergeRows(std::vector<DisplayRow> rows, const std::vector<int>& before)
{
    const int n = int(m_rows.size());
    const int k = int(rows.size());
    if (k == 0 || int(before.size()) != k)
        return;
    if (before.front() >= n) {
        insertRowsAt(n, std::move(rows));
        return;
    }
    // In at the end first, then one move into place: a row count may not change in a layout change.
    beginInsertRows({}, n, n + k - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (int j = 0; j < k; ++j)
        rows[std::size_t(j)] = std::move(m_rows[std::size_t(n + j)]);
    // From the end: row i goes behind every new row placed before it.
    int i = n - 1;
    int j = k - 1;
    for (int w = n + k - 1; j >= 0; --w) {
        if (i >= 0 && i >= before[std::size_t(j)])
            m_rows[std::size_t(w)] = std::move(m_rows[std::size_t(i--)]);
        else
            m_rows[std::size_t(w)] = std::move(rows[std::size_t(j--)]);
    }
    const auto newPosition = [&](int row) {
        if (row >= n)
            return before[std::size_t(row - n)] + (row - n);
        return row + int(std::upper_bound(before.begin(), before.end(), row) - before.begin());
    };
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& x : old)
        moved.push_back(x.row() < n + k ? index(newPosition(x.row()), x.column()) : QModelIndex());
    changePersistentIndexList(old, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<DisplayRow> ListRowModel::takeRows()
{
    beginResetModel();
    std::vector<DisplayRow> rows;
    rows.swap(m_rows);
    endResetModel();
    return rows;
}

void ListRowModel::freeTakenRows(std::vector<DisplayRow> taken)
{
    taken.clear();
    if (taken.capacity() <= m_rows.capacity())
        return;
    // The same rows in the same order: nothing the view holds changes.
    taken.insert(taken.end(), std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
    m_rows.swap(taken);
}

void ListRowModel::removeRowsAt(int position, int count)
{
    if (count <= 0 || position < 0 || position + count > int(m_rows.size()))
        return;
    beginRemoveRows({}, position, position + count - 1);
    m_rows.erase(m_rows.begin() + position, m_rows.begin() + position + count);
    endRemoveRows();
}

void ListRowModel::reorder(const std::vector<int>& order)
{
    // Rows already in that order (read in the order they sort in) stay where they are.
    bool same = order.size() == m_rows.size();
    for (std::size_t i = 0; same && i < order.size(); ++i)
        same = order[i] == int(i);
    if (same)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    std::vector<DisplayRow> sorted;
    sorted.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_rows[std::size_t(order[i])]));
        newPosition[std::size_t(order[i])] = int(i);
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(i.row() < int(newPosition.size()) ? index(newPosition[std::size_t(i.row())], i.column())
                                                          : QModelIndex());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListRowModel::rowsChanged(int first, int last)
{
    if (m_rows.empty() || m_columns == 0 || last < first)
        return;
    first = std::clamp(first, 0, int(m_rows.size()) - 1);
    last = std::clamp(last, 0, int(m_rows.size()) - 1);
    Q_EMIT dataChanged(index(first, 0), index(last, m_columns - 1));
}

void ListRowModel::headersChanged()
{
    if (m_columns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

} // namespace zarn

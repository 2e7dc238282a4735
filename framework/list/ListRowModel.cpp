/*
 * Holds the list's rows as a table model, while EditListClass answers every cell and heading with
 * columns numbered from 1 on its side. Each change comes in through a method that sends the
 * matching Qt notification. Whole replacements send a reset, ranges send insert or remove signals,
 * and a reorder sends a layout change that carries persistent indexes along.
 */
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
    // The view's column 0 is the list's column 1.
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
    // For example, three rows inserted at position 5 announce rows 5 to 7.
    beginInsertRows({}, position, position + int(rows.size()) - 1);
    // Into no rows (a held load's rows coming in at its end) the vector is
    // taken whole rather than copied into a second one as large.
    if (m_rows.empty() && m_rows.capacity() <= rows.capacity())
        m_rows = std::move(rows);
    else
        m_rows.insert(m_rows.begin() + position, std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
    endInsertRows();
}

std::vector<DisplayRow> ListRowModel::takeRows()
{
    beginResetModel();
    std::vector<DisplayRow> rows;
    // Swapping leaves the model with no rows and hands the old vector out whole, without copying
    // it.
    rows.swap(m_rows);
    endResetModel();
    return rows;
}

void ListRowModel::freeTakenRows(std::vector<DisplayRow> taken)
{
    taken.clear();
    // Only a larger buffer is kept: the current rows move into the storage of the taken vector,
    // and the smaller buffer is released when taken goes out of scope.
    if (taken.capacity() <= m_rows.capacity())
        return;
    // The same rows in the same order: nothing the view holds changes.
    taken.insert(taken.end(), std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
    m_rows.swap(taken);
}

void ListRowModel::removeRowsAt(int position, int count)
{
    // A range that does not lie wholly inside the rows is ignored.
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
    // order[i] is the old index of the row that goes to position i, and newPosition is its
    // inverse. For example, order {2,0,1} puts old row 2 first and gives newPosition {1,2,0}.
    // order must name each row once.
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
    // For example, first -2 and last 40 on 10 rows repaint rows 0 to 9 in every column.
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

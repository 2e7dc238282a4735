#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "framework/list/ListQueues.h"

namespace zarn {

class EditListClass;

// The display rows of a list as a Qt model. The rows are plain values the
// list builds and orders itself; what a cell shows is the list's to say
// (EditListClass::cellData), so derived lists can change it.
class ListRowModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    ListRowModel(const EditListClass& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<DisplayRow>& rows() const { return m_rows; }
    // For changes that keep the number and order of rows; call rowsChanged after.
    std::vector<DisplayRow>& rows() { return m_rows; }
    int count() const { return int(m_rows.size()); }

    void setColumnCount(int columns);
    void replaceRows(std::vector<DisplayRow> rows);
    void appendRows(std::vector<DisplayRow> rows);
    void insertRowsAt(int position, std::vector<DisplayRow> rows);
    // No rows; the rows held are handed back for the caller to free when it suits.
    [[nodiscard]] std::vector<DisplayRow> takeRows();
    // Frees rows taken before, keeping their room for the rows to come when it is the larger.
    void freeTakenRows(std::vector<DisplayRow> taken);
    void removeRowsAt(int position, int count);
    // Room for `rows` rows, so a long load does not move the rows it holds as it grows.
    void reserve(std::size_t rows) { m_rows.reserve(rows); }
    // Puts the rows in the order of `order` (new position -> old position).
    void reorder(const std::vector<int>& order);
    void rowsChanged(int first, int last);
    void headersChanged();

private:
    const EditListClass& m_list;
    std::vector<DisplayRow> m_rows;
    int m_columns = 0;
};

} // namespace zarn

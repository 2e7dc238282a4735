#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QString>

#include "framework/list/EditListClass.h"

namespace zarn {

// A read-only list over rows the window makes itself: rows joined from
// several tables, or figures computed for a period. The list owns its rows
// and fills them again through `fill` at every full load (when the window
// opens, a forced reset, F5), so the window keeps no queue of its own and
// gets the list class's keys, Edit menu, sorting, grouping, summary columns,
// printing and export. A row is a plain struct with a unique number.
//
//     struct Row { int32_t code = 0; int32_t date = 0; Decimal total{0, 2}; QString note; };
//     RowListClass<Row> m_list;
//     m_list.InitRows(*this, &Row::code, [this](std::vector<Row>& rows) { return readRows(rows); },
//                     {.list = m_view}, QStringLiteral("Receipts"));
//     m_list.AddRowColumn(1, "REC:Code", "Receipt", "@n08b", &Row::code);
//     m_list.AddRowColumn(2, "REC:Date", "Date", "@d17b", &Row::date);
//     m_list.AddRowColumn(3, "LOC:Total", "Total", "@n$-17.2b", &Row::total);
//     m_list.AddSummaryColumn("LOC:Total", SummaryColumn::Operation::Sum);
//
// A failed fill keeps the rows it read and says once that the list is not whole.
template <class Row>
class RowListClass : public EditListClass {
public:
    // Fills `rows` (empty on entry); a failure is reported and the rows read stay.
    using Fill = std::function<Status(std::vector<Row>&)>;

    explicit RowListClass(QObject* parent = nullptr) : EditListClass(parent) {}

    // Sets the list up on `window`: its rows are numbered by `id`, `controls`
    // name the view (and the buttons the list enables, if any). A window with
    // more than one list gives each its own `settingsName`. `text`, when
    // given, is the row's free text, shown in the column that asks for it.
    void InitRows(AppWindowManager& window, int32_t Row::*id, Fill fill, const Controls& controls,
                  const QString& settingsName = {}, std::function<QString(const Row&)> text = {})
    {
        m_fill = std::move(fill);
        if (!settingsName.isEmpty())
            setSettingsName(settingsName);
        InitQueue<Row>(window, m_rows, id, false, std::move(text));
        SetQueueFields();
        SetControls(controls);
        SetHotKeys();
    }

    // A column showing a member of the row; its type follows the member's
    // (a LONG shown through a date picture is a DATE). `group` is the heading
    // of the columns it belongs with, if any.
    template <class V>
    void AddRowColumn(int column, const QString& name, const QString& heading, const QString& picture, V Row::*member,
                      int width = 0, const QString& group = {})
    {
        AddRowColumn(
            column, name, heading, picture, [member](const Row& r) { return FieldValue(r.*member); },
            typeOf<V>(picture), width, group);
    }
    // A column whose value the list computes from the row.
    void AddRowColumn(int column, const QString& name, const QString& heading, const QString& picture,
                      std::function<FieldValue(const Row&)> value, const QString& type, int width = 0,
                      const QString& group = {})
    {
        AddColumn(column, {.FIELDNAME = name,
                           .FIELDDESC = heading,
                           .FIELDDATATYPE = type,
                           .PICTURESTR = picture,
                           .value = [this, value = std::move(value)] { return value(record<Row>()); },
                           .group = group,
                           .width = width});
    }
    // A hidden value carried with every row (for sorting, colours, totals).
    template <class V>
    void AddRowField(const QString& name, V Row::*member)
    {
        AddField({.FIELDID = -1, .FIELDNAME = name, .FIELDDATATYPE = typeOf<V>({}), .value = [this, member] {
                      return FieldValue(record<Row>().*member);
                  }});
    }

    // The rows of the last fill, in the order they were made.
    const std::vector<Row>& heldRows() const { return m_rows; }
    // The selected row; null when none is selected.
    const Row* current() const
    {
        const int32_t id = selectedRecord();
        if (selectedRow() == 0)
            return nullptr;
        for (const Row& r : m_rows)
            if (source()->recordId(&r) == id)
                return &r;
        return nullptr;
    }

    // Selects the row numbered `id` (the load finished first); false when it is not listed.
    bool selectRecord(int32_t id)
    {
        finishLoading();
        if (LocateRow(id, 0) != Level::Done)
            return false;
        TakeNewSelection(0);
        return selectedRecord() == id;
    }

    QueueAnswer UpdateQueue(int32_t recordId, int32_t subId, QueueAction action) override
    {
        if (action == QueueAction::ReloadAll && !isEditing() && m_fill) {
            std::vector<Row> rows;
            const Status s = m_fill(rows);
            m_rows = std::move(rows);
            const QueueAnswer answer = EditListClass::UpdateQueue(recordId, subId, action);
            reportReadFailure(s);
            return answer;
        }
        return EditListClass::UpdateQueue(recordId, subId, action);
    }

    // Nothing is inserted, changed or deleted through the list itself.
    bool IsEditable() override { return false; }

private:
    template <class V>
    static QString typeOf(const QString& picture)
    {
        if constexpr (std::is_same_v<V, Decimal>)
            return QStringLiteral("DECIMAL");
        else if constexpr (std::is_integral_v<V>)
            return picture.startsWith(QLatin1String("@d"), Qt::CaseInsensitive) ? QStringLiteral("DATE")
                                                                                : QStringLiteral("LONG");
        else
            return QStringLiteral("STRING");
    }

    std::vector<Row> m_rows;
    Fill m_fill;
};

} // namespace zarn

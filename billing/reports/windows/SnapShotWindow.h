#pragma once

#include <vector>

#include "billing/reports/SnapShot.h"
#include "framework/list/RowListClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;

namespace zarn {

class ThreadManagerClass;

// "Snap Shot": the practice's activity period by period (weeks, months or
// quarters) from the data file's own tables, each column for the period and
// cumulated; the buttons open the day book, the invoices, receive money and
// spend money for the selected period. Only the period type is remembered.
class SnapShotWindow final : public AppWindowManager {
    Q_OBJECT

public:
    // The periods, read-only, with the list class's sorting, report and export.
    class List final : public RowListClass<SnapShotRow> {
    public:
        explicit List(SnapShotWindow& window) : RowListClass<SnapShotRow>(&window), m_window(window) {}
        // "Snap Shot between 1 Jul 25 and 31 Dec 25 grouped by Month".
        QString GetTitle() override;
        QVariant headerData(int listColumn, int role) const override;
        Level TakeNewSelection(int row) override;

    private:
        SnapShotWindow& m_window;
    };

    // today: the day the default dates follow.
    explicit SnapShotWindow(int32_t today = 0);

    Level Init() override;
    void Kill() override;
    void Reset(bool force) override;

    const SnapShotOptions& options() const { return m_options; }
    const std::vector<SnapShotRow>& rows() const { return m_list.heldRows(); }

    QComboBox* periodType() const { return m_type; }
    QCheckBox* gstIncluded() const { return m_gst; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QCheckBox* excludeProBono() const { return m_proBono; }
    QCheckBox* excludeDisbursements() const { return m_disb; }
    List& list() { return m_list; }
    QTableView* table() const { return m_table; }
    // "Work Details", "Invoices", "Receipts", "Money Spent", "Write Offs", "Money Received".
    QPushButton* button(int i) const { return m_buttons.at(std::size_t(i)); }

    // The procedure and arguments a detail button starts for the selected row.
    struct Start {
        QString procedure;
        QVariantList args;
    };
    Start detailStart(int button) const;

protected:
    // Back from a detail window (or any other), the figures are read again.
    void GainFocus() override;

private:
    void takeOptions();
    void refresh();
    Status fill(std::vector<SnapShotRow>& rows);
    void updateButtons();
    void openDetail(int button);

    SnapShotOptions m_options;
    bool m_loading = false;
    QComboBox* m_type;
    QCheckBox* m_gst;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_proBono;
    QCheckBox* m_disb;
    QTableView* m_table;
    List m_list;
    std::vector<QPushButton*> m_buttons;
};

void registerSnapShotWindow(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <vector>

#include "framework/windows/AppWindowManager.h"
#include "ledger/reports/SnapShot.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace zarn {

class ThreadManagerClass;

// "Snap Shot": the practice's activity period by period (weeks, months or
// quarters) from the data file's own tables, each column for the period and
// cumulated; the buttons open the day book, the invoices, receive money and
// spend money for the selected period. Only the period type is remembered.
class SnapShotWindow final : public AppWindowManager {
    Q_OBJECT

public:
    // today: the day the default dates follow.
    explicit SnapShotWindow(int32_t today = 0);

    Level Init() override;
    void Kill() override;
    void Reset(bool force) override;

    const SnapShotOptions& options() const { return m_options; }
    const std::vector<SnapShotRow>& rows() const { return m_rows; }

    QComboBox* periodType() const { return m_type; }
    QCheckBox* gstIncluded() const { return m_gst; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QCheckBox* excludeProBono() const { return m_proBono; }
    QCheckBox* excludeDisbursements() const { return m_disb; }
    QTableWidget* list() const { return m_list; }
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
    void openDetail(int button);

    SnapShotOptions m_options;
    std::vector<SnapShotRow> m_rows;
    bool m_loading = false;
    QComboBox* m_type;
    QCheckBox* m_gst;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_proBono;
    QCheckBox* m_disb;
    QTableWidget* m_list;
    std::vector<QPushButton*> m_buttons;
};

void registerSnapShotWindow(ThreadManagerClass& tm);

} // namespace zarn

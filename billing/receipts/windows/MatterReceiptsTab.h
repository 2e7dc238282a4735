#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

#include "framework/list/RowListClass.h"
#include "platform/Decimal.h"

class QLabel;
class QShowEvent;
class QPushButton;
class QTableView;

namespace zarn {

class AppWindowManager;

// The "Receipts and Credits" tab of a matter's time and billing window: every
// receipt that pays the matter's invoices or holds its own or its firm's
// credits, with the receipt buttons and the matter's received value. The
// list is the window's: it reloads with the window's forced resets, and its
// Edit menu (copy, export, report) shows in the window's menu bar while the
// tab is shown.
//
//     auto* tab = new MatterReceiptsTab(*this, jobCode);
//     sheet->addTab(tab, QStringLiteral("&Receipts and Credits"));
//     connect(tab, &MatterReceiptsTab::receiptsChanged, this, [this] { Reset(true); });
class MatterReceiptsTab : public QWidget {
    Q_OBJECT

public:
    // A receipt as the list shows it.
    struct Row {
        int32_t IncomeCode = 0;
        int32_t IncomeDate = 0;
        Decimal ReceiptTotal{0, 2}; // amount + GST
        QString IncomeType;
        QString ReceiptAllocations;
        QString Note;
    };
    class List final : public RowListClass<Row> {
    public:
        explicit List(MatterReceiptsTab& tab) : RowListClass<Row>(&tab), m_tab(tab) {}
        // The receipt's own record is read again: one removed since the load is said so.
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level TakeMouseClick(Click click, int row, int column) override;
        Level TakeNewSelection(int row) override;
        void SetButtonStates() override;
        void DisableRecordButtons() override;

    private:
        MatterReceiptsTab& m_tab;
    };

    MatterReceiptsTab(AppWindowManager& window, int32_t jobCode, QWidget* parent = nullptr);

    int32_t jobCode() const { return m_job; }
    List& list() { return m_list; }
    QTableView* table() const { return m_table; }
    // The selected receipt's number; 0 when none is selected.
    int32_t selectedReceipt() const;
    bool selectReceipt(int32_t receiptCode);

    QLabel* totalReceiptsLabel() const { return m_totalReceipts; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* viewButton() const { return m_view; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* documentsButton() const { return m_documents; }

    // Sum of the listed receipts, GST included (the list's "Total" summary).
    Decimal listedTotal() const { return m_sum; }

public Q_SLOTS:
    // Reads the matter's receipts again, at once.
    void reload();

Q_SIGNALS:
    // An action may have changed receipts or invoices: the window reloads.
    void receiptsChanged();

protected:
    // A shown tab gives its text column the room the other columns leave.
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    void changed();
    void showReceived();

    AppWindowManager& m_window;
    int32_t m_job;
    QTableView* m_table;
    List m_list;
    QLabel* m_totalReceipts;
    QPushButton* m_new;
    QPushButton* m_view;
    QPushButton* m_delete;
    QPushButton* m_generate;
    QPushButton* m_documents;
    Decimal m_sum{0, 2};
};

} // namespace zarn

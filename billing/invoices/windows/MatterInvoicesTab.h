#pragma once

#include <cstdint>

#include <QColor>
#include <QWidget>

#include "dictionary/tables/Invoice.h"
#include "framework/list/EditListClass.h"
#include "platform/Decimal.h"

class QLabel;
class QShowEvent;
class QPushButton;
class QTableView;

namespace zarn {

class AppWindowManager;

// The "Invoices" tab of a matter's time and billing window: the matter's
// invoices with their totals, ageing colours (interest invoices in green),
// and the invoice buttons. The list is the window's (over the matter's
// invoices in the Invoice table): it reloads with the window's forced resets,
// and its Edit menu (copy, export, report, filter) shows in the window's menu
// bar while the tab is shown.
//
//     auto* tab = new MatterInvoicesTab(*this, jobCode);
//     sheet->addTab(tab, QStringLiteral("&Invoices"));
//     connect(tab, &MatterInvoicesTab::invoicesChanged, this, [this] { Reset(true); });
class MatterInvoicesTab : public QWidget {
    Q_OBJECT

public:
    class List final : public EditListClass {
    public:
        explicit List(MatterInvoicesTab& tab) : EditListClass(&tab), m_tab(tab) {}
        Filter GetFilter() override;
        Level FormatRecord() override;
        QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
        bool IsEditable() override { return false; }
        Level TakeMouseClick(Click click, int row, int column) override;
        Level TakeNewSelection(int row) override;
        void SetButtonStates() override;
        void DisableRecordButtons() override;

        Decimal Total{0, 2}; // LOC:Total, the invoice with its GST
        int32_t Age = 0;     // days the outstanding amount is old; 0 when paid

    private:
        MatterInvoicesTab& m_tab;
    };

    MatterInvoicesTab(AppWindowManager& window, int32_t jobCode, QWidget* parent = nullptr);

    int32_t jobCode() const { return m_job; }
    List& list() { return m_list; }
    QTableView* table() const { return m_table; }
    // The selected invoice's number; 0 when none is selected.
    int32_t selectedInvoice() const;
    bool selectInvoice(int32_t invoiceCode);

    QLabel* invoiceTotalLabel() const { return m_invoiceTotal; }
    QLabel* receivedLabel() const { return m_received; }
    QLabel* outstandingLabel() const { return m_outstanding; }
    QLabel* estimateLabel() const { return m_estimate; }
    QPushButton* viewButton() const { return m_view; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* receiptButton() const { return m_receipt; }
    QPushButton* documentsButton() const { return m_documents; }

    Decimal invoiceTotal() const { return m_sumTotal; }
    Decimal receivedTotal() const { return m_sumReceived; }
    Decimal outstandingTotal() const { return m_sumOutstanding; }

    // The colour of the "Outstanding" text of an invoice on `today`: invalid
    // when it keeps the list's own (paid, or at most 30 days old).
    static QColor ageColour(const Invoice& inv, int32_t today);
    // The text colour of an interest invoice's columns (all but the comment).
    static QColor interestColour(bool selected);

public Q_SLOTS:
    // Reads the matter's invoices again, at once, and recomputes the totals.
    void reload();

Q_SIGNALS:
    // An action may have changed invoices or receipts: the window reloads.
    void invoicesChanged();

protected:
    // A shown tab gives its text column the room the other columns leave.
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    void showEstimate();

    AppWindowManager& m_window;
    int32_t m_job;
    QTableView* m_table;
    List m_list;
    QLabel* m_invoiceTotal;
    QLabel* m_received;
    QLabel* m_outstanding;
    QLabel* m_estimate;
    QPushButton* m_view;
    QPushButton* m_delete;
    QPushButton* m_receipt;
    QPushButton* m_generate;
    QPushButton* m_documents;
    Decimal m_sumTotal{0, 2};
    Decimal m_sumReceived{0, 2};
    Decimal m_sumOutstanding{0, 2};
};

} // namespace zarn

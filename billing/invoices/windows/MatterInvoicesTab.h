#pragma once

#include <cstdint>

#include <QColor>
#include <QWidget>

#include "dictionary/tables/Invoice.h"
#include "platform/Decimal.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zarn {

class ThreadContext;

// The "Invoices" tab of a matter's time and billing window: the matter's
// invoices with their totals, ageing colours (interest invoices in green),
// and the invoice buttons. Self-contained: give it the window's context and
// the matter, put it on the tab, and call reload() whenever the window's
// lists reload.
//
//     auto* tab = new MatterInvoicesTab(context(), jobCode, this);
//     sheet->addTab(tab, QStringLiteral("&Invoices"));
//     connect(tab, &MatterInvoicesTab::invoicesChanged, this, [this] { Reset(true); });
class MatterInvoicesTab : public QWidget {
    Q_OBJECT

public:
    MatterInvoicesTab(ThreadContext& ctx, int32_t jobCode, QWidget* parent = nullptr);

    int32_t jobCode() const { return m_job; }
    QTableWidget* list() const { return m_list; }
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
    // Reads the matter's invoices again and recomputes the totals.
    void reload();

Q_SIGNALS:
    // An action may have changed invoices or receipts: the window reloads.
    void invoicesChanged();

private:
    void updateButtons();

    ThreadContext& m_ctx;
    int32_t m_job;
    QTableWidget* m_list;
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

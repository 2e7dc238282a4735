#pragma once

#include <QtGlobal>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Invoice.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zarn {

class DateField;
class MoneyField;

// The form "View Invoice" for one invoice: its header, work, receipts and
// write-offs and interest invoices. With request Change its dates and comment
// can be saved (the journal entry follows them); in any request the
// outstanding balance can be written off. With `writeOff` it opens on the
// receipts and starts the write-off at once. Checks the "Invoices" rights
// itself. Answers Completed when something was saved (also left in
// GlobalResponse). The window registry starts it by the name "UpdateInvoice"
// with the caller, the write-off flag and the invoice number.
Response UpdateInvoice(ThreadContext& ctx, Request request, qint32 invoiceCode, bool writeOff,
                       QWidget* parent = nullptr);

class UpdateInvoiceWindow final : public AppFormManager {
    Q_OBJECT

public:
    UpdateInvoiceWindow(ThreadContext& ctx, const Invoice& invoice, bool change, QWidget* parent = nullptr);

    void save();
    void startWriteOff();
    void saveWriteOff();
    void endWriteOff();
    void invoiceDateAccepted();
    bool changedData() const { return m_changed; }

    DateField* invoiceDateField() const { return m_date; }
    DateField* dueDateField() const { return m_due; }
    QPlainTextEdit* commentField() const { return m_comment; }
    QTabWidget* sheet() const { return m_sheet; }
    QTableWidget* itemsList() const { return m_items; }
    QTableWidget* receiptsList() const { return m_receipts; }
    QTableWidget* interestList() const { return m_interest; }
    QPushButton* writeOffButton() const { return m_writeOff; }
    MoneyField* writeOffAmount() const { return m_amount; }
    QPushButton* writeOffSave() const { return m_woSave; }
    QPushButton* writeOffCancel() const { return m_woCancel; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* outstandingLabel() const { return m_outstanding; }

private:
    void build();
    void reload();
    void showAmounts();

    Invoice m_invoice;
    bool m_change = false;
    bool m_changed = false;
    // Whether the header was changed before a write-off began.
    bool m_typedBeforeWriteOff = false;
    QString m_matterName;
    QString m_clientName;
    DateField* m_date = nullptr;
    DateField* m_due = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QTabWidget* m_sheet = nullptr;
    QTableWidget* m_items = nullptr;
    QTableWidget* m_receipts = nullptr;
    QTableWidget* m_interest = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_gst = nullptr;
    QLabel* m_grand = nullptr;
    QLabel* m_receiptsTotal = nullptr;
    QLabel* m_outstanding = nullptr;
    QPushButton* m_writeOff = nullptr;
    QLabel* m_amountPrompt = nullptr;
    MoneyField* m_amount = nullptr;
    QPushButton* m_woSave = nullptr;
    QPushButton* m_woCancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zarn

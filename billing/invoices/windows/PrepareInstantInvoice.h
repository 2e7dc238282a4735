#pragma once

#include <QtGlobal>

#include "billing/invoices/InvoicePreparation.h"
#include "framework/windows/AppFormManager.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zarn {

class DateField;
class MoneyField;
class ThreadContext;
struct TimeEntryPrice;

// "Prepare Instant Invoice": one fee of a matter that was never recorded as
// work, billed at once. Save writes the new time item and its invoice and
// posts it in one transaction; the invoice prints once the form has closed.
// Answers the invoice's number, 0 when none was made (the response is also
// left in GlobalResponse). The window registry starts it by the name
// "PrepareInstantInvoice" with the caller and the matter's code.
qint32 PrepareInstantInvoice(ThreadContext& ctx, qint32 jobCode, QWidget* parent = nullptr);
qint32 PrepareInstantInvoice(qint32 jobCode);

class PrepareInstantInvoiceWindow final : public AppFormManager {
    Q_OBJECT

public:
    PrepareInstantInvoiceWindow(ThreadContext& ctx, InstantInvoiceDraft draft, QWidget* parent = nullptr);

    int32_t savedInvoice() const { return m_saved; }
    const InstantInvoiceDraft& draft() const { return m_draft; }

    void save();
    // What leaving each priced field does (the form calls them on editing).
    void quantityAccepted();
    bool typeAccepted();
    void priceAccepted();
    void priceIncGSTAccepted();

    QLineEdit* numberField() const { return m_number; }
    DateField* invoiceDateField() const { return m_date; }
    DateField* dueDateField() const { return m_due; }
    QPlainTextEdit* textField() const { return m_text; }
    MoneyField* quantityField() const { return m_quantity; }
    QComboBox* typeField() const { return m_type; }
    MoneyField* priceField() const { return m_price; }
    MoneyField* priceIncGSTField() const { return m_priceInc; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* gstLabel() const { return m_gst; }

private:
    void showAmounts();
    void setPrice(const TimeEntryPrice& p);
    void takeScreenValues();

    InstantInvoiceDraft m_draft;
    Decimal m_rate{1000, 2};
    int32_t m_dueOffset = 0;
    int32_t m_saved = 0;
    QLineEdit* m_number;
    DateField* m_date;
    DateField* m_due;
    QPlainTextEdit* m_text;
    MoneyField* m_quantity;
    QComboBox* m_type;
    MoneyField* m_price;
    MoneyField* m_priceInc;
    QPlainTextEdit* m_comment;
    QLabel* m_exTotal;
    QLabel* m_gst;
    QLabel* m_total;
};

} // namespace zarn

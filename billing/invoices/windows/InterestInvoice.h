#pragma once

#include <QtGlobal>

#include "billing/invoices/InvoiceChanges.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QPushButton;

namespace zarn {

class DateField;
class MoneyField;

// "Calculate Interest" for an overdue invoice (an interest invoice stands for
// its parent). Checks the "Invoices" edit right itself. Answers the new
// interest invoice's number, or 0; after one is made its credits are offered.
qint32 PrepareInterestInvoice(ThreadContext& ctx, qint32 invoiceCode, QWidget* parent = nullptr);

class InterestInvoiceWindow final : public AppFormManager {
    Q_OBJECT

public:
    InterestInvoiceWindow(ThreadContext& ctx, InterestDraft draft, QWidget* parent = nullptr);

    // Takes the rate and the date from the screen and computes the interest again.
    void recalculate();
    void create();
    qint32 created() const { return m_created; }

    MoneyField* rateField() const { return m_rate; }
    DateField* upToField() const { return m_upTo; }
    MoneyField* interestField() const { return m_interest; }
    QPushButton* createButton() const { return m_create; }

private:
    InterestDraft m_draft;
    qint32 m_created = 0;
    MoneyField* m_rate = nullptr;
    DateField* m_upTo = nullptr;
    MoneyField* m_interest = nullptr;
    QPushButton* m_create = nullptr;
};

} // namespace zarn

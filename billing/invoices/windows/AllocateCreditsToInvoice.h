#pragma once

#include <cstdint>

#include <QDialog>

#include "billing/receipts/Receipts.h"

class QLabel;
class QTableWidget;

namespace zarn {

class MoneyField;
class ThreadContext;

// "Unused Credits": offers the matter's and its firm's unused credits for an
// invoice, filled in up to what is outstanding; Save applies the chosen
// amounts. With flag 0 nothing shows when there is no credit (the invoice
// forms); flag 1 always opens it (the invoice list). Checks the "Receive
// Money" access right itself.
void AllocateCreditsToInvoice(ThreadContext& ctx, int32_t invoiceCode, uint8_t flag);

class UnusedCreditsWindow final : public QDialog {
    Q_OBJECT

public:
    UnusedCreditsWindow(ThreadContext& ctx, CreditDraft draft, QWidget* parent = nullptr);

    const CreditDraft& draft() const { return m_draft; }
    QTableWidget* list() const { return m_list; }
    MoneyField* amountField() const { return m_amount; }
    QLabel* usedLabel() const { return m_used; }

    void autoAllocate();
    void amountAccepted();
    void save();

private:
    void showList();
    void showTotals();

    ThreadContext& m_ctx;
    CreditDraft m_draft;
    QTableWidget* m_list;
    MoneyField* m_amount;
    QLabel* m_outstanding;
    QLabel* m_used;
    QLabel* m_total;
};

// The "Unused Credits" window the last call opened (for tests).
UnusedCreditsWindow* lastUnusedCreditsWindow();

} // namespace zarn

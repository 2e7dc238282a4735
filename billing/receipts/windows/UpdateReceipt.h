#pragma once

#include <QtGlobal>

#include "billing/receipts/Receipts.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppFormManager.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zarn {

class DateField;
class MoneyField;

// The receipt form ("Receipt"): a new receipt of a matter (request Insert,
// `code` the matter), an existing one shown read-only (View, `code` the
// receipt) or removed after a question (Delete, `code` the receipt; no
// window). Checks the "Receive Money" rights itself. Answers Completed when a
// receipt was saved or removed, else Cancelled (also left in GlobalResponse).
// After a save it offers to print the receipt. Changing a receipt is refused.
// The window registry starts it by the name "UpdateReceipt" with the caller,
// the request (1 insert, 3 delete, 6 view) and the matter or receipt code.
Response UpdateReceipt(ThreadContext& ctx, Request request, qint32 code, QWidget* parent = nullptr);

class UpdateReceiptWindow final : public AppFormManager {
    Q_OBJECT

public:
    // A new receipt from its draft.
    UpdateReceiptWindow(ThreadContext& ctx, ReceiptDraft draft, QWidget* parent = nullptr);
    // An existing receipt, read-only.
    UpdateReceiptWindow(ThreadContext& ctx, const Income& receipt, QWidget* parent = nullptr);

    int32_t savedReceipt() const { return m_saved; }
    const ReceiptDraft& draft() const { return m_draft; }

    void save();
    // What accepting each field does (the form calls them on editing).
    void amountAccepted();
    bool numberAccepted();
    void appliedAccepted();
    void showWhatChanged(uint8_t showWhat);
    void clearAllocations();
    void autoAllocate();

    QLineEdit* numberField() const { return m_number; }
    DateField* dateField() const { return m_date; }
    MoneyField* amountField() const { return m_amount; }
    QComboBox* typeField() const { return m_type; }
    QComboBox* payorField() const { return m_payor; }
    QLabel* bankAccountLabel() const { return m_bank; }
    QPushButton* selectAccountButton() const { return m_selectAccount; }
    QRadioButton* firmOption() const { return m_firm; }
    QRadioButton* matterOption() const { return m_matter; }
    QLabel* unallocatedLabel() const { return m_unallocated; }
    QLabel* amountExGSTLabel() const { return m_exGST; }
    QLabel* gstLabel() const { return m_gst; }
    QTableWidget* list() const { return m_list; }
    MoneyField* appliedField() const { return m_applied; }
    QPushButton* saveButton() const { return m_save; }

private:
    void build(bool view);
    void showFirm();
    void showList();
    void showAmounts();
    void showBankAccount();
    void chooseAccount();
    void rowSelected();
    void takeScreenValues();

    ReceiptDraft m_draft;
    bool m_view = false;
    int32_t m_saved = 0;
    QLabel* m_firmName = nullptr;
    QLineEdit* m_number = nullptr;
    DateField* m_date = nullptr;
    MoneyField* m_amount = nullptr;
    QLabel* m_exGST = nullptr;
    QLabel* m_gst = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_payor = nullptr;
    QLabel* m_bank = nullptr;
    QPushButton* m_selectAccount = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QRadioButton* m_firm = nullptr;
    QRadioButton* m_matter = nullptr;
    QLabel* m_unallocated = nullptr;
    QLabel* m_unallocatedPrompt = nullptr;
    QLabel* m_listCaption = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_auto = nullptr;
    QTableWidget* m_list = nullptr;
    MoneyField* m_applied = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace zarn

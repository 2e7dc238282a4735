#pragma once

#include <cstdint>
#include <vector>

#include "dictionary/tables/Journal.h"
#include "framework/windows/AppFormManager.h"
#include "ledger/posting/GeneralJournalEntry.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace zarn {

class DateField;
class MoneyField;

// The form "General Journal Entry": a manual journal entry (link type 6)
// written as lines of account, amount and side that must balance. Insert
// makes a new entry, change replaces the entry with a new one (a new id),
// delete asks and removes it without showing the form. An entry of any
// other link type is shown read-only. The lines live in the form until
// "Save GJ" posts them in one transaction; a refused save leaves the data
// as it was and the form open.
//
//     ctx.GlobalRequest = Request::Change;
//     const Response r = runUpdateGeneralJournalEntry(ctx, journal, this);
class UpdateGeneralJournalEntry final : public AppFormManager {
    Q_OBJECT

public:
    UpdateGeneralJournalEntry(ThreadContext& ctx, const Journal& journal, QWidget* parent = nullptr);

    // The rights of the request; a delete request asks and removes here and
    // answers NotAvailable, so that no form is shown.
    Level Init() override;

    // The entry; after a completed save, as stored (its new id).
    Journal journal;
    const std::vector<GeneralJournalLine>& lines() const { return m_lines; }

    // The buttons and entries, for the window's own wiring and for tests.
    void newItem();
    void saveItem();
    void cancelItem();
    void deleteItem();
    bool saveEntry();
    void chooseAccount(bool fromEntry);
    // The account of the line being edited (0: none).
    void setLineAccount(int32_t code);

    DateField* dateField() const { return m_date; }
    QLineEdit* descriptionField() const { return m_description; }
    QTableWidget* lineList() const { return m_list; }
    MoneyField* amountField() const { return m_amount; }
    QLineEdit* accountField() const { return m_account; }
    QRadioButton* debitButton() const { return m_debit; }
    QRadioButton* creditButton() const { return m_credit; }
    QPushButton* newItemButton() const { return m_newItem; }
    QPushButton* deleteItemButton() const { return m_deleteItem; }
    QPushButton* saveItemButton() const { return m_saveItem; }
    QPushButton* cancelItemButton() const { return m_cancelItem; }
    QPushButton* saveButton() const { return m_saveGJ; }
    QPushButton* cancelButton() const { return m_cancelGJ; }
    QLabel* debitTotal() const { return m_debitTotal; }
    QLabel* creditTotal() const { return m_creditTotal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The lines saved or deleted count as typed.
    bool fieldsChanged() const override;

private:
    bool editable() const { return journal.LinkType == 6; }
    void refresh();
    void showLines();
    void selectionChanged();

    std::vector<GeneralJournalLine> m_lines;
    std::vector<GeneralJournalLine> m_opened; // the lines as the form opened
    GeneralJournalLine m_line;                // the line being edited: its account
    bool m_choosing = false;
    DateField* m_date;
    QLineEdit* m_description;
    QTableWidget* m_list;
    QPushButton* m_newItem;
    QPushButton* m_deleteItem;
    QPushButton* m_saveItem;
    QLabel* m_debitTotal;
    QLabel* m_creditTotal;
    QGroupBox* m_item;
    QLineEdit* m_account;
    QToolButton* m_select;
    QLabel* m_accountName;
    MoneyField* m_amount;
    QRadioButton* m_debit;
    QRadioButton* m_credit;
    QPushButton* m_cancelItem;
    QPushButton* m_saveGJ;
    QPushButton* m_cancelGJ;
};

// Runs the form with the context's request (insert, change or delete) on
// `journal` (ignored by an insert): Completed after a save or delete, and
// when a delete was answered No (the caller reloads either way).
Response runUpdateGeneralJournalEntry(ThreadContext& ctx, Journal& journal, QWidget* parent = nullptr);

} // namespace zarn

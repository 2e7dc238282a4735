#pragma once

#include <cstdint>
#include <vector>

#include "dictionary/tables/Account.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/AppWindowManager.h"
#include "ledger/bank/BankEntries.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace zarn {

class DateField;
class MoneyField;
class ReconcileModel;

// The forms "Bank Fee" and "Bank Interest": one fee or interest payment on a
// bank account, saved and posted in a transaction of its own.
class UpdateBankEntry final : public AppFormManager {
    Q_OBJECT

public:
    UpdateBankEntry(ThreadContext& ctx, BankEntry::Kind kind, int32_t bankCode, QWidget* parent = nullptr);

    const BankEntry& entry() const { return m_entry; }
    int32_t journalId() const { return m_journal; }
    DateField* dateField() const { return m_date; }
    MoneyField* amountField() const { return m_amount; }
    QLineEdit* accountField() const { return m_account; }
    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }

    void save();

private:
    // The account picker; true when an account was chosen.
    bool chooseAccount();

    BankEntry m_entry;
    int32_t m_journal = 0;
    DateField* m_date;
    MoneyField* m_amount;
    QLineEdit* m_account;
    QToolButton* m_accountButton;
    QPlainTextEdit* m_note;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs the bank fee or interest form; the journal id posted, 0 when none.
int32_t UpdateBankFee(ThreadContext& ctx, int32_t bankCode, QWidget* parent = nullptr);
int32_t UpdateBankInterest(ThreadContext& ctx, int32_t bankCode, QWidget* parent = nullptr);

// The window "Account Reconciliation": the bank account's unreconciled items
// up to a statement date, ticked against the statement until the calculated
// balance matches its closing balance, then stamped as reconciled.
class EditAccountReconciliation final : public AppWindowManager {
    Q_OBJECT

public:
    explicit EditAccountReconciliation(int32_t accountCode);

    Level Init() override;
    // Another window posted: the account and its items are read again, the
    // tags staying where they were (new items come tagged).
    void Reset(bool force) override;

    // Reads the items again and tags every row (none in old mode).
    void reload();
    // "Last Reconciled Balance" accepted: the balances follow it.
    void setLastBalance(const Decimal& balance);
    void setStatementDate(int32_t date);
    void setClosingBalance(const Decimal& balance);
    void setOldReconciliation(bool old);
    void setTagged(int row, bool tagged);
    void tagAll(bool tagged);
    // "Reconcile Account": true when the account was reconciled.
    bool reconcile();
    void addBankEntry(BankEntry::Kind kind);

    // "unsaved reconciliation" while a balance typed or an item untagged
    // would be lost by closing; blank in old mode and once reconciled.
    QString unsavedWork() const override;

    const std::vector<ReconcileRow>& rows() const { return m_rows; }
    const std::vector<bool>& tags() const { return m_tags; }
    const Account& account() const { return m_account; }
    Decimal calculated() const { return m_calculated; }
    Decimal outOfBalance() const { return m_closing - m_calculated; }
    QTableView* table() const { return m_table; }
    MoneyField* lastBalanceField() const { return m_lastBalance; }
    MoneyField* closingField() const { return m_closingField; }
    QLineEdit* calculatedField() const { return m_calculatedField; }
    QLineEdit* outOfBalanceField() const { return m_outField; }
    QPushButton* reconcileButton() const { return m_reconcile; }
    QPushButton* tagAllButton() const { return m_tagAll; }
    QPushButton* untagAllButton() const { return m_untagAll; }
    QPushButton* feeButton() const { return m_fee; }
    QPushButton* interestButton() const { return m_interest; }

protected:
    // A reconciliation part done asks before it is given up, also when the
    // data file or the program closes.
    bool TakeCloseEvent() override;

private:
    void recalculate();
    void fillTable();
    // Reads the items again; the rows untagged before stay untagged.
    void reloadKeepingTags();

    int32_t m_code;
    bool m_found = false;
    QString m_label;
    QString m_accountName;
    Account m_account;
    Account m_stored; // the account as last read, to tell a typed balance from another user's reconciliation
    std::vector<ReconcileRow> m_rows;
    std::vector<bool> m_tags;
    int32_t m_statementDate = 0;
    Decimal m_closing{0, 2};
    Decimal m_closingDone{0, 2}; // the closing balance of the last reconciliation made here
    Decimal m_calculated{0, 2};
    bool m_old = false;
    QLineEdit* m_name;
    QLineEdit* m_lastDate;
    MoneyField* m_lastBalance;
    DateField* m_statement;
    MoneyField* m_closingField;
    QCheckBox* m_oldBox;
    QLineEdit* m_calculatedField;
    QLineEdit* m_outField;
    QTableView* m_table;
    ReconcileModel* m_model;
    QLabel* m_sums;
    QPushButton* m_tag;
    QPushButton* m_untag;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_fee;
    QPushButton* m_interest;
    QPushButton* m_reconcile;
    QPushButton* m_close;
};

class ThreadManagerClass;
// Registers "EditAccountReconciliation" (the account code as text).
void registerReconciliationWindow(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <cstdint>
#include <unordered_map>

#include "dictionary/tables/Account.h"
#include "framework/windows/AppWindowManager.h"
#include "ledger/windows/AccountList.h"
#include "platform/Picture.h"

class QButtonGroup;
class QPushButton;
class QTableView;

namespace zarn {

// The window "Chart of Accounts": every account under its header as a tree,
// with its type and running balance, all classes or one. Accounts are added,
// changed and deleted through the account form; a new one starts in the
// class of the selected account. The top header of a class is neither
// changed nor deleted. "T Account" shows the selected account's items,
// "Reconcile Account" (bank accounts) starts the reconciliation, "Configure
// Accounts" opens the practice settings on their accounts page. Postings made
// elsewhere reload the balances when the window next gains focus.
class EditChartOfAccounts final : public AppWindowManager {
    Q_OBJECT

public:
    EditChartOfAccounts();
    ~EditChartOfAccounts() override;

    Level Init() override;
    void Open() override;
    void Reset(bool force) override;

    class List final : public AccountList {
    public:
        explicit List(EditChartOfAccounts& window) : m_window(window) {}
        Filter GetFilter() override;
        // Counts each account's running balance into its own row and every header above it.
        Level ApplyFilter() override;
        Level SelectRow(int row) override;
        // An account's running balance and its descendants', debit positive.
        Decimal treeBalance(const Account& a) const;
        // That balance as its row shows it, with its side: "$1,234.50 CR".
        QString balanceText(const Account& a) const;
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        EditChartOfAccounts& m_window;
        std::unordered_map<int32_t, Decimal> m_treeBalances; // signed, by account code
        PictureContext m_pictures;                           // the practice's currency symbol
    };

    List& list() { return m_list; }
    // "Show What Accounts?": 0 all, 1 to 5 one class.
    void setShowWhat(int showWhat);
    int showWhat() const { return m_showWhat; }
    // The buttons' commands, on the selected account.
    void editAccount(Request request);
    void showTAccount();
    void reconcileAccount();
    void configureAccounts();

    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* tAccountButton() const { return m_tAccount; }
    QPushButton* reconcileButton() const { return m_reconcile; }

private:
    std::optional<Account> selectedAccount() const;
    void updateButtons();
    void reload(int32_t select);

    int m_showWhat = 0;
    QString m_lastClass; // the class of the last account selected
    List m_list{*this};
    QButtonGroup* m_show;
    QTableView* m_table;
    QPushButton* m_configure;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_tAccount;
    QPushButton* m_reconcile;
    QPushButton* m_close;
};

} // namespace zarn

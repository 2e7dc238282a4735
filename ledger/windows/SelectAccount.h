#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/tables/Account.h"
#include "framework/windows/AppFormManager.h"
#include "ledger/windows/AccountList.h"

class QPushButton;
class QTableView;

namespace zarn {

// The window "Select Account": the detail and bank accounts by class and
// number from which the user picks one. A mask other than 0 lists only
// active accounts of the classes it names (1 asset, 2 liability, 4 equity,
// 8 income, 16 expense) or, with 32, bank accounts of any class. The list
// opens on the current account. "New Account", "Change Account" and "Delete
// Account" open the account form (not under a view request).
class SelectAccount final : public AppFormManager {
    Q_OBJECT

public:
    SelectAccount(ThreadContext& ctx, int mask, int32_t current, QWidget* parent = nullptr);
    ~SelectAccount() override;

    Level Init() override;
    void Open() override;

    class List final : public AccountList {
    public:
        explicit List(SelectAccount& window) : m_window(window) {}
        Filter GetFilter() override;
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        SelectAccount& m_window;
    };

    List& list() { return m_list; }
    const Account& chosen() const { return m_chosen; }
    bool selectHighlighted();
    // The form on the selected account (insert: a new one); the list reloads after.
    void editAccount(Request request);

    QPushButton* selectButton() const { return m_select; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    void reload(int32_t select);

    int m_mask;
    int32_t m_current;
    Account m_chosen;
    List m_list{*this};
    QTableView* m_table;
    QPushButton* m_select;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_cancel;
};

// Runs "Select Account" on the caller's context: the account chosen, or nothing.
std::optional<Account> selectAccount(ThreadContext& ctx, int mask, int32_t current, QWidget* parent = nullptr);

} // namespace zarn

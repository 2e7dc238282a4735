#pragma once

#include <cstdint>

#include <QHash>

#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QPushButton;
class QTableView;

namespace zarn {

// The window "T Account": every journal item posted to one account, with its
// date, the entry's description, the debit or credit (an item not marked
// "CR" is a debit) and the date it was reconciled. It only reads; the list
// loads a chunk at a time, as an account can hold many thousands of items.
// "Details" opens the invoice or receipt behind an item of link type 1 or 2.
class ShowTAccountWindow final : public AppFormManager {
    Q_OBJECT

public:
    ShowTAccountWindow(ThreadContext& ctx, const Account& account, QWidget* parent = nullptr);
    ~ShowTAccountWindow() override;

    Level Init() override;
    void Open() override;

    class List final : public EditListClass {
    public:
        explicit List(ShowTAccountWindow& window) : m_window(window) {}
        Filter GetFilter() override;
        Level SelectRow(int row) override;

    protected:
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        ShowTAccountWindow& m_window;
    };

    List& list() { return m_list; }
    QPushButton* detailsButton() const { return m_details; }
    QString heading() const;
    // The entry of the selected item; null when none is selected.
    const Journal* selectedJournal() const;
    // Opens the invoice or receipt behind the selected item.
    void showDetails();

private:
    const Journal* journalOf(int32_t id) const;
    void updateDetails();

    Account m_account;
    QHash<int32_t, Journal> m_journals;
    List m_list{*this};
    QLabel* m_heading;
    QTableView* m_table;
    QPushButton* m_details;
    QPushButton* m_close;
};

// Shows the T-account of the account of `code` on the caller's context;
// "Couldn't locate account" when there is none.
void ShowTAccount(ThreadContext& ctx, int32_t code, QWidget* parent = nullptr);

} // namespace zarn

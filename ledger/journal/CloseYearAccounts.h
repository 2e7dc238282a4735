#pragma once

#include <cstdint>

#include "framework/windows/AppWindowManager.h"
#include "ledger/posting/YearEndClose.h"

class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zarn {

class DateField;

// The window "Close Accounts": the user picks the last day of a financial
// period, looks at the balances as at that day and at the closing entry
// they make, and finishes the close after a warning. The close itself is
// closeYearAccounts; this window shows and confirms.
class CloseYearAccounts final : public AppWindowManager {
    Q_OBJECT

public:
    CloseYearAccounts();

    Level Init() override;
    // Entries posted elsewhere since: the balances and the closing entry again.
    void Reset(bool force) override;

    // Loads the balances and the closing entry as at the chosen date.
    void loadBalances();
    void next();
    void previous();
    void finish();

    const YearEndState& state() const { return m_state; }
    DateField* dateField() const { return m_date; }
    QTabWidget* sheet() const { return m_sheet; }
    QTableWidget* balanceList() const { return m_balances; }
    QTableWidget* closingList() const { return m_closing; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* nextButton() const { return m_next; }

private:
    int32_t m_shownDate = -1;
    YearEndState m_state;
    DateField* m_date;
    QTabWidget* m_sheet;
    QTableWidget* m_balances;
    QTableWidget* m_closing;
    QPushButton* m_next;
    QPushButton* m_previous;
    QPushButton* m_finish;
    QPushButton* m_cancel;
};

} // namespace zarn

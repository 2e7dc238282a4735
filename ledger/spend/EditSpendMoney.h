#pragma once

#include <cstdint>
#include <optional>

#include <QHash>

#include "dictionary/tables/Expenditure.h"
#include "ledger/windows/MoneyEntryWindow.h"

namespace zarn {

// The window "Spend Money": the payments of a period, all classes or one,
// entered and changed in place below the list. Saving checks a payment and
// posts it with its disbursement through saveSpendPayment. Started with a
// matter it opens a new matter expense of that matter at once; started with
// two dates it shows that period as "Snap Shot - Spend Money".
class EditSpendMoney final : public MoneyEntryWindow {
    Q_OBJECT

public:
    // Day numbers and a matter code; 0 or less is none.
    EditSpendMoney(int32_t startDate, int32_t endDate, int32_t matterCode);
    ~EditSpendMoney() override;

    Level Init() override;
    void Open() override;

    class List final : public MoneyEntryWindow::List {
    public:
        explicit List(EditSpendMoney& window) : MoneyEntryWindow::List(window), m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        bool IsEditable() override;
        Level Change() override;
        Level Delete() override;
        Level ValidateEdit() override;
        Level SaveBuffer() override;
        Level RestoreBuffer() override;
        bool IsRecordUnchanged() override;
        QString GetRowText() override;
        MoneyEntryFields fields() override;

        // The matter of the row's disbursement, read once per chunk.
        QString MatterName;

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;
        Status saveEntry(WriteCode code) override;
        void afterSave() override { m_items.clear(); }

    private:
        EditSpendMoney& m_window;
        QHash<int32_t, std::pair<int32_t, int32_t>> m_items; // work item: matter, invoice
        QHash<int32_t, QString> m_matters;                   // matter: short name
        int32_t m_savedMatter = 0;
    };

    List& list() { return m_list; }
    List& entries() override { return m_list; }
    void chooseMatter();
    int32_t matterCode() const { return m_matterCode; }
    void setMatterCode(int32_t code);

    QLabel* spendTotal() const { return m_total; }
    QComboBox* payeeField() const { return m_payee; }
    QLineEdit* expenseField() const { return m_allocation; }
    QLabel* expensePrompt() const { return m_allocationPrompt; }
    QPushButton* matterButton() const { return m_matterButton; }

protected:
    const SpendClassRule* classRule(const QString& name) const override { return spendClassRule(name); }
    void classRuleApplied(const QString& cls, bool editing) override;
    void showExtras() override;

private:
    int32_t m_paramMatter = 0;
    int32_t m_matterCode = 0;
    std::optional<int64_t> m_itemVersion; // the disbursement's, when the payment has one
    List m_list{*this};
    QLineEdit* m_cheque;
    QPushButton* m_matterButton;
    QLabel* m_matterName;
};

// Registers "EditSpendMoney" (start date, end date, matter code as texts).
class ThreadManagerClass;
void registerSpendMoneyWindow(ThreadManagerClass& tm);

} // namespace zarn

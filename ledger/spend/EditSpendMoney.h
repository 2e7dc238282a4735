#pragma once

#include <cstdint>
#include <optional>

#include <QHash>
#include <QString>

#include "dictionary/tables/Expenditure.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "ledger/spend/SpendMoney.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace zarn {

class DateField;
class MoneyField;

// The window "Spend Money": the payments of a period, all classes or one,
// entered and changed in place below the list. Saving checks a payment and
// posts it with its disbursement through saveSpendPayment. Started with a
// matter it opens a new matter expense of that matter at once; started with
// two dates it shows that period as "Snap Shot - Spend Money".
class EditSpendMoney final : public AppWindowManager {
    Q_OBJECT

public:
    // Day numbers and a matter code; 0 or less is none.
    EditSpendMoney(int32_t startDate, int32_t endDate, int32_t matterCode);
    ~EditSpendMoney() override;

    Level Init() override;
    void Open() override;

    class List final : public EditListClass {
    public:
        explicit List(EditSpendMoney& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        bool IsEditable() override;
        Level Change() override;
        Level Delete() override;
        Level ValidateEdit() override;
        Level WriteRecord() override;
        Level DeleteRecord() override;
        Level AfterWrite(WriteCode code) override;
        Level SaveBuffer() override;
        Level RestoreBuffer() override;
        bool IsRecordUnchanged() override;
        Level ModeChanged(Mode mode) override;
        QString GetTitle() override;
        QString GetRowText() override;

        // What the rows show beside the payment, read once per chunk.
        QString AccountDesc;
        QString AccountNumber; // the allocation account's label and name, for search and export
        QString AccountName;
        QString MatterName;
        Decimal AmountIncGST{0, 2};

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        void loadAccounts();

        EditSpendMoney& m_window;
        QHash<int32_t, std::pair<QString, QString>> m_accounts; // code: label, name
        QHash<int32_t, std::pair<int32_t, int32_t>> m_items;    // work item: matter, invoice
        QHash<int32_t, QString> m_matters;                      // matter: short name
        int32_t m_savedMatter = 0;
    };

    List& list() { return m_list; }
    // "Show What?" 1 today ... 5 date range; the class filter ("All" or a class).
    void setShowWhat(int choice);
    void setClassFilter(const QString& cls);
    void setRange(int32_t start, int32_t end);
    int32_t startDate() const { return m_start; }
    int32_t endDate() const { return m_end; }
    // The class rule on the class shown; `chosen`: the user just chose it.
    void applyClassRule(bool chosen);
    // "Chrg Inc-GST" and "GST" accepted.
    void totalAccepted();
    void gstAccepted();
    // The account picker of a field; true when an account was chosen.
    bool chooseAccount(bool source);
    // The description in the long-text editor.
    bool editNote();
    void chooseMatter();
    int32_t matterCode() const { return m_matterCode; }
    void setMatterCode(int32_t code);

    QComboBox* classFilter() const { return m_classFilter; }
    QComboBox* showWhatBox() const { return m_showWhat; }
    QLabel* spendTotal() const { return m_total; }
    QPushButton* newButton() const { return m_insert; }
    QPushButton* editButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    DateField* dateField() const { return m_date; }
    QComboBox* classField() const { return m_class; }
    QComboBox* payeeField() const { return m_payee; }
    MoneyField* totalField() const { return m_totalInc; }
    MoneyField* gstField() const { return m_gst; }
    MoneyField* amountField() const { return m_amount; }
    QLineEdit* bankField() const { return m_bank; }
    QLineEdit* expenseField() const { return m_expense; }
    QPlainTextEdit* noteField() const { return m_note; }
    QLabel* bankPrompt() const { return m_bankPrompt; }
    QLabel* expensePrompt() const { return m_expensePrompt; }
    QPushButton* gstButton() const { return m_gstButton; }
    QPushButton* matterButton() const { return m_matterButton; }

private:
    void showRecord();
    void showAmounts();
    void refreshLabels();
    void focusOn(SpendField f);
    bool gstEnabled() const;
    void loadPayees();

    int32_t m_paramMatter = 0;
    bool m_snapshot = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_matterCode = 0;
    std::optional<int64_t> m_itemVersion; // the disbursement's, when the payment has one
    List m_list{*this};
    QComboBox* m_classFilter;
    QComboBox* m_showWhat;
    QWidget* m_range;
    DateField* m_from;
    DateField* m_to;
    QLabel* m_total;
    QPushButton* m_configure;
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_close;
    QWidget* m_group;
    DateField* m_date;
    QComboBox* m_class;
    QComboBox* m_type;
    QLineEdit* m_cheque;
    QComboBox* m_payee;
    MoneyField* m_totalInc;
    MoneyField* m_gst;
    MoneyField* m_amount;
    QPushButton* m_gstButton;
    QLabel* m_gstPrompt;
    QLabel* m_bankPrompt;
    QLineEdit* m_bank;
    QToolButton* m_bankButton;
    QLabel* m_expensePrompt;
    QLineEdit* m_expense;
    QToolButton* m_expenseButton;
    QPushButton* m_matterButton;
    QLabel* m_matterName;
    QPlainTextEdit* m_note;
};

// Registers "EditSpendMoney" (start date, end date, matter code as texts).
class ThreadManagerClass;
void registerSpendMoneyWindow(ThreadManagerClass& tm);

} // namespace zarn

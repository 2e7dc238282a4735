#pragma once

#include <cstdint>

#include <QHash>
#include <QString>

#include "dictionary/tables/Income.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "ledger/receive/ReceiveMoney.h"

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

// The window "Receive Money": all money received in a period, one class or
// all. Receipts and write-offs are viewed, printed and removed through the
// receipt form; other income is entered and changed in place below the list
// and saved through saveIncomeEntry. Started with two dates and "Receipt",
// "Write Off" or "Non Receipt" it is that snap shot, its filters fixed.
class EditReceiveMoney final : public AppWindowManager {
    Q_OBJECT

public:
    // Day numbers; either 0 or less: the last thirty days.
    EditReceiveMoney(const QString& incomeClass, int32_t startDate, int32_t endDate);
    ~EditReceiveMoney() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(EditReceiveMoney& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        Level Change() override;
        Level Delete() override;
        Level ValidateEdit() override;
        Level WriteRecord() override;
        Level DeleteRecord() override;
        Level AfterWrite(WriteCode code) override;
        Level ModeChanged(Mode mode) override;
        QString GetTitle() override;
        QString GetRowText() override;
        // Insert by key or menu asks which receipt first; the button makes a general one.
        Level Insert(bool duplicate) override;
        Level TakeAccepted(QObject* control) override;

        QString AccountDesc;
        QString AccountNumber;
        QString AccountName;
        QString ContactName;
        Decimal AmountIncGST{0, 2};

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        void loadAccounts();

        EditReceiveMoney& m_window;
        bool m_byButton = false;
        QHash<int32_t, std::pair<QString, QString>> m_accounts; // code: label, name
        QHash<int32_t, QString> m_contacts;
    };

    List& list() { return m_list; }
    void setShowWhat(int choice);
    void setClassFilter(const QString& cls);
    void setRange(int32_t start, int32_t end);
    int32_t startDate() const { return m_start; }
    int32_t endDate() const { return m_end; }
    void applyClassRule(bool chosen);
    void totalAccepted();
    void gstAccepted();
    // The account picker of a field; true when an account was chosen.
    bool chooseAccount(bool source);
    // A label typed into an account field and accepted: checked, then set.
    void bankAccepted();
    void incomeAccepted();
    // The note in the long-text editor.
    bool editNote();
    // "New Matter Receipt": a matter chosen, then the receipt form.
    void newMatterReceipt();
    void generateReceipt();

    QComboBox* classFilter() const { return m_classFilter; }
    QComboBox* showWhatBox() const { return m_showWhat; }
    QLabel* incomeTotal() const { return m_total; }
    QPushButton* matterReceiptButton() const { return m_matterReceipt; }
    QPushButton* newButton() const { return m_insert; }
    QPushButton* editButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* generateButton() const { return m_generate; }
    DateField* dateField() const { return m_date; }
    QComboBox* classField() const { return m_class; }
    QComboBox* payorField() const { return m_payor; }
    MoneyField* totalField() const { return m_totalInc; }
    MoneyField* gstField() const { return m_gst; }
    MoneyField* amountField() const { return m_amount; }
    QLineEdit* bankField() const { return m_bank; }
    QLineEdit* incomeField() const { return m_income; }
    QPlainTextEdit* noteField() const { return m_note; }
    QLabel* incomePrompt() const { return m_incomePrompt; }

private:
    void showRecord();
    void showAmounts();
    void focusOn(SpendField f);
    bool gstEnabled() const;
    void loadPayors();
    void rowChanged();

    bool m_snapshot = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
    List m_list{*this};
    QComboBox* m_classFilter;
    QComboBox* m_showWhat;
    QWidget* m_range;
    DateField* m_from;
    DateField* m_to;
    QLabel* m_total;
    QPushButton* m_configure;
    QTableView* m_view;
    QPushButton* m_matterReceipt;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_generate;
    QPushButton* m_close;
    QWidget* m_group;
    DateField* m_date;
    QComboBox* m_class;
    QComboBox* m_type;
    QComboBox* m_payor;
    MoneyField* m_totalInc;
    MoneyField* m_gst;
    MoneyField* m_amount;
    QPushButton* m_gstButton;
    QLabel* m_gstPrompt;
    QLabel* m_bankPrompt;
    QLineEdit* m_bank;
    QToolButton* m_bankButton;
    QLabel* m_incomePrompt;
    QLineEdit* m_income;
    QToolButton* m_incomeButton;
    QPlainTextEdit* m_note;
};

class ThreadManagerClass;
// Registers "EditReceiveMoney" (class, start date, end date).
void registerReceiveMoneyWindow(ThreadManagerClass& tm);

} // namespace zarn

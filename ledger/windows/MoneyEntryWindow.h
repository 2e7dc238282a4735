#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "dictionary/tables/System.h"
#include "framework/list/EditListClass.h"
#include "framework/security/AccessArea.h"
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

// The fields of a money entry the window edits, whatever record holds them.
struct MoneyEntryFields {
    int32_t& date;
    QString& cls;
    QString& type;
    QString& payee;
    Decimal& amount;
    Decimal& gst;
    int32_t& bankAccount;
    int32_t& allocationAccount;
    QString& note;
};

// What tells one money window from the other on screen.
struct MoneyEntryTexts {
    QString procedure; // the registered name
    QString title;     // the window's title
    QString listName;  // the list's accessible name
    Area area = Area::SpendMoney;
    QString helpTopic;
    QStringList classes;     // the entry's classes, in the order offered
    QStringList classFilter; // the classes the list may be narrowed to
    QString classCaption;    // before the class filter
    QString showWhatCaption; // before "Show What?"; blank: none
    QString totalCaption;    // before the list's total
    QString newCaption;
    QString editCaption;
    QString deleteCaption;
    QString payeeCaption;
    QString allocationPrompt; // the account the money goes to or comes from
    QString noteCaption;
    QString noteTitle;  // the long-text editor's title
    QString titleStart; // the printed list's title, before its dates
    QString gstClass;   // the class whose choice presets the GST account
    bool tellUnknownClass = false;
    bool classFixedInSnapshot = false;
    int width = 940;
};

// The extra controls of one window, placed by the base's layout.
struct MoneyEntryExtras {
    QString afterTypeCaption; // a field beside the type
    QWidget* afterType = nullptr;
    QList<QWidget*> besidePayee; // controls right of the payee, from column 4
    int payeeSpan = 5;
    int noteSpan = 6;
    QList<QPushButton*> leadingButtons;
    QList<QPushButton*> trailingButtons;
};

// The list-and-form window of money spent or received: a period's entries
// above, the entry in place below, amounts split by GST, two accounts picked
// by the class's rules. Spend Money and Receive Money are this window with
// their own record, class rules and few extra controls.
class MoneyEntryWindow : public AppWindowManager {
    Q_OBJECT

public:
    class List : public EditListClass {
    public:
        explicit List(MoneyEntryWindow& window) : m_window(window) {}
        Level WriteRecord() override;
        Level DeleteRecord() override;
        Level AfterWrite(WriteCode code) override;
        Level ModeChanged(Mode mode) override;
        QString GetTitle() override;

        // The current record's fields.
        virtual MoneyEntryFields fields() = 0;

        QString AccountDesc;
        QString AccountNumber; // the allocation account's label and name, for search and export
        QString AccountName;
        Decimal AmountIncGST{0, 2};

    protected:
        void takeEditFields() override;
        // The entry saved or deleted with its journal entry, after the checks.
        virtual Status saveEntry(WriteCode code) = 0;
        virtual void afterSave() {}
        // The account columns of a saved row, from the accounts read once.
        void formatAccount(int32_t code, bool saved);
        void loadAccounts();

    private:
        MoneyEntryWindow& m_window;
        QHash<int32_t, std::pair<QString, QString>> m_accounts; // code: label, name
    };

    MoneyEntryWindow(const MoneyEntryTexts& texts, int32_t startDate, int32_t endDate);
    ~MoneyEntryWindow() override;

    virtual List& entries() = 0;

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
    // The note in the long-text editor.
    bool editNote();

    QComboBox* classFilter() const { return m_classFilter; }
    QComboBox* showWhatBox() const { return m_showWhat; }
    QPushButton* newButton() const { return m_insert; }
    QPushButton* editButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    DateField* dateField() const { return m_date; }
    QComboBox* classField() const { return m_class; }
    MoneyField* totalField() const { return m_totalInc; }
    MoneyField* gstField() const { return m_gst; }
    MoneyField* amountField() const { return m_amount; }
    QLineEdit* bankField() const { return m_bank; }
    QPlainTextEdit* noteField() const { return m_note; }
    QLabel* bankPrompt() const { return m_bankPrompt; }
    QPushButton* gstButton() const { return m_gstButton; }

protected:
    // The controls in place, with the window's own extras; called once by the
    // window's constructor.
    void layOut(const MoneyEntryExtras& extras);
    // The list's columns are the window's; the rest of its set-up is shared.
    void initEntries(const QString& totalField, const QList<const TableDef*>& logoutFiles);

    virtual const SpendClassRule* classRule(const QString& name) const = 0;
    // The class rule shown; `editing` while an entry is entered.
    virtual void classRuleApplied(const QString&, bool) {}
    virtual void showExtras() {}
    virtual void bankAccepted();

    void showRecord();
    void showAmounts();
    void focusOn(SpendField f);
    bool gstEnabled() const;
    void loadPayees();

    static std::optional<System> systemRecord(ThreadContext& ctx);
    // An account's label; blank for none, so an empty field takes what is typed.
    static QString labelOf(ThreadContext& ctx, int32_t code);

    const MoneyEntryTexts m_texts;
    bool m_snapshot = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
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
    QComboBox* m_payee;
    MoneyField* m_totalInc;
    MoneyField* m_gst;
    MoneyField* m_amount;
    QPushButton* m_gstButton;
    QLabel* m_gstPrompt = nullptr;
    QLabel* m_bankPrompt = nullptr;
    QLineEdit* m_bank;
    QToolButton* m_bankButton;
    QLabel* m_allocationPrompt = nullptr;
    QLineEdit* m_allocation;
    QToolButton* m_allocationButton;
    QPlainTextEdit* m_note;
};

} // namespace zarn

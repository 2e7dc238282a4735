#pragma once

#include <cstdint>

#include <QHash>
#include <QString>

#include "dictionary/tables/Income.h"
#include "ledger/receive/ReceiveMoney.h"
#include "ledger/windows/MoneyEntryWindow.h"

namespace zarn {

// The window "Receive Money": all money received in a period, one class or
// all. Receipts and write-offs are viewed, printed and removed through the
// receipt form; other income is entered and changed in place below the list
// and saved through saveIncomeEntry. Started with two dates and "Receipt",
// "Write Off" or "Non Receipt" it is that snap shot, its filters fixed.
class EditReceiveMoney final : public MoneyEntryWindow {
    Q_OBJECT

public:
    // Day numbers; either 0 or less: the last thirty days.
    EditReceiveMoney(const QString& incomeClass, int32_t startDate, int32_t endDate);
    ~EditReceiveMoney() override;

    Level Init() override;

    class List final : public MoneyEntryWindow::List {
    public:
        explicit List(EditReceiveMoney& window) : MoneyEntryWindow::List(window), m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        Level Change() override;
        Level Delete() override;
        Level ValidateEdit() override;
        Level ModeChanged(Mode mode) override;
        QString GetRowText() override;
        // Insert by key or menu asks which receipt first; the button makes a general one.
        Level Insert(bool duplicate) override;
        Level TakeAccepted(QObject* control) override;
        MoneyEntryFields fields() override;

        QString ContactName;

    protected:
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;
        Status saveEntry(WriteCode code) override;

    private:
        EditReceiveMoney& m_window;
        bool m_byButton = false;
        QHash<int32_t, QString> m_contacts;
    };

    List& list() { return m_list; }
    List& entries() override { return m_list; }
    // A label typed into an account field and accepted: checked, then set.
    void bankAccepted() override;
    void incomeAccepted();
    // "New Matter Receipt": a matter chosen, then the receipt form.
    void newMatterReceipt();
    void generateReceipt();

    QLabel* incomeTotal() const { return m_total; }
    QPushButton* matterReceiptButton() const { return m_matterReceipt; }
    QPushButton* generateButton() const { return m_generate; }
    QComboBox* payorField() const { return m_payee; }
    QLineEdit* incomeField() const { return m_allocation; }
    QLabel* incomePrompt() const { return m_allocationPrompt; }

protected:
    const SpendClassRule* classRule(const QString& name) const override { return incomeClassRule(name); }

private:
    void rowChanged();

    List m_list{*this};
    QPushButton* m_matterReceipt;
    QPushButton* m_generate;
};

class ThreadManagerClass;
// Registers "EditReceiveMoney" (class, start date, end date).
void registerReceiveMoneyWindow(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "billing/timebilling/TimeBillingPanels.h"
#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/QuantityTotals.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/TagEditListClass.h"
#include "framework/macros/ExpandMacros.h"
#include "framework/windows/AppWindowManager.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zarn {

class DateField;
class MoneyField;

// The text the estimate of a matter shows: "$1,000.00 to $2,500.00", the
// from-total alone when there is no to-total, "No Estimate" when both are 0.
QString estimateText(const Decimal& fromTotal, const Decimal& toTotal);

// The window "Time and Billing" of one matter: its work in progress (time
// entries, disbursements and interest), entered and changed in place below
// the list and tagged for invoices, with its invoices and its receipts and
// credits on two more tabs. One per matter: a second start brings the open
// one forward.
//
// An in-place entry stays in the list's pending changes until Save, which
// writes it in one transaction; a disbursement entered here is posted in that
// save as a "Matter Expense" of spend money, with its journal entry.
class EditMatterTimeAndBilling final : public AppWindowManager {
    Q_OBJECT

public:
    // What an entry is: "1" a time entry, "2" a disbursement, "3" anything else.
    enum class EntryType : uint8_t { Time = 1, Disbursement = 2, Other = 3 };

    EditMatterTimeAndBilling(int32_t jobCode, bool startTagging);
    ~EditMatterTimeAndBilling() override;

    Level Init() override;
    void Open() override;
    void Reset(bool force) override;

    class List final : public TagEditListClass {
    public:
        explicit List(EditMatterTimeAndBilling& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        bool IsEditable() override;
        bool CanDuplicate() override;
        Level SaveEdit() override;
        Level ValidateEdit() override;
        Level WriteRecord() override;
        Level DeleteRecord() override;
        Level AfterWrite(WriteCode code) override;
        Level ModeChanged(Mode mode) override;
        Level StartTagging() override;
        Level EndEdit() override;
        void AddToTotals(const DisplayRow& row) override;
        void ClearTotals() override;
        void ShowTotals() override;
        QString GetTitle() override;
        QString GetRowText() override;

        // The display values of the record in the buffers.
        QString ExpandedText;
        QString Extra;
        QString ItemTypeText;
        Decimal ShownPriceIncGST{0, 2};
        Decimal ShownGST{0, 2};
        const QuantityTotals& quantities() const { return m_quantities; }

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        Level validateTimeEntry();
        Level validateDisbursement();

        EditMatterTimeAndBilling& m_window;
        std::optional<MacroExpander> m_macros;
        QuantityTotals m_quantities;
        int m_quantitySlot = -1;
        int m_typeSlot = -1;
        friend class EditMatterTimeAndBilling;
    };

    List& list() { return m_list; }
    int32_t jobCode() const { return m_jobCode; }
    const Matter& matter() const { return *m_matter; }
    EntryType entryType() const { return m_entryType; }
    const QString& estimate() const { return m_estimate; }

    // The window's actions.
    Level newTimeEntry();
    void showTimerMenu();
    Level startTimer(bool resume);
    void matterExpense();
    void selectMacros();
    Level spellCheckAll();
    void writeOffInvoice();
    void recalcTimeEntries();
    void updateContact();
    void updateMatter();
    void createInvoice();
    void instantInvoice();
    void draftInvoice();
    void setShowAll(bool on);

    // The in-place entry: amounts follow what the user types.
    void quantityChanged();
    void quantityTypeChanged();
    void priceChanged();
    void priceIncGSTChanged();
    void disbursementPriceChanged();
    void disbursementGSTChanged();
    void gstCalculator();
    // The long-text editor on the invoice text; cameFrom: the control the user left for it.
    void editInvoiceText(QWidget* cameFrom = nullptr);
    void editComment();

    // Controls, for the tests and the layout.
    QLineEdit* clientNameField() const { return m_clientName; }
    QLineEdit* shortNameField() const { return m_shortName; }
    QLabel* wipTotalField() const { return m_wipTotal; }
    QLabel* wipTotalIncGSTField() const { return m_wipTotalIncGST; }
    QLabel* hoursTotalField() const { return m_hoursTotal; }
    QLabel* daysTotalField() const { return m_daysTotal; }
    QCheckBox* showAllBox() const { return m_showAll; }
    QTabWidget* sheet() const { return m_sheet; }
    QTableView* listView() const { return m_view; }
    QPushButton* insertButton() const { return m_insertWip; }
    QPushButton* timerButton() const { return m_timer; }
    QPushButton* insertDisbButton() const { return m_insertDisb; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* startTaggingButton() const { return m_startTagging; }
    QPushButton* tagButton() const { return m_tagItem; }
    QPushButton* untagButton() const { return m_untagItem; }
    QPushButton* tagAllButton() const { return m_tagAll; }
    QPushButton* untagAllButton() const { return m_untagAll; }
    QPushButton* instantInvoiceButton() const { return m_instantInvoice; }
    QPushButton* draftInvoiceButton() const { return m_draftInvoice; }
    QPushButton* prepareInvoiceButton() const { return m_prepareInvoice; }
    QPushButton* cancelTaggingButton() const { return m_cancelTagging; }
    QPushButton* updateClientButton() const { return m_updateClient; }
    QPushButton* updateMatterButton() const { return m_updateMatter; }
    QAction* macrosItem() const { return m_macrosItem; }
    QAction* spellCheckItem() const { return m_spellCheckItem; }
    QAction* writeOffItem() const { return m_writeOffItem; }
    QAction* recalcItem() const { return m_recalcItem; }
    QWidget* timeGroup() const { return m_timePanel; }
    QWidget* disbursementGroup() const { return m_disbPanel; }
    DateField* dateField() const { return m_timePanel->date; }
    QComboBox* timeField() const { return m_timePanel->time; }
    QLineEdit* quantityField() const { return m_timePanel->quantity; }
    QComboBox* quantityTypeField() const { return m_timePanel->quantityType; }
    MoneyField* priceField() const { return m_timePanel->price; }
    MoneyField* priceIncGSTField() const { return m_timePanel->priceInc; }
    QLabel* priceIncGSTPrompt() const { return m_timePanel->priceIncPrompt; }
    QPlainTextEdit* textField() const { return m_timePanel->text; }
    QPlainTextEdit* commentField() const { return m_timePanel->comment; }
    DateField* disbursementDateField() const { return m_disbPanel->date; }
    MoneyField* disbursementPriceField() const { return m_disbPanel->price; }
    MoneyField* disbursementGSTField() const { return m_disbPanel->gst; }
    MoneyField* disbursementPriceIncGSTField() const { return m_disbPanel->priceInc; }
    QPlainTextEdit* disbursementTextField() const { return m_disbPanel->text; }
    QPlainTextEdit* disbursementCommentField() const { return m_disbPanel->comment; }
    const QString& sourceAccount() const { return m_sourceAccount; }
    void setSourceAccount(const QString& label) { m_sourceAccount = label; }
    const QString& expenseAccount() const { return m_expenseAccount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, each made in one place.
    QMenuBar* makeMenu();
    QLayout* makeHeader();
    QWidget* makeWipTab();
    QLayout* makeWipTotals();
    QLayout* makeWipButtons();
    QWidget* makeInvoicesTab();
    QWidget* makeReceiptsTab();
    QWidget* makeTimeGroup();
    QWidget* makeDisbursementGroup();
    void connectActions();
    // Init's two steps: the list's columns and fields, then the rights.
    void defineList();
    void defineRights();
    void applyRights();
    void setEditing(bool editing);
    void setTagging(bool tagging);
    void showRecord();
    void showGroups();
    void showAmounts(const TimeEntryPrice& p);
    void showDisbursementAmounts();
    void showTotals();
    void repriceTimeEntry();
    Status matterNow();
    Decimal quantityOf(const QString& type) const;
    void showQuantity(const Decimal& quantity, const QString& type);
    PricingSettings pricing();
    void refreshMatter();
    void startNamed(const QString& procedure, const QVariantList& args);
    bool callNamed(const QString& procedure, const QVariantList& args);

    int32_t m_jobCode;
    bool m_tagAtStart;
    std::optional<Matter> m_matter;
    Status m_matterRead; // why m_matter could not be read
    std::optional<Person> m_client;
    QString m_estimate;
    EntryType m_entryType = EntryType::Time;
    QString m_previousQuantityType;
    // The entry's pricing has named the matter another station deleted.
    bool m_matterGoneTold = false;
    QString m_sourceAccount; // account labels of a disbursement being entered
    QString m_expenseAccount;
    List m_list{*this};

    QAction* m_macrosItem;
    QAction* m_spellCheckItem;
    QAction* m_writeOffItem;
    QAction* m_recalcItem;
    QLineEdit* m_clientName;
    QPushButton* m_updateClient;
    QLineEdit* m_shortName;
    QPushButton* m_updateMatter;
    QTabWidget* m_sheet;
    QWidget* m_wipTab;
    QWidget* m_invoiceTab;
    QWidget* m_receiptsTab;
    QLabel* m_wipTotal;
    QLabel* m_wipTotalIncGST;
    QLabel* m_hoursTotal;
    QLabel* m_daysTotal;
    QCheckBox* m_showAll;
    QTableView* m_view;
    QPushButton* m_insertWip;
    QPushButton* m_timer;
    QPushButton* m_insertDisb;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_startTagging;
    QPushButton* m_tagItem;
    QPushButton* m_untagItem;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_instantInvoice;
    QPushButton* m_draftInvoice;
    QPushButton* m_prepareInvoice;
    QPushButton* m_cancelTagging;
    QPushButton* m_close;
    QWidget* m_editControls;
    TimeEntryPanel* m_timePanel;
    DisbursementPanel* m_disbPanel;
};

// Registers "EditMatterTimeAndBilling" (matter code, start flag "1" to tag at once).
class ThreadManagerClass;
void registerTimeBillingWindows(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <QHash>
#include <QString>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zarn {

class DateField;
class ThreadManagerClass;

// The practice's invoices by age or date range, outstanding only or all,
// with their matter, solicitor and totals, and the way to everything that
// happens to an invoice after it is issued. With a start and an end date it
// is the period's "Snap Shot - Invoices", its range and filter fixed.
class EditInvoices final : public AppWindowManager {
    Q_OBJECT

public:
    enum Show : uint8_t { AllInvoices = 1, Days0To30, Days31To60, Days61To90, Days90Plus, DateRange };

    EditInvoices(int32_t startDate = 0, int32_t endDate = 0);
    ~EditInvoices() override;

    Level Init() override;

    // The dates a choice lists, seen on `today`; Date Range keeps the given ones.
    struct Range {
        int32_t start = 0;
        int32_t end = 0;
    };
    static Range rangeFor(Show show, int32_t today, Range given);
    static int32_t kLastDate(); // 1 January 2099

    class List final : public TagEditListClass {
    public:
        explicit List(EditInvoices& window) : m_window(window) {}

        Filter GetFilter() override;
        Level FormatRecord() override;
        QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
        QString GetTitle() override;
        // Each row's text: "Inv #:" with the number and the matter.
        void nameRows();
        Level CallEditProcedure(Request request) override;
        void SetButtonStates() override;
        Level StartTagging() override;
        Level EndEdit() override;

        int32_t Age = 0;
        Decimal Total{0, 2};
        QString MatterName;
        QString SolicitorName;
        QString RowText;

    protected:
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        EditInvoices& m_window;
        // The short name of each matter of the chunk and its solicitor's name.
        struct MatterNames {
            QString shortName;
            QString solicitor;
        };
        bool readMatterNames(const std::vector<int32_t>& jobs);
        QHash<int32_t, MatterNames> m_matters;
        int32_t m_chunkToday = 0; // today, read once per chunk (the clock's read is dear)
    };

    List& list() { return m_list; }
    bool snapshot() const { return m_snapshot; }
    void setShow(Show show);
    void setOutstandingOnly(bool on);
    void setShowExGST(bool on);
    void setRange(int32_t start, int32_t end);
    Range range() const { return {m_start, m_end}; }
    int32_t selectedInvoice();

    // The actions, as the buttons and the Tools menu run them.
    void viewInvoice();
    void deleteInvoice();
    void writeOff();
    void calculateInterest();
    void checkForCredits();
    void makeJournalEntry();

    QComboBox* showField() const { return m_show; }
    QCheckBox* outstandingOnlyField() const { return m_outstandingOnly; }
    QCheckBox* exGSTField() const { return m_exGST; }
    QGroupBox* dateRangeGroup() const { return m_rangeGroup; }
    QTableView* view() const { return m_view; }
    // "Invoice Total", "Received" and "Outstanding": the listed rows' sums.
    QLabel* invoiceTotalField() const { return m_totalInvoices; }
    QLabel* receivedField() const { return m_totalReceived; }
    QLabel* outstandingField() const { return m_totalOutstanding; }
    QPushButton* button(const QString& caption) const;
    QAction* toolsItem(const QString& caption) const;

private:
    void updateButtons();
    void reloadAt(int32_t invoiceCode);

    List m_list{*this};
    bool m_snapshot = false;
    Show m_choice = AllInvoices;
    bool m_onlyOutstanding = true;
    bool m_showExGST = false;
    int32_t m_start = 0;
    int32_t m_end = 0;

    QComboBox* m_show;
    QCheckBox* m_outstandingOnly;
    QCheckBox* m_exGST;
    QGroupBox* m_rangeGroup;
    DateField* m_startField;
    DateField* m_endField;
    QPushButton* m_config;
    QTableView* m_view;
    QLabel* m_totalInvoices;
    QLabel* m_totalReceived;
    QLabel* m_totalOutstanding;
    QPushButton* m_create;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_receipt;
    QPushButton* m_print;
    QPushButton* m_documents;
    QPushButton* m_multiDocuments;
    QPushButton* m_writeOff;
    QPushButton* m_tagging;
    QPushButton* m_tag;
    QPushButton* m_untag;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_finishTagging;
    QPushButton* m_close;
    QAction* m_toolsWriteOff;
    QAction* m_toolsInterest;
    QAction* m_toolsCredits;
    QAction* m_toolsJournal;
};

// Registers "EditInvoices" (start and end date; both above 0 for the snapshot).
void registerEditInvoices(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <optional>

#include <QHash>
#include <QSet>

#include "dictionary/tables/Contact.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zarn {

class ThreadManagerClass;

// The practice's list of matters with their financial summary, filtered by
// active state and by uninvoiced work, with the solicitor and correspondents
// of the selected matter, and the hub that starts the per-matter windows.
class EditMatters final : public AppWindowManager {
    Q_OBJECT

public:
    EditMatters();
    ~EditMatters() override;

    Level Init() override;
    void Kill() override;

    class List final : public TagEditListClass {
    public:
        explicit List(EditMatters& window) : m_window(window) {}

        Filter GetFilter() override;
        RecordCheck ValidateRecord() override;
        Level FormatRecord() override;
        QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
        QString GetTitle() override;
        // A duplicate remembers the record it copies, for the form to start from.
        Level PrimeRecord(bool duplicate) override;
        Level CallEditProcedure(Request request) override;
        // Whatever row ends up highlighted (a click, a key, a reload) is what
        // the details and the buttons show and act on.
        Level SelectRow(int row) override;
        void SetButtonStates() override;
        Level StartTagging() override;
        Level EndEdit() override;
        bool IsUserPopupEnabled(uint8_t id) override;
        Level TakeUserPopup(int item) override;

        // The row's display values.
        Decimal Outstanding{0, 2};
        QString Estimate;
        // The selected matter's instructing solicitor; none when missing.
        std::optional<Contact> solicitor;

    protected:
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        Status readWithWork(const std::vector<int32_t>& jobs, QSet<int32_t>& withWork);

        EditMatters& m_window;
        int32_t m_duplicateOf = 0;
        QHash<int32_t, Contact> m_firms; // the chunk's solicitors by code
        QSet<int32_t> m_chunkJobs;       // the matters of the chunk being read
        QSet<int32_t> m_withWork;        // those with uninvoiced work
    };

    List& list() { return m_list; }
    // "Set Matters as Exclusive": every matter becomes GST exclusive.
    Level SetMattersExclusive();
    // The display options.
    void setShowActive(int show);
    void setWipOnly(bool on);
    void setShowFinancials(bool on);
    QString correspondentsText() const;
    QString solicitorText() const;

private:
    void showDetails();
    void updateButtons();
    void startForMatter(const QString& procedure, const QVariantList& extra = {});
    void openSolicitor();
    void openCorrespondent();
    void applyFinancialColumns();

    List m_list{*this};
    uint8_t ShowActiveMatters = 1;
    bool ShowWIPOnly = false;
    bool ShowFinancialDetails = false;
    bool m_mayShowFinancials = true;
    bool m_solicitorHere = false;

    QComboBox* m_show;
    QCheckBox* m_wipOnly;
    QCheckBox* m_financials;
    QPushButton* m_configure;
    QTableView* m_view;
    QPlainTextEdit* m_contactDetails;
    QPlainTextEdit* m_clientName;
    QPushButton* m_solicitorDetails;
    QPushButton* m_timer;
    QPushButton* m_correspondentDetails;
    QPushButton* m_email;
    QPushButton* m_delete;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_timeAndBilling;
    QPushButton* m_estimate;
    QPushButton* m_tasks;
    QPushButton* m_documentRegister;
    QPushButton* m_authorities;
    QPushButton* m_chronology;
    QPushButton* m_documents;
    QPushButton* m_tagging;
    QPushButton* m_tag;
    QPushButton* m_untag;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_finishTagging;
    QPushButton* m_multipleDocuments;
    QPushButton* m_close;
};

} // namespace zarn

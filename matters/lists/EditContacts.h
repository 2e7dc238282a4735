#pragma once

#include <optional>

#include <QHash>

#include "dictionary/tables/Contact.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace zarn {

// The list of every contact of the practice (persons, firms, parties,
// payees/payors) grouped by type, with the selected contact's details, the
// matters it instructs and the matters it is attached to, and buttons that
// open those matters' windows.
class EditContacts final : public AppWindowManager {
    Q_OBJECT

public:
    // The choices of "Show What?".
    enum class View : uint8_t { All = 0, People = 1, Firms = 2, Payees = 3, Parties = 4, PeopleAndFirms = 5 };

    EditContacts();
    ~EditContacts() override;

    Level Init() override;

    class List final : public TagEditListClass {
    public:
        explicit List(EditContacts& window) : m_window(window) {}

        Filter GetFilter() override;
        Level FormatRecord() override;
        // A duplicate remembers the record it copies, for the form to start from.
        Level PrimeRecord(bool duplicate) override;
        Level CallEditProcedure(Request request) override;
        // Whatever row ends up highlighted (a click, a key, a reload) is what
        // the details and the buttons show and act on.
        Level SelectRow(int row) override;
        Level StartTagging() override;
        Level EndEdit() override;
        bool IsUserPopupEnabled(uint8_t id) override;
        Level TakeUserPopup(int item) override;

        QString SortName;
        QString ContactType;
        std::optional<Contact> firm; // the person's firm, when it has one

    protected:
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        EditContacts& m_window;
        int32_t m_duplicateOf = 0;
        QHash<int32_t, Contact> m_firms;
    };

    List& list() { return m_list; }
    void setView(View view);
    void setShowActive(bool on);
    // The matters of the selected contact, as solicitor (tab 1) or correspondent (tab 2): short names.
    QStringList mattersShown(int tab) const;
    // The value of a details field by its label ("Phone", "Address", "Postal", "DX" ...).
    QString detail(const QString& label) const;

    // The sort text of a contact: a person by the last word of the name
    // (a trailing " SC" or " QC" left out), anything else by its name.
    static QString sortName(const Contact& c);
    static QString typeText(uint8_t type);

private:
    struct MatterTab {
        QTableWidget* table = nullptr;
        std::vector<QPushButton*> buttons; // Edit Matter first
    };

    MatterTab makeMatterTab(QWidget* page);
    int32_t selectedJob(const MatterTab& tab) const;
    void runMatterButton(const MatterTab& tab, int button);
    void showDetails();
    void fillMatters();
    void updateMatterButtons();

    List m_list{*this};
    View ShowWhat = View::PeopleAndFirms;
    bool ShowActive = true;

    QCheckBox* m_showActive;
    QComboBox* m_showWhat;
    QTableView* m_view;
    QTabWidget* m_details;
    QHash<QString, QLineEdit*> m_fields;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_documents;
    QPushButton* m_tagging;
    QPushButton* m_tag;
    QPushButton* m_untag;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_finishTagging;
    QPushButton* m_multipleDocuments;
    QPushButton* m_close;
    MatterTab m_asSolicitor;
    MatterTab m_asCorrespondent;
};

} // namespace zarn

#pragma once

#include <cstdint>
#include <optional>

#include <QHash>
#include <QStringList>

#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace zarn {

class DateField;
class ThreadManagerClass;

// The "Document Register": the entries of the Documents table, edited in the
// group below the list. EditMatterDocuments shows one matter's entries (with
// tagging, registered as "Register" with the matter's short name);
// EditDocuments those of every matter, filtered by draft status and matter
// (registered as "Register - All Matters").
class DocumentRegister : public AppWindowManager {
    Q_OBJECT

public:
    ~DocumentRegister() override;

    Level Init() override;

    class List final : public TagEditListClass {
    public:
        explicit List(DocumentRegister& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level ModeChanged(Mode mode) override;
        Level Delete() override;
        void DisableRecordButtons() override;
        Level TagItem(bool tag, bool moveNext) override;
        Level TagAll(bool tag) override;
        // Whether the cursor stands on an entry (not a heading, not an empty list).
        bool onEntry() const;
        QString GetTitle() override;
        QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
        bool SetQueueRecord(DisplayRow& row) override;
        // By the Date column: the date, then the time, never the shown text.
        Level SortQueue(int column, bool descending, bool useCurrentDirection) override;

    protected:
        void takeEditFields() override;
        Level WriteRecord() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        friend class DocumentRegister;
        DocumentRegister& m_window;
        QHash<int32_t, QString> m_shortNames; // matters of the chunk, for the all-matters register
    };

    List& list() { return m_list; }
    bool allMatters() const { return m_allMatters; }

    // Adds files as external documents of the matter (after asking; the
    // all-matters register asks for the matter too). Answers how many were added.
    int addFiles(const QStringList& paths);
    // Files dropped onto the window: the local files among the URLs.
    int takeDrop(const QMimeData& data);
    // "Open Document", "Email Document", "Manage Emails" on the selected entry.
    Level openDocument();
    Level emailDocument();
    Level manageEmails();

    // The controls, for tests.
    DateField* dateField() const { return m_date; }
    QLineEdit* timeField() const { return m_time; }
    QComboBox* classField() const { return m_class; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QComboBox* statusField() const { return m_status; }
    QLineEdit* documentNameField() const { return m_documentName; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* emailButton() const { return m_email; }
    QComboBox* statusFilter() const { return m_statusFilter; }
    QCheckBox* allMattersBox() const { return m_allMattersBox; }
    QComboBox* matterFilter() const { return m_matterFilter; }

protected:
    // jobCode: the matter of a matter's register; allMatters: the register of every matter.
    DocumentRegister(const QString& procedure, int32_t jobCode, bool allMatters);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void showRecord();
    void updateActions();
    void updateEmailAction(bool onEntry);
    void fillMatterFilter();
    void hideTypeColumn();
    int32_t chosenMatter() const;
    // Asks SelectMatter for a matter; 0 when none was chosen.
    int32_t selectMatter();
    // A matter's short name as the register shows it; blank when not known.
    QString matterShownAs(int32_t job) const;
    QString expandedName(const QString& stored) const;

    int32_t m_jobCode;
    bool m_allMatters;
    std::optional<Matter> m_matter;
    Status m_matterRead; // why m_matter could not be read
    List m_list{*this};

    QLabel* m_matterName = nullptr;
    QComboBox* m_statusFilter = nullptr;
    QCheckBox* m_allMattersBox = nullptr;
    QComboBox* m_matterFilter = nullptr;
    QTableView* m_view;
    QPushButton *m_configure, *m_insert, *m_change, *m_delete, *m_open, *m_email, *m_save, *m_cancel;
    QPushButton *m_tagging = nullptr, *m_tag = nullptr, *m_untag = nullptr, *m_tagAll = nullptr, *m_untagAll = nullptr,
                *m_finishTagging = nullptr;
    QPushButton *m_manageEmails, *m_close;
    QWidget* m_group;
    DateField* m_date;
    QLineEdit* m_time;
    QComboBox* m_class;
    QPlainTextEdit* m_description;
    QComboBox* m_status;
    QLineEdit* m_number;
    QComboBox* m_type;
    QLineEdit* m_author;
    QLineEdit* m_recipients;
    QLineEdit* m_documentName;
    QToolButton* m_folder;
    QLineEdit* m_keywords;
};

class EditMatterDocuments final : public DocumentRegister {
    Q_OBJECT
public:
    explicit EditMatterDocuments(int32_t jobCode);
};

class EditDocuments final : public DocumentRegister {
    Q_OBJECT
public:
    EditDocuments();
};

// Registers "EditMatterDocuments" (the matter's code, as a number or its
// text) and "EditDocuments" (no arguments).
void registerDocumentRegisterWindows(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <cstdint>

#include "dictionary/tables/Matter.h"
#include "framework/list/EditListClass.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zarn {

class DateField;

// A matter's chronology: its dated events, edited in the group below the
// list; registered as "Chronology" with the matter's short name.
class EditMatterChronology final : public AppWindowManager {
    Q_OBJECT

public:
    explicit EditMatterChronology(int32_t jobCode);
    ~EditMatterChronology() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(EditMatterChronology& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level ModeChanged(Mode mode) override;
        void DisableRecordButtons() override;
        QString GetTitle() override;
        QString GetRowText() override;
        // By the Date column: start date, then start time (in the list's
        // direction), then event and line, so an event's lines stay together.
        Level SortQueue(int column, bool descending, bool useCurrentDirection) override;

    protected:
        void takeEditFields() override;

    private:
        EditMatterChronology& m_window;
    };

    List& list() { return m_list; }
    // The edit controls, for the window's own use and for tests.
    QComboBox* formatField() const { return m_format; }
    QLineEdit* dateFromField() const;
    QLineEdit* timeFromField() const { return m_timeFrom; }
    QLineEdit* dateToField() const;
    QLineEdit* timeToField() const { return m_timeTo; }
    QPlainTextEdit* textField() const { return m_text; }
    QLineEdit* topicField() const { return m_topic; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* documentsButton() const { return m_documents; }
    QToolButton* folderButton() const { return m_folder; }
    DateField* dateFromDate() const { return m_dateFrom; }
    DateField* dateToDate() const { return m_dateTo; }
    QLineEdit* documentNameField() const { return m_documentName; }
    // "Spell Check All": the text of every event listed.
    Level SpellCheckAll();

private:
    void showRecord();
    void enableDateFields();
    void openDocument();
    void setDocumentsState(bool on);

    int32_t m_jobCode;
    std::optional<Matter> m_matter;
    Status m_matterRead; // why m_matter could not be read
    List m_list{*this};
    QLabel* m_matterName;
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_openDocument;
    QPushButton* m_documents;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_close;
    QWidget* m_group;
    QComboBox* m_format;
    DateField* m_dateFrom;
    QLineEdit* m_timeFrom;
    DateField* m_dateTo;
    QLineEdit* m_timeTo;
    QPlainTextEdit* m_text;
    QLineEdit* m_topic;
    QCheckBox* m_privileged;
    QLineEdit* m_comment;
    QLineEdit* m_reference;
    QLineEdit* m_briefPage;
    QLineEdit* m_witnesses;
    QComboBox* m_eventAgreed;
    QLineEdit* m_documentName;
    QToolButton* m_folder;
    SpellCheckerClass m_speller;
};

} // namespace zarn

#pragma once

#include <cstdint>
#include <optional>

#include <QHash>

#include "diary/tasks/TaskRules.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Tasks.h"
#include "framework/list/EditListClass.h"
#include "framework/macros/ExpandMacros.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ShownText.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace zarn {

class DateField;
class ThreadManagerClass;

// The "Tasks" windows: the tasks of one matter (EditMatterTasks, registered
// as "Tasks" with the matter's short name) and the tasks of every matter
// with the general ones (EditTasksAll, "Tasks - All Matters"). A list with
// an edit panel below it; a save goes through the list's pending changes in
// one short transaction, and the reminders are loaded again after it.
class TaskWindow : public AppWindowManager {
    Q_OBJECT

public:
    // What the next new task is in the window of all matters.
    enum class NewKind : uint8_t { Ask = 0, Matter = 1, General = 2 };

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(TaskWindow& window) : m_window(window) {}
        Filter GetFilter() override;
        Level ApplyFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level WriteRecord() override;
        Level SaveEdit() override;
        Level ModeChanged(Mode mode) override;
        Level FormatRecord() override;
        void SetRowColours(DisplayRow& row, bool highlight) override;
        QString GetTitle() override;
        QString GetRowText() override;
        // The description as the list shows it: macros expanded for the task's matter.
        QString shownDescription();
        // The text column shows shownDescription().
        void showExpandedText()
        {
            TEXTFIELD = [this] { return shownDescription(); };
        }

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        friend class TaskWindow;
        TaskWindow& m_window;
        std::optional<MacroExpander> m_macros;
        QHash<int32_t, QString> m_matterNames; // short names by job code
        QHash<int32_t, TaskColour> m_colours;  // by task code
    };

    List& list() { return m_list; }
    bool allMatters() const { return m_all; }
    int32_t jobCode() const { return m_jobCode; }

    // Starts a new task of that kind ("New Task - Matter ", "New Task - General ").
    Level newTask(NewKind kind);
    Level SpellCheckAll();

    QComboBox* statusFilter() const { return m_statusFilter; }
    QCheckBox* allMattersBox() const { return m_allMattersBox; }
    QComboBox* matterChooser() const { return m_matterChooser; }
    DateField* rangeStart() const { return m_rangeStart; }
    DateField* rangeEnd() const { return m_rangeEnd; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* generalButton() const { return m_general; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QComboBox* priorityField() const { return m_priority; }
    DateField* dueDateField() const { return m_dueDate; }
    QComboBox* statusField() const { return m_status; }
    DateField* startDateField() const { return m_startDate; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QSpinBox* percentField() const { return m_percent; }
    QCheckBox* reminderBox() const { return m_reminder; }
    DateField* reminderDateField() const { return m_reminderDate; }
    QTimeEdit* reminderTimeField() const { return m_reminderTime; }
    QLabel* editMatterName() const { return m_editMatter; }

protected:
    TaskWindow(const QString& procedure, int32_t jobCode, bool allMatters);

private:
    void showRecord();
    void enableReminder();
    void editDescription(QWidget* cameFrom);
    void chooseTaskMatter();
    void showTaskMatter();
    void loadMatterChooser();
    int32_t chosenMatter() const;

    int32_t m_jobCode;
    bool m_all;
    std::optional<Matter> m_matter; // the window's matter (one matter)
    NewKind m_newKind = NewKind::Ask;
    List m_list{*this};
    SpellCheckerClass m_speller;

    QComboBox* m_statusFilter = nullptr;
    QCheckBox* m_allMattersBox = nullptr;
    QComboBox* m_matterChooser = nullptr;
    DateField* m_rangeStart = nullptr;
    DateField* m_rangeEnd = nullptr;
    QTableView* m_view = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_general = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_group = nullptr;
    QLabel* m_editMatter = nullptr;
    QToolButton* m_editMatterButton = nullptr;
    QComboBox* m_priority = nullptr;
    DateField* m_dueDate = nullptr;
    QComboBox* m_status = nullptr;
    DateField* m_startDate = nullptr;
    QPlainTextEdit* m_description = nullptr;
    ShownText m_descriptionShown; // the description as the record gave it
    QSpinBox* m_percent = nullptr;
    QCheckBox* m_reminder = nullptr;
    DateField* m_reminderDate = nullptr;
    QTimeEdit* m_reminderTime = nullptr;
    QLabel* m_reminderDateLabel = nullptr;
    QLabel* m_reminderTimeLabel = nullptr;
};

// The tasks of one matter; the matter list and the contact list start it
// with the matter's code.
class EditMatterTasks final : public TaskWindow {
    Q_OBJECT
public:
    explicit EditMatterTasks(int32_t jobCode);
};

// The tasks of every matter and the general tasks; the View menu and the
// toolbox start it.
class EditTasksAll final : public TaskWindow {
    Q_OBJECT
public:
    EditTasksAll();
};

// "EditMatterTasks" (matter code as text) and "EditTasksAll" (no argument).
void registerTaskWindows(ThreadManagerClass& tm);

} // namespace zarn

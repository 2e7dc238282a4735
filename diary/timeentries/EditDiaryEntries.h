#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "diary/timeentries/DiaryTimeEntries.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zarn {

class DateField;
class MoneyField;
class ThreadManagerClass;

// "Create Time Entries from Diary": the diary's occurrences of a period that
// have no time entry yet, priced as time of their matters. The user adjusts
// rows in place (in memory only), tags them and creates one work item per
// tagged occurrence in one transaction; a converted occurrence is never
// offered again. Registered as "Create Diary Entries", one at a time.
class EditDiaryEntries final : public AppWindowManager {
    Q_OBJECT

public:
    EditDiaryEntries();
    ~EditDiaryEntries() override;

    Level Init() override;
    void Reset(bool force) override;
    // Rows edited since they were loaded live only here: "unsaved time
    // entries" until they are created or loaded again.
    QString unsavedWork() const override;

    class List final : public TagEditListClass {
    public:
        explicit List(EditDiaryEntries& window) : m_window(window) {}
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level SaveEdit() override;
        Level ModeChanged(Mode mode) override;
        Level StartTagging() override;
        Level EndEdit() override;
        bool SetQueueRecord(DisplayRow& row) override;
        QString GetTitle() override;

    protected:
        void takeEditFields() override;

    private:
        EditDiaryEntries& m_window;
    };

    // "Show What?" (1 today ... 5 the range) and the items offered.
    void setPeriod(int choice);
    void setItems(DiaryItems items);
    // Loads the rows again; after in-place changes only when the user agrees.
    void reloadRows();
    // "Create Entries": Done when the run committed (even with nothing tagged).
    Level CreateEntries();

    List& list() { return m_list; }
    const std::vector<DiaryEntryRow>& rows() const { return m_rows; }
    int32_t startDate() const;
    int32_t endDate() const;
    QPushButton* createButton() const { return m_create; }
    DateField* dateField() const { return m_date; }
    QLineEdit* quantityField() const { return m_quantity; }
    QComboBox* typeField() const { return m_type; }
    MoneyField* priceField() const { return m_price; }
    MoneyField* priceIncField() const { return m_priceInc; }
    QPlainTextEdit* descriptionField() const { return m_description; }

protected:
    // Edited rows are asked about before closing gives them up.
    bool TakeCloseEvent() override;

private:
    void showRow();
    void reprice();
    void typeChanged();
    void priceTyped(bool incGST);
    void chooseMatter();
    Decimal typedQuantity(const QString& type) const;
    void showQuantity();

    std::vector<DiaryEntryRow> m_rows;
    List m_list{*this};
    int m_period = 3;
    DiaryItems m_items = DiaryItems::Billable;
    std::set<int32_t> m_edited; // rows saved in place since the last load
    QString m_heldType;

    QButtonGroup* m_periodGroup = nullptr;
    QButtonGroup* m_itemsGroup = nullptr;
    QWidget* m_range = nullptr;
    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QTableView* m_view = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_startTagging = nullptr;
    QPushButton* m_tag = nullptr;
    QPushButton* m_untag = nullptr;
    QPushButton* m_tagAll = nullptr;
    QPushButton* m_untagAll = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_editEntries = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_group = nullptr;
    QLabel* m_matter = nullptr;
    QToolButton* m_matterButton = nullptr;
    DateField* m_date = nullptr;
    QComboBox* m_time = nullptr;
    QLineEdit* m_quantity = nullptr;
    QComboBox* m_type = nullptr;
    MoneyField* m_price = nullptr;
    MoneyField* m_priceInc = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QToolButton* m_editNotes = nullptr;
};

// "EditDiaryEntries" (the user code as text; the diary's user is the one offered).
void registerDiaryEntriesWindow(ThreadManagerClass& tm);

} // namespace zarn

#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QHash>
#include <QString>

#include "costing/pricing/QuantityTotals.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/EditListClass.h"
#include "framework/macros/ExpandMacros.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zarn {

class DateField;
class SpellCheckerClass;
class ThreadManagerClass;
class TimeEntryControls;

// The window "Day Book": the time entries of every matter in a period, only
// the unbilled ones unless "Show Invoiced Items" is ticked, with their texts'
// macros expanded, totals with and without GST, and the hours and days they
// make. Time entries are entered, changed and deleted in place below the
// list and written through the shared time-entry routines; entries on an
// invoice are read-only. Started with two dates it shows that period as
// "Snap Shot - WIP".
class EditDayBook final : public AppWindowManager {
    Q_OBJECT

public:
    // Day numbers; both above 0: a fixed period.
    EditDayBook(int32_t startDate, int32_t endDate);
    ~EditDayBook() override;

    Level Init() override;
    void Kill() override;

    class List final : public EditListClass {
    public:
        // The text column shows the invoice text with its macros expanded.
        explicit List(EditDayBook& window) : m_window(window)
        {
            TEXTFIELD = [this] { return AdditionalText; };
        }
        Filter GetFilter() override;
        Level ApplyFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level FormatRecord() override;
        bool IsEditable() override;
        Level SaveEdit() override;
        Level ValidateEdit() override;
        Level WriteRecord() override;
        Level DeleteRecord() override;
        Level AfterWrite(WriteCode code) override;
        Level ModeChanged(Mode mode) override;
        void AddToTotals(const DisplayRow& row) override;
        void ClearTotals() override;
        void ShowTotals() override;
        QString GetTitle() override;

        // What a row shows beside the entry.
        QString MatterName;
        QString AdditionalText; // the invoice text, macros expanded
        QString Extra;          // the duration in words
        Decimal PriceIncGST{0, 2};

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override;

    private:
        const Matter* matterOf(int32_t jobCode);

        EditDayBook& m_window;
        QHash<int32_t, Matter> m_matters;
        std::optional<MacroExpander> m_macros;
        QuantityTotals m_quantities;
    };

    List& list() { return m_list; }
    TimeEntryControls* controls() const { return m_controls; }
    int32_t startDate() const { return m_start; }
    int32_t endDate() const { return m_end; }
    bool isSnapshot() const { return m_snapshot; }
    // "Show What?" 1 today ... 5 date range.
    void setShowWhat(int choice);
    void setRange(int32_t start, int32_t end);
    void setShowAll(bool all);

    // The "Timer" pop-up's two items.
    void newTimer();
    void resumeTimer();
    void createFromDiary();
    // "Spell Check All": every unbilled entry's invoice text through the
    // spelling checker; a corrected text is written at once.
    void spellCheckAll();
    // Picks the matter of a new entry or of the one in hand (selectMatter
    // unless a test sets another).
    void setMatterChooser(std::function<std::optional<Matter>()> chooser) { m_chooseMatter = std::move(chooser); }
    void setSpeller(SpellCheckerClass* speller) { m_speller = speller; }

    QLabel* wipTotal() const { return m_wipTotal; }
    QLabel* wipTotalIncGST() const { return m_wipTotalInc; }
    QLabel* hoursTotal() const { return m_hours; }
    QLabel* daysTotal() const { return m_days; }
    QCheckBox* showAllBox() const { return m_showAll; }
    QComboBox* showWhatBox() const { return m_showWhat; }
    QPushButton* newButton() const { return m_insert; }
    QPushButton* editButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* timerButton() const { return m_timer; }
    QPushButton* diaryButton() const { return m_diary; }
    QLabel* matterLabel() const { return m_matterName; }

private:
    void chooseEntryMatter();
    void showMatterName();

    bool m_snapshot = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
    List m_list{*this};
    std::function<std::optional<Matter>()> m_chooseMatter;
    SpellCheckerClass* m_speller = nullptr;
    QComboBox* m_showWhat;
    QWidget* m_range;
    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_showAll;
    QLabel* m_wipTotal;
    QLabel* m_wipTotalInc;
    QLabel* m_hours;
    QLabel* m_days;
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_timer;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_diary;
    QPushButton* m_close;
    QWidget* m_group;
    QPushButton* m_matterButton;
    QLabel* m_matterName;
    TimeEntryControls* m_controls;
};

} // namespace zarn

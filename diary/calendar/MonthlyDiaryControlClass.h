#pragma once

#include <vector>

#include "diary/calendar/DiaryControlClass.h"
#include "diary/calendar/DiaryRules.h"

namespace zarn {

class MonthGridWidget;

// The month calendar: 42 days from the Sunday on or before the first of the
// current date's month, each day's occurrences as lines of its cell.
class MonthlyDiaryControlClass : public DiaryControlClass {
public:
    MonthlyDiaryControlClass();
    ~MonthlyDiaryControlClass() override;

    // Stores the arguments and makes the calendar in `host`.
    void Init(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
              QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
              QAbstractButton* deleteButton) override;
    bool ShowDate() override;
    int32_t GetStartDate() const override;
    int32_t GetEndDate() const override;
    void ClearDisplay() override;
    void DisplayFilled() override;
    std::optional<int> displayVersion() const override;
    // Adds a line to the occurrence's day; 5, as the calendar keeps no key
    // per appointment.
    int32_t AddOccurrence(const DiaryOccurrence& o) override;
    std::shared_ptr<const PageModel> printPages() const override;

    MonthGridWidget* grid() const;
    // While on, AddOccurrence only collects the lines; turning it off puts
    // every day's text on the calendar at once (a whole load).
    void deferTexts(bool on);
    const std::vector<DayTextEntry>& dayTexts() const { return m_dayTexts; }

protected:
    // The cell's line.
    void prepareOccurrence(DiaryOccurrence& o) override;

private:
    // Puts the lines collected on the calendar, each cell's text once.
    void writeTexts();

    std::vector<DayTextEntry> m_dayTexts;
    DayTextOrder m_order; // kept from load to load
    bool m_deferTexts = false;
    bool m_textsPending = false; // lines collected and not yet on the calendar
};

} // namespace zarn

#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "diary/AppointmentSourceClass.h"
#include "diary/calendar/DiaryRules.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "framework/windows/AppWindowManager.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zarn {

class MonthlyDiaryClass;
class MultiDayDiaryClass;
class ThreadManagerClass;

// The diary of one user code: a day, a week, a month calendar and a
// month-long schedule on four tabs, around one current date, beside a date
// picker, filters by type and category, the selected appointment's details
// and the buttons that open the appointment form. Registered as "Diary"
// (blank sub id), one at a time; started with a text and the user code as
// text, a code not above 0 being user 1.
class Diary final : public AppWindowManager {
    Q_OBJECT

public:
    enum Tab { DayTab, WeekTab, MonthTab, Month2Tab };
    static constexpr int kFilterBoxes = 11;

    explicit Diary(int32_t user);
    ~Diary() override;

    Level Init() override;
    void Reset(bool force) override;

    int32_t user() const { return m_user; }
    int32_t currentDate() const { return m_currentDate; }
    // As the date picker does: the views follow, each reloading only when
    // its first date changes.
    void pickDate(int32_t date);
    int timeIncrement() const { return m_timeIncrement; }

    // What the filters leave out (0 shows the appointment).
    uint8_t FilterAppointment(const Appointment& a) const;

    // The buttons' and the menu's work.
    void today();
    void newAppointment();
    void duplicateAppointment();
    // Whether the selected appointment is one the user sees only as "Personal".
    bool masksSelected() const;
    // Whether the user holds `right` and sees the selected appointment whole:
    // what every way to change, delete or copy it asks.
    bool mayActOnSelected(int32_t right) const;
    void editAppointment();
    void deleteAppointment();
    void showTab(Tab tab);
    Level printDiary();
    void createTimeItems();
    void setTimeIncrement(int minutes);
    // F5 and Shift+F5.
    void refresh();
    void reloadLists();

    MultiDayDiaryClass& dayView() const;
    MultiDayDiaryClass& weekView() const;
    MultiDayDiaryClass& month2View() const;
    MonthlyDiaryClass& monthView() const;
    QTabWidget* sheet() const { return m_sheet; }
    QDateEdit* datePicker() const { return m_picker; }
    QCheckBox* filterBox(int i) const { return m_filters[std::size_t(i)]; }
    QPlainTextEdit* details() const { return m_details; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* duplicateButton() const { return m_duplicate; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QAction* incrementAction(int minutes) const;
    const Appointment& selected() const { return m_record; }

private:
    class ScheduleView;
    class MonthView;

    void buildWindow();
    void tabChanged(int index);
    void clearFrontSelection();
    void filterChanged();
    void runForm(Request request, int32_t date, int32_t occurrenceDate, bool copy);
    // The schedule on the front tab; none for the month calendar.
    ScheduleView* frontSchedule() const;
    void pollRefresh();

    int32_t m_user;
    int32_t m_currentDate = 0;
    int m_timeIncrement = 30;
    DiaryFilters m_filterFlags;
    Appointment m_record; // the selected appointment
    AppointmentSourceClass m_source;
    TypeColours m_typeColours; // the schedules', read again at each reset
    std::unique_ptr<ScheduleView> m_day, m_week, m_month2;
    std::unique_ptr<MonthView> m_month;
    bool m_built = false;

    QTabWidget* m_sheet = nullptr;
    QDateEdit* m_picker = nullptr;
    std::array<QCheckBox*, kFilterBoxes> m_filters{};
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    std::array<QAction*, 5> m_increments{};
    QTimer* m_timer = nullptr;
};

// Registers "Diary", started by the View menu and the toolbox with a text
// and the user code as text.
void registerDiaryCalendarWindows(ThreadManagerClass& tm);

} // namespace zarn

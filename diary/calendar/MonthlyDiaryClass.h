#pragma once

#include "diary/calendar/MonthlyDiaryControlClass.h"

namespace zarn {

// The month calendar of a diary window: a user's occurrences from the
// window's source, as its filter lets them through and with personal ones
// masked from users without the Diary right 16. A click moves the window's
// current date; a double-click does too (the window then shows that day).
class MonthlyDiaryClass : public MonthlyDiaryControlClass {
public:
    virtual void InitView(AppointmentSourceClass* source, QWidget* host, int32_t user, int32_t* currentDate,
                          AppWindowManager* windowManager, QDateEdit* dateControl, QAbstractButton* newButton,
                          QAbstractButton* editButton, QAbstractButton* deleteButton);
    // The window's rights and its selected appointment.
    void setWindowState(const WindowSecurityClass* security, Appointment* record);

    void LoadAppointments() override;
    bool TakeControlEvent(int event) override;
    bool ClearSelection() override;

protected:
    // Personal ones masked.
    void prepareOccurrence(DiaryOccurrence& o) override;

    AppointmentSourceClass* m_source = nullptr;
    const WindowSecurityClass* m_security = nullptr;
    Appointment* m_record = nullptr;
};

} // namespace zarn

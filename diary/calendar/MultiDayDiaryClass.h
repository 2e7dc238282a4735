#pragma once

#include "diary/UpdateAppointment.h"
#include "diary/calendar/DiaryRules.h"
#include "diary/calendar/MultiDayDiaryControlClass.h"
#include "dictionary/ThreadContext.h"

class QPlainTextEdit;

namespace zarn {

// A schedule of a diary window (one day, a week or a month): a user's
// occurrences from the window's source, as its filter lets them through,
// coloured by type and category, personal ones masked from users without the
// Diary right 16. Selecting a block shows its details and sets the Edit and
// Delete buttons by the rights; a double-click opens it in the appointment
// form, a drag opens the form with the new day and times, and a double-click
// or typing on an empty slot opens the form for a new appointment there.
class MultiDayDiaryClass : public MultiDayDiaryControlClass {
public:
    virtual void InitView(AppointmentSourceClass* source, QWidget* host, int32_t user, int32_t* currentDate,
                          AppWindowManager* windowManager, QPlainTextEdit* details, QDateEdit* dateControl,
                          QAbstractButton* newButton, QAbstractButton* editButton, QAbstractButton* deleteButton,
                          int32_t headerColour, int32_t backgroundColour, int32_t primeTimeColour,
                          int32_t nonPrimeColour, int32_t allDayColour, uint8_t timeIncrement);
    // The window's rights and its selected appointment.
    void setWindowState(const WindowSecurityClass* security, Appointment* record);
    // Colours kept by the window, which marks them stale as it resets;
    // without them the view reads the settings at each load.
    void shareTypeColours(TypeColours* colours)
    {
        m_colours = colours ? colours : &m_ownColours;
        prepareFor(++m_coloursShared);
    }

    void LoadAppointments() override;
    bool TakeControlEvent(int event) override;
    bool ClearSelection() override;
    bool SelectAppointment(int32_t id) override;
    int32_t TypeColour(const QString& type) override;
    int32_t CategoryColour(const QString& category) override;

    int32_t selectedDate() const { return m_selectedDate; }

    // Runs the appointment form, reloads every view, and leaves the
    // selection as the file now has it: nothing after a deletion, the saved
    // appointment (a changed occurrence's replacement) on its date after a
    // save, the same occurrence read afresh after a cancel.
    void runForm(Request request, const Appointment& record, const UpdateAppointment::Call& call);
    // After a reload: selects the selected appointment's occurrence on the
    // selected date again, with its record and details read afresh, or
    // clears the selection when the view shows it no longer.
    void followSelection();

protected:
    // Runs the appointment form for the request, then reloads every view.
    void openForm(Request request, int32_t date, int32_t formerDate, int32_t start, int32_t duration);
    void reset(bool force);
    void setDetails(const QString& text);
    // Selects the occurrence's appointment, its details showing the
    // occurrence's own date and start rather than the series'.
    bool selectOccurrence(const AppointmentInstance& occurrence);
    // Personal ones masked, then the block's text and colours.
    void prepareOccurrence(DiaryOccurrence& o) override;

    AppointmentSourceClass* m_source = nullptr;
    const WindowSecurityClass* m_security = nullptr;
    Appointment* m_record = nullptr;
    QPlainTextEdit* m_details = nullptr;
    int32_t m_selectedDate = 0;
    const AppointmentInstance* m_selecting = nullptr; // during selectOccurrence
    TypeColours m_ownColours;
    TypeColours* m_colours = &m_ownColours; // during a load
    uint64_t m_coloursShared = 0;
    bool m_loading = false;
};

} // namespace zarn

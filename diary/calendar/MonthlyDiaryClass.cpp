/*
 * Binds the month calendar to a diary window. InitView keeps the appointment source and builds the
 * grid, and setWindowState keeps the window's rights and its selected record. A load reads the
 * source's occurrences with personal ones masked by those rights, and grid clicks move the
 * window's current date and reset the window.
 */
#include "diary/calendar/MonthlyDiaryClass.h"

#include <QAbstractButton>

#include "diary/calendar/MonthGridWidget.h"
#include "framework/windows/AppWindowManager.h"

namespace zarn {

void MonthlyDiaryClass::InitView(AppointmentSourceClass* source, QWidget* host, int32_t user, int32_t* currentDate,
                                 AppWindowManager* windowManager, QDateEdit* dateControl, QAbstractButton* newButton,
                                 QAbstractButton* editButton, QAbstractButton* deleteButton)
{
    m_source = source;
    Init(host, user, currentDate, windowManager, dateControl, newButton, editButton, deleteButton);
}

void MonthlyDiaryClass::setWindowState(const WindowSecurityClass* security, Appointment* record)
{
    m_security = security;
    m_record = record;
}

void MonthlyDiaryClass::LoadAppointments()
{
    if (!m_source)
        return;
    // The load is prepared with 1 when personal appointments are hidden and 0 otherwise.
    prepareFor(hidesPersonal(m_security) ? 1 : 0);
    // Lines are only collected during the load; turning deferral off writes every cell once.
    deferTexts(true);
    loadOccurrences(*m_source, false);
    deferTexts(false);
}

void MonthlyDiaryClass::prepareOccurrence(DiaryOccurrence& o)
{
    // Masking comes before the base class builds the cell line, so that line is made from the
    // masked text.
    if (hidesPersonal(o, m_security))
        o = masked(std::move(o));
    MonthlyDiaryControlClass::prepareOccurrence(o);
}

bool MonthlyDiaryClass::TakeControlEvent(int event)
{
    // Acts only after Init has made the grid and when the window gave a current date to write to.
    if ((event == DateChange || event == DateDblClick) && m_currentDate && m_ready) {
        *m_currentDate = grid()->date();
        if (m_windowManager)
            m_windowManager->Reset(false);
    }
    // Always false, for both events handled and events ignored.
    return false;
}

bool MonthlyDiaryClass::ClearSelection()
{
    if (m_record)
        *m_record = Appointment{};
    // Null buttons are skipped.
    for (QAbstractButton* b : {m_editButton.data(), m_deleteButton.data()})
        if (b)
            b->setEnabled(false);
    return false;
}

} // namespace zarn

/*
 * Connects a ScheduleWidget view to a diary window. It loads the window's occurrences with
 * personal ones masked and blocks coloured by type and category. It turns schedule events into
 * selection, current-date changes and runs of the appointment form, keeping the window's
 * Appointment record and the details box in step. Selection goes through selectOccurrence, which
 * sets m_selecting so SelectAppointment shows that occurrence's date and time. After the form,
 * runForm resets every view and followSelection finds the selected occurrence again in
 * m_occurrences on m_selectedDate.
 */
#include "diary/calendar/MultiDayDiaryClass.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPlainTextEdit>

#include "diary/AppointmentRules.h"
#include "diary/UpdateAppointment.h"
#include "diary/calendar/DiaryRules.h"
#include "diary/calendar/ScheduleWidget.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

void MultiDayDiaryClass::InitView(AppointmentSourceClass* source, QWidget* host, int32_t user, int32_t* currentDate,
                                  AppWindowManager* windowManager, QPlainTextEdit* details, QDateEdit* dateControl,
                                  QAbstractButton* newButton, QAbstractButton* editButton,
                                  QAbstractButton* deleteButton, int32_t headerColour, int32_t backgroundColour,
                                  int32_t primeTimeColour, int32_t nonPrimeColour, int32_t allDayColour,
                                  uint8_t timeIncrement)
{
    m_source = source;
    m_details = details;
    Create(host, user, currentDate, windowManager, dateControl, newButton, editButton, deleteButton, headerColour,
           backgroundColour, primeTimeColour, nonPrimeColour, allDayColour, timeIncrement);
}

void MultiDayDiaryClass::setWindowState(const WindowSecurityClass* security, Appointment* record)
{
    m_security = security;
    m_record = record;
}

void MultiDayDiaryClass::LoadAppointments()
{
    if (!m_source)
        return;
    // The colours as the settings hold them now, read once for the load
    // unless the window keeps them.
    m_ownColours.stale();
    // While set, TypeColour reads through the m_colours cache rather than the settings.
    m_loading = true;
    // Blocks made before hold while the colours and the right to see
    // personal appointments are as they were.
    const uint64_t colours = m_windowManager ? m_colours->revision(m_windowManager->utility()) : 0;
    // The key keeps the share count in the high bits, the colour revision shifted by one, and the
    // hide-personal flag in bit 0. E.g. revision 3, never shared, hiding: 0 ^ 6 ^ 1 = 7.
    prepareFor((m_coloursShared << 48) ^ (colours << 1) ^ uint64_t(hidesPersonal(m_security)));
    if (m_ready)
        schedule()->holdChanges(true);
    loadOccurrences(*m_source, true);
    if (m_ready)
        schedule()->holdChanges(false);
    m_loading = false;
}

void MultiDayDiaryClass::prepareOccurrence(DiaryOccurrence& o)
{
    if (hidesPersonal(o, m_security))
        o = masked(std::move(o));
    MultiDayDiaryControlClass::prepareOccurrence(o);
}

int32_t MultiDayDiaryClass::TypeColour(const QString& type)
{
    // Without a window manager every type is white.
    if (!m_windowManager)
        return kWhite;
    if (m_loading)
        return m_colours->colour(m_windowManager->utility(), type);
    return typeColourValue(m_windowManager->utility(), type);
}

int32_t MultiDayDiaryClass::CategoryColour(const QString& category)
{
    return categoryColourValue(category);
}

void MultiDayDiaryClass::reset(bool force)
{
    if (m_windowManager)
        m_windowManager->Reset(force);
}

void MultiDayDiaryClass::setDetails(const QString& text)
{
    if (m_details)
        m_details->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void MultiDayDiaryClass::openForm(Request request, int32_t date, int32_t formerDate, int32_t start, int32_t duration)
{
    UpdateAppointment::Call call;
    call.user = GetUserCode();
    call.date = date;
    call.occurrenceDate = formerDate;
    call.start = start;
    call.duration = duration;
    // Insertions start from an empty record, as do other requests when the window has no record.
    runForm(request, request == Request::Insert || !m_record ? Appointment{} : *m_record, call);
}

void MultiDayDiaryClass::runForm(Request request, const Appointment& record, const UpdateAppointment::Call& call)
{
    if (!m_windowManager)
        return;
    Appointment written;
    const Response r =
        runUpdateAppointment(m_windowManager->context(), request, record, call, m_windowManager, &written);
    // The selection is updated only when the form completed and the window has a record.
    if (r == Response::Completed && m_record) {
        if (request == Request::Delete) {
            ClearSelection();
        } else if (written.AppointmentId > 0) {
            // The saved appointment: a once-only one (a replacement too) on
            // its own date, a series on the occurrence that was selected.
            *m_record = written;
            // E.g. a once-only appointment (FREQUENCY below 2) moves the selection to its own
            // date. A series keeps the selected date unless none was set.
            if (written.FREQUENCY < 2 || m_selectedDate <= 0) {
                m_selectedDate = written.APPOINTMENTDATE;
                if (m_currentDate)
                    *m_currentDate = m_selectedDate;
            }
        }
    }
    // Forced even after a cancel, so followSelection then reads the occurrence afresh.
    reset(true);
    followSelection();
}

void MultiDayDiaryClass::followSelection()
{
    if (!m_ready || !m_record)
        return;
    const int32_t id = m_record->AppointmentId;
    if (id <= 0)
        return;
    std::optional<AppointmentInstance> found;
    // If several match, the last one wins.
    for (const AppointmentInstance& e : m_occurrences)
        if (e.APPOINTMENTID == id && e.DATE == m_selectedDate)
            found = e;
    if (!found) {
        ClearSelection();
        return;
    }
    if (selectOccurrence(*found))
        schedule()->selectAppointment(found->KEYID);
}

bool MultiDayDiaryClass::TakeControlEvent(int event)
{
    // Always false, whether the event was handled or not.
    if (!m_ready || !m_currentDate)
        return false;
    ScheduleWidget* w = schedule();
    // 0 means no block is selected.
    const int key = w->appointSelect();
    const AppointmentInstance* found = occurrenceOfKey(GetAppointmentKey(key).toInt());
    // Copied so it stays usable after the reset below rebuilds the occurrences.
    const std::optional<AppointmentInstance> occurrence =
        found ? std::optional<AppointmentInstance>(*found) : std::nullopt;
    const int32_t date = appointDate(key);
    switch (event) {
    case AppSelect:
        if (occurrence)
            selectOccurrence(*occurrence);
        // A date of 0 or less leaves the current date alone.
        if (date > 0)
            *m_currentDate = m_selectedDate = date;
        reset(false);
        // A reload forgets the selection: find the same occurrence again.
        if (occurrence && w->appointSelect() == 0)
            for (const AppointmentInstance& e : m_occurrences)
                if (e.APPOINTMENTID == occurrence->APPOINTMENTID && e.DATE == occurrence->DATE)
                    w->selectAppointment(e.KEYID);
        break;
    case AppDblClick:
        // Only an occurrence that could be selected opens, and only while the Edit button is
        // usable.
        if (occurrence && selectOccurrence(*occurrence) && usable(m_editButton))
            openForm(Request::Change, date, date, 0, 0);
        reset(false);
        break;
    case AppChanged: {
        const ScheduleWidget::Block* b = w->block(key);
        if (occurrence && b && selectOccurrence(*occurrence) && usable(m_editButton)) {
            const int start = b->start, length = b->end - b->start;
            *m_currentDate = date;
            // formerDate is the occurrence's date so the form knows which occurrence moved. Start
            // times are given as block start × DateTime::kMinute + 1, with the length taken from
            // the block's new span.
            openForm(Request::Change, date, occurrence->DATE, start * DateTime::kMinute + 1, length);
        }
        if (date > 0)
            *m_currentDate = date;
        // Whatever the form did, the schedule shows what is stored.
        reset(true);
        break;
    }
    case TimeDblClick:
    case TextChange:
        if (w->selectColumn() >= 1) {
            // Columns from 1 map to days: e.g. column 3 with start 1000 gives 1002.
            const int32_t slotDate = GetStartDate() + w->selectColumn() - 1;
            *m_currentDate = m_selectedDate = slotDate;
            const int32_t start = w->selectStartTime() * DateTime::kMinute + 1;
            // Without a usable New button, the slot only moves the current date.
            if (usable(m_newButton))
                openForm(Request::Insert, slotDate, 0, start, 0);
            else
                reset(false);
        }
        break;
    case TimeSelect:
        if (w->selectColumn() > 0) {
            *m_currentDate = m_selectedDate = GetStartDate() + w->selectColumn() - 1;
            reset(false);
        }
        // The selection is cleared even when no day column was chosen.
        ClearSelection();
        break;
    case DisplayMenu: {
        // Edit is enabled only with a block selected; choosing it takes the double-click path.
        QMenu menu(w);
        QAction* edit = menu.addAction(QStringLiteral("Edit Appointment"));
        edit->setEnabled(key > 0);
        if (menu.exec(QCursor::pos()) == edit && key > 0)
            TakeControlEvent(AppDblClick);
        break;
    }
    default: break;
    }
    return false;
}

bool MultiDayDiaryClass::ClearSelection()
{
    if (m_record)
        *m_record = Appointment{};
    for (QAbstractButton* b : {m_editButton.data(), m_deleteButton.data()})
        if (b)
            b->setEnabled(false);
    // The details box is emptied too.
    setDetails({});
    return false;
}

bool MultiDayDiaryClass::selectOccurrence(const AppointmentInstance& occurrence)
{
    // Points at the caller's occurrence, and only for the length of this call.
    m_selecting = &occurrence;
    const bool selected = SelectAppointment(occurrence.APPOINTMENTID);
    m_selecting = nullptr;
    return selected;
}

bool MultiDayDiaryClass::SelectAppointment(int32_t id)
{
    if (!m_windowManager || !m_record)
        return false;
    std::optional<Appointment> a;
    if (Status s = m_windowManager->context().file<Appointment>().fetch(a, Appointment::AppointmentKey, {id}); !s)
        showFileError(s); // not read: nothing is selected
    if (!a) {
        ClearSelection();
        return false;
    }
    *m_record = *a;
    // Without window security the user counts as not seeing personal appointments.
    const bool seesPersonal = m_security && (m_security->allowed() & kSeePersonal) != 0;
    Appointment shown = *a;
    // Only the details show the occurrence's date and time; the window's record keeps the values
    // from the file.
    if (m_selecting && m_selecting->APPOINTMENTID == id) {
        shown.APPOINTMENTDATE = m_selecting->DATE;
        shown.APPOINTMENTTIME = m_selecting->TIME;
    }
    setDetails(appointmentDetailsText(shown, seesPersonal));
    const bool masked = masksPersonal(a->CATEGORY, seesPersonal);
    for (QAbstractButton* b : {m_editButton.data(), m_deleteButton.data()}) {
        if (!b)
            continue;
        // Without window security each button is allowed, but a masked personal appointment
        // disables both.
        const bool allowed = !m_security || m_security->IsAllowed(b);
        b->setEnabled(allowed && !masked);
    }
    return true;
}

} // namespace zarn

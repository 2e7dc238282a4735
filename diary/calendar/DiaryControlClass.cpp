#include "diary/calendar/DiaryControlClass.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDateEdit>
#include <QSignalBlocker>

#include "diary/calendar/DiaryPrint.h"
#include "diary/calendar/DiaryRules.h"
#include "framework/windows/WindowSecurityClass.h"
#include "platform/DateTime.h"

namespace zarn {

DiaryControlClass::DiaryControlClass() = default;

DiaryControlClass::~DiaryControlClass() = default;

void DiaryControlClass::Reset(bool force)
{
    if (force || GetStartDate() != m_shownStart)
        ShowDate();
}

void DiaryControlClass::Init(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
                             QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
                             QAbstractButton* deleteButton)
{
    (void)host;
    m_user = user;
    m_currentDate = currentDate;
    m_windowManager = windowManager;
    m_dateControl = dateControl;
    m_newButton = newButton;
    m_editButton = editButton;
    m_deleteButton = deleteButton;
}

bool DiaryControlClass::ShowDate()
{
    if (!m_ready)
        return true;
    if (m_dateControl) {
        const QSignalBlocker quiet(m_dateControl);
        m_dateControl->setDate(DateTime::toQDate(GetDate()));
    }
    LoadAppointments();
    m_shownStart = GetStartDate();
    return true;
}

QString DiaryControlClass::GetAppointmentKey(int) const
{
    return {};
}

void DiaryControlClass::FreeAppointments()
{
    m_occurrences.clear();
}

bool DiaryControlClass::TakeControlEvent(int)
{
    return false;
}

uint8_t DiaryControlClass::FilterAppointment(const Appointment&)
{
    return 0;
}

bool DiaryControlClass::SelectAppointment(int32_t)
{
    return false;
}

Level DiaryControlClass::Print()
{
    if (!m_ready)
        return Level::Failed;
    return showDiaryPreview(printPages()) ? Level::Done : Level::Failed;
}

void DiaryControlClass::Clear()
{
    FreeAppointments();
    ClearDisplay();
}

const AppointmentInstance* DiaryControlClass::occurrenceOfKey(const QString& key) const
{
    const int n = key.toInt();
    const auto it = std::lower_bound(m_occurrences.begin(), m_occurrences.end(), n,
                                     [](const AppointmentInstance& e, int k) { return e.KEYID.toInt() < k; });
    return it != m_occurrences.end() && it->KEYID.toInt() == n && !key.isEmpty() ? &*it : nullptr;
}

void DiaryControlClass::sortByKey()
{
    std::stable_sort(m_occurrences.begin(), m_occurrences.end(),
                     [](const AppointmentInstance& a, const AppointmentInstance& b) {
                         return a.KEYID.toInt() < b.KEYID.toInt();
                     });
}

void DiaryControlClass::loadOccurrences(AppointmentSourceClass& source, bool withType)
{
    Clear();
    source.ExpandAppointments(m_occurrences, GetUserCode(), GetStartDate(), GetEndDate(),
                              AppointmentSourceClass::Occurrences);
    for (AppointmentInstance& e : m_occurrences) {
        if (!source.FetchAppointment(e.APPOINTMENTID))
            continue;
        const Appointment& a = source.current();
        if (FilterAppointment(a) != 0)
            continue;
        DiaryOccurrence o;
        o.appointmentId = e.APPOINTMENTID;
        o.date = e.DATE;
        o.allDay = a.ALLDAYEVENT;
        o.startTime = a.APPOINTMENTTIME;
        o.endTime = a.APPOINTMENTTIME + a.DURATION * DateTime::kMinute;
        o.reminder = e.REMINDER;
        o.movable = 1;
        o.type = a.APPOINTMENTTYPE;
        o.category = a.CATEGORY;
        o.location = a.LOCATION;
        o.text = withType ? a.SUBJECT.trimmed() + QStringLiteral(" (") + a.APPOINTMENTTYPE.trimmed() + QLatin1Char(')')
                          : a.SUBJECT;
        if (const int32_t key = AddOccurrence(o); key >= 1)
            e.KEYID = withType ? GetAppointmentKey(key) : QString::number(key);
    }
    sortByKey();
}

bool DiaryControlClass::hidesPersonal(const DiaryOccurrence& o, const WindowSecurityClass* security)
{
    return security && o.category == QLatin1String("Personal") && (security->allowed() & kSeePersonal) == 0;
}

DiaryOccurrence DiaryControlClass::masked(DiaryOccurrence o)
{
    o.text = QStringLiteral("Personal");
    o.location.clear();
    o.movable = 0;
    o.reminder = 0;
    return o;
}

bool DiaryControlClass::usable(const QAbstractButton* button)
{
    return button && !button->isHidden() && button->isEnabled();
}

} // namespace zarn

/*
 * Wraps a ScheduleWidget as the diary's multi-day control. Create runs Init, puts the schedule
 * into the host's layout, sets its colours and turns each of its signals into a TakeControlEvent
 * call. ShowDate sizes the columns, points the schedule at the first date and reloads the
 * appointments. Each occurrence passed to AddOccurrence becomes one block, placed in a column by
 * its date. Every method that touches the schedule first checks m_ready, which Create sets once
 * the widget exists, so calls made before Create change nothing on screen.
 */
#include "diary/calendar/MultiDayDiaryControlClass.h"

#include <QDateEdit>
#include <QLayout>
#include <QVBoxLayout>

#include "diary/calendar/DiaryPrint.h"
#include "diary/calendar/DiaryRules.h"
#include "diary/calendar/ScheduleWidget.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/DateTime.h"

namespace zarn {

MultiDayDiaryControlClass::MultiDayDiaryControlClass() = default;

MultiDayDiaryControlClass::~MultiDayDiaryControlClass() = default;

void MultiDayDiaryControlClass::Create(QWidget* host, int32_t user, int32_t* currentDate,
                                       AppWindowManager* windowManager, QDateEdit* dateControl,
                                       QAbstractButton* newButton, QAbstractButton* editButton,
                                       QAbstractButton* deleteButton, int32_t headerColour, int32_t backgroundColour,
                                       int32_t primeTimeColour, int32_t nonPrimeColour, int32_t allDayColour,
                                       uint8_t timeIncrement)
{
    Init(host, user, currentDate, windowManager, dateControl, newButton, editButton, deleteButton);
    // Without a host, the schedule has no parent and sits in no layout. With one, a vertical
    // layout is made first if the host has none.
    auto* schedule = new ScheduleWidget(host);
    if (host) {
        if (!host->layout())
            new QVBoxLayout(host);
        host->layout()->addWidget(schedule);
    }
    m_control = schedule;
    schedule->setColours(colourFromValue(headerColour), colourFromValue(backgroundColour),
                         colourFromValue(primeTimeColour), colourFromValue(nonPrimeColour),
                         colourFromValue(allDayColour));
    // post(e) makes a slot that passes only the event code e to TakeControlEvent, dropping the
    // signal's own arguments. Because the schedule is the context object, each connection ends
    // when the schedule is destroyed.
    const auto post = [this](int event) { return [this, event] { TakeControlEvent(event); }; };
    QObject::connect(schedule, &ScheduleWidget::appSelect, schedule, post(AppSelect));
    QObject::connect(schedule, &ScheduleWidget::appDblClick, schedule, post(AppDblClick));
    QObject::connect(schedule, &ScheduleWidget::appChanged, schedule, post(AppChanged));
    QObject::connect(schedule, &ScheduleWidget::timeSelect, schedule, post(TimeSelect));
    QObject::connect(schedule, &ScheduleWidget::timeDblClick, schedule, post(TimeDblClick));
    QObject::connect(schedule, &ScheduleWidget::textChange, schedule, post(TextChange));
    QObject::connect(schedule, &ScheduleWidget::displayMenu, schedule, post(DisplayMenu));
    // This must be set before SetTimeIncrement, which passes the increment on only once m_ready is
    // true.
    m_ready = true;
    SetTimeIncrement(timeIncrement);
    // Scrolls so that minute 480 (8:00) is at the top. setTopTime turns the minute into pixels
    // using the row height and the increment.
    schedule->setTopTime(480);
}

ScheduleWidget* MultiDayDiaryControlClass::schedule() const
{
    return static_cast<ScheduleWidget*>(m_control.data());
}

void MultiDayDiaryControlClass::SetColumns(uint8_t columns, uint8_t virtualColumns)
{
    (void)virtualColumns; // the schedule shows every column it has
    // Keeps at least one column. The count is stored even before Create, so GetStartDate and
    // GetEndDate can already use it.
    m_columns = std::max<int>(1, columns);
    if (m_ready)
        schedule()->setColumns(m_columns);
}

void MultiDayDiaryControlClass::SetTimeIncrement(uint8_t minutes)
{
    if (m_ready)
        schedule()->setTimeIncrement(minutes);
}

int32_t MultiDayDiaryControlClass::TypeColour(const QString&)
{
    return kWhite;
}

int32_t MultiDayDiaryControlClass::CategoryColour(const QString&)
{
    return 0;
}

int32_t MultiDayDiaryControlClass::GetStartDate() const
{
    // Both ends of the shown range come from the current date and m_columns, so they move whenever
    // SetColumns changes the count.
    return scheduleStart(m_columns, GetDate());
}

int32_t MultiDayDiaryControlClass::GetEndDate() const
{
    return scheduleEnd(m_columns, GetDate());
}

bool MultiDayDiaryControlClass::ShowDate()
{
    if (!m_ready)
        return true;
    showCurrentDate();
    // A count of 28 to 31 means a month view, so the count is reset to the current month's length.
    // For example, a date in a 30-day month gives 30 columns. This happens before the start date
    // is read, because the start depends on the count.
    if (m_columns >= 28 && m_columns <= 31) {
        const DateTime::Ymd d = DateTime::toYmd(GetDate());
        SetColumns(uint8_t(DateTime::daysInMonth(d.year, d.month)), 0);
    }
    // The first column shows GetStartDate. The column of the current date (GetDate() minus that
    // start) is scrolled into view before the blocks are loaded.
    schedule()->setFirstDate(GetStartDate());
    schedule()->ensureColumnVisible(GetDate() - GetStartDate());
    LoadAppointments();
    m_shownStart = GetStartDate();
    return true;
}

QString MultiDayDiaryControlClass::GetAppointmentKey(int key) const
{
    // Returns an empty string when the key names no block or Create has not run.
    return m_ready && schedule()->block(key) ? keyText(key) : QString();
}

int32_t MultiDayDiaryControlClass::appointDate(int key) const
{
    const ScheduleWidget::Block* b = m_ready ? schedule()->block(key) : nullptr;
    // Blocks hold a column rather than a date, so the date is the schedule's first date plus that
    // column.
    return b ? schedule()->firstDate() + b->column : 0;
}

void MultiDayDiaryControlClass::ClearDisplay()
{
    if (m_ready)
        schedule()->clearAppointments();
}

void MultiDayDiaryControlClass::KeepDisplay()
{
    if (m_ready)
        schedule()->keepAppointments();
}

std::optional<int> MultiDayDiaryControlClass::displayVersion() const
{
    if (!m_ready)
        return std::nullopt;
    return schedule()->blocksVersion();
}

void MultiDayDiaryControlClass::prepareOccurrence(DiaryOccurrence& o)
{
    o.face = scheduleDescription(o.text, o.location);
    o.back = colourFromValue(TypeColour(o.type));
    o.bar = colourFromValue(CategoryColour(o.category));
}

int32_t MultiDayDiaryControlClass::AddOccurrence(const DiaryOccurrence& o)
{
    if (!m_ready)
        return 0;
    DiaryOccurrence made;
    const DiaryOccurrence* p = &o;
    // An unprepared occurrence is copied and given its text and colours. A prepared one is used as
    // it is.
    if (!o.prepared) {
        made = o;
        prepareOccurrence(made);
        p = &made;
    }
    ScheduleWidget::Block b;
    // Times are held as minute * kMinute + 1, the same form timeText formats, so subtracting 1 and
    // dividing recovers the minute of the day.
    b.start = (o.startTime - 1) / DateTime::kMinute;
    b.end = (o.endTime - 1) / DateTime::kMinute;
    b.text = p->face;
    b.remindIcon = o.reminder != 0;
    b.allDay = o.allDay != 0;
    // All-day blocks, and blocks not marked movable, cannot be dragged or shifted.
    b.lockTimes = p->movable == 0 || b.allDay;
    b.taskBar = p->bar;
    b.back = p->back;
    if (o.code > 0)
        b.code = o.code;
    // The block's column works out to o.date minus rangeStart(). A date outside the shown columns
    // adds nothing, and 0 is returned.
    return schedule()->addBlock(std::move(b), rangeStart() - o.date);
}

std::shared_ptr<const PageModel> MultiDayDiaryControlClass::printPages() const
{
    SchedulePrint print;
    print.start = GetStartDate();
    print.columns = m_columns;
    // Each block goes into the print model with its column, minutes, all-day flag, text and
    // colours.
    if (m_ready)
        for (const ScheduleWidget::Block& b : schedule()->blocks())
            print.blocks.push_back(
                {b.column, b.start, b.end, b.allDay != 0, b.text, schedule()->block(b.key)->back, b.taskBar});
    return layoutSchedulePrint(print);
}

} // namespace zarn

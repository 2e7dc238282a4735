/*
 * Lists the user's occurrences for the next kDays days, one row each, and opens the appointment
 * form on the selected one. Reset refreshes the shared lists, expands the range through the
 * window's bound source, sorts by date and start, and rebuilds the rows. m_rows is kept in the
 * same order as the tree's rows, so a row index finds its occurrence. Each button fetches the
 * selected appointment, runs the form and then calls Reset so the list shows the result.
 */
#include "diary/DiaryOccurrenceList.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "diary/AppointmentQueues.h"
#include "diary/UpdateAppointment.h"
#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

QString timeText(const AppointmentInstance& e)
{
    if (e.ALLDAYEVENT != 0)
        return QStringLiteral("All Day");
    const DateTime::Hms start = DateTime::toHms(e.TIME);
    const int32_t end = e.TIME + e.DURATION * DateTime::kMinute;
    // The end is capped at kEndOfDay, so an entry running past midnight shows the day's last time
    // as its finish.
    const DateTime::Hms finish = DateTime::toHms(std::min(end, DateTime::kEndOfDay));
    const auto hhmm = [](const DateTime::Hms& t) {
        return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
    };
    return hhmm(start) + QStringLiteral(" - ") + hhmm(finish);
}

} // namespace

DiaryOccurrenceList::DiaryOccurrenceList(int32_t user)
    : AppWindowManager(QStringLiteral("Diary")), m_user(user > 0 ? user : 1)
{
    setThreadId(QStringLiteral("Diary"));
    setSecurityArea(Area::Diary);
    setHelpTopic(QStringLiteral("diary"));
    setWindowTitle(QStringLiteral("Diary"));
    // Binding here, before the first Reset, matters: an unbound source shows a message and lists
    // nothing.
    m_source.BindAppointmentQueues();

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Appointments of the next %1 days").arg(kDays), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    heading->setFont(f);
    layout->addWidget(heading);

    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(QStringLiteral("Appointments"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Subject"),
                             QStringLiteral("Location"), QStringLiteral("Type")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column sizes to its contents except Subject, which takes the remaining width.
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_edit = new QPushButton(QStringLiteral("&Edit"), this);
    m_copy = new QPushButton(QStringLiteral("D&uplicate"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    setHelpButton(help);
    for (QPushButton* b : {m_new, m_edit, m_copy, m_delete, refresh})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, &DiaryOccurrenceList::newAppointment);
    connect(m_edit, &QPushButton::clicked, this, &DiaryOccurrenceList::editAppointment);
    connect(m_copy, &QPushButton::clicked, this, &DiaryOccurrenceList::copyAppointment);
    connect(m_delete, &QPushButton::clicked, this, &DiaryOccurrenceList::deleteAppointment);
    connect(refresh, &QPushButton::clicked, this, [this] { Reset(true); });
    connect(close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editAppointment(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    resize(760, 420);
}

DiaryOccurrenceList::~DiaryOccurrenceList() = default;

Level DiaryOccurrenceList::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    Reset(true);
    return Level::Done;
}

void DiaryOccurrenceList::Reset(bool force)
{
    (void)force;
    // Refreshing first lets the expansion see writes made since the last load.
    appointmentQueues().RefreshAppointmentQueues(context());
    const int32_t today = DateTime::today();
    AppointmentInstanceQueue found;
    // The range covers kDays days inclusive: with 30, today through today + 29.
    m_source.ExpandAppointments(found, m_user, today, today + kDays - 1, AppointmentSourceClass::Occurrences);
    // All-day entries sort as time 0, ahead of timed ones on the same date. stable_sort keeps the
    // expansion's order for ties.
    std::stable_sort(found.begin(), found.end(), [](const AppointmentInstance& a, const AppointmentInstance& b) {
        const int32_t ta = a.ALLDAYEVENT ? 0 : a.TIME, tb = b.ALLDAYEVENT ? 0 : b.TIME;
        return a.DATE != b.DATE ? a.DATE < b.DATE : ta < tb;
    });
    // The selected index is taken before clearing and then restored, clamped to the new size. For
    // example, if row 4 was selected and 3 rows remain, row 2 is selected.
    const int keep = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_rows = std::move(found);
    m_list->clear();
    const Picture date(u"@D17");
    QList<QTreeWidgetItem*> items;
    for (const AppointmentInstance& e : m_rows)
        items << new QTreeWidgetItem(
            QStringList{date.format(int64_t(e.DATE)).trimmed(), timeText(e), e.SUBJECT, e.LOCATION, e.APPOINTMENTTYPE});
    m_list->addTopLevelItems(items);
    if (!m_rows.empty())
        selectRow(std::clamp(keep, 0, int(m_rows.size()) - 1));
    updateButtons();
}

QStringList DiaryOccurrenceList::rowText(int row) const
{
    QStringList out;
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        for (int c = 0; c < item->columnCount(); ++c)
            out << item->text(c);
    return out;
}

void DiaryOccurrenceList::selectRow(int row)
{
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

const AppointmentInstance* DiaryOccurrenceList::selected() const
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[std::size_t(row)] : nullptr;
}

bool DiaryOccurrenceList::fetchSelected(Appointment& out) const
{
    const AppointmentInstance* e = selected();
    if (!e)
        return false;
    // Uses a local source because this method is const and FetchAppointment changes a source's
    // current appointment. It reads the lists as they stand, without a refresh.
    AppointmentSourceClass source;
    source.BindAppointmentQueues();
    if (!source.FetchAppointment(e->APPOINTMENTID))
        return false;
    out = source.current();
    return true;
}

void DiaryOccurrenceList::updateButtons()
{
    // Before security is initialised, every right counts as held.
    const int32_t allowed = security().isInitialised() ? security().allowed() : ~0;
    const bool any = selected() != nullptr;
    // New needs only the Create right; the other buttons also need a selected row.
    m_new->setEnabled((allowed & Right::Create) != 0);
    m_copy->setEnabled(any && (allowed & Right::Create) != 0);
    m_edit->setEnabled(any && (allowed & Right::Edit) != 0);
    m_delete->setEnabled(any && (allowed & Right::Delete) != 0);
}

void DiaryOccurrenceList::runForm(Request request, const Appointment& record, int32_t date, int32_t occurrenceDate,
                                  bool copy)
{
    UpdateAppointment::Call call;
    call.user = m_user;
    call.date = date;
    call.occurrenceDate = occurrenceDate;
    call.copy = copy;
    runUpdateAppointment(context(), request, record, call, this);
    // The list is rebuilt after the form returns, whatever its outcome.
    Reset(true);
}

void DiaryOccurrenceList::newAppointment()
{
    const AppointmentInstance* e = selected();
    // A new appointment starts on the selected row's date, or tomorrow when nothing is selected.
    runForm(Request::Insert, Appointment{}, e ? e->DATE : DateTime::today() + 1, 0, false);
}

void DiaryOccurrenceList::editAppointment()
{
    Appointment a;
    if (!fetchSelected(a))
        return;
    // Passes the pattern date for both values, not a reminder date, so a moved reminder does not
    // change which occurrence is edited.
    runForm(Request::Change, a, selected()->ORIGINALDATE, selected()->ORIGINALDATE, false);
}

void DiaryOccurrenceList::copyAppointment()
{
    Appointment a;
    if (!fetchSelected(a))
        return;
    runForm(Request::Insert, a, selected()->ORIGINALDATE, 0, true);
}

void DiaryOccurrenceList::deleteAppointment()
{
    Appointment a;
    if (!fetchSelected(a))
        return;
    runForm(Request::Delete, a, selected()->ORIGINALDATE, selected()->ORIGINALDATE, false);
}

} // namespace zarn

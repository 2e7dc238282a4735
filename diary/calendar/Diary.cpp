/*
 * Builds the main diary window: four calendar views on a tab sheet (day, week, a 31-column month
 * schedule and a month grid), with type and category filters, a details pane and the action
 * buttons. The views are subclasses that call back into the window for filtering, for the
 * Duplicate button's state and for tab switching. They share the window's current date, selected
 * record and type colours. New, Duplicate, Edit and Delete all go through runForm, which lets the
 * front schedule run the appointment form, or runs it directly for the month grid. Reset refreshes
 * the appointment queues when forced, and a one-second timer polls for refresh marks left by other
 * windows.
 */
#include "diary/calendar/Diary.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "diary/AppointmentQueues.h"
#include "diary/PersonalAppointments.h"
#include "diary/UpdateAppointment.h"
#include "diary/calendar/MonthGridWidget.h"
#include "diary/calendar/MonthlyDiaryClass.h"
#include "diary/calendar/MultiDayDiaryClass.h"
#include "diary/calendar/ScheduleWidget.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kDiary = QStringLiteral("Diary");
// The menu's increments, in the same order as its texts. The saved setting may hold a value not
// listed here.
constexpr std::array<int, 5> kIncrements{5, 10, 15, 30, 60};
constexpr int32_t kWeekendShade = 15655655;

} // namespace

// The schedules as the window extends them: its filters, and Duplicate
// following the selection.
class Diary::ScheduleView final : public MultiDayDiaryClass {
public:
    explicit ScheduleView(Diary& window) : m_window(window) {}
    uint8_t FilterAppointment(const Appointment& a) override { return m_window.FilterAppointment(a); }
    bool ClearSelection() override
    {
        MultiDayDiaryClass::ClearSelection();
        m_window.m_duplicate->setEnabled(false);
        return false;
    }
    bool SelectAppointment(int32_t id) override
    {
        // The button's state is taken from security before the base class selects, so a masked
        // selection can still switch it off afterwards.
        m_window.security().SetControlState(m_window.m_duplicate);
        const bool selected = MultiDayDiaryClass::SelectAppointment(id);
        // A copy would show what the view masks.
        if (selected && m_window.masksSelected())
            m_window.m_duplicate->setEnabled(false);
        return selected;
    }

private:
    Diary& m_window;
};

// The month calendar as the window extends it: its filters, no selection
// left behind, and a double-clicked date shown on the Day View.
class Diary::MonthView final : public MonthlyDiaryClass {
public:
    explicit MonthView(Diary& window) : m_window(window) {}
    uint8_t FilterAppointment(const Appointment& a) override { return m_window.FilterAppointment(a); }
    // Leaves the details pane empty as well as disabling Duplicate.
    bool ClearSelection() override
    {
        MonthlyDiaryClass::ClearSelection();
        m_window.m_duplicate->setEnabled(false);
        m_window.m_details->clear();
        return false;
    }
    bool TakeControlEvent(int event) override
    {
        MonthlyDiaryClass::TakeControlEvent(event);
        // The base class handles the event first; showTab then clears the Day View's selection and
        // resets.
        if (event == DateDblClick)
            m_window.showTab(DayTab);
        return false;
    }

private:
    Diary& m_window;
};

// A user of 0 or less is taken as 1. For example, the registered procedure passes 0 for a user
// text that does not parse.
Diary::Diary(int32_t user) : AppWindowManager(kDiary), m_user(user > 0 ? user : 1)
{
    setThreadId(kDiary);
    setSecurityArea(Area::Diary);
    setHelpTopic(QStringLiteral("diary"));
    setWindowTitle(kDiary);
    m_source.BindAppointmentQueues();
    m_currentDate = DateTime::today();
    bool ok = false;
    const int increment =
        utility().GetSetting(kDiary, QStringLiteral("TimeIncrement"), QStringLiteral("30")).toInt(&ok);
    // A setting that does not parse, or lies outside 5 to 60, falls back to 30. A saved "45" is
    // accepted even though no menu entry matches it, so no increment action is checked.
    m_timeIncrement = ok && increment >= 5 && increment <= 60 ? increment : 30;
    buildWindow();
}

Diary::~Diary()
{
    // The calendars call their views back: they go first, then the views.
    Kill();
    delete m_sheet;
    m_sheet = nullptr;
    m_day.reset();
    m_week.reset();
    m_month2.reset();
    m_month.reset();
}

void Diary::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    QMenu* increments = tools->addMenu(QStringLiteral("Time &Increment"));
    auto* group = new QActionGroup(this);
    static const char* const texts[] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"};
    for (std::size_t i = 0; i < kIncrements.size(); ++i) {
        QAction* a = increments->addAction(QLatin1String(texts[i]));
        a->setCheckable(true);
        a->setChecked(kIncrements[i] == m_timeIncrement);
        group->addAction(a);
        const int minutes = kIncrements[i];
        connect(a, &QAction::triggered, this, [this, minutes] { setTimeIncrement(minutes); });
        m_increments[i] = a;
    }
    outer->setMenuBar(menuBar);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // The date, the filters and the details.
    auto* left = new QVBoxLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    m_picker = new QDateEdit(this);
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("ddd dd/MM/yyyy"));
    m_picker->setDate(DateTime::toQDate(m_currentDate));
    dateLabel->setBuddy(m_picker);
    auto* todayButton = new QPushButton(QStringLiteral("T&oday"), this);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(m_picker, 1);
    left->addLayout(dateRow);
    left->addWidget(todayButton);
    left->addWidget(new QLabel(QStringLiteral("Show What?"), this));
    auto* types = new QGroupBox(QStringLiteral("Meeting Type"), this);
    auto* typeLayout = new QVBoxLayout(types);
    // The first seven boxes are meeting types and the rest categories. The accessible names add
    // which group a box is in, since "Other" appears in both.
    static const char* const boxes[] = {"Conferences",  "Meetings",  "Court Dates", "Preparation",
                                        "Phone Calls",  "Reminders", "Other",       "Billable",
                                        "Non-Billable", "Personal",  "Other"};
    auto* categories = new QGroupBox(QStringLiteral("Meeting Category"), this);
    auto* categoryLayout = new QVBoxLayout(categories);
    for (int i = 0; i < kFilterBoxes; ++i) {
        auto* box = new QCheckBox(QLatin1String(boxes[i]), this);
        box->setChecked(true);
        box->setAccessibleName(QLatin1String(boxes[i])
                               + (i < 7 ? QStringLiteral(" (type)") : QStringLiteral(" (category)")));
        (i < 7 ? typeLayout : categoryLayout)->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &Diary::filterChanged);
        m_filters[std::size_t(i)] = box;
    }
    typeLayout->setSpacing(1);
    categoryLayout->setSpacing(1);
    left->addWidget(types);
    left->addWidget(categories);
    auto* detailsGroup = new QGroupBox(QStringLiteral("Appointment Details"), this);
    auto* detailsLayout = new QVBoxLayout(detailsGroup);
    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    m_details->setAccessibleName(QStringLiteral("Appointment Details"));
    m_details->setMinimumHeight(110);
    detailsLayout->addWidget(m_details);
    left->addWidget(detailsGroup, 1);
    auto* leftPanel = new QWidget(this);
    left->setContentsMargins(0, 0, 0, 0);
    leftPanel->setLayout(left);
    // The panel is at least 210 wide, or wider if the type group needs it.
    leftPanel->setFixedWidth(std::max(210, types->sizeHint().width() + 20));
    body->addWidget(leftPanel);

    // The heading and the four views.
    auto* centre = new QVBoxLayout;
    auto* heading = new QLabel(kDiary, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    heading->setFont(f);
    centre->addWidget(heading);
    m_sheet = new QTabWidget(this);
    m_sheet->setAccessibleName(QStringLiteral("Diary views"));
    centre->addWidget(m_sheet, 1);
    body->addLayout(centre, 1);

    // The buttons down the right.
    auto* right = new QVBoxLayout;
    const auto button = [&](const QString& text, const char* picture) {
        auto* b = new QPushButton(text, this);
        b->setIcon(iconFor(QLatin1String(picture)));
        right->addWidget(b);
        return b;
    };
    m_new = button(QStringLiteral("&New Appointment"), "~icon_diary_new_u.ico");
    m_duplicate = button(QStringLiteral("D&uplicate Appointment"), "~icon_diary_new_u.ico");
    m_edit = button(QStringLiteral("&Edit Appointment"), "~icon_diary_edit_u.ico");
    m_delete = button(QStringLiteral("De&lete Appointment"), "~icon_diary_delete_u.ico");
    right->addSpacing(8);
    QPushButton* dayButton = button(QStringLiteral("Da&y View"), "~icon_calendar_1_u.ico");
    QPushButton* weekButton = button(QStringLiteral("&Week View"), "~icon_calendar_7_u.ico");
    QPushButton* monthButton = button(QStringLiteral("&Month View 1"), "~icon_calendar_31_u.ico");
    QPushButton* month2Button = button(QStringLiteral("Month View &2"), "~icon_calendar_31_u.ico");
    right->addSpacing(8);
    QPushButton* printButton = button(QStringLiteral("&Print Diary"), "~icon_print_u.ico");
    QPushButton* wipButton = button(QStringLiteral("Create &Time Items"), "~icon_timecost_new_u.ico");
    right->addStretch(1);
    QPushButton* closeButton = button(QStringLiteral("&Close"), "~icon_close_u.ico");
    body->addLayout(right);

    // The views, each on a page of the sheet.
    const auto page = [this](const QString& title) {
        auto* w = new QWidget(m_sheet);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(2, 2, 2, 2);
        m_sheet->addTab(w, title);
        return w;
    };
    QWidget* dayPage = page(QStringLiteral("Day View"));
    QWidget* weekPage = page(QStringLiteral("Week View"));
    QWidget* monthPage = page(QStringLiteral("Month View"));
    QWidget* month2Page = page(QStringLiteral("Month 2"));
    // Each schedule gets the shared date, picker and buttons, the colours and the current
    // increment. It joins the window's items and shares one type-colour cache.
    const auto schedule = [&](std::unique_ptr<ScheduleView>& view, QWidget* host, uint8_t columns,
                              const QString& name) {
        view = std::make_unique<ScheduleView>(*this);
        view->InitView(&m_source, host, m_user, &m_currentDate, this, m_details, m_picker, m_new, m_edit, m_delete,
                       16777215, 14534095, 15655655, 14534095, 10040166, uint8_t(m_timeIncrement));
        view->SetColumns(columns, 0);
        view->setWindowState(&security(), &m_record);
        view->shareTypeColours(&m_typeColours);
        view->control()->setAccessibleName(name);
        AddItem(view.get());
    };
    schedule(m_day, dayPage, 1, QStringLiteral("Day schedule"));
    schedule(m_week, weekPage, 7, QStringLiteral("Week schedule"));
    // The first and last columns of the week get the shading colour.
    m_week->schedule()->setColumnColour(0, colourFromValue(kWeekendShade));
    m_week->schedule()->setColumnColour(6, colourFromValue(kWeekendShade));
    schedule(m_month2, month2Page, 31, QStringLiteral("Month schedule"));
    m_month = std::make_unique<MonthView>(*this);
    m_month->InitView(&m_source, monthPage, m_user, &m_currentDate, this, m_picker, m_new, m_edit, m_delete);
    m_month->setWindowState(&security(), &m_record);
    AddItem(m_month.get());
    // Reset does nothing until this point, so nothing reaches a view before all four exist.
    m_built = true;

    connect(m_picker, &QDateEdit::dateChanged, this, [this](const QDate& d) { pickDate(DateTime::fromQDate(d)); });
    connect(todayButton, &QPushButton::clicked, this, &Diary::today);
    connect(m_new, &QPushButton::clicked, this, &Diary::newAppointment);
    connect(m_duplicate, &QPushButton::clicked, this, &Diary::duplicateAppointment);
    connect(m_edit, &QPushButton::clicked, this, &Diary::editAppointment);
    connect(m_delete, &QPushButton::clicked, this, &Diary::deleteAppointment);
    connect(dayButton, &QPushButton::clicked, this, [this] { showTab(DayTab); });
    connect(weekButton, &QPushButton::clicked, this, [this] { showTab(WeekTab); });
    connect(monthButton, &QPushButton::clicked, this, [this] { showTab(MonthTab); });
    connect(month2Button, &QPushButton::clicked, this, [this] { showTab(Month2Tab); });
    connect(printButton, &QPushButton::clicked, this, &Diary::printDiary);
    connect(wipButton, &QPushButton::clicked, this, &Diary::createTimeItems);
    connect(closeButton, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    connect(m_sheet, &QTabWidget::currentChanged, this, &Diary::tabChanged);
    // A delete asked for from a schedule goes through deleteAppointment, so it passes the same
    // selection and rights checks as the button.
    for (ScheduleView* v : {m_day.get(), m_week.get(), m_month2.get()})
        connect(v->schedule(), &ScheduleWidget::deleteRequested, this, &Diary::deleteAppointment);

    // The shortcuts work only while the focus is inside the diary: F5 resets with a queue refresh,
    // and Shift+F5 reloads the lists.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this, [this] { refresh(); });
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    auto* shiftF5 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5), this, [this] { reloadLists(); });
    shiftF5->setContext(Qt::WidgetWithChildrenShortcut);

    // Another window's save marks the diary; while it is the active window
    // it looks for the mark now and then rather than waiting for the focus.
    m_timer = new QTimer(this);
    // The timer starts only in Init, once the window has initialised.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Diary::pollRefresh);
    resize(1150, 720);
}

Level Diary::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The buttons are registered with their rights before ApplySecurity, so its first pass covers
    // them.
    security().AddControl(m_new, Right::Create);
    security().AddControl(m_duplicate, Right::Create);
    security().AddControl(m_edit, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    security().ApplySecurity();
    // The first load starts on the Day View with nothing selected.
    m_day->ClearSelection();
    Reset(true);
    m_timer->start();
    return Level::Done;
}

void Diary::Reset(bool force)
{
    if (!m_built)
        return;
    // Only a forced reset refreshes the appointment queues; a date change alone redraws from the
    // lists already held.
    if (force)
        appointmentQueues().RefreshAppointmentQueues(context());
    // The shared type-colour cache is marked stale before the views redraw.
    m_typeColours.stale();
    AppWindowManager::Reset(force);
    // What was selected may have changed or gone with the reload.
    if (force)
        if (ScheduleView* front = frontSchedule())
            front->followSelection();
}

MultiDayDiaryClass& Diary::dayView() const
{
    return *m_day;
}

MultiDayDiaryClass& Diary::weekView() const
{
    return *m_week;
}

MultiDayDiaryClass& Diary::month2View() const
{
    return *m_month2;
}

MonthlyDiaryClass& Diary::monthView() const
{
    return *m_month;
}

QAction* Diary::incrementAction(int minutes) const
{
    for (std::size_t i = 0; i < kIncrements.size(); ++i)
        if (kIncrements[i] == minutes)
            return m_increments[i];
    return nullptr;
}

uint8_t Diary::FilterAppointment(const Appointment& a) const
{
    // Returns 5 for an appointment the ticked filters leave out, and 0 for one they keep.
    return filterLeavesOut(m_filterFlags, a.APPOINTMENTTYPE, a.CATEGORY) ? 5 : 0;
}

void Diary::pickDate(int32_t date)
{
    // Dates of 0 or less, and the date already shown, are ignored, so re-setting the picker to the
    // same date neither clears the selection nor resets.
    if (date <= 0 || date == m_currentDate)
        return;
    m_currentDate = date;
    clearFrontSelection();
    Reset(false);
}

void Diary::clearFrontSelection()
{
    // A selection belongs to the date it was made on: Edit and Delete must
    // not act on it once another date is shown.
    switch (m_sheet->currentIndex()) {
    case DayTab: m_day->ClearSelection(); break;
    case WeekTab: m_week->ClearSelection(); break;
    case MonthTab: m_month->ClearSelection(); break;
    // The default case is the Month 2 tab.
    default: m_month2->ClearSelection(); break;
    }
}

void Diary::filterChanged()
{
    // The boxes map index for index: 0 to 6 set the type flags and 7 onward the category flags
    // (box 7 is category 0).
    for (int i = 0; i < kFilterBoxes; ++i) {
        const bool on = m_filters[std::size_t(i)]->isChecked();
        if (i < 7)
            m_filterFlags.types[std::size_t(i)] = on;
        else
            m_filterFlags.categories[std::size_t(i - 7)] = on;
    }
    Reset(true);
}

void Diary::today()
{
    m_currentDate = DateTime::today();
    clearFrontSelection();
    Reset(true);
}

void Diary::setTimeIncrement(int minutes)
{
    // Saves the choice before applying it, then passes it to the three schedules. The month grid
    // shows no times.
    utility().PutSetting(kDiary, QStringLiteral("TimeIncrement"), QString::number(minutes));
    m_timeIncrement = minutes;
    if (QAction* a = incrementAction(minutes))
        a->setChecked(true);
    for (ScheduleView* v : {m_day.get(), m_week.get(), m_month2.get()})
        v->SetTimeIncrement(uint8_t(minutes));
}

void Diary::runForm(Request request, int32_t date, int32_t occurrenceDate, bool copy)
{
    UpdateAppointment::Call call;
    call.user = m_user;
    call.date = date;
    call.occurrenceDate = occurrenceDate;
    call.copy = copy;
    ScheduleView* front = frontSchedule();
    // Only the Day and Week schedules offer a selected slot; Month 2 and the month grid do not.
    ScheduleWidget* slot = front && front != m_month2.get() ? front->schedule() : nullptr;
    if (request == Request::Insert && !copy && slot && slot->selectColumn() > 0) {
        // A plain new appointment takes its start and duration from the selected slot. For
        // example, a slot selected from 540 to 600 gives a duration of 60.
        call.start = slot->selectStartTime() * DateTime::kMinute + 1;
        call.duration = slot->selectEndTime() - slot->selectStartTime();
    }
    // A plain insert starts from an empty record. A copy, a change or a delete works on the
    // selected record.
    const Appointment record = request == Request::Insert && !copy ? Appointment{} : m_record;
    if (front) {
        front->runForm(request, record, call);
        return;
    }
    // The month grid has no schedule to run the form, so it is run here, and the window reloads
    // only when the form completed.
    if (runUpdateAppointment(context(), request, record, call, this) == Response::Completed)
        Reset(true);
}

Diary::ScheduleView* Diary::frontSchedule() const
{
    switch (m_sheet->currentIndex()) {
    case DayTab: return m_day.get();
    case WeekTab: return m_week.get();
    case Month2Tab: return m_month2.get();
    default: return nullptr;
    }
}

void Diary::newAppointment()
{
    runForm(Request::Insert, m_currentDate, 0, false);
}

bool Diary::masksSelected() const
{
    // Whether the selected record's category is masked for a user without the right to see
    // personal appointments.
    return masksPersonal(m_record.CATEGORY, (security().allowed() & kSeePersonal) != 0);
}

bool Diary::mayActOnSelected(int32_t right) const
{
    // Before security is initialised, the right alone is not checked; a masked selection is
    // refused either way.
    return (!security().isInitialised() || (security().allowed() & right) != 0) && !masksSelected();
}

void Diary::duplicateAppointment()
{
    // Returns without a message when nothing is selected or the copy is not allowed.
    if (m_record.AppointmentId < 1 || !mayActOnSelected(Right::Create))
        return;
    // The copy lands on the selected occurrence's date, not the series' first.
    runForm(Request::Insert, m_currentDate, 0, true);
}

void Diary::editAppointment()
{
    if (m_record.AppointmentId < 1) {
        showMessage(QStringLiteral("Edit Appointment"), QStringLiteral("No Appointment is currently selected"),
                    Icon::Information);
        return;
    }
    // Keys reach here whatever the button shows: the button's rule holds.
    if (!mayActOnSelected(Right::Edit)) {
        QApplication::beep();
        return;
    }
    // A change names the shown date as both the date and the occurrence, so a series change
    // concerns the occurrence on that date.
    runForm(Request::Change, m_currentDate, m_currentDate, false);
}

void Diary::deleteAppointment()
{
    if (m_record.AppointmentId < 1) {
        showMessage(QStringLiteral("Edit Appointment"), QStringLiteral("No Appointment is currently selected"),
                    Icon::Information);
        return;
    }
    if (!mayActOnSelected(Right::Delete)) {
        QApplication::beep();
        return;
    }
    runForm(Request::Delete, m_currentDate, m_currentDate, false);
}

void Diary::showTab(Tab tab)
{
    // Setting the current index emits currentChanged only when the index changes, so for the tab
    // already shown, tabChanged is called directly to still clear and reset.
    if (m_sheet->currentIndex() != tab)
        m_sheet->setCurrentIndex(tab); // tabChanged does the rest
    else
        tabChanged(tab);
}

void Diary::tabChanged(int index)
{
    // Edit and Delete follow the user's rights only on the Day and Week views. The month views
    // switch them off.
    if (index == DayTab || index == WeekTab) {
        security().SetControlState(m_edit);
        security().SetControlState(m_delete);
        (index == DayTab ? m_day : m_week)->ClearSelection();
    } else {
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
        if (index == MonthTab)
            m_month->ClearSelection();
        else
            m_month2->ClearSelection();
    }
    Reset(true);
}

Level Diary::printDiary()
{
    // Prints whichever view is in front; the default case is Month 2.
    switch (m_sheet->currentIndex()) {
    case DayTab: return m_day->Print();
    case WeekTab: return m_week->Print();
    case MonthTab: return m_month->Print();
    default: return m_month2->Print();
    }
}

void Diary::createTimeItems()
{
    // Starts the time-items procedure with the diary's user as text, then redraws without
    // refreshing the queues.
    AppThreadManager().StartProcedureByName(QStringLiteral("EditDiaryEntries"), {QString::number(m_user)});
    Reset(false);
}

void Diary::refresh()
{
    Reset(true);
}

void Diary::reloadLists()
{
    // The beep acknowledges the key.
    QApplication::beep();
    AppointmentQueues& lists = appointmentQueues();
    // The stored stamp is cleared before the refresh, and the window resets only when the refresh
    // reports true.
    lists.forgetAppointmentStamp();
    if (lists.RefreshAppointmentQueues(context()))
        Reset(true);
}

void Diary::pollRefresh()
{
    ThreadManagerClass& tm = AppThreadManager();
    // Checks only while the diary is the active window; TakeRefresh decides whether a mark for the
    // diary is pending.
    if (tm.GetActiveThreadId() == kDiary && tm.TakeRefresh(context(), kDiary, QString()))
        Reset(true);
}

void registerDiaryCalendarWindows(ThreadManagerClass& tm)
{
    // Started by the View menu and the toolbox with a text and the user as text.
    tm.registerProcedure(kDiary, [&tm](const QVariantList& args) {
        // The user arrives as the second argument. Text that is empty or does not parse gives 0,
        // which the constructor turns into 1.
        return tm.startWindow(new Diary(args.value(1).toString().trimmed().toInt()));
    });
}

} // namespace zarn

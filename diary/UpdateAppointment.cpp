/*
 * Edits one diary appointment in a two-tab dialog, or deletes it when asked. runUpdateAppointment
 * first turns away personal appointments the user may not see, then builds the form and runs
 * either the edit path (Init, prime, Open and showRecord, save) or runDelete. showRecord copies
 * the record into the widgets, the *Changed slots keep dependent controls consistent, and
 * readControls copies the widgets back before save checks the record, tests for clashes and
 * collects the change set. m_stored keeps the appointment as it was handed in, while record is
 * reworked for new entries, copies and single occurrences of a series.
 */
#include "diary/UpdateAppointment.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "diary/PersonalAppointments.h"
#include "dictionary/ChangeSet.h"
#include "dictionary/Services.h"
#include "dictionary/tables/Matter.h"
#include "frame/settings/NavigationRules.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/automation/Automation.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Caption for every message box this form shows, and the form's window title.
const QString kTitle = QStringLiteral("Appointment");

// Why another program's series cannot be held here, naming its rule, as the
// store's mirror has the item (no request to the server); empty when it is
// not there to read.
QString keptRule(ThreadContext& ctx, const QString& entryId)
{
    // A blank id returns empty at once, without opening the store control; a control that cannot
    // be opened also gives empty.
    if (entryId.trimmed().isEmpty())
        return {};
    QString why;
    const std::unique_ptr<automation::Object> control = openStoreControl(ctx, &why);
    if (!control)
        return {};
    return control->call(QStringLiteral("GetMirroredRule"), {automation::Value(entryId.trimmed())}).text().trimmed();
}
// Half an hour in DateTime units, used to push the other end of the time range when start and
// finish cross.
constexpr int32_t kHalfHour = 30 * DateTime::kMinute;

// Formats a time of day as zero-padded "HH:MM". Zero or less means no time and gives an empty
// string, so the time boxes show blank. Any value at or past the end of the day shows as "24:00"
// rather than wrapping to "00:00".
QString timeText(int32_t time)
{
    if (time <= 0)
        return {};
    if (time >= DateTime::kEndOfDay)
        return QStringLiteral("24:00");
    const DateTime::Hms t = DateTime::toHms(time);
    return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
}

// "9:30", "09:30" or "0930"; 0 for anything else.
int32_t parseTime(const QString& text)
{
    // Traces: "9:30" splits at the colon into 9 and 30. "0930" and "930" take the last two
    // characters as the minutes. "9" is read as hour 9, minute 0. "9:" fails on its empty minute
    // part, and any non-numeric text fails too; both give 0, which the rest of the form treats as
    // no time.
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    int hour = 0, minute = 0;
    bool okHour = false, okMinute = true;
    if (const qsizetype colon = t.indexOf(QLatin1Char(':')); colon >= 0) {
        hour = t.left(colon).toInt(&okHour);
        minute = t.mid(colon + 1).toInt(&okMinute);
    } else if (t.size() > 2) {
        hour = t.left(t.size() - 2).toInt(&okHour);
        minute = t.right(2).toInt(&okMinute);
    } else {
        hour = t.toInt(&okHour);
    }
    if (!okHour || !okMinute)
        return 0;
    return DateTime::fromHms(hour, minute);
}

// Quarter hours: from 00:00 for the start, to 24:00 for the finish.
QStringList quarterHours(bool finish)
{
    // Each list has 96 entries. Start slots are offset by 1 so the first one is positive and
    // timeText does not blank it. The finish list runs from i = 1, and i = 96 maps to kEndOfDay,
    // so its last entry reads "24:00".
    QStringList out;
    for (int i = finish ? 1 : 0; i < (finish ? 97 : 96); ++i)
        out << timeText(i == 96 ? DateTime::kEndOfDay : 1 + i * 15 * DateTime::kMinute);
    return out;
}

// A 14×14 icon filled with the colour and outlined in dark grey. The rectangle runs from 0 to 13
// so the border lies inside the pixmap.
QIcon swatch(const QColor& colour)
{
    QPixmap p(14, 14);
    p.fill(colour);
    QPainter painter(&p);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(p);
}

// Editable so any time can be typed, but NoInsert keeps typed values out of the quarter-hour list.
// Five characters of width fit "HH:MM".
QComboBox* timeBox(bool finish, QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(quarterHours(finish));
    box->setMaxVisibleItems(16);
    box->setAccessibleName(name);
    box->setMinimumContentsLength(5);
    return box;
}

// Spin boxes start at 0, so the frequency fields can hold 0 until frequencyChanged raises them.
QSpinBox* spin(int maximum, QWidget* parent, const QString& name)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setAccessibleName(name);
    return box;
}

// These word tables fill the monthly "which week" and "which day" combos and the weekly check
// boxes. Their texts are what setComboText looks up and readControls stores, so changing them
// changes which stored values still match.
const char* const kWeekWords[] = {"First", "Second", "Third", "Fourth", "Last"};
const char* const kDayWords[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Text not in the list gives index -1, which leaves the combo with no selection rather than
// keeping the old one.
void setComboText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
}

} // namespace

// record and m_stored both start as the appointment handed in. record is reworked by prime and
// filled from the widgets on save. m_stored stays as loaded and supplies the series id, user and
// subject for copies, single occurrences and messages.
UpdateAppointment::UpdateAppointment(ThreadContext& ctx, const Appointment& rec, const Call& call, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateAppointment"), ctx, parent), record(rec), m_call(call), m_stored(rec)
{
    setSecurityArea(Area::Diary);
    setHelpTopic(QStringLiteral("editingappointments"));
    setWindowTitle(kTitle);
    // Binds the appointment queues that save later asks, through FindConflict, about clashes.
    m_source.BindAppointmentQueues();

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    auto* details = new QWidget(m_tabs);
    auto* pattern = new QWidget(m_tabs);
    m_tabs->addTab(details, QStringLiteral("Details"));
    m_tabs->addTab(pattern, QStringLiteral("Recurrence Pattern"));
    layout->addWidget(m_tabs, 1);
    buildDetails(details);
    buildPattern(pattern);

    QPushButton* cancel = nullptr;
    // Only Save is wired here; cancel is returned through the pointer but left to the shared row's
    // own handling.
    QPushButton* saveButton = addSaveCancelRow(layout, &cancel);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    offerCopyPastePopup(this);
}

UpdateAppointment::~UpdateAppointment() = default;

void UpdateAppointment::buildDetails(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    m_subject = new QLineEdit(page);
    // Subject and location are capped at 255 characters.
    m_subject->setMaxLength(255);
    m_location = new QLineEdit(page);
    m_location->setMaxLength(255);
    top->addRow(QStringLiteral("&Subject:"), m_subject);
    top->addRow(QStringLiteral("&Location:"), m_location);
    layout->addLayout(top);

    auto* when = new QGroupBox(QStringLiteral("When"), page);
    auto* whenLayout = new QGridLayout(when);
    m_allDay = new QCheckBox(QStringLiteral("All Day Event"), when);
    m_date = new DateField(when);
    // The inner edit, not the DateField wrapper, is named and used as the label's buddy, so the
    // mnemonic and screen readers reach the editable part.
    m_date->edit()->setAccessibleName(QStringLiteral("Date"));
    auto* dateLabel = new QLabel(QStringLiteral(" &Date:"), when);
    dateLabel->setBuddy(m_date->edit());
    whenLayout->addWidget(m_allDay, 0, 0, 1, 2);
    whenLayout->addWidget(dateLabel, 1, 0);
    whenLayout->addWidget(m_date, 1, 1);
    // Start and finish share one container so allDayChanged can hide and disable both together.
    m_timeGroup = new QWidget(when);
    auto* times = new QHBoxLayout(m_timeGroup);
    times->setContentsMargins(0, 0, 0, 0);
    m_start = timeBox(false, m_timeGroup, QStringLiteral("Start"));
    m_finish = timeBox(true, m_timeGroup, QStringLiteral("Finish"));
    auto* startLabel = new QLabel(QStringLiteral("S&tart:"), m_timeGroup);
    startLabel->setBuddy(m_start);
    auto* finishLabel = new QLabel(QStringLiteral("&Finish:"), m_timeGroup);
    finishLabel->setBuddy(m_finish);
    times->addWidget(startLabel);
    times->addWidget(m_start);
    times->addSpacing(12);
    times->addWidget(finishLabel);
    times->addWidget(m_finish);
    times->addStretch();
    whenLayout->addWidget(m_timeGroup, 2, 0, 1, 2);
    layout->addWidget(when);

    auto* other = new QGroupBox(QStringLiteral("Other"), page);
    auto* otherLayout = new QGridLayout(other);
    m_type = new QComboBox(other);
    m_type->setAccessibleName(QStringLiteral("Type"));
    for (const DiaryColour& t : appointmentTypes()) {
        // Each type's colour comes from the Diary settings under the type's key, and the built-in
        // colour is the default when nothing is saved.
        const int32_t colour =
            utility().GetSetting(QStringLiteral("Diary"), QLatin1String(t.key), QString::number(t.colour)).toInt();
        m_type->addItem(swatch(colourFromValue(colour)), QLatin1String(t.name));
    }
    auto* typeLabel = new QLabel(QStringLiteral("T&ype:"), other);
    typeLabel->setBuddy(m_type);
    m_reminder = new QCheckBox(QStringLiteral("&Reminder"), other);
    m_reminderList = new QComboBox(other);
    m_reminderList->setAccessibleName(QStringLiteral("Reminder interval"));
    for (const ReminderInterval& r : reminderIntervals())
        m_reminderList->addItem(QLatin1String(r.text));
    m_beforeStart = new QLabel(QStringLiteral("before start"), other);
    otherLayout->addWidget(typeLabel, 0, 0);
    otherLayout->addWidget(m_type, 0, 1, 1, 2);
    otherLayout->addWidget(m_reminder, 1, 0);
    otherLayout->addWidget(m_reminderList, 1, 1);
    otherLayout->addWidget(m_beforeStart, 1, 2);

    auto* matter = new QGroupBox(QStringLiteral("Matter"), page);
    auto* matterLayout = new QGridLayout(matter);
    m_category = new QComboBox(matter);
    m_category->setAccessibleName(QStringLiteral("Category"));
    for (const DiaryColour& c : appointmentCategories())
        m_category->addItem(swatch(colourFromValue(c.colour)), QLatin1String(c.name));
    auto* categoryLabel = new QLabel(QStringLiteral("&Category:"), matter);
    categoryLabel->setBuddy(m_category);
    m_matter = new QLineEdit(matter);
    // Read-only: the matter is picked only through the "..." button, which sets record.JOBCODE.
    // The text here is just its display.
    m_matter->setReadOnly(true);
    m_matterLabel = new QLabel(QStringLiteral("&Matter:"), matter);
    m_matterLabel->setBuddy(m_matter);
    m_matterButton = new QToolButton(matter);
    m_matterButton->setText(QStringLiteral("..."));
    m_matterButton->setAccessibleName(QStringLiteral("Select the matter"));
    matterLayout->addWidget(categoryLabel, 0, 0);
    matterLayout->addWidget(m_category, 0, 1, 1, 2);
    matterLayout->addWidget(m_matterLabel, 1, 0);
    matterLayout->addWidget(m_matter, 1, 1);
    matterLayout->addWidget(m_matterButton, 1, 2);

    auto* row = new QHBoxLayout;
    row->addWidget(other, 1);
    row->addWidget(matter, 1);
    layout->addLayout(row);
    m_note = new QPlainTextEdit(page);
    m_note->setAccessibleName(QStringLiteral("Note"));
    m_note->setTabChangesFocus(true);
    layout->addWidget(m_note, 1);

    // Each time box reacts both to typing (editingFinished on its line edit) and to picking from
    // the list (activated). Either path keeps start before finish.
    connect(m_start->lineEdit(), &QLineEdit::editingFinished, this, &UpdateAppointment::startChanged);
    connect(m_start, &QComboBox::activated, this, &UpdateAppointment::startChanged);
    connect(m_finish->lineEdit(), &QLineEdit::editingFinished, this, &UpdateAppointment::finishChanged);
    connect(m_finish, &QComboBox::activated, this, &UpdateAppointment::finishChanged);
    connect(m_allDay, &QCheckBox::toggled, this, &UpdateAppointment::allDayChanged);
    connect(m_reminder, &QCheckBox::toggled, this, &UpdateAppointment::reminderChanged);
    // A category change can clear the record's matter, because categoryChanged zeroes JOBCODE for
    // categories that take none.
    connect(m_category, &QComboBox::currentIndexChanged, this, &UpdateAppointment::categoryChanged);
    connect(m_matterButton, &QToolButton::clicked, this, &UpdateAppointment::selectMatter);
}

void UpdateAppointment::buildPattern(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* frequencyGroup = new QGroupBox(QStringLiteral("Recurrence Pattern"), page);
    auto* frequencyLayout = new QHBoxLayout(frequencyGroup);
    // Button ids 1 to 5 (Once, Daily, Weekly, Monthly, Yearly) are the stored FREQUENCY values.
    // frequencyChanged shows stack page id − 1, so the pages below must be added in the same
    // order.
    m_frequency = new QButtonGroup(this);
    const char* const names[] = {"&Once Only", "D&aily", "&Weekly", "&Monthly", "&Yearly"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QLatin1String(names[i]), frequencyGroup);
        m_frequency->addButton(b, i + 1);
        frequencyLayout->addWidget(b);
    }
    frequencyLayout->addStretch();
    layout->addWidget(frequencyGroup);

    auto* detailsGroup = new QGroupBox(QStringLiteral("Pattern Details"), page);
    auto* detailsLayout = new QVBoxLayout(detailsGroup);
    m_pages = new QStackedWidget(detailsGroup);
    detailsLayout->addWidget(m_pages);

    auto* once = new QLabel(QStringLiteral("The appointment will occur only once"), m_pages);
    m_pages->addWidget(once);

    auto* daily = new QWidget(m_pages);
    auto* dailyLayout = new QHBoxLayout(daily);
    m_dayFrequency = spin(9999, daily, QStringLiteral("Every how many days"));
    dailyLayout->addWidget(new QLabel(QStringLiteral("Every"), daily));
    dailyLayout->addWidget(m_dayFrequency);
    dailyLayout->addWidget(new QLabel(QStringLiteral("Day(s)"), daily));
    dailyLayout->addStretch();
    m_pages->addWidget(daily);

    auto* weekly = new QWidget(m_pages);
    auto* weeklyLayout = new QGridLayout(weekly);
    m_weekFrequency = spin(255, weekly, QStringLiteral("Every how many weeks"));
    weeklyLayout->addWidget(new QLabel(QStringLiteral("Every"), weekly), 0, 0);
    weeklyLayout->addWidget(m_weekFrequency, 0, 1);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("Week(s) "), weekly), 0, 2);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("On:"), weekly), 1, 0);
    // Monday first, as the week is shown.
    for (int i = 0; i < 7; ++i) {
        // m_days is indexed by weekday with Sunday as 0, matching kDayNames and the WEEKDAYMASK
        // bits. i = 0 puts Monday at row 1, column 1, and i = 6 puts Sunday at row 2, column 3.
        const int weekday = (i + 1) % 7;
        m_days[std::size_t(weekday)] = new QCheckBox(QLatin1String(kDayNames[weekday]), weekly);
        weeklyLayout->addWidget(m_days[std::size_t(weekday)], 1 + i / 4, 1 + i % 4);
    }
    weeklyLayout->setColumnStretch(5, 1);
    m_pages->addWidget(weekly);

    auto* monthly = new QWidget(m_pages);
    auto* monthlyLayout = new QGridLayout(monthly);
    m_monthOption = new QButtonGroup(this);
    auto* firstDay = new QRadioButton(QStringLiteral("The First Day"), monthly);
    auto* lastDay = new QRadioButton(QStringLiteral("The Last Day"), monthly);
    auto* dayNumber = new QRadioButton(QStringLiteral("The"), monthly);
    auto* nthDay = new QRadioButton(QStringLiteral("The"), monthly);
    dayNumber->setAccessibleName(QStringLiteral("The day of the month"));
    nthDay->setAccessibleName(QStringLiteral("The weekday of the month"));
    // Ids 1 to 4 are the stored MONTHOPTIONS values. monthOptionChanged enables the day spin only
    // for 3 and the week and weekday combos only for 4.
    m_monthOption->addButton(firstDay, 1);
    m_monthOption->addButton(lastDay, 2);
    m_monthOption->addButton(dayNumber, 3);
    m_monthOption->addButton(nthDay, 4);
    m_monthDay = spin(99, monthly, QStringLiteral("Day of the month"));
    m_monthWeek = new QComboBox(monthly);
    m_monthWeek->setAccessibleName(QStringLiteral("Week of the month"));
    for (const char* w : kWeekWords)
        m_monthWeek->addItem(QLatin1String(w));
    m_monthWeekday = new QComboBox(monthly);
    m_monthWeekday->setAccessibleName(QStringLiteral("Day of the week"));
    for (const char* d : kDayWords)
        m_monthWeekday->addItem(QLatin1String(d));
    m_monthFrequency = spin(255, monthly, QStringLiteral("Every how many months"));
    monthlyLayout->addWidget(firstDay, 0, 0, 1, 3);
    monthlyLayout->addWidget(lastDay, 1, 0, 1, 3);
    monthlyLayout->addWidget(dayNumber, 2, 0);
    monthlyLayout->addWidget(m_monthDay, 2, 1);
    monthlyLayout->addWidget(new QLabel(QStringLiteral("day"), monthly), 2, 2);
    monthlyLayout->addWidget(nthDay, 3, 0);
    monthlyLayout->addWidget(m_monthWeek, 3, 1);
    monthlyLayout->addWidget(m_monthWeekday, 3, 2);
    monthlyLayout->addWidget(new QLabel(QStringLiteral("Every"), monthly), 4, 0);
    monthlyLayout->addWidget(m_monthFrequency, 4, 1);
    monthlyLayout->addWidget(new QLabel(QStringLiteral("Month(s)"), monthly), 4, 2);
    monthlyLayout->setColumnStretch(3, 1);
    m_pages->addWidget(monthly);

    auto* yearly =
        new QLabel(QStringLiteral("The recurrances will occur on the anniversary of the appointment"), m_pages);
    yearly->setWordWrap(true);
    m_pages->addWidget(yearly);
    layout->addWidget(detailsGroup);

    m_endGroup = new QGroupBox(QStringLiteral("End of Recurrence"), page);
    auto* endLayout = new QGridLayout(m_endGroup);
    m_end = new QButtonGroup(this);
    auto* noEnd = new QRadioButton(QStringLiteral("&No End Date"), m_endGroup);
    auto* endBy = new QRadioButton(QStringLiteral("&End By"), m_endGroup);
    // End ids 0 and 1 match RECURRINGUNTIL, 0 for no end and 1 for end by the date.
    m_end->addButton(noEnd, 0);
    m_end->addButton(endBy, 1);
    m_endBy = new DateField(m_endGroup);
    m_endBy->edit()->setAccessibleName(QStringLiteral("End By date"));
    endLayout->addWidget(noEnd, 0, 0);
    endLayout->addWidget(endBy, 1, 0);
    endLayout->addWidget(m_endBy, 1, 1);
    endLayout->setColumnStretch(2, 1);
    layout->addWidget(m_endGroup);
    layout->addStretch();

    connect(m_frequency, &QButtonGroup::idClicked, this, &UpdateAppointment::frequencyChanged);
    connect(m_monthOption, &QButtonGroup::idClicked, this, &UpdateAppointment::monthOptionChanged);
    connect(m_end, &QButtonGroup::idClicked, this, &UpdateAppointment::endChanged);
}

QAbstractButton* UpdateAppointment::frequencyButton(uint8_t frequency) const
{
    // The id matches the stored FREQUENCY value, so an id with no button gives null.
    return m_frequency->button(frequency);
}

QAbstractButton* UpdateAppointment::monthOptionButton(uint8_t option) const
{
    return m_monthOption->button(option);
}

QAbstractButton* UpdateAppointment::endByButton() const
{
    return m_end->button(1);
}

QAbstractButton* UpdateAppointment::noEndButton() const
{
    return m_end->button(0);
}

// --- opening ---------------------------------------------------------------------------------

Level UpdateAppointment::Init()
{
    // The order matters. The base form must initialise first, then the request and the calling
    // user are checked, and only then is the record primed. A change or view with no appointment
    // id, or a call with no user above 0, stops the form before it opens.
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    if (request() != Request::Insert && record.AppointmentId == 0) {
        showMessage(kTitle, QStringLiteral("Invalid Appointment Code"), Icon::Exclamation);
        return Level::Failed;
    }
    if (m_call.user <= 0) {
        showMessage(kTitle, QStringLiteral("Invalid User Code: ") + QString::number(m_call.user), Icon::Exclamation);
        return Level::Failed;
    }
    // The conflict check reads the lists: bring them up to date first.
    if (const auto& refresh = services().RefreshAppointmentQueues)
        refresh(context());
    return prime() ? Level::Done : Level::Failed;
}

bool UpdateAppointment::prime()
{
    // prime turns the handed-in record into the one the form edits. A return of false stops the
    // form before it opens.
    switch (request()) {
    case Request::Insert:
        // A copy starts from the stored appointment and moves to the call's date when one is
        // given. A fresh insert is built from the call's user, date, start and duration.
        if (m_call.copy) {
            record = copiedAppointment(m_stored);
            if (m_call.date > 0)
                record.APPOINTMENTDATE = m_call.date;
        } else {
            record = newAppointment(m_call.user, m_call.date, m_call.start, m_call.duration);
        }
        return true;
    case Request::Change:
        // Series of this kind open nowhere in this form. The message names the kept rule when the
        // store mirror has it, and falls back to a generic wording when it does not.
        if (record.FREQUENCY == Appointment::KeptSeries) {
            // Saved here it would lose its other occurrences.
            const QString rule = keptRule(context(), record.OutlookEntryId);
            showMessage(kTitle,
                        QStringLiteral("\"%1\" is a series made in another calendar program, with a recurrence rule "
                                       "the Diary cannot hold%2It shows here as one appointment and is kept as that "
                                       "program wrote it: change it there.")
                            .arg(record.SUBJECT.trimmed(),
                                 rule.isEmpty() ? QStringLiteral(" (the synchronisation named it). ")
                                                : QStringLiteral(".||") + rule + QStringLiteral("||")),
                        Icon::Exclamation);
            return false;
        }
        // Frequencies below 2 are saved as the plain once-only value 1, and the appointment takes
        // the call's date, for example after a drag to another day.
        if (record.FREQUENCY < 2) {
            record.FREQUENCY = 1;
            if (m_call.date > 0)
                record.APPOINTMENTDATE = m_call.date;
        } else {
            // The answer is the 1-based position of the chosen button. 1 (Instance) edits one
            // occurrence as its own appointment built from the stored series on the call's date; 2
            // (All) edits the series in place; anything else, including Cancel, stops the form.
            const int answer = askCustom(QStringLiteral("Alert!"),
                                         QStringLiteral("This is a recurring activity.||Change this instance, or "
                                                        "change all instances of this activity?"),
                                         Icon::Exclamation, QStringLiteral("Instance|All|Cancel"), 1);
            if (answer == 1) {
                m_instance = true;
                record = instanceOf(m_stored, m_call.date);
            } else if (answer == 2) {
                // For a whole series, a differing occurrence date and call date means the user
                // moved one occurrence, but the series date is left as it is and the user is only
                // told.
                if (m_call.occurrenceDate > 0 && m_call.date > 0 && m_call.occurrenceDate != m_call.date)
                    showMessage(QStringLiteral("Change Date"),
                                QStringLiteral("If you want to change the dates for all of occurances of the "
                                               "appointment, use the scheduling to do so!"));
            } else {
                return false;
            }
        }
        // A start or duration carried by the call, for example from a drag or resize in the diary,
        // overrides the record's own.
        if (m_call.start > 0)
            record.APPOINTMENTTIME = m_call.start;
        if (m_call.duration > 0)
            record.DURATION = m_call.duration;
        return true;
    // Other requests, such as View, show the record unchanged.
    default: return true;
    }
}

void UpdateAppointment::Open()
{
    // The base Open runs first so the widgets exist and are shown before the record is copied into
    // them.
    AppFormManager::Open();
    showRecord();
}

void UpdateAppointment::showRecord()
{
    const Appointment& a = record;
    m_subject->setText(a.SUBJECT);
    m_location->setText(a.LOCATION);
    m_allDay->setChecked(a.ALLDAYEVENT != 0);
    m_date->setDate(a.APPOINTMENTDATE);
    m_start->setEditText(timeText(a.APPOINTMENTTIME));
    // The finish box shows start plus DURATION minutes. For example, 09:00 with DURATION 90 shows
    // 10:30.
    m_finish->setEditText(timeText(a.APPOINTMENTTIME + a.DURATION * DateTime::kMinute));
    // A stored type that is no longer in the settings list is added, so setComboText finds it and
    // readControls saves it back unchanged.
    if (m_type->findText(a.APPOINTMENTTYPE) < 0 && !a.APPOINTMENTTYPE.isEmpty())
        m_type->addItem(a.APPOINTMENTTYPE);
    setComboText(m_type, a.APPOINTMENTTYPE);
    m_reminder->setChecked(a.REMINDER != 0);
    m_reminderList->setCurrentIndex(reminderIntervalFor(a.REMINDERMINUTESBEFORE));
    {
        // Blocked so categoryChanged does not run midway through filling. It runs once below,
        // after showMatter, and then clears the matter if the category takes none.
        const QSignalBlocker block(m_category);
        setComboText(m_category, a.CATEGORY);
    }
    // m_noteShown both puts the note into the editor here and gives it back in readControls.
    m_noteShown.show(m_note, a.Note);
    // Clamped so an out-of-range FREQUENCY, such as 0, still checks one of the five buttons and
    // button() never returns null here.
    m_frequency->button(std::clamp<int>(a.FREQUENCY, 1, 5))->setChecked(true);
    m_dayFrequency->setValue(a.DAYFREQUENCY);
    m_weekFrequency->setValue(a.WEEKFREQUENCY);
    for (int d = 0; d < 7; ++d)
        m_days[std::size_t(d)]->setChecked((a.WEEKDAYMASK & (1 << d)) != 0);
    // MONTHOPTIONS 0 has no button, so no monthly option is checked.
    if (QAbstractButton* b = m_monthOption->button(a.MONTHOPTIONS))
        b->setChecked(true);
    m_monthDay->setValue(a.MONTHOPTIONDAY);
    setComboText(m_monthWeek, a.MONTHWHICHWEEK);
    setComboText(m_monthWeekday, a.MONTHWHICHDAY);
    m_monthFrequency->setValue(a.MONTHFREQUENCY);
    m_end->button(a.RECURRINGUNTIL == 1 ? 1 : 0)->setChecked(true);
    m_endBy->setDate(a.RECURRINGUNTILDATE);
    showMatter();

    // The slots are called directly because setting values above does not fire idClicked and may
    // not fire the other signals. This brings the visible pages, enabled states and defaults in
    // line with the record.
    frequencyChanged();
    endChanged();
    categoryChanged();
    reminderChanged();
    allDayChanged();
    monthOptionChanged();
    if (request() == Request::View)
        for (QWidget* w : {static_cast<QWidget*>(m_tabs)})
            w->setEnabled(false);
    // One occurrence is saved as an appointment of its own, which does not recur.
    m_tabs->setTabEnabled(1, !m_instance);
}

// --- dependent controls ----------------------------------------------------------------------

int32_t UpdateAppointment::startTime() const
{
    // Times come from the edit text, so a typed value counts even if it was never picked from the
    // list; unreadable text gives 0.
    return parseTime(m_start->currentText());
}

int32_t UpdateAppointment::finishTime() const
{
    return parseTime(m_finish->currentText());
}

void UpdateAppointment::setStartTime(int32_t time)
{
    m_start->setEditText(timeText(time));
    startChanged();
}

void UpdateAppointment::setFinishTime(int32_t time)
{
    m_finish->setEditText(timeText(time));
    finishChanged();
}

// When a start lands after the finish, the finish moves to half an hour later, capped at 24:00.
// For example, start 10:00 with finish 09:30 sets the finish to 10:30. A blank finish reads as 0,
// so it is filled the same way, but a blank start changes nothing.
void UpdateAppointment::startChanged()
{
    const int32_t start = startTime();
    if (start > 0 && start > finishTime())
        m_finish->setEditText(timeText(std::min(start + kHalfHour, DateTime::kEndOfDay)));
}

// When a finish lands before the start, the start moves to half an hour earlier. For example,
// finish 09:00 with start 10:00 sets the start to 08:30. It is floored at 1 so timeText does not
// blank it, and a blank finish changes nothing.
void UpdateAppointment::finishChanged()
{
    const int32_t finish = finishTime();
    if (finish > 0 && finish < startTime())
        m_start->setEditText(timeText(std::max(finish - kHalfHour, 1)));
}

void UpdateAppointment::allDayChanged()
{
    const bool allDay = m_allDay->isChecked();
    // Hidden as well as disabled, so an all-day event shows no times. The times are still read
    // back by readControls.
    m_timeGroup->setEnabled(!allDay);
    m_timeGroup->setVisible(!allDay);
}

void UpdateAppointment::reminderChanged()
{
    m_reminderList->setEnabled(m_reminder->isChecked());
    m_beforeStart->setEnabled(m_reminder->isChecked());
}

void UpdateAppointment::categoryChanged()
{
    const bool takesMatter = categoryTakesMatter(m_category->currentText());
    for (QWidget* w :
         {static_cast<QWidget*>(m_matter), static_cast<QWidget*>(m_matterLabel), static_cast<QWidget*>(m_matterButton)})
        w->setEnabled(takesMatter);
    if (!takesMatter) {
        // Clearing JOBCODE here means a category without matters never saves a matter, even one
        // chosen earlier.
        record.JOBCODE = 0;
        m_matter->clear();
    }
}

void UpdateAppointment::frequencyChanged()
{
    // checkedId is -1 when no button is checked, which shows page 0 (once only).
    const int frequency = m_frequency->checkedId();
    m_pages->setCurrentIndex(std::max(0, frequency - 1));
    // Moving to a recurring frequency raises a zero interval to 1, so a new daily, weekly or
    // monthly pattern never starts at "every 0".
    if (frequency == 2 && m_dayFrequency->value() < 1)
        m_dayFrequency->setValue(1);
    if (frequency == 3 && m_weekFrequency->value() == 0)
        m_weekFrequency->setValue(1);
    if (frequency == 4 && m_monthFrequency->value() == 0)
        m_monthFrequency->setValue(1);
    // The end group appears only for recurring frequencies (id 2 and up).
    m_endGroup->setVisible(frequency > 1);
}

void UpdateAppointment::monthOptionChanged()
{
    const int option = m_monthOption->checkedId();
    m_monthDay->setEnabled(option == 3);
    m_monthWeek->setEnabled(option == 4);
    m_monthWeekday->setEnabled(option == 4);
}

void UpdateAppointment::endChanged()
{
    m_endBy->setEnabled(m_end->checkedId() == 1);
}

void UpdateAppointment::selectMatter()
{
    // The property is cleared first so a stale code from an earlier pick is not read as the new
    // choice.
    setProperty("JobCode", QVariant());
    const QVariantList args{QVariant::fromValue<QObject*>(this)};
    if (AppThreadManager().StartProcedureByName(QStringLiteral("SelectMatter"), args) != StartResult::Opened)
        return;
    // The code is read right after the call returns, so the pick is expected on the property by
    // then; 0 means nothing was chosen and the current matter stays.
    const int32_t code = property("JobCode").toInt();
    if (code == 0)
        return;
    record.JOBCODE = code;
    showMatter();
}

void UpdateAppointment::showMatter()
{
    m_matter->clear();
    if (record.JOBCODE == 0)
        return;
    // A matter that is gone leaves the name blank.
    std::optional<Matter> m;
    // A file error is reported, but the field still ends up blank since no matter was read.
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {record.JOBCODE}); !s)
        showFileError(s);
    if (m)
        m_matter->setText(m->ShortName.trimmed() + QStringLiteral(" - ") + m->Matter.trimmed());
}

// --- saving ----------------------------------------------------------------------------------

void UpdateAppointment::readControls()
{
    // Every widget is copied back into record, the inverse of showRecord, before any check runs.
    Appointment& a = record;
    a.SUBJECT = m_subject->text();
    a.LOCATION = m_location->text();
    a.ALLDAYEVENT = m_allDay->isChecked() ? 1 : 0;
    a.APPOINTMENTDATE = m_date->date();
    a.APPOINTMENTTIME = startTime();
    // The difference is converted to minutes. For example, 10:00 to 11:30 gives 90.
    a.DURATION = (finishTime() - a.APPOINTMENTTIME) / DateTime::kMinute;
    a.APPOINTMENTTYPE = m_type->currentText();
    a.CATEGORY = m_category->currentText();
    a.REMINDER = m_reminder->isChecked() ? 1 : 0;
    const int interval = m_reminderList->currentIndex();
    // With no interval selected (index -1), entry 3 of reminderIntervals is used.
    a.REMINDERMINUTESBEFORE = reminderIntervals()[std::size_t(interval >= 0 ? interval : 3)].minutes;
    a.Note = m_noteShown.text(m_note);
    // With no frequency checked, the record is saved as once-only, 1. An unchecked month option is
    // saved as 0.
    a.FREQUENCY = uint8_t(std::max(1, m_frequency->checkedId()));
    a.DAYFREQUENCY = m_dayFrequency->value();
    a.WEEKFREQUENCY = uint8_t(m_weekFrequency->value());
    a.WEEKDAYMASK = 0;
    for (int d = 0; d < 7; ++d)
        if (m_days[std::size_t(d)]->isChecked())
            a.WEEKDAYMASK |= uint8_t(1 << d);
    a.MONTHFREQUENCY = uint8_t(m_monthFrequency->value());
    a.MONTHOPTIONS = uint8_t(std::max(0, m_monthOption->checkedId()));
    a.MONTHOPTIONDAY = uint8_t(m_monthDay->value());
    a.MONTHWHICHWEEK = m_monthWeek->currentText();
    a.MONTHWHICHDAY = m_monthWeekday->currentText();
    a.RECURRINGUNTIL = m_end->checkedId() == 1 ? 1 : 0;
    a.RECURRINGUNTILDATE = m_endBy->date();
}

// Maps a field that checkAppointment can complain about to the widget that should take focus. The
// weekday mask goes to Monday's box and the month options to the first radio button.
QWidget* UpdateAppointment::fieldWidget(AppointmentField field) const
{
    using F = AppointmentField;
    switch (field) {
    case F::Subject: return m_subject;
    case F::Date: return m_date->edit();
    case F::StartTime: return m_start;
    case F::FinishTime: return m_finish;
    case F::Category: return m_category;
    case F::DayFrequency: return m_dayFrequency;
    case F::WeekFrequency: return m_weekFrequency;
    case F::Monday: return m_days[1];
    case F::MonthFrequency: return m_monthFrequency;
    case F::MonthOptions: return m_monthOption->button(1);
    case F::MonthOptionDay: return m_monthDay;
    case F::MonthWhichWeek: return m_monthWeek;
    case F::MonthWhichDay: return m_monthWeekday;
    case F::EndByDate: return m_endBy->edit();
    }
    return nullptr;
}

void UpdateAppointment::refuse(AppointmentField field, const QString& message)
{
    if (!message.isEmpty())
        showMessage(kTitle, message, Icon::Exclamation);
    QWidget* w = fieldWidget(field);
    // Switches to whichever tab holds the widget, so a pattern problem shows the Recurrence
    // Pattern tab before focus moves.
    const bool onPattern = m_tabs->widget(1)->isAncestorOf(w);
    m_tabs->setCurrentIndex(onPattern ? 1 : 0);
    w->setFocus();
    m_lastFocused = w;
}

bool UpdateAppointment::save()
{
    // A view-only form saves nothing and leaves as cancelled.
    if (request() == Request::View) {
        TakeCancelled();
        return true;
    }
    readControls();
    if (const std::optional<SaveProblem> problem = checkAppointment(record)) {
        refuse(problem->field, problem->message);
        return false;
    }
    const bool isNew = request() == Request::Insert;
    // Only new appointments are checked against the current date and time. Answering No, the
    // default, returns the user to the date field.
    if (isNew && appointmentInPast(record, DateTime::today(), DateTime::clockNow())
        && ask(kTitle, QStringLiteral("This appointment is in the past, is this correct."), Icon::Question,
               Button::Yes | Button::No, Button::No)
               != Button::Yes) {
        refuse(AppointmentField::Date, {});
        return false;
    }
    // A non-zero result is the date of a clash, which is formatted into the prompt. Reschedule
    // (answer 1) returns to the form; only Accept (answer 2) goes on with the save.
    const int32_t clash = m_source.FindConflict(record.AppointmentId, record.APPOINTMENTDATE, record.APPOINTMENTTIME,
                                                record.RECURRINGUNTILDATE, record.RECURRINGUNTIL, record.USERCODE,
                                                record.ALLDAYEVENT, record.DURATION);
    if (clash != 0) {
        const QString text = QStringLiteral("The Appointment you have just scheduled conflicts with at least one "
                                            "previously scheduled appointment on ")
                             + Picture(u"@D4").format(int64_t(clash)).trimmed()
                             + QStringLiteral(".  You can re-schedule this appointment, or accept the overlap.");
        if (askCustom(QStringLiteral("Appointment Conflict"), text, Icon::Question,
                      QStringLiteral("&Reschedule|&Accept"), 1)
            != 2)
            return false;
    }
    // Moved occurrences the changed pattern no longer has go with the change,
    // those the user was asked about and no others: when another station
    // moved or removed one meanwhile, the save is refused and the user is
    // asked again about what the file holds now, even when that is none.
    bool changedMeanwhile = false;
    // Each pass asks about moved occurrences only for a change to a whole series. m_movedChanged
    // is reset before TakeCompleted and read right after it, so a failed save with the flag set
    // repeats the question. A failure without it ends the save.
    for (;;) {
        if (!isNew && !m_instance) {
            std::optional<std::vector<Appointment>> asked = askMovedLeftBehind(changedMeanwhile);
            if (!asked)
                return false;
            m_movedAsked = std::move(*asked);
        }
        m_movedChanged = false;
        if (TakeCompleted())
            return true;
        if (!m_movedChanged)
            return false;
        changedMeanwhile = true;
    }
}

// Returns null when the file read fails or the user says No, which cancels the save. With nothing
// moved and nothing changed meanwhile it returns the empty list without asking.
std::optional<std::vector<Appointment>> UpdateAppointment::askMovedLeftBehind(bool changedMeanwhile)
{
    std::vector<Appointment> moved;
    if (Status s = movedOccurrencesLeftBehind(context(), record, moved); !s) {
        showFileError(s);
        return std::nullopt;
    }
    if (moved.empty() && !changedMeanwhile)
        return moved;
    QString text;
    // After a refused save the user is told why first, and the message then lists what the file
    // holds now, even when that is nothing.
    if (changedMeanwhile)
        text = QStringLiteral("Another station has moved or removed an occurrence of \"") + m_stored.SUBJECT.trimmed()
               + QStringLiteral("\" since this change was prepared.||");
    if (moved.empty()) {
        text += QStringLiteral("No moved occurrence is deleted with this change now.");
    } else {
        text += QStringLiteral("These moved occurrences no longer fall on the appointment's dates and are deleted "
                               "with this change:");
        for (const Appointment& m : moved)
            text += QLatin1Char('|') + Picture(u"@D17").format(int64_t(m.APPOINTMENTDATE)).trimmed()
                    + QStringLiteral("  ") + timeText(m.APPOINTMENTTIME) + QStringLiteral("  ") + m.SUBJECT.trimmed();
    }
    if (ask(kTitle, text + QStringLiteral("||Save the change?"), Icon::Question, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return std::nullopt;
    return moved;
}

// The plan carries the edited record plus the series it came from. For an occurrence, the date is
// the one it was shown on, falling back to the call's date.
Status UpdateAppointment::collectChanges(ChangeSet& changes)
{
    AppointmentSave plan;
    plan.record = record;
    plan.isNew = request() == Request::Insert;
    plan.instance = m_instance;
    plan.seriesId = m_stored.AppointmentId;
    plan.seriesUser = m_stored.USERCODE;
    plan.shownSubject = m_stored.SUBJECT;
    plan.occurrenceDate = m_call.occurrenceDate > 0 ? m_call.occurrenceDate : m_call.date;
    plan.matterShownAs = m_matter->text();
    // Only a change to a whole series passes the moved occurrences the user confirmed and the flag
    // the save loop in save() watches.
    if (!plan.isNew && !m_instance) {
        plan.movedAskedAbout = m_movedAsked;
        plan.movedChanged = &m_movedChanged;
    }
    return collectAppointmentSave(context(), plan, changes, &m_written);
}

void UpdateAppointment::changesSaved(ChangeSet& changes)
{
    // The form now holds what it wrote last: the record itself, or the
    // replacement of the changed occurrence, with its number.
    if (m_written.isValid())
        record = changes.record<Appointment>(m_written);
}

// --- deleting --------------------------------------------------------------------------------

Response UpdateAppointment::runDelete()
{
    ThreadContext& ctx = context();
    // Starts as cancelled, so every early return through done leaves a response set. done also
    // kills the form and lifts the modal state set just above, on every path.
    ctx.GlobalResponse = Response::Cancelled;
    ThreadManagerClass& tm = AppThreadManager();
    tm.SetModal(ctx, true);
    const auto done = [&](Response r) {
        Kill();
        tm.SetModal(ctx, false);
        ctx.GlobalResponse = r;
        return r;
    };
    if (AppFormManager::Init() != Level::Done)
        return done(Response::Cancelled);
    // Delete rights are checked only when security is initialised; otherwise the delete goes on.
    if (security().isInitialised() && (security().allowed() & Right::Delete) == 0) {
        GlobalSecurity().AccessDenied();
        return done(Response::Cancelled);
    }
    if (record.AppointmentId == 0) {
        showMessage(kTitle, QStringLiteral("Invalid Appointment Code"), Icon::Exclamation);
        return done(Response::Cancelled);
    }
    if (m_call.user <= 0) {
        showMessage(kTitle, QStringLiteral("Invalid User Code: ") + QString::number(m_call.user), Icon::Exclamation);
        return done(Response::Cancelled);
    }

    const QString confirm = QStringLiteral("Confirm Delete");
    DeleteScope scope = DeleteScope::Whole;
    // Another program's series goes whole, as the one appointment it shows as.
    if (record.FREQUENCY < 2 || record.FREQUENCY == Appointment::KeptSeries) {
        if (ask(confirm, QStringLiteral("Are you sure you want to delete the appointment?"), Icon::Question,
                Button::Yes | Button::No, Button::No)
            != Button::Yes)
            return done(Response::Cancelled);
    } else {
        // The answer is the 1-based button position. 1 deletes this occurrence. 2 deletes from
        // this occurrence on, unless that is at or before the series start, when it becomes a
        // whole delete after a second confirmation; an occurrence date of 0 counts as at the start
        // too. 3 deletes the whole series with no further question, and anything else cancels.
        const int answer = askCustom(QStringLiteral("Delete Appointment"),
                                     QStringLiteral("This is a recurring activity.||Delete this instance, future "
                                                    "instances, or all instances of this activity?"),
                                     Icon::Exclamation, QStringLiteral("Instance|Today-Future|All|Cancel"), 1);
        if (answer == 1) {
            scope = DeleteScope::Instance;
        } else if (answer == 2) {
            if (m_call.occurrenceDate <= record.APPOINTMENTDATE) {
                if (ask(confirm, QStringLiteral("Are you sure you want to delete all instances of this appointment?"),
                        Icon::Question, Button::Yes | Button::No, Button::No)
                    != Button::Yes)
                    return done(Response::Cancelled);
            } else {
                scope = DeleteScope::FromOccurrence;
            }
        } else if (answer != 3) {
            return done(Response::Cancelled);
        }
    }
    ChangeSet changes;
    // The change set is applied only if it was collected without error. A failure from either step
    // is shown with its own title, or the form's when it has none.
    Status s = collectAppointmentDelete(ctx, record, scope, m_call.occurrenceDate, changes);
    if (s)
        s = applyChanges(ctx, changes);
    if (!s) {
        showMessage(s.title.isEmpty() ? kTitle : s.title, s.message, Icon::Exclamation);
        return done(Response::Cancelled);
    }
    return done(Response::Completed);
}

namespace {

// Whether the signed-on user sees the appointment only as "Personal", as it
// was handed over or as it is stored now (another station may have made it
// personal since it was listed): no form changes, deletes or copies it.
bool masksForForm(ThreadContext& ctx, const Appointment& record)
{
    // The personal check is made against the record as handed in first, then against the stored
    // copy, so the answer holds even if the list was out of date.
    const bool sees = signedOnUserSeesPersonal();
    if (masksPersonal(record.CATEGORY, sees))
        return true;
    if (record.AppointmentId <= 0)
        return false;
    std::optional<Appointment> stored;
    if (Status s = ctx.file<Appointment>().fetch(stored, Appointment::AppointmentKey, {record.AppointmentId}); !s)
        return false; // the form reads it again and says so
    return stored && masksPersonal(stored->CATEGORY, sees);
}

} // namespace

Response runUpdateAppointment(ThreadContext& ctx, Request request, const Appointment& record,
                              const UpdateAppointment::Call& call, QWidget* parent, Appointment* written)
{
    // Plain inserts skip the personal check since there is nothing stored to hide; copies and
    // every other request are checked. On refusal the caller's written record is reset to an empty
    // appointment.
    if ((request != Request::Insert || call.copy) && masksForForm(ctx, record)) {
        showMessage(kTitle, QStringLiteral("no access to detail for personal appointments"), Icon::Exclamation);
        ctx.GlobalResponse = Response::Cancelled;
        if (written)
            *written = Appointment{};
        return Response::Cancelled;
    }
    ctx.GlobalRequest = request;
    Response response = Response::Cancelled;
    {
        // The form lives only inside this block, so it is destroyed before the Diary table change
        // is announced and reminders reload.
        UpdateAppointment form(ctx, record, call, parent);
        response = request == Request::Delete ? form.runDelete() : form.Run();
        if (written)
            *written = response == Response::Completed && request != Request::Delete ? form.record : Appointment{};
    }
    // Runs whatever the response, so other views and the reminders are refreshed even after a
    // cancel.
    AppThreadManager().TableChanged(QStringLiteral("Diary"), ctx.threadId());
    if (const auto& load = navigationServices().LoadReminders)
        load(true);
    return response;
}

} // namespace zarn

/*
 * Times one entry's work on a matter with a stopwatch and writes the result as a time entry. Init
 * either primes a new entry for the matter, in the default quantity type and dated now, or loads a
 * stored uninvoiced minutes or hours entry and carries on counting from its duration. While
 * running, a 500 ms ticker shows the clock and passes the stopwatch quantity to TimeEntryControls,
 * which reprices. Save stops the watch, checks the entry, inserts or updates it, and closes the
 * window. Closing asks first when time was counted or fields changed, except when the desktop
 * session is ending.
 */
#include "billing/daybook/UpdateWorkItemTimer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/daybook/TimeEntryControls.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/QuantitySettings.h"
#include "costing/timecosting/SaveTimeEntry.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/FormFields.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTimer = QStringLiteral("Timer");
const QString kResumeTimer = QStringLiteral("Resume Timer");

// h:mm:ss of hundredths of a second, the hours as many as there are.
QString clockText(int64_t hundredths)
{
    // Hours are not wrapped into days: 366100 hundredths is 3661 seconds and shows "1:01:01", and
    // 100 hours shows "100:00:00".
    const int64_t seconds = hundredths / 100;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

UpdateWorkItemTimer::UpdateWorkItemTimer(const QString& matterText, const QString& workItemText,
                                         WorkItemStopwatch::Clock clock)
    : AppWindowManager(QStringLiteral("UpdateWorkItemTimer")),
      m_matter(matterText.trimmed().toInt()),
      m_workItem(workItemText.trimmed().toInt()),
      m_watch(clock ? WorkItemStopwatch(std::move(clock)) : WorkItemStopwatch())
{
    std::optional<Matter> m;
    // A name that cannot be read leaves the matter's number in the title.
    if (m_matter > 0 && context().file<Matter>().fetch(m, Matter::CodeKey, {m_matter}) && m)
        m_shortName = m->ShortName.trimmed();
    // One timer per matter.
    setThreadId(kTimer, m_shortName.isEmpty() ? QString::number(m_matter) : m_shortName);
    setSecurityArea(Area::TimeCosting, Right::Create);
    setHelpTopic(QStringLiteral("timer"));
    setWindowTitle(kTimer);

    m_matterName = new QLabel(this);
    QFont big = m_matterName->font();
    big.setBold(true);
    m_matterName->setFont(big);
    m_elapsed = new QLabel(clockText(0), this);
    QFont huge = m_elapsed->font();
    huge.setPointSize(huge.pointSize() * 3);
    huge.setBold(true);
    m_elapsed->setFont(huge);
    m_elapsed->setAlignment(Qt::AlignCenter);
    m_controls = new TimeEntryControls(context(), false, this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // Stop becomes usable only once start runs.
    m_stop->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_start, m_stop, m_save})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_matterName);
    layout->addWidget(m_elapsed);
    layout->addWidget(m_controls);
    layout->addLayout(buttons);

    m_ticker = new QTimer(this);
    // Ticking twice a second keeps the seconds on the clock current.
    m_ticker->setInterval(500);
    connect(m_ticker, &QTimer::timeout, this, [this] { tick(); });
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    // The desktop session ending closes the timer without asking.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { m_sessionEnding = true; });
    resize(640, 300);
}

UpdateWorkItemTimer::~UpdateWorkItemTimer() = default;

Level UpdateWorkItemTimer::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // A matter whose name could not be read cannot be timed, even if its number is valid.
    if (m_matter <= 0 || m_shortName.isEmpty()) {
        showMessage(kTimer, QStringLiteral("No matter has been selected for the timer."), Icon::Information);
        return Level::Failed;
    }
    WorkItems w = context().file<WorkItems>().prime();
    if (resuming()) {
        // Resuming changes a recorded entry.
        if (security().CheckAccess(Right::Edit) != Level::Done)
            return Level::Failed;
        auto& items = context().file<WorkItems>();
        std::optional<WorkItems> stored;
        if (Status s = items.fetch(stored, WorkItems::CodeKey, {m_workItem}); !s) {
            showMessage(s.title, s.message, Icon::Stop);
            return Level::Failed;
        }
        if (!stored) {
            showMessage(QString(), QStringLiteral("Couldnt locate work item"));
            return Level::Failed;
        }
        if (stored->InvoiceCode > 0) {
            showMessage(kResumeTimer, QStringLiteral("You cannot resume a timer that has already been invoiced!"),
                        Icon::Information);
            return Level::Failed;
        }
        // Only a duration in minutes or hours gives a starting point; other types return nothing
        // and are refused.
        const std::optional<int64_t> from = WorkItemStopwatch::resumedFrom(stored->Quantity, stored->QuantityType);
        if (!from) {
            showMessage(kResumeTimer,
                        QStringLiteral("You cannot resume a timer that is not based on either Minutes or Hours!"),
                        Icon::Information);
            return Level::Failed;
        }
        m_watch.setAccumulated(*from);
        // Kept so that unsavedWork counts only time beyond what the entry already held.
        m_resumedFrom = *from;
        w = *stored;
    } else {
        w.JobCode = m_matter;
        w.ItemType = 1;
        w.Quantity = Decimal(100, 2); // 0:00 as an hh:mm value
        QString inUse = QStringLiteral("X");
        // The zero duration is converted from type 'X' into the default type, which then becomes
        // the entry's type.
        ConvertQuantity(defaultQuantityType(utility()), w.Quantity, inUse);
        w.QuantityType = inUse;
        w.ItemDate = DateTime::today();
        w.ItemTime = DateTime::clockNow();
    }
    m_controls->setEntry(w);
    // A resumed entry keeps its stored amounts until the clock moves; a new one is priced straight
    // away.
    if (!resuming())
        m_controls->reprice();
    m_matterName->setText(m_shortName);
    m_elapsed->setText(clockText(m_watch.elapsed()));
    showCaption();
    // The fields as now shown become the baseline that m_opened.changed() compares against.
    m_opened.take(m_controls);
    return Level::Done;
}

void UpdateWorkItemTimer::start()
{
    m_watch.start();
    // The date, time, duration, type and charges are locked while counting, and Save is disabled.
    m_controls->setTimingLocked(true);
    m_start->setEnabled(false);
    m_save->setEnabled(false);
    m_stop->setEnabled(true);
    m_ticker->start();
}

void UpdateWorkItemTimer::stop()
{
    // A final tick passes the last elapsed time into the controls before the watch stops, so the
    // saved duration matches the clock.
    tick();
    m_watch.stop();
    m_ticker->stop();
    m_controls->setTimingLocked(false);
    m_start->setEnabled(true);
    m_save->setEnabled(true);
    m_stop->setEnabled(false);
    m_controls->focusOn(TimeEntryField::Date);
}

void UpdateWorkItemTimer::tick()
{
    m_elapsed->setText(clockText(m_watch.elapsed()));
    // Each tick converts and reprices, so the charges follow the clock.
    m_controls->setElapsed(m_watch.quantity());
    showCaption();
}

bool UpdateWorkItemTimer::save()
{
    // A running timer is stopped first, so the entry holds its final duration.
    if (m_watch.running())
        stop();
    showNewTimeFormatNotice(utility());
    WorkItems w = m_controls->entry();
    const TimeEntryCheck c = checkTimeEntry(w, TimeEntryForm::Timer, m_controls->matterGSTType());
    if (!c.ok) {
        m_controls->focusOn(c.focus);
        return false;
    }
    // The matter and item type are forced after the check, so the saved entry always belongs to
    // the timer's matter.
    w.JobCode = m_matter;
    w.ItemType = 1;
    const Status s = resuming() ? updateTimeEntry(context(), w, TimeEntryForm::Timer)
                                : insertTimeEntry(context(), w, TimeEntryForm::Timer, m_shortName);
    if (!s) {
        // The timer stays open with its figures; the entry keeps the other edit.
        showMessage(s.title, s.code == Status::Code::Changed
                                 ? s.message
                                       + QStringLiteral("|The timer's figures are still shown: note them, close the "
                                                        "timer and resume it to time onto the entry as it is now.")
                             : s.code == Status::Code::NotFound && !resuming()
                                 ? s.message
                                       + QStringLiteral("|The timer's figures are still shown: note them before "
                                                        "you close the timer.")
                                 : s.message);
        return false;
    }
    // Written: nothing is left to ask about.
    m_watch.reset();
    m_opened.take(m_controls);
    frameWidget()->close();
    return true;
}

void UpdateWorkItemTimer::showCaption()
{
    // While minimised, the title shows the running clock; otherwise it shows "Timer:" and the
    // matter.
    const QString caption =
        frameWidget()->isMinimized() ? clockText(m_watch.elapsed()) : kTimer + QLatin1Char(':') + m_shortName;
    setWindowTitle(caption);
}

void UpdateWorkItemTimer::changeEvent(QEvent* event)
{
    AppWindowManager::changeEvent(event);
    // Minimising or restoring changes which caption applies.
    if (event->type() == QEvent::WindowStateChange)
        showCaption();
}

// A resumed entry's time is already stored: only what was counted since is work.
QString UpdateWorkItemTimer::unsavedWork() const
{
    // For example, an entry resumed from one hour that has not counted further and has no field
    // changes reports nothing unsaved.
    return m_watch.elapsed() > m_resumedFrom || m_opened.changed() ? QStringLiteral("unsaved timer") : QString();
}

// A timer that has counted anything, or whose entry was typed into, asks
// before it is thrown away, also when the data file or the program closes;
// only the desktop session ending closes it without asking.
bool UpdateWorkItemTimer::TakeCloseEvent()
{
    // A refusal by the base class stops the close before the question is asked.
    if (!AppWindowManager::TakeCloseEvent())
        return false;
    if (unsavedWork().isEmpty() || m_sessionEnding)
        return true;
    // The default answer is No, so the timer is kept unless the user chooses to discard it.
    return ask(kTimer, QStringLiteral("Are you sure you want to discard this timer?"), Icon::Exclamation,
               Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

} // namespace zarn

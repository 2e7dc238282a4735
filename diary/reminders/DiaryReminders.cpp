/*
 * Keeps the program's pending reminders and shows each due one in a modal "Reminder" window,
 * earliest first. LoadReminders gathers entries through the virtual loadEntries, sorts them by
 * reminder moment and stores them, then calls released. CheckReminders repeatedly picks the first
 * due entry, matches it to a registered kind and hands it to ShowReminder. ShowReminder turns the
 * window's answer into Snooze or Dismiss, which DiaryReminderClass writes into the task or into
 * the occurrence's exception row, and then reloads the list. The flags m_showing and m_checking
 * defer loads and block nested checks while a window waits, and installReminderServices wires all
 * of this into the program's service hooks.
 */
#include "diary/reminders/DiaryReminders.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <tuple>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "datafile/LifecycleServices.h"
#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "diary/PersonalAppointments.h"
#include "diary/UpdateAppointment.h"
#include "dictionary/Filter.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Tasks.h"
#include "frame/settings/NavigationRules.h"
#include "framework/macros/ExpandMacros.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

// --- the generic engine ----------------------------------------------------------------------

ReminderQueueClass::ReminderQueueClass() = default;

ReminderQueueClass::~ReminderQueueClass() = default;

// Kinds are not checked for duplicates; CheckReminders uses the first registered entry whose kind
// matches.
void ReminderQueueClass::AddReminderType(uint8_t kind, uint8_t showDetail, const QString& offImage,
                                         const QString& onImage, const QString& description)
{
    m_fileq.push_back({kind, description, onImage, offImage, showDetail});
}

void ReminderQueueClass::FreeReminders()
{
    m_taskq.clear();
}

void ReminderQueueClass::FreeReminderTypes()
{
    m_fileq.clear();
}

void ReminderQueueClass::LoadReminders()
{
    // The posted call captures this, so the engine must still exist when the GUI thread runs it.
    if (QThread::currentThread() != qApp->thread()) {
        // A worker changed tasks or appointments: the GUI thread reloads.
        QMetaObject::invokeMethod(
            qApp, [this] { LoadReminders(); }, Qt::QueuedConnection);
        return;
    }
    // Only remembered here: ShowReminder reloads unconditionally once its window closes, and that
    // reload clears the flag.
    if (m_showing) {
        m_loadPending = true;
        return;
    }
    m_loadPending = false;
    std::vector<ReminderEntry> entries;
    loadEntries(entries);
    // The sort is stable so equal moments keep load order: loadEntries pushes tasks first, so a
    // task and an appointment both due at the same date and time show the task first.
    std::stable_sort(entries.begin(), entries.end(), [](const ReminderEntry& a, const ReminderEntry& b) {
        return std::tie(a.REMINDERDATE, a.REMINDERTIME) < std::tie(b.REMINDERDATE, b.REMINDERTIME);
    });
    // The whole list is replaced, so an answered or deleted item simply drops out.
    m_taskq = std::move(entries);
    // Lets DiaryReminderClass drop its own context once the load is over.
    released();
}

void ReminderQueueClass::CheckReminders()
{
    // The timer may tick again while a window is up (its event loop runs).
    // A station signed off answers nothing: it is shown nothing either.
    if (DONTDISPLAYREMINDERS || m_showing || m_checking || GlobalSecurity().SignedOff())
        return;
    // Guards against a nested pass, for example one started by a timer tick during the "Invalid
    // reminder type" message, which has no reminder window up to set m_showing.
    m_checking = true;
    // Entries of a kind nobody registered are said once and passed over for the rest of the pass.
    std::set<std::tuple<uint8_t, int32_t, int32_t>> passedOver;
    // Each round rescans the list from the start with a fresh now: ShowReminder reloads m_taskq,
    // which invalidates any iterator, and a window may have waited a long time. That is also why
    // `due` holds a copy and not a reference.
    for (;;) {
        const DiaryMoment now = diaryNow();
        std::optional<ReminderEntry> due;
        for (const ReminderEntry& e : m_taskq)
            if (reminderDue(e, now) && !passedOver.contains({e.REMINDERTYPE, e.TASKCODE, e.ORIGINALDATE})) {
                due = e;
                break;
            }
        // Checked again each round because the LoadReminders service may set the flag while a
        // window is up.
        if (!due || DONTDISPLAYREMINDERS)
            break;
        const auto kind = std::find_if(m_fileq.begin(), m_fileq.end(),
                                       [&](const ReminderType& t) { return t.REMINDERTYPE == due->REMINDERTYPE; });
        if (kind == m_fileq.end()) {
            showMessage(QStringLiteral("Reminder"), QStringLiteral("Invalid reminder type"), Icon::Exclamation);
            // Keyed by kind, code and original date, the same triple stillListed uses to identify
            // a reminder.
            passedOver.insert({due->REMINDERTYPE, due->TASKCODE, due->ORIGINALDATE});
            continue;
        }
        // Reloads once the window has closed. An answer that was refused
        // (the station signed off, the file busy) leaves the entry due: the
        // pass ends there, and the next check shows it again (none, once the
        // station is signed off). One whose item another station deleted
        // meanwhile has left the list with it: the pass goes on.
        if (!ShowReminder(*due, *kind) && stillListed(*due))
            break;
    }
    m_checking = false;
}

bool ReminderQueueClass::stillListed(const ReminderEntry& e) const
{
    // The reminder date and time are not compared, so an entry whose moment changed still counts
    // as listed.
    return std::any_of(m_taskq.begin(), m_taskq.end(), [&](const ReminderEntry& l) {
        return l.REMINDERTYPE == e.REMINDERTYPE && l.TASKCODE == e.TASKCODE && l.ORIGINALDATE == e.ORIGINALDATE;
    });
}

bool ReminderQueueClass::ShowReminder(const ReminderEntry& entry, const ReminderType& kind)
{
    uint8_t failed = 0; // what the answer's write returned: 0 once it is written
    ReminderDetails details;
    // The result is ignored: an item that can no longer be read still shows its window, with empty
    // texts.
    GetReminderDetails(kind.REMINDERTYPE, entry.TASKCODE, entry.ORIGINALDATE, details);
    // Set before the window opens so that any LoadReminders call made while it waits (for example
    // from the appointment form) is deferred.
    m_showing = true;
    {
        // The window lives in this block so it is destroyed before m_showing is cleared and the
        // list is reloaded.
        ReminderWindow window(kind, details, QApplication::activeWindow());
        // Captures entry and kind by reference. This holds only for the window's exec, and entry
        // refers to CheckReminders' copy, not to m_taskq.
        QObject::connect(&window, &ReminderWindow::openItem, &window, [&] {
            OpenItem(kind.REMINDERTYPE, entry.TASKCODE);
            // The item may have changed meanwhile: its texts again.
            ReminderDetails again;
            GetReminderDetails(kind.REMINDERTYPE, entry.TASKCODE, entry.ORIGINALDATE, again);
            window.showDetails(again);
        });
        QApplication::beep();
        // Only Snoozed takes the snooze branch; Dismissed and any other result dismiss.
        const int answer = window.exec();
        if (answer == ReminderWindow::Snoozed) {
            // interval() never returns less than 0, and it indexes the same snoozeIntervals() list
            // that filled the combo box.
            const SnoozeInterval& i = snoozeIntervals()[std::size_t(window.interval())];
            failed = Snooze(kind.REMINDERTYPE, entry.TASKCODE, entry.ORIGINALDATE, i.minutes, i.days);
        } else {
            // Dismiss, the close box and Alt+F4 all dismiss.
            failed = Dismiss(kind.REMINDERTYPE, entry.TASKCODE, entry.ORIGINALDATE);
        }
    }
    m_showing = false;
    // Runs even when the answer failed, so the next check sees current data.
    LoadReminders(); // and lets go of the data file
    return failed == 0;
}

// --- the program's reminders ------------------------------------------------------------------

DiaryReminderClass::DiaryReminderClass() = default;

DiaryReminderClass::~DiaryReminderClass() = default;

ThreadContext& DiaryReminderClass::context()
{
    // A given context always wins; otherwise one of the class's own is made on first use and lives
    // until released drops it.
    if (m_external)
        return *m_external;
    if (!m_own)
        m_own = std::make_unique<ThreadContext>();
    return *m_own;
}

// No connection outlives a load or an answer: the data file may be closed,
// or another opened, between two checks.
void DiaryReminderClass::released()
{
    // Only the class's own context is dropped; a context set by setContext is never reset here.
    m_own.reset();
}

void DiaryReminderClass::AddReminderTypes()
{
    // Cleared first, so registering again (on each data file opened) does not add the kinds twice.
    FreeReminderTypes();
    // Show-detail 0 hides "Open Item" for tasks, which OpenItem refuses anyway; appointments get
    // 1.
    AddReminderType(kTaskReminder, 0, QStringLiteral("~icon_tasks_u.ico"), QStringLiteral("~icon_tasks_d.ico"),
                    QStringLiteral("Task"));
    AddReminderType(kAppointmentReminder, 1, QStringLiteral("~icon_diary_u.ico"), QStringLiteral("~icon_diary_d.ico"),
                    QStringLiteral("Appointment"));
}

void DiaryReminderClass::loadEntries(std::vector<ReminderEntry>& into)
{
    ThreadContext& ctx = context();
    std::vector<Tasks> tasks;
    const Filter armed = Filter::ne(QStringLiteral("REMINDER"), 0) && Filter::ne(QStringLiteral("REMINDERDATE"), 0)
                         && Filter::ne(QStringLiteral("REMINDERTIME"), 0);
    // A read error is shown, but the load goes on with whatever tasks were read, plus the
    // appointments.
    if (Status s = ctx.file<Tasks>().read(tasks, Tasks::TaskKey, {}, armed); !s)
        showFileError(s);
    // A task's user, status and due date play no part.
    for (const Tasks& t : tasks)
        into.push_back({t.TaskCode, t.REMINDERDATE, t.REMINDERDATE, t.REMINDERTIME, kTaskReminder});

    // Refreshes the appointment queues first, when the hook is set, so the expansion below sees
    // current appointments.
    if (services().RefreshAppointmentQueues)
        services().RefreshAppointmentQueues(ctx);
    AppointmentSourceClass source;
    source.BindAppointmentQueues();
    AppointmentInstanceQueue occurrences;
    const int32_t today = diaryNow().date;
    // Only occurrences from 90 days before today to 90 days after are expanded. An occurrence
    // outside that window is never listed.
    source.ExpandAppointments(occurrences, diaryUserCode(), today - 90, today + 90, AppointmentSourceClass::Reminders);
    for (const AppointmentInstance& o : occurrences) {
        // An occurrence whose appointment cannot be fetched is left out.
        if (!source.FetchAppointment(o.APPOINTMENTID))
            continue;
        const DiaryMoment m = normaliseMoment(o.DATE, o.TIME);
        into.push_back({o.APPOINTMENTID, o.ORIGINALDATE, m.date, m.time, kAppointmentReminder});
    }
}

uint8_t DiaryReminderClass::GetReminderDetails(uint8_t kind, int32_t code, int32_t occurrenceDate, ReminderDetails& out)
{
    // Reset first, so a missing record leaves all three texts empty.
    out = {};
    ThreadContext& ctx = context();
    if (kind == kTaskReminder) {
        std::optional<Tasks> t;
        if (Status s = ctx.file<Tasks>().fetch(t, Tasks::TaskKey, {code}); !s)
            showFileError(s);
        if (!t)
            return 0;
        out.extra = QStringLiteral("Due Date: ") + Picture(u"@d17").format(int64_t(t->DueDate)).trimmed();
        std::optional<Matter> m;
        if (t->JobCode != 0)
            if (Status s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {t->JobCode}); !s)
                showFileError(s);
        // A general task (or one whose matter has gone) still says what it is.
        out.description = ExpandMacros(ctx, m ? t->JobCode : 0, t->Description).left(1000);
        if (!m) {
            // A task whose matter has gone gets an empty subject and a result of 5, while a
            // general task reads "General Task".
            out.subject = t->JobCode == 0 ? QStringLiteral("General Task") : QString();
            return 5;
        }
        out.subject = m->Matter.trimmed();
        return 0;
    }
    if (kind == kAppointmentReminder) {
        std::optional<Appointment> a;
        if (Status s = ctx.file<Appointment>().fetch(a, Appointment::AppointmentKey, {code}); !s)
            showFileError(s);
        if (!a)
            return 0;
        // Shown as the diary's views show it.
        if (masksPersonal(a->CATEGORY, signedOnUserSeesPersonal()))
            a = maskedPersonal(*a);
        // The occurrence's date is shown, not the appointment's own date, so a recurring
        // appointment shows the day this reminder belongs to.
        out.extra = a->CATEGORY.trimmed() + QStringLiteral("; Start time: ")
                    + Picture(u"@d4").format(int64_t(occurrenceDate)).trimmed() + QLatin1Char(' ')
                    + Picture(u"@t7").format(int64_t(a->APPOINTMENTTIME)).trimmed();
        out.subject = a->SUBJECT;
        QString description = a->Note.left(1000);
        if (!a->LOCATION.trimmed().isEmpty())
            description = QStringLiteral("Location: ") + a->LOCATION.trimmed() + QStringLiteral("\r\n") + description;
        out.description = description;
    }
    return 0;
}

uint8_t DiaryReminderClass::OpenItem(uint8_t kind, int32_t code)
{
    if (kind == kTaskReminder) {
        showMessage(QStringLiteral("Reminder"), QStringLiteral("no access to detail for tasks"));
        return 5;
    }
    ThreadContext& ctx = context();
    std::optional<Appointment> a;
    if (Status s = ctx.file<Appointment>().fetch(a, Appointment::AppointmentKey, {code}); !s) {
        showFileError(s);
        return 5;
    }
    if (!a) {
        showMessage(QStringLiteral("Reminder"), QStringLiteral("Couldn't locate appointment"));
        return 5;
    }
    // The form would show what the reminder masks.
    if (masksPersonal(a->CATEGORY, signedOnUserSeesPersonal())) {
        showMessage(QStringLiteral("Reminder"), QStringLiteral("no access to detail for personal appointments"));
        return 5;
    }
    // On the appointment itself: for a recurring one, the series.
    UpdateAppointment::Call call;
    call.user = a->USERCODE;
    runUpdateAppointment(ctx, Request::Change, *a, call, QApplication::activeModalWidget());
    return 0;
}

uint8_t DiaryReminderClass::Dismiss(uint8_t kind, int32_t code, int32_t occurrenceDate)
{
    if (kind == kTaskReminder) {
        auto& file = context().file<Tasks>();
        std::optional<Tasks> t;
        if (Status s = file.fetch(t, Tasks::TaskKey, {code}); !s) {
            showFileError(s);
            return 5;
        }
        if (!t)
            return 5;
        // Clearing REMINDER takes the task out of loadEntries' filter, so it is not listed again.
        t->REMINDER = 0;
        if (Status s = file.update(*t); !s) {
            showFileError(s);
            return 5;
        }
        return 0;
    }
    if (kind == kAppointmentReminder)
        return answerOccurrence(code, occurrenceDate, true, {});
    return 5;
}

uint8_t DiaryReminderClass::Snooze(uint8_t kind, int32_t code, int32_t occurrenceDate, int32_t minutes, int32_t days)
{
    // The snooze moment is reckoned from now before the kind is checked, and both kinds use the
    // same moment.
    const DiaryMoment moment = snoozeMoment(diaryNow(), minutes, days);
    if (kind == kTaskReminder) {
        auto& file = context().file<Tasks>();
        std::optional<Tasks> t;
        // Only a missing record stops the snooze; the read status is used just for its message
        // text.
        const Status read = file.fetch(t, Tasks::TaskKey, {code});
        if (!t) {
            showMessage(QStringLiteral("Reminder"), QStringLiteral("Couldnt locate task record ") + read.message);
            return 5;
        }
        t->REMINDERDATE = moment.date;
        t->REMINDERTIME = moment.time;
        if (Status s = file.update(*t); !s) {
            showFileError(s);
            return 5;
        }
        return 0;
    }
    if (kind == kAppointmentReminder)
        return answerOccurrence(code, occurrenceDate, false, moment);
    return 5;
}

uint8_t DiaryReminderClass::answerOccurrence(int32_t code, int32_t occurrenceDate, bool dismiss,
                                             const DiaryMoment& moment)
{
    ThreadContext& ctx = context();
    // The list itself is read again once the answer is written.
    if (services().RefreshAppointmentQueues)
        services().RefreshAppointmentQueues(ctx);
    auto& file = ctx.file<AptmntExc>();
    std::optional<AptmntExc> x;
    if (Status s = file.fetch(x, AptmntExc::ExceptionKey, {code, occurrenceDate}); !s) {
        showFileError(s);
        return 5;
    }
    // An exception row exists per appointment and occurrence date: it is updated when found and
    // inserted otherwise.
    const bool exists = x.has_value();
    if (!exists) {
        x.emplace();
        x->APPOINTMENTID = code;
        x->ExceptionDate = occurrenceDate;
    }
    // Snoozing clears an earlier cancellation, while a dismissal leaves any stored reminder moment
    // as it was.
    x->REMINDERCANCELLED = dismiss ? 1 : 0;
    if (!dismiss) {
        x->REMINDERDATE = moment.date;
        x->REMINDERTIME = moment.time;
    }
    if (Status s = exists ? file.update(*x) : file.insert(*x); !s) {
        showFileError(s);
        return 5;
    }
    // Reports the Diary table as changed to the thread manager, with this context's thread id.
    AppThreadManager().TableChanged(QStringLiteral("Diary"), ctx.threadId());
    return 0;
}

// --- the window ---------------------------------------------------------------------------------

ReminderWindow::ReminderWindow(const ReminderType& kind, const ReminderDetails& details, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reminder"));
    auto* picture = new QLabel(this);
    picture->setPixmap(iconFor(kind.REMINDERONIMAGE).pixmap(48, 48));
    m_subject = new QLabel(this);
    QFont bold = m_subject->font();
    bold.setBold(true);
    m_subject->setFont(bold);
    m_subject->setWordWrap(true);
    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    m_extra = new QLabel(this);
    m_extra->setWordWrap(true);
    auto* typeLabel = new QLabel(QStringLiteral("Reminder Type:"), this);
    auto* typeText = new QLabel(kind.REMINDERTYPEDESC, this);
    m_dismiss = new QPushButton(iconFor(QStringLiteral("~icon_cancel_u.ico")), QStringLiteral("Dismiss"), this);
    m_open = new QPushButton(iconFor(kind.REMINDEROFFIMAGE), QStringLiteral("Open Item"), this);
    // "Open Item" shows only for kinds registered with a nonzero show-detail value.
    m_open->setVisible(kind.SHOWDETAIL != 0);
    m_snooze = new QPushButton(iconFor(QStringLiteral("~icon_save_u.ico")), QStringLiteral("Snooze"), this);
    m_intervals = new QComboBox(this);
    for (const SnoozeInterval& i : snoozeIntervals())
        m_intervals->addItem(QString::fromLatin1(i.text));
    m_intervals->setCurrentIndex(0);
    auto* snoozeLabel = new QLabel(QStringLiteral("Click Snooze to be reminded again in:"), this);
    // The label's mnemonic focuses the interval list.
    snoozeLabel->setBuddy(m_intervals);

    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addWidget(m_subject, 1);
    auto* type = new QHBoxLayout;
    type->addWidget(typeLabel);
    type->addWidget(typeText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_open);
    buttons->addStretch();
    buttons->addWidget(m_snooze);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_description, 1);
    layout->addWidget(m_extra);
    layout->addLayout(type);
    layout->addLayout(buttons);
    layout->addWidget(snoozeLabel);
    layout->addWidget(m_intervals);
    showDetails(details);
    resize(440, 360);

    // Dismissed and Snoozed are 1 and 2, so neither equals QDialog's Rejected result (0).
    connect(m_dismiss, &QPushButton::clicked, this, [this] { done(Dismissed); });
    connect(m_snooze, &QPushButton::clicked, this, [this] { done(Snoozed); });
    connect(m_open, &QPushButton::clicked, this, [this] { Q_EMIT openItem(); });
}

void ReminderWindow::showDetails(const ReminderDetails& details)
{
    m_subject->setText(details.subject);
    m_description->setPlainText(details.description);
    m_extra->setText(details.extra);
}

int ReminderWindow::interval() const
{
    // currentIndex is -1 on an empty combo box; clamping keeps it a valid index into a non-empty
    // snoozeIntervals().
    return std::max(0, m_intervals->currentIndex());
}

void ReminderWindow::setInterval(int index)
{
    m_intervals->setCurrentIndex(index);
}

QString ReminderWindow::subject() const
{
    return m_subject->text();
}

QString ReminderWindow::description() const
{
    return m_description->toPlainText();
}

QString ReminderWindow::extra() const
{
    return m_extra->text();
}

// Accepting and finishing with Dismissed turns the close box into a dismissal, not a plain reject.
void ReminderWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(Dismissed);
}

void ReminderWindow::reject()
{
    // Escape is also mapped to a dismissal.
    done(Dismissed);
}

// --- the program's one engine --------------------------------------------------------------------

namespace {

// Atomic so that a pointer installed on one thread is seen by DiaryReminders on another.
std::atomic<DiaryReminderClass*> g_installed{nullptr};

} // namespace

DiaryReminderClass& DiaryReminders()
{
    // An installed engine wins. Otherwise a static fallback is built on first use, and it is what
    // callers see while none is installed.
    if (DiaryReminderClass* r = g_installed.load(std::memory_order_acquire))
        return *r;
    static DiaryReminderClass fallback;
    return fallback;
}

void installDiaryReminders(DiaryReminderClass* reminders)
{
    // Ownership stays with the caller. Installing nullptr returns callers to the fallback.
    g_installed.store(reminders, std::memory_order_release);
}

void installReminderServices()
{
    lifecycleServices().AddReminderTypes = [] { DiaryReminders().AddReminderTypes(); };
    NavigationServices& n = navigationServices();
    n.LoadReminders = [](bool show) {
        // "Config"/"CheckReminders" decides whether reminders show; the list is kept either way.
        const bool setting =
            AppUtility()
                .GetSetting(QStringLiteral("Config"), QStringLiteral("CheckReminders"), QStringLiteral("1"))
                .toInt()
            != 0;
        // Both the caller's flag and the setting must allow display. For example, show true with a
        // setting of "0" sets DONTDISPLAYREMINDERS, yet the list below is still loaded.
        DiaryReminders().DONTDISPLAYREMINDERS = !(show && setting);
        DiaryReminders().LoadReminders();
    };
    n.CheckReminders = [] { DiaryReminders().CheckReminders(); };
    // Frees the kinds as well as the list, so AddReminderTypes must run again before a check can
    // show anything.
    n.FreeReminders = [] {
        DiaryReminders().FreeReminders();
        DiaryReminders().FreeReminderTypes();
    };
}

} // namespace zarn

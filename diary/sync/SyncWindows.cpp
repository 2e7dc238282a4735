#include "diary/sync/SyncWindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "diary/sync/AppointmentSync.h"
#include "diary/sync/ContactSync.h"
#include "diary/sync/MatterSync.h"
#include "diary/sync/TaskSync.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "frame/settings/NavigationRules.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "framework/windows/SignedOnUser.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"

namespace zarn {

SyncProgressWindow::SyncProgressWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Synchronising with Outlook"));
    setObjectName(QStringLiteral("SyncProgressWindow"));
    m_status = new QLabel(this);
    m_status2 = new QLabel(this);
    for (QLabel* l : {m_status, m_status2}) {
        l->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
        l->setTextFormat(Qt::PlainText);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_status2);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void SyncProgressWindow::setStatus(int line, const QString& text)
{
    (line == 2 ? m_status2 : m_status)->setText(text);
    if (line == 1)
        m_status2->clear();
}

QString SyncProgressWindow::status(int line) const
{
    return (line == 2 ? m_status2 : m_status)->text();
}

void SyncProgressWindow::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the run closes it
}

void SyncProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

Synchroniser::Synchroniser(PracticeSession session, QObject* parent)
    : QObject(parent),
      m_dataFile(session.DataFileName),
      m_userCode(std::max(1, session.DataFileOpenText.trimmed().toInt())),
      m_window(std::make_unique<SyncProgressWindow>()),
      m_worker(std::move(session))
{
    connect(&m_worker, &SyncWorker::runStarted, this, [this](bool hidden) {
        m_window->setStatus(1, QString());
        if (!hidden)
            m_window->show();
    });
    connect(&m_worker, &SyncWorker::statusChanged, m_window.get(), &SyncProgressWindow::setStatus);
    connect(&m_worker, &SyncWorker::runFinished, this, [this](int) { m_window->hide(); });
}

Synchroniser::~Synchroniser() = default;

namespace {

// The store control of a run's data file; null after saying why it could not be reached.
std::unique_ptr<automation::Object> connectStore(const SyncRun& run)
{
    QString why;
    std::unique_ptr<automation::Object> control = openStoreControl(run.context(), &why);
    if (!control)
        showMessage(QStringLiteral("Synchronise"),
                    QStringLiteral("ZARN was unable to connect to Outlook.||") + why
                        + QStringLiteral("||Try to synchronise again. If this problem persists please contact "
                                         "support."),
                    Icon::Exclamation);
    return control;
}

QString supportTelephone()
{
    return services().SupportTelephone ? services().SupportTelephone() : QString();
}

// The signed-on user's rights in an area, read on the GUI thread.
RecordSyncBase::Rights rightsIn(Area area)
{
    if (GlobalSecurity().GetUserCode() <= 0)
        return {};
    const int32_t r = GlobalSecurity().GetPermissions(area);
    return {(r & Right::Create) != 0, (r & Right::Edit) != 0, (r & Right::Delete) != 0};
}

// A run of one kind on the worker: `make` sets up the kind's synchroniser
// on the run's store control; the frame around it is every kind's.
template <class Make>
void enqueueRun(SyncWorker& worker, bool forced, bool hidden, RecordSyncBase::Rights rights, Make make)
{
    worker.enqueue(hidden,
                   [forced, hidden, rights, make = std::move(make), phone = supportTelephone()](const SyncRun& run) {
                       // Signed off since it was queued (by the refusal that ended the
                       // kind before it, told then): it would meet the same refusal.
                       if (GlobalSecurity().SignedOff())
                           return 5;
                       std::unique_ptr<automation::Object> control = connectStore(run);
                       if (!control)
                           return 5;
                       const std::unique_ptr<RecordSyncBase> sync = make(run.context(), *control);
                       sync->setRights(rights);
                       sync->setStatusLine([&run](int line, const QString& text) { run.setStatus(line, text); });
                       sync->setSupportTelephone(phone);
                       if (Status s = sync->Init(); !s) {
                           showFileError(s);
                           return 5;
                       }
                       return forced ? sync->Resynchronise() : sync->Synchronise(hidden);
                   });
}

template <class Sync>
std::unique_ptr<RecordSyncBase> makeSync(ThreadContext& ctx, automation::Object& control)
{
    return std::make_unique<Sync>(ctx, control);
}

} // namespace

void Synchroniser::synchroniseAppointments(bool forced, bool hidden)
{
    const int32_t user = m_userCode;
    enqueueRun(m_worker, forced, hidden, rightsIn(Area::Diary),
               [user](ThreadContext& ctx, automation::Object& control) {
                   auto sync = std::make_unique<AppointmentSyncClass>(ctx, control, user);
                   sync->setChooseMatter([dataFile = ctx.dataFile()] {
                       int32_t chosen = 0;
                       // "Select Matter" is a window: it opens on the GUI thread, started
                       // by name with a caller of its own there to leave its answer on.
                       runOnGuiThread([&] {
                           ThreadContext gui(dataFile);
                           AppWindowManager caller(QStringLiteral("Synchronise"), gui);
                           if (AppThreadManager().StartProcedureByName(QStringLiteral("SelectMatter"),
                                                                       {QVariant::fromValue<QObject*>(&caller)})
                               == StartResult::Opened)
                               chosen = caller.property("JobCode").toInt();
                       });
                       return chosen;
                   });
                   return std::unique_ptr<RecordSyncBase>(std::move(sync));
               });
}

void Synchroniser::synchroniseContacts(bool forced, bool hidden)
{
    enqueueRun(m_worker, forced, hidden, rightsIn(Area::Contacts), makeSync<ContactSyncClass>);
}

void Synchroniser::synchroniseTasks(bool forced, bool hidden)
{
    enqueueRun(m_worker, forced, hidden, rightsIn(Area::Tasks), makeSync<TaskSyncClass>);
}

void Synchroniser::synchroniseMatters(bool forced, bool hidden)
{
    // Published one way: no change comes back for rights to limit.
    enqueueRun(m_worker, forced, hidden, {}, makeSync<MatterSyncClass>);
}

namespace {

// Each kind a run synchronises, in the order an automatic run takes them.
struct KindRun {
    SyncKind kind;
    void (Synchroniser::*run)(bool forced, bool hidden);
    uint8_t OutlookSyncOptions::*option;
};
const KindRun kKindRuns[] = {
    {SyncKind::Appointments, &Synchroniser::synchroniseAppointments, &OutlookSyncOptions::SYNCAPPOINTMENTS},
    {SyncKind::Contacts, &Synchroniser::synchroniseContacts, &OutlookSyncOptions::SYNCCONTACTS},
    {SyncKind::Tasks, &Synchroniser::synchroniseTasks, &OutlookSyncOptions::SYNCTASKS},
    {SyncKind::Matters, &Synchroniser::synchroniseMatters, &OutlookSyncOptions::SYNCMATTERS},
};

bool anySelected(const OutlookSyncOptions& options)
{
    for (const KindRun& k : kKindRuns)
        if (options.*k.option == 1)
            return true;
    return false;
}

} // namespace

void Synchroniser::synchronise(SyncKind kind, bool forced, bool hidden)
{
    // Asked for by the user: a station signed off says so and starts no run.
    if (RefusedSignedOff())
        return;
    for (const KindRun& k : kKindRuns)
        if (k.kind == kind)
            (this->*k.run)(forced, hidden);
}

bool Synchroniser::synchroniseAutomatically(const OutlookSyncOptions& options)
{
    // A form or long operation in progress, or a run still going: this tick is skipped.
    if (m_worker.busy() || AppThreadManager().GetModalThread() != 0)
        return false;
    bool queued = false;
    for (const KindRun& k : kKindRuns)
        if (options.*k.option == 1) {
            (this->*k.run)(false, true);
            queued = true;
        }
    return queued;
}

namespace {
QPointer<Synchroniser>& current()
{
    static QPointer<Synchroniser> s;
    return s;
}
} // namespace

Synchroniser& synchroniser()
{
    const PracticeSession session = practiceSession();
    QPointer<Synchroniser>& s = current();
    if (s && s->dataFile() != session.DataFileName && !s->worker().busy()) {
        delete s;
        s = nullptr;
    }
    if (!s)
        s = new Synchroniser(session, QCoreApplication::instance());
    return *s;
}

void installSynchronisationServices()
{
    NavigationServices& n = navigationServices();
    n.Synchronise = [](SyncKind kind) { synchroniser().synchronise(kind, false, false); };
    n.Resynchronise = [](SyncKind kind) { synchroniser().synchronise(kind, true, false); };
    // The toolbox's timer: a hidden run of the kinds the data file's options select.
    // A station signed off writes nothing, so its runs stop here rather than
    // meet that refusal at every interval.
    n.OutlookAutoSync = [] {
        const OutlookSyncOptions options = practiceSession().SyncOptions;
        if (anySelected(options) && !GlobalSecurity().SignedOff())
            synchroniser().synchroniseAutomatically(options);
    };
}

} // namespace zarn

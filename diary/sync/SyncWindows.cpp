#include "diary/sync/SyncWindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "diary/sync/AppointmentSync.h"
#include "diary/sync/ContactSync.h"
#include "diary/sync/TaskSync.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "frame/settings/NavigationRules.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "matters/SelectMatter.h"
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

void Synchroniser::synchroniseAppointments(bool forced, bool hidden)
{
    const int32_t user = m_userCode;
    // The signed-on user's Diary rights, read here on the GUI thread.
    AppointmentSyncClass::DiaryRights rights;
    if (GlobalSecurity().GetUserCode() > 0) {
        const int32_t diary = GlobalSecurity().GetPermissions(Area::Diary);
        rights = {(diary & Right::Create) != 0, (diary & Right::Edit) != 0, (diary & Right::Delete) != 0};
    }
    m_worker.enqueue(hidden, [forced, hidden, user, rights](const SyncRun& run) {
        QString why;
        std::unique_ptr<automation::Object> control = openStoreControl(run.context(), &why);
        if (!control) {
            showMessage(QStringLiteral("Synchronise"),
                        QStringLiteral("ZARN was unable to connect to Outlook.||") + why
                            + QStringLiteral("||Try to synchronise again. If this problem persists please contact "
                                             "support."),
                        Icon::Exclamation);
            return 5;
        }
        AppointmentSyncClass sync(run.context(), *control, user);
        sync.setDiaryRights(rights);
        sync.setStatusLine([&run](int line, const QString& text) { run.setStatus(line, text); });
        if (const auto& phone = services().SupportTelephone)
            sync.setSupportTelephone(phone());
        const QString dataFile = run.context().dataFile();
        sync.setChooseMatter([dataFile] {
            int32_t chosen = 0;
            // The list is a window: it opens on the GUI thread with a context of its own.
            runOnGuiThread([&] {
                ThreadContext ctx(dataFile);
                if (const std::optional<Matter> m = selectMatter(ctx, nullptr))
                    chosen = m->JobCode;
            });
            return chosen;
        });
        if (Status s = sync.Init(); !s) {
            showFileError(s);
            return 5;
        }
        return forced ? sync.Resynchronise() : sync.Synchronise(hidden);
    });
}

namespace {

// The signed-on user's rights in an area, read on the GUI thread.
RecordSyncBase::Rights rightsIn(Area area)
{
    if (GlobalSecurity().GetUserCode() <= 0)
        return {};
    const int32_t r = GlobalSecurity().GetPermissions(area);
    return {(r & Right::Create) != 0, (r & Right::Edit) != 0, (r & Right::Delete) != 0};
}

// A run of a kind kept in one table, on the worker.
template <class Sync>
void enqueueRecordRun(SyncWorker& worker, bool forced, bool hidden, RecordSyncBase::Rights rights)
{
    worker.enqueue(hidden, [forced, hidden, rights](const SyncRun& run) {
        QString why;
        std::unique_ptr<automation::Object> control = openStoreControl(run.context(), &why);
        if (!control) {
            showMessage(QStringLiteral("Synchronise"),
                        QStringLiteral("ZARN was unable to connect to Outlook.||") + why
                            + QStringLiteral("||Try to synchronise again. If this problem persists please contact "
                                             "support."),
                        Icon::Exclamation);
            return 5;
        }
        Sync sync(run.context(), *control);
        sync.setRights(rights);
        sync.setStatusLine([&run](int line, const QString& text) { run.setStatus(line, text); });
        if (const auto& phone = services().SupportTelephone)
            sync.setSupportTelephone(phone());
        if (Status s = sync.Init(); !s) {
            showFileError(s);
            return 5;
        }
        return forced ? sync.Resynchronise() : sync.Synchronise(hidden);
    });
}

} // namespace

void Synchroniser::synchroniseContacts(bool forced, bool hidden)
{
    enqueueRecordRun<ContactSyncClass>(m_worker, forced, hidden, rightsIn(Area::Contacts));
}

void Synchroniser::synchroniseTasks(bool forced, bool hidden)
{
    enqueueRecordRun<TaskSyncClass>(m_worker, forced, hidden, rightsIn(Area::Tasks));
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
    n.Synchronise = [](SyncKind kind) {
        if (kind == SyncKind::Appointments)
            synchroniser().synchroniseAppointments(false, false);
        if (kind == SyncKind::Contacts)
            synchroniser().synchroniseContacts(false, false);
        if (kind == SyncKind::Tasks)
            synchroniser().synchroniseTasks(false, false);
    };
    n.Resynchronise = [](SyncKind kind) {
        if (kind == SyncKind::Appointments)
            synchroniser().synchroniseAppointments(true, false);
        if (kind == SyncKind::Contacts)
            synchroniser().synchroniseContacts(true, false);
        if (kind == SyncKind::Tasks)
            synchroniser().synchroniseTasks(true, false);
    };
    // The toolbox's timer: a hidden run, skipped while one is queued or running.
    n.OutlookAutoSync = [] {
        if (practiceSession().SyncOptions.SYNCAPPOINTMENTS != 1)
            return;
        Synchroniser& s = synchroniser();
        if (!s.worker().busy())
            s.synchroniseAppointments(false, true);
    };
}

} // namespace zarn

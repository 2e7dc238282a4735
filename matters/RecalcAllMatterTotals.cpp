/*
 * Shows the progress of recalculating every matter's totals. The registered window runs a
 * RecalcAllMatterTotalsJob on a QThread and updates its label from the job's signals. The free
 * function runs the same work on the caller's thread and keeps its temporary label painted with
 * processEvents.
 */
#include "matters/RecalcAllMatterTotals.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include "costing/pricing/MatterTotals.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "matters/RecalcAllMatterTotalsJob.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kRecalculating = QStringLiteral("Recalculating Totals for ");

} // namespace

RecalcAllMatterTotalsWindow::RecalcAllMatterTotalsWindow() : AppWindowManager(QStringLiteral("RecalcAllMatterTotals"))
{
    setThreadId(QStringLiteral("RecalcAllMatterTotals"));
    m_text = new QLabel(kRecalculating, this);
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 60);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
}

RecalcAllMatterTotalsWindow::~RecalcAllMatterTotalsWindow()
{
    // The QThread is a child that is deleted after this body, so it is stopped and waited for
    // first if the window goes before done ran.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

Level RecalcAllMatterTotalsWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_thread = new QThread(this);
    // The job gets the data file's name rather than this context, and has no parent so that it can
    // move to the thread; deleteLater frees it once the thread finishes.
    m_job = new RecalcAllMatterTotalsJob(context().dataFile());
    m_job->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_job, &RecalcAllMatterTotalsJob::run);
    connect(m_thread, &QThread::finished, m_job, &QObject::deleteLater);
    connect(m_job, &RecalcAllMatterTotalsJob::reached, this,
            [this](const QString& name) { m_text->setText(kRecalculating + name); });
    connect(m_job, &RecalcAllMatterTotalsJob::finished, this, &RecalcAllMatterTotalsWindow::done);
    // Set before the thread starts, so TakeCloseEvent refuses to close from the first moment.
    m_running = true;
    m_thread->start();
    return Level::Done;
}

QString RecalcAllMatterTotalsWindow::statusText() const
{
    return m_text->text();
}

bool RecalcAllMatterTotalsWindow::TakeCloseEvent()
{
    return !m_running;
}

void RecalcAllMatterTotalsWindow::done(bool ok, const QString& title, const QString& message)
{
    m_thread->quit();
    m_thread->wait();
    // Cleared only after the thread has stopped, so the close below is accepted.
    m_running = false;
    if (!ok)
        showMessage(title, message, Icon::Exclamation);
    Q_EMIT finished(ok);
    // The sub-window the thread manager placed it in, or the window itself.
    if (QWidget* frame = parentWidget() ? parentWidget() : this)
        frame->close();
}

Status RecalcAllMatterTotals(ThreadContext& ctx)
{
    QWidget window;
    window.setWindowFlag(Qt::Tool);
    auto* text = new QLabel(kRecalculating, &window);
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 60);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    window.show();
    const Status s = recalcAllMatterTotals(ctx, [text](const Matter& m) {
        text->setText(kRecalculating + m.Matter);
        // User input is held back so that only repaints and other events run between matters.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!s)
        showMessage(s.title, s.message, Icon::Exclamation);
    return s;
}

} // namespace zarn

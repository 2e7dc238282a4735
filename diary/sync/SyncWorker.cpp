/*
 * Runs synchronisation jobs one at a time on a thread of their own and keeps other processes out
 * with a lock file. enqueue raises the pending count and posts the job to a runner object living
 * on that thread. runOnWorker opens the thread's context on first use, emits runStarted, runs the
 * job under SyncLock and then emits runFinished.
 */
#include "diary/sync/SyncWorker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"

namespace zarn {

void SyncRun::setStatus(int line, const QString& text) const
{
    Q_EMIT m_worker.statusChanged(line, text);
}

SyncWorker::SyncWorker(PracticeSession session, QObject* parent) : QObject(parent), m_session(std::move(session))
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Synchronisation"));
    m_runner = new QObject;
    m_runner->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
    m_thread->start();
}

SyncWorker::~SyncWorker()
{
    // The context belongs to the worker thread: it is closed there, after
    // every queued run.
    QMetaObject::invokeMethod(
        m_runner, [this] { m_ctx.reset(); }, Qt::QueuedConnection);
    m_thread->quit();
    // Polling every 20 ms instead of blocking lets the GUI thread keep serving a run's prompts
    // until the thread ends.
    while (!m_thread->wait(20))
        QCoreApplication::processEvents(); // a run may be waiting for an answer
    delete m_thread;
}

void SyncWorker::enqueue(bool hidden, Job job)
{
    // The count rises before posting, so busy() is already true when the caller returns, before
    // the worker has picked the run up.
    ++m_pending;
    QMetaObject::invokeMethod(
        m_runner, [this, hidden, job = std::move(job)] { runOnWorker(hidden, job); }, Qt::QueuedConnection);
}

void SyncWorker::waitIdle()
{
    while (busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents(); // the last signals
}

void SyncWorker::runOnWorker(bool hidden, const Job& job)
{
    // The context is made here, on the worker thread, and reset there by the destructor's queued
    // call, so it never crosses threads.
    if (!m_ctx)
        m_ctx = std::make_unique<ThreadContext>(m_session.DataFileName);
    Q_EMIT runStarted(hidden);
    int result = 5;
    {
        SyncLock lock(m_session.DataFileName);
        if (!lock.held())
            showMessage(QStringLiteral("Synchronise"),
                        QStringLiteral(
                            "Another ZARN is synchronising this data file.||Try again once it has finished."),
                        Icon::Exclamation);
        else
            result = job(SyncRun(*m_ctx, m_session, *this, hidden));
    }
    Q_EMIT runFinished(result);
    // Lowered only after runFinished, so busy() stays true until the progress window has been told
    // to hide.
    --m_pending;
}

QString SyncWorker::lockPath(const QString& dataFile)
{
    return dataFile + QStringLiteral(".synclock");
}

SyncLock::SyncLock(const QString& dataFile) : m_path(SyncWorker::lockPath(dataFile))
{
    const QByteArray path = QFile::encodeName(m_path);
    // A holder removes the file before it lets go, so a lock taken on a
    // file that is no longer the one at the path is taken again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // If the file cannot be opened or made, the lock stays unheld and the run reports 5.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        // Non-blocking: when another process holds it, the attempt ends at once instead of
        // waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat held {};
        struct stat named {};
        // A holder may unlink the file between this open and flock; matching inode and device
        // confirm the locked file is still the named one, otherwise up to five attempts are made.
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

SyncLock::~SyncLock()
{
    // Unlinking before closing makes a waiter that locked the old file see a mismatch and retry.
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

} // namespace zarn

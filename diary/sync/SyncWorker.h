#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "datafile/PracticeSession.h"

class QThread;

namespace zarn {

class ThreadContext;

// What a synchronisation run has while it runs on the worker: the worker's
// own context on the data file, the session as it was when the worker
// started, and the two status lines of the progress window.
class SyncRun {
public:
    SyncRun(ThreadContext& ctx, const PracticeSession& session, class SyncWorker& worker, bool hidden)
        : m_ctx(ctx), m_session(session), m_worker(worker), m_hidden(hidden)
    {}
    ThreadContext& context() const { return m_ctx; }
    const PracticeSession& session() const { return m_session; }
    bool hidden() const { return m_hidden; }
    // Line 1 or 2 of the progress window, shown at once on the GUI thread.
    void setStatus(int line, const QString& text) const;

private:
    ThreadContext& m_ctx;
    const PracticeSession& m_session;
    class SyncWorker& m_worker;
    bool m_hidden;
};

// The one synchronisation worker of the open data file: a thread with its
// own ThreadContext and a copy of the session. Runs queue on it and go one
// after another, so two never overlap in this process; while one runs, an
// advisory lock beside the data file keeps another process's runs out.
// Questions are asked through the installed Prompt, which shows them on the
// GUI thread while the run waits.
class SyncWorker : public QObject {
    Q_OBJECT
public:
    using Job = std::function<int(const SyncRun&)>;

    explicit SyncWorker(PracticeSession session, QObject* parent = nullptr);
    // Lets the queued runs finish, then ends the thread and its context.
    ~SyncWorker() override;

    // Queues a run; `hidden` runs show no progress window.
    void enqueue(bool hidden, Job job);
    // A run is queued or running (the toolbox's timer then skips its tick).
    bool busy() const { return m_pending.load() > 0; }
    // Waits, running the caller's events, until no run is queued or running.
    void waitIdle();

    // The lock file that keeps other processes' runs out of `dataFile`.
    static QString lockPath(const QString& dataFile);

Q_SIGNALS:
    void runStarted(bool hidden);
    void statusChanged(int line, const QString& text);
    // The job's result, or 5 when it could not start (another process's run).
    void runFinished(int result);

private:
    friend class SyncRun;
    void runOnWorker(bool hidden, const Job& job);

    PracticeSession m_session;
    QThread* m_thread = nullptr;
    QObject* m_runner = nullptr;          // lives on m_thread
    std::unique_ptr<ThreadContext> m_ctx; // made and destroyed on m_thread
    std::atomic<int> m_pending{0};
};

// An advisory lock on a data file's synchronisation, held by one process at
// a time; the lock file is removed when it is released.
class SyncLock {
public:
    explicit SyncLock(const QString& dataFile);
    ~SyncLock();
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace zarn

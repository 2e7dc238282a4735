/*
 * Starts "Verify Data File" as a thread of the thread manager. The checks run on a worker thread
 * that opens its own context on the same data file. Meanwhile a local event loop runs, and its 200
 * ms timer has ProgressWindows redraw from the shared VerifyProgress. The worker writes the
 * progress atomics and the results; the windows only read them, and closing either window sets
 * cancel. After the worker is waited for, the results go to the report layout and then to a print
 * preview, whose destruction removes the thread entry; every other ending removes it at once.
 */
#include "conversion/verify/VerifyDataFile.h"

#include <QDir>
#include <QEventLoop>
#include <QMdiArea>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "conversion/verify/VerifyChecks.h"
#include "conversion/verify/VerifyProgressWindows.h"
#include "conversion/verify/VerifyReportLayout.h"
#include "dictionary/ThreadContext.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The name and sub id under which the run is added, given its window, brought forward and removed;
// all these calls must use the same pair for a second start to find the first.
const QString kWindowName = QStringLiteral("Verify Data File");
const QString kSubId = QStringLiteral("Reports");
// The windows follow the checks a few times a second, whatever their pace.
constexpr int kRepaintMs = 200;

// The progress windows of one run, kept in step with the checks.
class ProgressWindows {
public:
    ProgressWindows(ThreadContext& ctx, VerifyProgress& progress) : m_ctx(ctx), m_progress(progress)
    {
        // With no MDI area the parent is null and both windows are top-level.
        QMdiArea* area = AppThreadManager().mdiArea();
        QWidget* parent = area ? area->window() : nullptr;
        m_orphans = new CheckingOrphanedRecordsWindow(parent);
        m_journal = new CheckingJournalEntriesWindow(parent);
        // Either window's close sets cancel, so the checks stop at their next record, the worker
        // finishes and the loop in runChecks ends.
        for (VerifyProgressWindow* w : {static_cast<VerifyProgressWindow*>(m_orphans.data()),
                                        static_cast<VerifyProgressWindow*>(m_journal.data())})
            w->onClose = [&progress] { progress.cancel = true; };
        // The first window is up before the checks begin, so that a second
        // start always has a window to bring forward.
        refresh();
    }
    ~ProgressWindows()
    {
        // QPointer yields null for a window already destroyed, so a delete is then a no-op.
        delete m_orphans.data();
        delete m_journal.data();
    }
    ProgressWindows(const ProgressWindows&) = delete;
    ProgressWindows& operator=(const ProgressWindows&) = delete;

    void refresh()
    {
        // stage is read once, so every branch below sees the same value while the worker moves on.
        const int stage = m_progress.stage;
        const auto& checks = orphanChecks();
        if (stage <= int(checks.size())) {
            // Stage 0, before the first check starts, shows check 1's tables; stage 5 shows
            // checks[4]. Stages 14 to 16 fall through to hiding both windows.
            const OrphanCheck& c = checks[std::size_t(std::max(stage, 1) - 1)];
            m_orphans->display(displayNameOf(c.child()), displayNameOf(c.parent()), m_progress.processed,
                               m_progress.found);
            showOnly(m_orphans);
        } else if (stage == VerifyProgress::JournalLinks) {
            m_journal->display(m_progress.processed, m_progress.found);
            showOnly(m_journal);
        } else {
            showOnly(nullptr);
        }
    }

private:
    // hide() sends no close event, so switching windows never calls onClose. A window is
    // registered as the thread's window only when it is newly shown, not on every refresh.
    void showOnly(VerifyProgressWindow* w)
    {
        for (VerifyProgressWindow* other : {static_cast<VerifyProgressWindow*>(m_orphans.data()),
                                            static_cast<VerifyProgressWindow*>(m_journal.data())})
            if (other && other != w && other->isVisible())
                other->hide();
        if (w && !w->isVisible()) {
            w->show();
            AppThreadManager().SetThreadWindow(m_ctx, w, kWindowName, kSubId);
        }
    }

    ThreadContext& m_ctx;
    VerifyProgress& m_progress;
    QPointer<CheckingOrphanedRecordsWindow> m_orphans;
    QPointer<CheckingJournalEntriesWindow> m_journal;
};

// Runs the checks on a thread with a context of its own, the windows
// following them, until they end or are cancelled.
VerifyResults runChecks(ThreadContext& ctx)
{
    // progress and results live on this stack frame and the worker reaches them by reference,
    // which holds because wait() returns before they go out of scope.
    VerifyProgress progress;
    VerifyResults results;
    ProgressWindows windows(ctx, progress);
    const QString file = ctx.dataFile();
    QThread* worker = QThread::create([&progress, &results, file] {
        ThreadContext own(file);
        // The worker assigns results once; this thread reads them only after wait().
        results = VerifyDataFileChecks(own, &progress);
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer repaint;
    // The timer is served by this thread's event loop, so it fires only while loop.exec() runs.
    QObject::connect(&repaint, &QTimer::timeout, [&windows] { windows.refresh(); });
    repaint.start(kRepaintMs);
    worker->start();
    loop.exec();
    // The loop also ends when the program quits: the checks stop then too.
    if (!worker->isFinished())
        progress.cancel = true;
    worker->wait();
    delete worker;
    return results;
}

} // namespace

StartResult VerifyDataFile(const VerifyPagesSink& laidOut)
{
    ThreadManagerClass& tm = AppThreadManager();
    auto ctx = std::make_shared<ThreadContext>();
    // AddThread refuses when a run is already registered under the same pair: bringing that run
    // forward answers AlreadyOpen, and failing that Refused.
    if (tm.AddThread(*ctx, 1, kWindowName, kSubId) != Level::Done)
        return tm.BringForward(kWindowName, kSubId) == Level::Done ? StartResult::AlreadyOpen : StartResult::Refused;
    // end holds the shared context, which keeps it alive until the preview that uses it is
    // destroyed.
    const auto end = [ctx] { AppThreadManager().RemoveThread(*ctx, kWindowName, kSubId); };

    const VerifyResults results = runChecks(*ctx);
    if (results.cancelled) {
        end();
        return StartResult::Refused;
    }
    if (!results.status) {
        showFileError(results.status);
        end();
        return StartResult::Refused;
    }
    const std::shared_ptr<const PageModel> pages =
        layoutVerifyReport(results, QDir::toNativeSeparators(ctx->dataFile()));
    // A sink that answers false ends the run here with Opened, although no preview is shown.
    if (laidOut && !laidOut(pages)) {
        end();
        return StartResult::Opened;
    }
    auto* preview = new ThreadPrintPreviewClass;
    preview->InitThreaded(pages, tm, *ctx, kWindowName, kSubId);
    // On this path only the preview's destruction removes the thread entry.
    QObject::connect(preview, &QObject::destroyed, [end] { end(); });
    preview->Display(tm.mdiArea());
    return StartResult::Opened;
}

void registerVerifyDataFile(ThreadManagerClass& tm)
{
    // The procedure ignores its arguments and passes no sink.
    tm.registerProcedure(QStringLiteral("VerifyDataFile"), [](const QVariantList&) { return VerifyDataFile(); });
}

} // namespace zarn

/*
 * Runs one report job from the permission check to an open preview: it registers the window with
 * the thread manager, asks for options, reads the firm's lines, collects on a worker thread while
 * a cancellable Preparing Report window shows, lays out on the GUI thread, and opens a
 * ThreadPrintPreviewClass. The end lambda unregisters the window on each failed step, and after
 * success the preview's destruction calls it; it holds the Run, so the registered context lives
 * until then.
 */
#include "framework/preview/ReportRun.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Becomes null by itself when the preview is destroyed, since QPointer tracks deletion.
QPointer<ThreadPrintPreviewClass> g_lastPreview;

// "Preparing Report": shown while the data is collected and laid out.
class PreparingWindow : public QDialog {
public:
    explicit PreparingWindow(std::atomic<bool>& cancel) : QDialog(nullptr, Qt::Dialog)
    {
        setWindowTitle(QStringLiteral("Preparing Report"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Please wait while the system prepares the report."), this));
        auto* button = new QPushButton(QStringLiteral("Cancel"), this);
        layout->addWidget(button, 0, Qt::AlignRight);
        // Only raises the flag that collect reads; the button is disabled so it is pressed once.
        connect(button, &QPushButton::clicked, this, [&cancel, button] {
            cancel = true;
            button->setEnabled(false);
        });
    }
};

// What one run keeps until its preview closes.
struct Run {
    ThreadContext ctx;
    QString name;
};

} // namespace

ThreadPrintPreviewClass* lastReportPreview()
{
    return g_lastPreview;
}

StartResult runReportJob(const ReportJob& job)
{
    // The job's bit must be set in the Reports permissions, so a bit of 0 is always refused.
    if (!(GlobalSecurity().GetPermissions(Area::Reports) & job.bit)) {
        GlobalSecurity().AccessDenied();
        return StartResult::Refused;
    }
    ThreadManagerClass& tm = AppThreadManager();
    auto run = std::make_shared<Run>();
    const QString sub = QStringLiteral("Report");
    // A second start under the same window name is not Done, and the run stops without opening
    // another window.
    if (tm.AddThread(run->ctx, 1, job.windowName, sub) != Level::Done)
        return StartResult::AlreadyOpen;
    const auto end = [&tm, run, name = job.windowName, sub] { tm.RemoveThread(run->ctx, name, sub); };

    if (!job.ask()) {
        end();
        return StartResult::Refused;
    }
    FirmLines firm;
    std::optional<System> sys;
    if (Status s = run->ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s) {
        showFileError(s);
        end();
        return StartResult::Refused;
    }
    // Without the system record only the printed stamp is filled in.
    if (sys)
        firm = firmLines(*sys, DateTime::today(), DateTime::clockNow());
    else
        firm.PRINTED = printedStamp(DateTime::today(), DateTime::clockNow());

    std::atomic<bool> cancel{false};
    PreparingWindow preparing(cancel);
    preparing.show();
    // The data is read on a connection of the worker's own.
    const QString file = run->ctx.dataFile();
    // The worker opens its own ThreadContext on the same data file rather than using run->ctx; job
    // and cancel are captured by reference and outlive the thread because this function waits for
    // it.
    QThread* worker = QThread::create([&job, &cancel, file] {
        ThreadContext ctx(file);
        job.collect(ctx, cancel);
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The local loop keeps the GUI answering, so Cancel can be pressed, until the worker finishes;
    // wait then makes sure the thread is done before it is deleted.
    loop.exec();
    worker->wait();
    delete worker;

    // A cancelled run skips the layout, and a null layout also ends the run without a preview.
    std::shared_ptr<const PageModel> pages = cancel ? nullptr : job.layout(firm);
    preparing.close();
    if (!pages) {
        end();
        return StartResult::Refused;
    }

    auto* preview = new ThreadPrintPreviewClass;
    preview->InitThreaded(pages, tm, run->ctx, job.windowName, sub);
    QObject::connect(preview, &QObject::destroyed, [end] { end(); });
    g_lastPreview = preview;
    preview->Display(tm.mdiArea());
    return StartResult::Opened;
}

} // namespace zarn

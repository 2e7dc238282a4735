/*
 * Runs the Brevin Desk import off the GUI thread and turns its progress into signals. importer()
 * builds a ThreadContext on the data file and a BrevinDeskImport on first use; its callbacks emit
 * step, record and count signals, holding back record updates that come within 50 ms of the last
 * one shown. Each slot notes the log size, runs its work, and calls done(), which re-sends the
 * latest record and count and reports how many log entries were added. save and useDataFile drop
 * the importer and its context, so the next work reopens the file.
 */
#include "exchange/import/ImportJob.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "datafile/SideFiles.h"
#include "dictionary/ThreadContext.h"
#include "exchange/import/ExceptionsLog.h"

namespace zarn {

namespace {

constexpr int kShowEveryMs = 50;

} // namespace

ImportJob::ImportJob(QString dataFile, ExceptionsLog& log) : m_dataFile(std::move(dataFile)), m_log(log)
{
    // Queued connections across threads can only carry types registered here.
    qRegisterMetaType<ImportPaths>();
    qRegisterMetaType<ImportOptions>();
    qRegisterMetaType<std::shared_ptr<const ImportLists>>();
    qRegisterMetaType<ImportJob::Work>();
}

ImportJob::~ImportJob()
{
    // The importer was built on *m_ctx, so it goes before the context.
    m_import.reset();
    m_ctx.reset();
}

BrevinDeskImport& ImportJob::importer()
{
    if (!m_import) {
        // Built on first use, on whichever thread runs the slot.
        m_ctx = std::make_unique<ThreadContext>(m_dataFile);
        BrevinDeskImport::Callbacks cb;
        cb.step = [this](const QString& s) {
            Q_EMIT stepChanged(s);
            m_shown.restart();
        };
        cb.record = [this](const QString& s) {
            m_record = s;
            // Records at 0, 30 and 60 ms after a show: the 30 ms one is held in m_record, and the
            // 60 ms one is shown. A step restarts the timer too.
            if (!m_shown.isValid() || m_shown.elapsed() >= kShowEveryMs) {
                Q_EMIT recordChanged(s);
                Q_EMIT progressed(m_records);
                m_shown.restart();
            }
        };
        cb.progress = [this](int n) {
            m_records = n;
            // A reset to zero shows at once; other counts wait for the next shown record.
            if (n == 0)
                Q_EMIT progressed(0);
        };
        // True stops loading; the default answer is No.
        cb.breakLoading = [](const QString& question) {
            return ask(QStringLiteral("account"), question, Icon::Question, Button::Yes | Button::No, Button::No)
                   == Button::Yes;
        };
        m_import = std::make_unique<BrevinDeskImport>(*m_ctx, m_log, std::move(cb));
    }
    return *m_import;
}

void ImportJob::done(Work work, const Status& s, int before)
{
    // Resends what the throttle may have held back.
    Q_EMIT recordChanged(m_record);
    Q_EMIT progressed(m_records);
    // 12 entries before and 15 after gives logged = 3.
    Q_EMIT finished(work, s.isOk(), s.title, s.message, m_log.entries() - before);
}

void ImportJob::load(const ImportPaths& paths)
{
    const int before = m_log.entries();
    BrevinDeskImport& run = importer();
    run.LoadData(paths);
    Q_EMIT loaded(std::make_shared<const ImportLists>(run.lists()));
    done(Work::Load, Status::ok(), before);
}

void ImportJob::save(const ImportOptions& options)
{
    const int before = m_log.entries();
    const Status s = importer().SaveData(options);
    // A save is done once: the file closes, ready to take its own name.
    m_import.reset();
    m_ctx.reset();
    done(Work::Save, s, before);
}

void ImportJob::createJournal()
{
    const int before = m_log.entries();
    BrevinDeskImport& run = importer();
    // The journal runs only if the settings were read.
    Status s = run.readSettings();
    if (s)
        s = run.UpdateJournal();
    done(Work::Journal, s, before);
}

void ImportJob::setActiveMatters(int offset)
{
    const int before = m_log.entries();
    const Status s = importer().SetActiveMatters(offset);
    done(Work::Active, s, before);
}

void ImportJob::useDataFile(const QString& dataFile)
{
    // The next importer() opens a context on the new path.
    m_import.reset();
    m_ctx.reset();
    m_dataFile = dataFile;
}

Status moveImportInPlace(const QString& from, const QString& to)
{
    const auto refuse = [&to](const QString& why) {
        return Status::fail(Status::Code::IoError, QString(),
                            QStringLiteral("The data file %1 could not be completed: %2").arg(to, why));
    };
    if (const QString side = sideFileBeside(from); !side.isEmpty())
        return refuse(QStringLiteral("the file %1 is still in use").arg(side));
    if (const QString side = sideFileBeside(to); !side.isEmpty())
        return refuse(QStringLiteral("the file %1 of an earlier data file lies beside it").arg(side));
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE gives EEXIST rather than overwrite an existing target.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        // A file system without RENAME_NOREPLACE: a link fails on a namesake.
        if (err == EINVAL || err == ENOSYS)
            err = ::link(source.constData(), target.constData()) == 0 ? (::unlink(source.constData()), 0) : errno;
        if (err != 0)
            return refuse(err == EEXIST ? QStringLiteral("another file of that name has appeared")
                                        : QString::fromLocal8Bit(std::strerror(err)));
    }
    return Status::ok();
}

GuiThreadPrompt* GuiThreadPrompt::install()
{
    auto wrapper = std::make_unique<GuiThreadPrompt>();
    GuiThreadPrompt* self = wrapper.get();
    // Wraps the prompt that installPrompt hands back.
    self->m_inner = installPrompt(std::move(wrapper));
    return self;
}

void GuiThreadPrompt::restore()
{
    std::unique_ptr<Prompt> inner = std::move(m_inner);
    // m_inner moves to a local first, since this object is gone after the call.
    installPrompt(std::move(inner)); // deletes this
}

namespace {

template <class R, class F>
R onGuiThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Already on the GUI thread, a blocking queued call would wait on itself forever, so f runs
    // directly.
    if (!app || QThread::currentThread() == app->thread())
        return f();
    R answer{};
    // Capturing by reference is sound because the caller blocks until f has run.
    QMetaObject::invokeMethod(
        app, [&] { answer = f(); }, Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace

int GuiThreadPrompt::message(const PromptMessage& m)
{
    return onGuiThread<int>([&] { return m_inner->message(m); });
}

QString GuiThreadPrompt::chooseFile(const FileChoice& c)
{
    return onGuiThread<QString>([&] { return m_inner->chooseFile(c); });
}

} // namespace zarn

#include "platform/Process.h"

#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace zarn::process {

bool startDetached(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached())
        return true;
    if (error)
        *error = p.errorString();
    return false;
}

RunResult run(const QString& program, const QStringList& args, int timeoutMs)
{
    RunResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(timeoutMs)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = p.state() != QProcess::NotRunning;
        r.error = p.errorString();
        p.kill();
        p.waitForFinished(1000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    if (!r.timedOut && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    else if (r.error.isEmpty())
        r.error = p.errorString();
    return r;
}

namespace {

QString desktopTarget(const QString& pathOrUrl)
{
    // "scheme:" of two letters or more; "C:" alone is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(pathOrUrl).hasMatch() ? pathOrUrl : QFileInfo(pathOrUrl).absoluteFilePath();
}

} // namespace

bool openWithDesktop(const QString& pathOrUrl, QString* error)
{
    return startDetached(QStringLiteral("xdg-open"), {desktopTarget(pathOrUrl)}, error);
}

void openWithDesktopChecked(const QString& pathOrUrl, std::function<void(const QString& reason)> failed)
{
    constexpr qsizetype kKeptError = 2000;
    constexpr int kWatchMs = 5000;
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(QStringLiteral("xdg-open"));
    p->setArguments({desktopTarget(pathOrUrl)});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    auto said = std::make_shared<QByteArray>();
    QObject::connect(p, &QProcess::readyReadStandardError, p, [p, said] {
        const QByteArray more = p->readAllStandardError();
        if (said->size() < kKeptError)
            said->append(more.left(kKeptError - said->size()));
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        failed(p->errorString());
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, said, failed](int code, QProcess::ExitStatus status) {
        said->append(p->readAllStandardError());
        if (status != QProcess::NormalExit || code != 0) {
            const QString text = QString::fromLocal8Bit(said->left(kKeptError)).trimmed();
            failed(text.isEmpty() ? QStringLiteral("xdg-open ended with code %1").arg(code) : text);
        }
        p->deleteLater();
    });
    // Past the watch the opener is its own: nothing kills it when this program ends.
    QTimer::singleShot(kWatchMs, p, [p] {
        if (p->state() != QProcess::NotRunning)
            p->setParent(nullptr);
    });
    p->start();
}

} // namespace zarn::process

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

namespace {

// What the opener said, cut to the one line worth showing: the opener's own
// last word ("xdg-open: no method available for opening ..."), not the
// shell's lines about each browser it looked for.
QString openerReason(const QByteArray& said, int code)
{
    const QStringList lines = QString::fromLocal8Bit(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString last;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (line.startsWith(QLatin1String("xdg-open:")))
            return line.mid(9).trimmed();
        if (last.isEmpty())
            last = line;
    }
    return last.isEmpty() ? QStringLiteral("xdg-open ended with code %1").arg(code) : last;
}

} // namespace

void openWithDesktopChecked(const QString& pathOrUrl, std::function<void(const QString& reason)> failed)
{
    // The tail of what the opener says is kept: its own message comes last.
    constexpr qsizetype kKeptError = 4000;
    constexpr int kWatchMs = 5000;
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(QStringLiteral("xdg-open"));
    p->setArguments({desktopTarget(pathOrUrl)});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    auto said = std::make_shared<QByteArray>();
    const auto keep = [said](const QByteArray& more) {
        said->append(more);
        if (said->size() > kKeptError)
            said->remove(0, said->size() - kKeptError);
    };
    QObject::connect(p, &QProcess::readyReadStandardError, p, [p, keep] { keep(p->readAllStandardError()); });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        failed(p->errorString());
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, said, keep, failed](int code, QProcess::ExitStatus status) {
        keep(p->readAllStandardError());
        if (status != QProcess::NormalExit || code != 0)
            failed(openerReason(*said, code));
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

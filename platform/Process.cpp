#include "platform/Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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

bool openWithDesktop(const QString& pathOrUrl, QString* error)
{
    // "scheme:" of two letters or more; "C:" alone is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    QString target = pathOrUrl;
    if (!scheme.match(target).hasMatch())
        target = QFileInfo(target).absoluteFilePath();
    return startDetached(QStringLiteral("xdg-open"), {target}, error);
}

} // namespace zarn::process

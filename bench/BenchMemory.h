#pragma once

// The process's memory, for benchmarks that print it, and the run of this
// benchmark again in a fresh process for one such sample.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zarn::bench {

// A figure of the process's memory in kB, from /proc/self/status: "VmHWM"
// (the peak resident so far) or "VmRSS" (resident now); 0 when unknown.
inline long long memoryKilobytes(const char* figure)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(figure) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Runs this benchmark again with `args`, so that the sample starts with
// nothing an earlier one left warm, and answers the fields of the line the
// child printed starting with `tag` and a space (the tag first); empty when
// the child failed or printed no such line.
inline QList<QByteArray> childSample(const QStringList& args, const QByteArray& tag)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    const QByteArray start = tag + ' ';
    QList<QByteArray> fields;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith(start))
            fields = line.split(' ');
    return fields;
}

} // namespace zarn::bench

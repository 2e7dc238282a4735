#pragma once

// The process's memory, for benchmarks that print it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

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

} // namespace zarn::bench

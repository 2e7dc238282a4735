#pragma once

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace zarn::test {

// Runs this thread's events until `done` answers true; answers whether it
// did. A watchdog, not a measure: the bound is generous (a busy machine with
// two cores is slow, not minutes slow), and running out fails the test with
// "waited ... for <what>". The events wake the wait; a short tick wakes it
// for what no event announces (a file another process writes, a thread's
// flag).
[[nodiscard]] inline bool waitUntil(const std::function<bool()>& done, const std::string& what,
                                    int boundMs = 60000)
{
    const QDeadlineTimer watchdog(boundMs);
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (watchdog.hasExpired()) {
            ADD_FAILURE() << "waited " << boundMs / 1000 << " s for " << what;
            return false;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The lines of a file another process writes, once there are at least n of
// them (whatever is there when the wait fails).
inline QStringList linesOnceWritten(const QString& path, int n)
{
    QStringList lines;
    (void)waitUntil(
        [&] {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return lines.size() >= n;
        },
        std::to_string(n) + " lines in " + path.toStdString());
    return lines;
}

} // namespace zarn::test

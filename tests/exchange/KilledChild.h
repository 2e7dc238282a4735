#pragma once

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// This test program run again as a child that runs one test of it, says when
// it has reached the point to stop at and is killed there (SIGKILL), as a
// crash would end it: synchronised on a pipe, never on time.
namespace zarn::test {

// Runs the test `test` ("Suite.Name") of this program in a child whose
// environment variable `variable` holds `lines` and, last, the descriptor to
// signal on, one a line; kills it once it has signalled, after running
// `whileStopped` (what the user does meanwhile). False when it ended or hung
// (two minutes) without signalling.
[[nodiscard]] inline bool runChildUntilKilled(const char* variable, QStringList lines, const char* test,
                                              const std::function<void()>& whileStopped = {})
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    lines << QString::number(ready[1]);
    // Each line percent-encoded, so a path holding a line break stays one line.
    QByteArrayList encoded;
    for (const QString& line : lines)
        encoded << line.toUtf8().toPercentEncoding();
    const QByteArray childSetting = encoded.join('\n');
    const QByteArray filter = QByteArray("--gtest_filter=") + test;
    QTemporaryDir temp; // what the killed child cannot clean up goes with it
    const QByteArray tempPath = QFile::encodeName(temp.path());
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::setenv(variable, childSetting.constData(), 1);
        ::setenv("TMPDIR", tempPath.constData(), 1);
        ::execl("/proc/self/exe", "/proc/self/exe", filter.constData(), nullptr);
        ::_exit(127);
    }
    ::close(ready[1]);
    bool reached = false;
    if (child > 0) {
        pollfd p{ready[0], POLLIN, 0};
        char got = 0;
        reached = ::poll(&p, 1, 120000) == 1 && ::read(ready[0], &got, 1) == 1;
        if (reached && whileStopped)
            whileStopped();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(ready[0]);
    return reached;
}

// In the child: the lines the parent gave, the descriptor last; empty when
// this run is no such child.
inline QStringList childLines(const char* variable)
{
    const QByteArray childSetting = qgetenv(variable);
    QStringList lines;
    if (!childSetting.isEmpty())
        for (const QByteArray& line : childSetting.split('\n'))
            lines << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    return lines;
}

// In the child: says it has reached the point to stop at, and waits to be killed.
[[noreturn]] inline void readyToBeKilled(const QStringList& lines)
{
    (void)!::write(lines.last().toInt(), "!", 1);
    for (;;)
        ::pause();
}

} // namespace zarn::test

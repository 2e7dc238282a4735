/*
 * Runs programs through process::run, process::startDetached and process::openWithDesktop, and
 * checks that arguments reach the program whole, with no shell splitting or expansion. It also
 * checks how exit codes and programs that cannot start are reported. The desktop-opener test puts
 * its own xdg-open script first on PATH, so the arguments can be read back from a log.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Process.h"
#include "tests/common/WaitUntil.h"

using namespace zarn;

namespace {

// Holds spaces, both kinds of quote, a semicolon, $HOME, backticks, && and a pipe, so any shell in
// the path would split it or act on it.
const QString kAwkward = QStringLiteral("two words \"quoted\" 'single'; rm -rf $HOME && `id` | cat");

TEST(Process, EveryArgumentReachesTheProgramAsItStands)
{
    // printf reuses its format for each extra argument, so two arguments give "[kAwkward]\n[*]\n".
    // An unexpanded "*" shows no globbing took place.
    const process::RunResult r =
        process::run(QStringLiteral("/usr/bin/printf"), {QStringLiteral("[%s]\n"), kAwkward, QStringLiteral("*")});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), u'[' + kAwkward + QStringLiteral("]\n[*]\n"));
}

TEST(Process, RunReportsExitCodesAndProgramsThatDoNotStart)
{
    // false exits with status 1, so the program started but the result is not ok.
    const process::RunResult failed = process::run(QStringLiteral("false"), {});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.ok());

    const process::RunResult missing = process::run(QStringLiteral("/nonexistent/zarn-tool"), {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.isEmpty());

    QString error;
    // startDetached reports a start failure through its return value and the error out-parameter.
    EXPECT_FALSE(process::startDetached(QStringLiteral("/nonexistent/zarn-tool"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Process, DetachedProgramGetsItsArgumentsWhole)
{
    QTemporaryDir dir;
    const QString target = dir.path() + u'/' + QStringLiteral("a b; c \"d\"");
    ASSERT_TRUE(process::startDetached(QStringLiteral("/usr/bin/touch"), {target}));
    // The detached program runs on its own, so the test waits for the file to appear rather than
    // checking at once.
    EXPECT_TRUE(zarn::test::waitUntil([&] { return QFileInfo::exists(target); }, "the detached program's file"));
}

TEST(Process, DesktopOpenerGetsAnAbsolutePathOrTheAddress)
{
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/opened.log");
    QFile script(dir.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends each argument it gets to the log, one per line, so the test can see
    // exactly what the opener passed.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + QFile::encodeName(log) + "'\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The script's folder goes ahead of the old PATH, so it is found before any real xdg-open.
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);

    EXPECT_TRUE(process::openWithDesktop(QStringLiteral("-rf notes.txt")));
    const QStringList first = zarn::test::linesOnceWritten(log, 1);
    EXPECT_TRUE(process::openWithDesktop(QStringLiteral("https://example.com/a b?x=1;y")));
    const QStringList both = zarn::test::linesOnceWritten(log, 2);
    // PATH is put back before any ASSERT can return from the test, so a failure does not leave it
    // changed.
    qputenv("PATH", oldPath);

    ASSERT_EQ(first.size(), 1);
    // A relative name that begins with "-rf" must arrive as an absolute path starting with '/', so
    // it cannot be taken for an option.
    EXPECT_TRUE(first[0].startsWith(u'/'));
    EXPECT_TRUE(first[0].endsWith(QStringLiteral("/-rf notes.txt")));
    ASSERT_EQ(both.size(), 2);
    // A URL passes unchanged, with its space, '?' and ';' intact.
    EXPECT_EQ(both[1], QStringLiteral("https://example.com/a b?x=1;y"));
}

} // namespace

#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace zarn::test {

// A folder of the test's own seen through a FUSE mount, as a station sees a
// file server's share; unmounted however the test ends.
class FuseMount {
public:
    FuseMount(const QString& source, const QString& point)
    {
        QProcess p;
        p.start(QStringLiteral("bindfs"), {source, point});
        if (!p.waitForStarted()) {
            m_failure = QStringLiteral("bindfs is not installed");
            return;
        }
        // bindfs leaves its daemon behind once the folder is mounted.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_failure = QStringLiteral("mounting is not allowed here: ")
                        + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return;
        }
        m_point = point;
    }
    ~FuseMount()
    {
        if (m_point.isEmpty())
            return;
        for (const QString& tool : {QStringLiteral("fusermount3"), QStringLiteral("fusermount")})
            if (QProcess::execute(tool, {QStringLiteral("-u"), m_point}) == 0)
                return;
        // Still busy: detached now, gone once the last user lets go.
        ADD_FAILURE() << "the FUSE mount could not be unmounted at once";
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_point});
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const QString& failure() const { return m_failure; }

private:
    QString m_point;
    QString m_failure;
};

} // namespace zarn::test

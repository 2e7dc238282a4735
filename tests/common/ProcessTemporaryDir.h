#pragma once

#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

namespace zarn::test {

// A temporary folder for the life of the test process, held as a static: it
// is removed as the process exits, after the objects made later are gone. A
// forked child that exits leaves it to the process that made it.
class ProcessTemporaryDir {
public:
    // In the temporary folder, named from the pattern (ending in XXXXXX).
    explicit ProcessTemporaryDir(const QString& pattern) : m_dir(QDir::tempPath() + QLatin1Char('/') + pattern) {}
    ~ProcessTemporaryDir()
    {
        if (getpid() != m_owner)
            m_dir.setAutoRemove(false);
    }
    ProcessTemporaryDir(const ProcessTemporaryDir&) = delete;
    ProcessTemporaryDir& operator=(const ProcessTemporaryDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    pid_t m_owner = getpid();
};

} // namespace zarn::test

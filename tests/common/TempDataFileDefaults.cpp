/*
 * Gives each test its own copy of one master data file with default records. The master is made by
 * CreateDataFile on first use, in a folder that lasts the whole process, and every later call only
 * copies it with snapshotDataFile.
 */
#include "tests/common/TempDataFile.h"

#include "tests/common/ProcessTemporaryDir.h"

#include "datafile/BackupDataFile.h"
#include "datafile/CreateDataFile.h"

namespace zarn::test {

namespace {

// Made on first use and kept for the life of the test executable.
const QString& defaultsMaster()
{
    static ProcessTemporaryDir folder(QStringLiteral("zarn-defaults-XXXXXX"));
    // Initialised once per process; a failed creation ends the process.
    static const QString path = [] {
        QString name = folder.filePath(QStringLiteral("Defaults.ZRN"));
        if (!CreateDataFile(name, uint8_t(CreateMode::NewFile)))
            qFatal("the test data file with default records was not made");
        return name;
    }();
    return path;
}

} // namespace

TempDataFile TempDataFile::withDefaults()
{
    TempDataFile f;
    if (!f.m_dir->isValid())
        qFatal("no temporary folder for a test data file");
    f.m_path = f.m_dir->filePath(QStringLiteral("Practice.ZRN"));
    CopyError error;
    if (!snapshotDataFile(defaultsMaster(), f.m_path, false, &error))
        qFatal("test data file not copied: %s", qUtf8Printable(error.text));
    return f;
}

} // namespace zarn::test

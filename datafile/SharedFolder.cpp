#include "datafile/SharedFolder.h"

#include <QFileInfo>

#include "dictionary/JournalMode.h"
#include "platform/FileSystem.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

QString unlockedFolderText(const QString& path, const QString& fileSystem, const QString& why)
{
    return QStringLiteral("The data file ") + path + QStringLiteral(" is in a network folder (")
           + (fileSystem.isEmpty() ? QStringLiteral("a network file system") : fileSystem)
           + QStringLiteral(") where Zarn cannot lock files so that other computers see it: ") + why
           + QStringLiteral(
               ".|Zarn will open the data file, but only one computer at a time may use it there: if two "
               "stations change it at once, changes can be lost or the file damaged.|To share the data file "
               "between stations, keep it in a folder shared over NFS or SMB with file locking turned on.");
}

} // namespace

bool readyForStations(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const FolderFileSystem fs = fileSystemOf(folder);
    if (!fs.network)
        return true;
    QString why = lockProbeFailure(folder);
    if (why.isEmpty() && !fs.locksReachOthers)
        why = QStringLiteral("its locks stay on this computer");
    if (!why.isEmpty())
        showMessage(QStringLiteral("Data File on a Network Drive"), unlockedFolderText(path, fs.type, why),
                    Icon::Exclamation);
    if (Status s = settleJournalMode(path); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zarn

/*
 * Checks a data file's folder during an open. It warns when the folder is on a network file system
 * where no lock can be taken or whose locks may not reach other computers. It then settles the
 * journal mode, refusing the open when that fails.
 */
#include "datafile/SharedFolder.h"

#include <QFileInfo>

#include "dictionary/JournalMode.h"
#include "platform/FileSystem.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

QString unsharedLocksText(const QString& path, const QString& folder, const QString& fileSystem, const QString& why)
{
    return QStringLiteral("The data file ") + path + QStringLiteral(" is in the folder ") + folder
           + QStringLiteral(", which this computer reaches through ")
           + (fileSystem.isEmpty() ? QStringLiteral("a network file system") : fileSystem) + QStringLiteral(": ") + why
           + QStringLiteral(
               ".|Another computer, or a program that reaches the file by another way (from the disk that holds "
               "it, or through another share), would not see that Zarn is writing to it: if the data file is used "
               "that way while it is open here, changes can be lost and the file damaged.|Open the data file from a "
               "share that carries file locks (NFS with locking, or SMB/CIFS with byte-range locks), or use it from "
               "one computer only, always through this same folder.");
}

} // namespace

void warnOfUnsharedLocks(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const FolderFileSystem fs = fileSystemOf(folder);
    // A folder that is not on a network file system gets no warning.
    if (!fs.network)
        return;
    // A failed lock probe outranks the file system's own verdict: its reason is shown even when
    // locks would otherwise reach others.
    QString why = lockProbeFailure(folder);
    if (!why.isEmpty())
        why = QStringLiteral("no file lock can be taken there (") + why + QLatin1Char(')');
    else if (!fs.locksReachOthers)
        why = QStringLiteral("its file locks may stay on this computer and never reach the one that holds the file");
    // No message when the probe succeeds and locks reach others.
    if (!why.isEmpty())
        showMessage(QStringLiteral("Data File on a Network Drive"), unsharedLocksText(path, folder, fs.type, why),
                    Icon::Exclamation);
}

bool readyForStations(const QString& path)
{
    // The status from settleJournalMode brings its own title and message, shown as they are; a
    // false answer makes the open abandon.
    if (Status s = settleJournalMode(path); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zarn

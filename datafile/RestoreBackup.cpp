/*
 * Restores a backup as a new data file that the user names. It refuses a file that is not Zarn's
 * or is damaged, or that has any problem inspectDataFile reports other than an unwritable folder.
 * It also refuses a target that is the backup itself or still has a side file beside it. Every
 * refusal goes through refuse, whose empty answer means nothing was restored; success shows a
 * message and answers the target's full path.
 */
#include "datafile/RestoreBackup.h"

#include <QFileInfo>

#include "datafile/BackupDataFile.h"
#include "datafile/DataFileCheck.h"
#include "datafile/SideFiles.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Restore Backup");

// Shows the message and yields empty, so every refusal is a single return statement.
QString refuse(const QString& text)
{
    showMessage(kTitle, text, Icon::Exclamation);
    return {};
}

} // namespace

QString RestoreBackup(const QString& backup)
{
    const DataFileCheck check = inspectDataFile(backup);
    if (check.problem == DataFileProblem::NotZarn)
        return refuse(QStringLiteral("The file ") + backup
                      + QStringLiteral(" is not a backup of a Zarn data file, so it cannot be restored."));
    if (check.problem == DataFileProblem::Damaged)
        return refuse(QStringLiteral("The backup ") + backup + QStringLiteral(" is damaged (") + check.detail
                      + QStringLiteral("), so it cannot be restored.|Open an earlier backup instead."));
    // A backup is only read: one on a read-only medium is restored as well.
    if (check.problem != DataFileProblem::None && check.problem != DataFileProblem::FolderNotWritable)
        return refuse(dataFileProblemText(backup, check));

    QString target = prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                          .title = kTitle,
                                          .path = dataFileNameOfBackup(backup),
                                          .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn)")});
    if (target.isEmpty())
        return {};
    // Compared in upper case: "Smith" becomes "Smith.ZRN", while "smith.zrn" is kept as it is.
    if (target.right(4).toUpper() != QLatin1String(".ZRN"))
        target += QStringLiteral(".ZRN");
    target = QFileInfo(target).absoluteFilePath();

    // The backup exists, so its canonical path is never empty. A target not yet created has an
    // empty one and cannot match, while the same file reached through a link or another spelling
    // does match.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(backup).canonicalFilePath())
        return refuse(
            QStringLiteral("A backup cannot be restored onto itself. Choose another name for the data file."));
    // What a writer stopped part-way left beside the old file goes back into
    // that file first; a side file that is still there belongs to a file in
    // use, or to one that is gone, and would be applied to the restored file.
    if (const QString side = settleSideFiles(target); !side.isEmpty())
        return refuse(QStringLiteral("The backup cannot be restored as ") + target + QStringLiteral(": the file ")
                      + side
                      + QStringLiteral(" still lies beside that name.|It belongs to a data file of that name that is "
                                       "open or was not closed properly, and it would be applied to the restored file "
                                       "and damage it. Choose another name, or close Zarn wherever that data file is "
                                       "open and move it away together with the files beside it whose names begin "
                                       "with its own (\"-wal\", \"-shm\", \"-journal\")."));

    // Runs with the target's folder and full name after every refusal, just before the copy, so a
    // refused restore clears nothing.
    removeStalePartialFiles(QFileInfo(target).absolutePath(), target);
    CopyError error;
    // A failed copy's message names both files and the copy error's text and number, and the
    // answer is empty.
    if (!snapshotDataFile(backup, target, true, &error))
        return refuse(QStringLiteral("The backup ") + backup + QStringLiteral(" could not be restored as ") + target
                      + QStringLiteral(" (") + error.text + QStringLiteral(" - ") + QString::number(error.number)
                      + QStringLiteral(")."));
    showMessage(kTitle,
                QStringLiteral("The backup ") + backup + QStringLiteral(" has been restored as the data file ") + target
                    + QStringLiteral("."),
                Icon::Information);
    return target;
}

} // namespace zarn

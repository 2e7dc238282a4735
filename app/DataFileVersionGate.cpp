/*
 * Decides whether an opened data file can be used as it stands. A problem found in the file, an
 * earlier version, or a later or unknown one each shows a message and answers 3. Only a file whose
 * version equals DataVersion answers 0.
 */
#include "app/DataFileVersionGate.h"

#include "datafile/DataFileCheck.h"
#include "datafile/DefaultRecords.h"
#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"

namespace zarn {

uint8_t checkDataFileVersion(ThreadContext& ctx)
{
    const QString path = ctx.dataFile();
    const DataFileCheck check = inspectDataFile(path);
    if (check.problem != DataFileProblem::None) {
        showMessage(QStringLiteral("Data File"), dataFileProblemText(path, check), Icon::Exclamation);
        return 3;
    }
    int64_t whole = 0;
    // The version counts as whole only when the units read from it, rebuilt at two decimals, equal
    // the version itself; a version with a fraction fails this and gets the later-version message.
    const bool isWhole = check.version.unitsAt(0, whole) && Decimal(whole * 100, 2) == check.version;
    if (isWhole && whole == DataVersion)
        return 0;
    if (isWhole && whole >= 1 && whole < DataVersion) {
        showMessage(QStringLiteral("Convert Data File"),
                    QStringLiteral("The data file ") + path
                        + QStringLiteral(
                              " was written by an earlier version of Zarn (data file version %1).|Converting "
                              "data files of earlier versions is not built yet, so it cannot be opened.")
                              .arg(whole),
                    Icon::Information);
        return 3;
    }
    showMessage(QStringLiteral("Data File"),
                QStringLiteral(
                    "You are attempting to open a later version of the data file. Please upgrade Zarn to the "
                    "appropriate version so that you can open the data file."),
                Icon::Question);
    return 3;
}

} // namespace zarn

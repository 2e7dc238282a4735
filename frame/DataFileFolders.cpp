/*
 * Picks the folder where a data file's templates or documents live, and reads the two folder
 * settings with defaults under the program folder. Folder paths that come back from these
 * functions end in a slash, so a file name can be appended directly.
 */
#include "frame/DataFileFolders.h"

#include <QFileInfo>

#include "framework/utility/UtilityClass.h"
#include "platform/Paths.h"

namespace zarn {

namespace {

// Empty stays empty, so an unset folder never turns into a bare "/". For example, "C:/Data"
// becomes "C:/Data/", and "C:/Data/" is returned unchanged.
QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

QString ResolveDataFileFolder(const QString& chosen, const QString& commandLine, const QString& setting)
{
    QString folder = paths::fromStored(chosen.trimmed());
    if (folder.isEmpty())
        folder = paths::fromStored(commandLine.trimmed());
    if (folder.isEmpty())
        folder = paths::fromStored(setting.trimmed());
    // A candidate that is not an existing directory falls back to the setting, even when the
    // setting names a folder that does not exist either.
    if (!QFileInfo(folder).isDir())
        folder = paths::fromStored(setting.trimmed());
    return withSlash(folder);
}

QString TemplatesFolderSetting(const UtilityClass& utility, const QString& applicationFolder)
{
    return utility.GetSetting(QStringLiteral("Defaults"), QStringLiteral("Templatepath5"),
                              withSlash(applicationFolder) + QStringLiteral("Templates/"));
}

QString DocumentsFolderSetting(const UtilityClass& utility, const QString& applicationFolder)
{
    return utility.GetSetting(QStringLiteral("Defaults"), QStringLiteral("Documentpath"),
                              withSlash(applicationFolder) + QStringLiteral("Documents/"));
}

} // namespace zarn

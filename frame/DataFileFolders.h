#pragma once

#include <QString>

namespace zarn {

class CommandLine;
class UtilityClass;

// The templates or documents folder of the data file being opened: the one
// the start window chose (from the file's history), else the command line's,
// else the setting's. A chosen folder that does not exist gives way to the
// setting's, which is kept whether it exists or not. The answer ends in "/".
QString ResolveDataFileFolder(const QString& chosen, const QString& commandLine, const QString& setting);

// The two settings with their defaults under the program folder:
// [Defaults] Templatepath5 (ApplicationFolder "Templates/") and
// [Defaults] Documentpath (ApplicationFolder "Documents/").
QString TemplatesFolderSetting(const UtilityClass& utility, const QString& applicationFolder);
QString DocumentsFolderSetting(const UtilityClass& utility, const QString& applicationFolder);

} // namespace zarn

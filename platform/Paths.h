#pragma once

#include <QString>

namespace zarn::paths {

// Every folder answered here ends in "/". The per-user places follow the XDG
// variables (tests point them at a temporary folder).

QString programFolder();         // folder of the running executable
QString databaseFolder();        // programFolder() + "Database/" (Fields.dat, seed files)
QString helpFolder();            // programFolder() + "help/"
QString configFolder();          // $XDG_CONFIG_HOME/Zarn/
QString dataFolder();            // $XDG_DATA_HOME/Zarn/ (History.dat, Tips.dat, program folder of documents)
QString defaultDataFileFolder(); // ~/Zarn/

QString iniFile(const QString& name = QStringLiteral("zarn.ini")); // configFolder() + name
QString registryFile(); // configFolder() + "registry.ini", replaces the per-user registry key
QString secretsFile();  // configFolder() + "secrets.ini", mode 0600
QString machineFile();  // /etc/xdg/Zarn/machine.ini; $ZARN_MACHINE_INI overrides it (tests)

// Creates the folder and its parents; true when it exists afterwards.
bool ensureFolder(const QString& folder);

// A path read from stored or imported data: every "\" becomes "/".
QString fromStored(const QString& path);

} // namespace zarn::paths

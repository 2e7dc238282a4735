/*
 * Builds the program's folder and file paths: folders beside the executable, per-user folders
 * under the XDG config and data locations with a "Zarn/" subfolder, and the settings files inside
 * them. Every folder passes through withSlash, so callers append names directly. Only ensureFolder
 * touches the disk.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zarn::paths {

namespace {

QString withSlash(QString folder)
{
    // An empty folder stays empty rather than becoming "/", the filesystem root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString home()
{
    return withSlash(QDir::homePath());
}

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value such as "cfg" is ignored in favour of the home fallback; cleanPath turns
    // "/x//y/" into "/x/y", and withSlash then adds the one "/".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withSlash(QDir::cleanPath(value));
    return withSlash(home() + fallback);
}

} // namespace

QString programFolder()
{
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists (and in tools that make none).
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return withSlash(QFileInfo(exe).absolutePath());
}

QString databaseFolder()
{
    return programFolder() + QStringLiteral("Database/");
}

QString helpFolder()
{
    return programFolder() + QStringLiteral("help/");
}

QString configFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("Zarn/");
}

QString dataFolder()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("Zarn/");
}

QString defaultDataFileFolder()
{
    return home() + QStringLiteral("Zarn/");
}

QString iniFile(const QString& name)
{
    return configFolder() + name;
}

QString registryFile()
{
    return configFolder() + QStringLiteral("registry.ini");
}

QString secretsFile()
{
    return configFolder() + QStringLiteral("secrets.ini");
}

QString machineFile()
{
    const QString overridden = qEnvironmentVariable("ZARN_MACHINE_INI");
    // An empty variable counts as unset.
    return overridden.isEmpty() ? QStringLiteral("/etc/xdg/Zarn/machine.ini") : overridden;
}

bool ensureFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The result is judged by whether a directory exists afterwards, so a folder that already
    // existed also gives true.
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

QString fromStored(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace zarn::paths

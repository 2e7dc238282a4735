/*
 * Checks where the program keeps its files: per-user folders from XDG_CONFIG_HOME and
 * XDG_DATA_HOME or their home fallbacks, the machine-wide file from ZARN_MACHINE_INI or a fixed
 * path, and folders beside the executable. It also checks folder creation and the conversion of
 * stored paths. Tests change the environment only through ScopedEnv, which restores each variable
 * when its scope ends.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Paths.h"
#include "tests/common/TestEnvironment.h"

using namespace zarn;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null value unsets the variable; an empty but non-null one sets it to empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Restores presence as well as value: a variable that was unset before is unset again, not
        // left empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so presence is
    // kept apart.
    bool m_had;
    QByteArray m_old;
};

TEST(Paths, PerUserPlacesFollowTheXdgVariablesWithTheirFallbacks)
{
    const QString home = test::homeFolder();
    EXPECT_EQ(paths::configFolder(), home + QStringLiteral("/.config/Zarn/"));
    EXPECT_EQ(paths::dataFolder(), home + QStringLiteral("/.local/share/Zarn/"));
    EXPECT_EQ(paths::iniFile(), home + QStringLiteral("/.config/Zarn/zarn.ini"));
    EXPECT_EQ(paths::iniFile(QStringLiteral("Importer.ini")), home + QStringLiteral("/.config/Zarn/Importer.ini"));
    EXPECT_EQ(paths::registryFile(), home + QStringLiteral("/.config/Zarn/registry.ini"));
    EXPECT_EQ(paths::secretsFile(), home + QStringLiteral("/.config/Zarn/secrets.ini"));
    EXPECT_EQ(paths::defaultDataFileFolder(), home + QStringLiteral("/Zarn/"));
    {
        ScopedEnv noConfig("XDG_CONFIG_HOME", QByteArray());
        // A relative XDG_DATA_HOME is skipped, giving the same fallback as an unset one.
        ScopedEnv relativeData("XDG_DATA_HOME", "relative/share"); // not absolute: ignored
        EXPECT_EQ(paths::configFolder(), home + QStringLiteral("/.config/Zarn/"));
        EXPECT_EQ(paths::dataFolder(), home + QStringLiteral("/.local/share/Zarn/"));
    }
    {
        ScopedEnv other("XDG_CONFIG_HOME", (home + QStringLiteral("/elsewhere/")).toUtf8());
        // The variable's trailing slash is not doubled: elsewhere/ plus Zarn/ gives
        // elsewhere/Zarn/.
        EXPECT_EQ(paths::configFolder(), home + QStringLiteral("/elsewhere/Zarn/"));
    }
}

TEST(Paths, MachineFileAndProgramFolders)
{
    // machineFile returns ZARN_MACHINE_INI as this run has it set; when the variable is unset, it
    // falls back to the fixed path.
    EXPECT_EQ(paths::machineFile(), qEnvironmentVariable("ZARN_MACHINE_INI"));
    {
        ScopedEnv none("ZARN_MACHINE_INI", QByteArray());
        EXPECT_EQ(paths::machineFile(), QStringLiteral("/etc/xdg/Zarn/machine.ini"));
    }
    const QString program = QCoreApplication::applicationDirPath() + u'/';
    EXPECT_EQ(paths::programFolder(), program);
    EXPECT_EQ(paths::databaseFolder(), program + QStringLiteral("Database/"));
    EXPECT_EQ(paths::helpFolder(), program + QStringLiteral("help/"));
}

TEST(Paths, EnsureFolderAndStoredSeparators)
{
    QTemporaryDir dir;
    // Makes every missing level and accepts a trailing separator; an existing folder also counts
    // as success.
    EXPECT_TRUE(paths::ensureFolder(dir.path() + QStringLiteral("/a/b/c/")));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/a/b/c")).isDir());
    EXPECT_TRUE(paths::ensureFolder(dir.path() + QStringLiteral("/a"))); // already there

    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file in the path, or an empty path, makes it fail.
    EXPECT_FALSE(paths::ensureFolder(dir.path() + QStringLiteral("/file/sub")));
    EXPECT_FALSE(paths::ensureFolder(QString()));

    // fromStored turns backslashes into '/' and leaves the <Documents> placeholder and
    // forward-slash paths alone.
    EXPECT_EQ(paths::fromStored(QStringLiteral("<Documents>\\Matters\\a.doc")),
              QStringLiteral("<Documents>/Matters/a.doc"));
    EXPECT_EQ(paths::fromStored(QStringLiteral("/already/fine")), QStringLiteral("/already/fine"));
}

} // namespace

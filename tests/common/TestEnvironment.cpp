#include "tests/common/TestEnvironment.h"

#include <QDir>

#include "tests/common/ProcessTemporaryDir.h"

namespace zarn::test {

namespace {
const ProcessTemporaryDir* home = nullptr;
}

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made as the test main starts, so removed after the statics made later
    // (the application object and the office are gone long before).
    static const ProcessTemporaryDir folder(QStringLiteral("zarn-test-XXXXXX"));
    home = &folder;
    const QString root = home->path();
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/.runtime"},
    };
    for (const auto& d : dirs) {
        const QString path = root + QLatin1String(d.sub);
        QDir().mkpath(path);
        qputenv(d.var, path.toUtf8());
    }
    QFile::setPermissions(root + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An office started while the machine is busy may take minutes to answer;
    // the tests wait for it rather than fail on the program's usual limit.
    qputenv("ZARN_OFFICE_START_SECONDS", "600");
    // The machine-wide settings of the test machine are never read.
    qputenv("ZARN_MACHINE_INI", (root + QStringLiteral("/machine.ini")).toUtf8());
}

QString homeFolder()
{
    return home ? home->path() : QString();
}

} // namespace zarn::test

/*
 * Reads and writes SMTP passwords in the "SMTP" section of the private secrets file, creating the
 * configuration folder first.
 */
#include "framework/net/SmtpPassword.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace zarn {

namespace {

const QString kSection = QStringLiteral("SMTP");

IniFile secrets()
{
    paths::ensureFolder(paths::configFolder());
    IniFile file(paths::secretsFile());
    file.setPrivate(true);
    return file;
}

} // namespace

QString smtpPassword(const QString& key)
{
    return secrets().value(kSection, key, QString());
}

bool setSmtpPassword(const QString& key, const QString& password)
{
    IniFile file = secrets();
    // An empty password deletes the entry, and it counts as success when there was no entry to
    // delete.
    if (password.isEmpty())
        return !file.value(kSection, key).has_value() || file.remove(kSection, key);
    return file.setValue(kSection, key, password);
}

} // namespace zarn

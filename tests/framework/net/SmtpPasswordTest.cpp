/*
 * Checks that setSmtpPassword stores a value under its key in a secrets file that no group or
 * other user can read or write. Another key reads back empty, the ini file never holds the value,
 * and setting an empty string clears it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "framework/net/SmtpPassword.h"
#include "platform/Paths.h"

namespace zarn {
namespace {

TEST(SmtpPasswordTest, KeptInTheOwnerOnlySecretsFileAndNowhereElse)
{
    // The value holds =, ; and quotes, characters that matter in key=value files, so the read-back
    // shows they survive unchanged.
    ASSERT_TRUE(setSmtpPassword(QStringLiteral("BackUpSMTPPassword"), QStringLiteral("pa=ss;word \"1\"")));
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QStringLiteral("pa=ss;word \"1\""));
    EXPECT_EQ(smtpPassword(QStringLiteral("EmailPassword")), QString());

    const QFileInfo secrets(paths::secretsFile());
    ASSERT_TRUE(secrets.exists());
    EXPECT_EQ(secrets.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QFile ini(paths::iniFile());
    // The ini file may not exist; it is checked only when it opens.
    if (ini.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(ini.readAll().contains("pa=ss"));
    }

    ASSERT_TRUE(setSmtpPassword(QStringLiteral("BackUpSMTPPassword"), QString()));
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QString());
}

} // namespace
} // namespace zarn

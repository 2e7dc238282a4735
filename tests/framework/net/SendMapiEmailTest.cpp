/*
 * Checks that SendMapiEmail passes the message to the xdg-email program on PATH as separate
 * arguments, and that it reports refusals through prompts. SetUp puts a script of that name first
 * on PATH. The script writes each argument NUL-terminated to a temporary file, then renames it to
 * the record file, so the record never appears half-written. received() waits for the record,
 * splits it and deletes it, so the next case waits for a fresh one. MapiErrorText is tested on its
 * own for the Level and prompt each code gives.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/net/SendMapiEmail.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WaitUntil.h"

namespace zarn {
namespace {

// A stand-in mail program first on PATH that writes the arguments it was
// given, one per NUL, and nothing else.
class SendMapiEmailTest : public testing::Test {
protected:
    void SetUp() override
    {
        // PATH is saved so that TearDown can restore it after this fixture and the refusal cases
        // overwrite it.
        m_path = qgetenv("PATH");
        m_record = m_dir.filePath(QStringLiteral("args"));
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-email")));
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        script.open(QIODevice::WriteOnly);
        // printf '%s\0' ends each argument with a NUL, so arguments holding spaces, quotes or
        // newlines stay distinct in the record.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" '"
                     + m_record.toUtf8() + "'\n");
        script.close();
        // Owner-executable, so the shell can run it when it is found on PATH.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + m_path);
        // Empty a.pdf and b.pdf are created, so the attachment checks find existing files.
        for (const char* name : {"a.pdf", "b.pdf"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // The arguments the mail program received (it runs detached).
    QStringList received()
    {
        (void)test::waitUntil([this] { return QFile::exists(m_record); }, "the mail program to run");
        QFile f(m_record);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<mail program never ran>")};
        QStringList args;
        for (const QByteArray& a : f.readAll().split('\0'))
            args << QString::fromUtf8(a);
        // Every argument ends in a NUL, so split leaves one empty trailing piece, which removeLast
        // drops; a record with no arguments becomes an empty list.
        args.removeLast();
        // Removing the record makes the next call wait for a new one rather than read this one.
        f.remove();
        return args;
    }

    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_record;
};

TEST_F(SendMapiEmailTest, MailProgramGetsTheMessageAsSeparateArguments)
{
    struct Case {
        const char* name;
        QString recipient, subject, text, attachments;
        QStringList expected;
    };
    // Arguments come as --utf8, --subject, --body, one --attach per file, then --to only when
    // there is a recipient. In the first case the whitespace-only text is replaced by the subject
    // and the list is trimmed. The empty piece between ";;" ends the list, so b.pdf is not
    // attached.
    const Case cases[] = {
        {"blank text sends the subject; empty piece ends the list",
         QStringLiteral("ann@example.com"),
         QStringLiteral("Zarn Backup as at Monday"),
         QStringLiteral("  "),
         QStringLiteral(" %1;;%2 ").arg(file("a.pdf"), file("b.pdf")),
         {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Zarn Backup as at Monday"),
          QStringLiteral("--body"), QStringLiteral("Zarn Backup as at Monday"), QStringLiteral("--attach"),
          file("a.pdf"), QStringLiteral("--to"), QStringLiteral("ann@example.com")}},
        {"no recipient; quotes and dashes stay data",
         {},
         QStringLiteral("MYOB \"files\""),
         QStringLiteral("--help; $(id)"),
         QStringLiteral("%1;%2").arg(file("a.pdf"), file("b.pdf")),
         {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("MYOB \"files\""),
          QStringLiteral("--body"), QStringLiteral("--help; $(id)"), QStringLiteral("--attach"), file("a.pdf"),
          QStringLiteral("--attach"), file("b.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is true here; the refusal test passes false and expects a prompt for
        // each case.
        EXPECT_EQ(SendMapiEmail(c.recipient, c.subject, c.text, c.attachments, true), Level::Done);
        EXPECT_EQ(received(), c.expected);
    }
    EXPECT_TRUE(test::prompts().messages().empty());
}

TEST_F(SendMapiEmailTest, RefusedMessagesSayWhy)
{
    QStringList many;
    // kMaxMailAttachments + 1 copies, one past the limit.
    for (int i = 0; i <= kMaxMailAttachments; ++i)
        many << file("a.pdf");
    struct Case {
        const char* name;
        QString attachments;
        QByteArray path;
        const char* message;
    };
    const Case cases[] = {
        {"missing attachment", file("gone.pdf"), {}, "MS-Mail : Attachment not found!?"},
        {"too many attachments",
         many.join(QLatin1Char(';')),
         {},
         "MS-Mail : There were too many attachments, no mail sent!?"},
        {"no mail program",
         {},
         m_dir.filePath(QStringLiteral("empty")).toUtf8(),
         "MS-Mail : Unsuccesful logon, no mail sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::prompts().clear();
        // Only the no-program case changes PATH; TearDown restores it.
        if (!c.path.isEmpty())
            qputenv("PATH", c.path);
        EXPECT_EQ(SendMapiEmail(QStringLiteral("ann@example.com"), QStringLiteral("s"), QStringLiteral("t"),
                                c.attachments, false),
                  Level::Failed);
        ASSERT_EQ(test::prompts().messages().size(), 1u);
        EXPECT_EQ(test::prompts().messages()[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(test::prompts().messages()[0].title.isEmpty());
    }
    // No record file exists, so no refused case started the mail program.
    EXPECT_FALSE(QFile::exists(m_record));
}

// 0 gives Done with no prompt, and 1 gives Failed with no prompt. 21 gives a named message, and an
// unknown code gives a generic one with the code zero-padded to eight digits, so 12345 shows as
// 00012345.
TEST(MapiErrorTextTest, CodesGiveTheirMessages)
{
    struct Case {
        long code;
        Level level;
        const char* message; // null: none shown
    };
    const Case cases[] = {
        {0, Level::Done, nullptr},
        {1, Level::Failed, nullptr},
        {21, Level::Failed, "MS-Mail : Duplicate Recipients!?"},
        {12345, Level::Failed, "MS-Send Error - 00012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        test::prompts().clear();
        EXPECT_EQ(MapiErrorText(c.code), c.level);
        if (c.message) {
            ASSERT_EQ(test::prompts().messages().size(), 1u);
            EXPECT_EQ(test::prompts().messages()[0].text, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(test::prompts().messages().empty());
        }
    }
}

} // namespace
} // namespace zarn

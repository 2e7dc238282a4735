/*
 * Tests the data-file backup: its naming helpers, BackupDataFile with each target the
 * configuration can select, the Word-template copy, e-mail by SMTP to a local test server,
 * conversion backups, and snapshots taken while another connection writes. Each test starts with a
 * fresh data file and a configuration selecting no target and no templates. It then writes the
 * settings it needs into the Config section through AppUtility. Outcomes are judged by
 * BackupDataFile's return, by the prompt recorder's messages, and by checkCopy, which tells
 * whether a copy opens soundly and counts rows with the query given. The cases show the return as
 * 1 when a copy was left on disk and 0 otherwise.
 */
#include <atomic>
#include <csignal>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include "app/AppServices.h"
#include "datafile/BackupDataFile.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/TextNote.h"
#include "framework/net/SmtpPassword.h"
#include "framework/net/TransferMonitor.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"
#include "tests/framework/net/TestServers.h"

namespace zarn::test {

namespace {

class BackupDataFileTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        // BackUpWhere is a string of target digits, as the cases use it: 0 is the data file's own
        // folder, 1 is BackUpDirectory, 2 is a CD folder and 3 is e-mail. An empty string selects
        // nothing.
        configure({{"BackUpWhere", "0"},
                   {"BackupTemplates", "0"},
                   {"BackUpDirectory", ""},
                   {"BackUpEmail", ""},
                   {"BackUpSendDirectly", "0"}});
        AppUtility().setTemplatesFolder({});
    }

    static void configure(std::initializer_list<std::pair<const char*, QString>> values)
    {
        // An ASSERT failing inside this helper returns only from the helper; the test goes on.
        for (const auto& [key, value] : values)
            ASSERT_TRUE(AppUtility().PutSetting(QStringLiteral("Config"), QString::fromUtf8(key), value));
    }

    QString makeFolder(const QString& name)
    {
        const QString path = file(name);
        // mkpath also succeeds when the folder is already there.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    static void touch(const QString& path, const QByteArray& bytes = "x")
    {
        // Parent folders are made first, so nested paths such as Court/Deep/Subpoena.dot can be
        // written in one call.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TempDataFile m_data = TempDataFile::withDefaults();
};

} // namespace

TEST_F(BackupDataFileTest, NamesCarryTheDayOrTheDate)
{
    // Daily names carry only the two-digit day of the month, so the same day in another month
    // gives the same name. Conversion names carry the full date and keep the folder. The template
    // folder is appended to the target as given, which here already ends in a slash.
    const int32_t seventh = DateTime::fromYmd(2026, 12, 7);
    EXPECT_EQ(backupFileName(QStringLiteral("/srv/law/Practice.ZRN"), seventh), QStringLiteral("Practice.ZRN.BKP.07"));
    EXPECT_EQ(conversionBackupName(QStringLiteral("/srv/law/Practice.ZRN"), DateTime::fromYmd(2026, 12, 10)),
              QStringLiteral("/srv/law/Practice.ZRN.BKP.converted 10 Dec 2026"));
    EXPECT_EQ(templateCopyFolder(QStringLiteral("/mnt/usb/"), QStringLiteral("/srv/law/Practice.ZRN")),
              QStringLiteral("/mnt/usb/Templates for Practice.ZRN Backup"));
}

TEST_F(BackupDataFileTest, SameFolderAndBackupFolderEachGetACopyAndTheTemplates)
{
    const QString templates = makeFolder(QStringLiteral("templates"));
    touch(templates + QStringLiteral("/Invoice.dot"));
    AppUtility().setTemplatesFolder(templates);
    const QString elsewhere = makeFolder(QStringLiteral("backups"));
    configure({{"BackUpWhere", "01"}, {"BackUpDirectory", elsewhere}, {"BackupTemplates", "1"}});
    const QString name = backupFileName(m_data.path(), DateTime::today());
    const QString beside = m_data.folder() + name;
    // A same-day file already beside the data file is replaced: checkCopy below finds it whole,
    // with 69 account rows.
    touch(beside, "an older backup of the same day");

    EXPECT_EQ(BackupDataFile(0, m_data.path()), 1);

    EXPECT_TRUE(prompts().messages().empty());
    // Only the copy and the template folder, no half-written files.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{name, QStringLiteral("Templates for Practice.ZRN Backup")}));
    for (const QString& copy : QStringList{beside, elsewhere + QLatin1Char('/') + name}) {
        SCOPED_TRACE(copy.toStdString());
        const CopyCheck c = checkCopy(copy, kAccounts);
        EXPECT_TRUE(c.sound);
        EXPECT_EQ(c.count, 69);
    }
    EXPECT_TRUE(QFileInfo::exists(templateCopyFolder(m_data.folder(), m_data.path()) + QStringLiteral("/Invoice.dot")));
    EXPECT_TRUE(QFileInfo::exists(templateCopyFolder(elsewhere, m_data.path()) + QStringLiteral("/Invoice.dot")));
}

// "9" is treated like an empty setting, and "1" without a BackUpDirectory fails.
TEST_F(BackupDataFileTest, TargetsThatCannotBeServedSaySo)
{
    struct Case {
        const char* where;
        const char* title;
        const char* text;
    } cases[] = {
        {"", "Backup",
         "No backup option was selected!||The data file has NOT been backed up. Please go to "
         "Tools-Configuration to set the backup options"},
        {"9", "Backup",
         "No backup option was selected!||The data file has NOT been backed up. Please go to "
         "Tools-Configuration to set the backup options"},
        {"2", "Backup Failed", "No CD Burning folder has been configured"},
        {"3", "Backup Failed",
         "No Email has been configured. Go to Configuration to sepcify what email address to "
         "send the data file to. The backup was NOT sucessful"},
        {"1", "Backup Failed", "An error occurred while trying to back up ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        prompts().clear();
        configure({{"BackUpWhere", QString::fromUtf8(c.where)}});
        EXPECT_EQ(BackupDataFile(0, m_data.path()), 0);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(lastMessage().title, QString::fromUtf8(c.title));
        EXPECT_TRUE(lastMessage().text.startsWith(QString::fromUtf8(c.text))) << lastMessage().text.toStdString();
    }
    // None of the failures leaves a file beside the data file.
    EXPECT_EQ(QDir(m_data.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Practice.ZRN")});
}

TEST_F(BackupDataFileTest, FailedCopyIsReportedAndTheOtherTargetsStillRun)
{
    const QString plain = file(QStringLiteral("plain"));
    touch(plain);
    // plain is a file, so no folder can be made below it. The BackUpDirectory copy fails, yet the
    // same-folder copy still counts and BackupDataFile returns 1.
    configure({{"BackUpWhere", "10"}, {"BackUpDirectory", plain + QStringLiteral("/below")}});
    EXPECT_EQ(BackupDataFile(0, m_data.path()), 1);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Backup Failed")});
    EXPECT_TRUE(lastMessage().text.endsWith(QStringLiteral("). The backup was NOT successful")));
    EXPECT_TRUE(checkCopy(m_data.folder() + backupFileName(m_data.path(), DateTime::today()), kAccounts).sound);
}

TEST_F(BackupDataFileTest, EmailGoesBySmtpWithThePasswordFromTheSecrets)
{
    SmtpTestServer server;
    // The password is set through setSmtpPassword, not as a Config setting, and the ini file is
    // checked below not to hold it.
    ASSERT_TRUE(setSmtpPassword(QStringLiteral("BackUpSMTPPassword"), QStringLiteral("s3cret")));
    configure({{"BackUpWhere", "3"},
               {"BackUpEmail", "offsite@example.com"},
               {"BackUpSendDirectly", "1"},
               {"BackUpSMTPFrom", "counsel@example.com"},
               {"BackUpSMTPServer", "127.0.0.1"},
               {"BackUpSMTPPort", QString::number(server.port())},
               {"BackUpSMTPUsername", "counsel"}});

    // A sent e-mail is not a copy on disk.
    EXPECT_EQ(BackupDataFile(0, m_data.path()), 0);

    EXPECT_TRUE(prompts().messages().empty());
    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    // The recipient is sent in angle brackets, as the SMTP envelope requires.
    EXPECT_EQ(mails.front().recipients, QStringList{QStringLiteral("<offsite@example.com>")});
    EXPECT_EQ(mails.front().user, QStringLiteral("counsel"));
    EXPECT_EQ(mails.front().password, QStringLiteral("s3cret"));
    EXPECT_TRUE(mails.front().data.contains("Subject: Zarn Backup as at "));
    EXPECT_TRUE(mails.front().data.contains("Backup send by Zarn"));
    EXPECT_TRUE(mails.front().data.contains("Practice.ZRN"));
    QFile ini(paths::iniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("s3cret"));
}

TEST_F(BackupDataFileTest, EmailFromTheProgramShowsTheSendingEmailWindow)
{
    // The program's own start-up wiring, as ProgramMain runs it.
    installAppServices();
    SmtpTestServer server;
    configure({{"BackUpWhere", "3"},
               {"BackUpEmail", "offsite@example.com"},
               {"BackUpSendDirectly", "1"},
               {"BackUpSMTPFrom", "counsel@example.com"},
               {"BackUpSMTPServer", "127.0.0.1"},
               {"BackUpSMTPPort", QString::number(server.port())}});
    // Seen as it shows, however briefly it stays up.
    struct ShowWatch final : QObject {
        bool shown = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Any window shown with that title and a QProgressBar sets shown; the |= keeps it set
            // once seen.
            if (auto* w = qobject_cast<QWidget*>(o); e->type() == QEvent::Show && w && w->isWindow())
                shown |= w->windowTitle() == QLatin1String("Sending Email") && w->findChild<QProgressBar*>();
            // Returning false lets every event go on to its target.
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);

    const int result = BackupDataFile(0, m_data.path());
    qApp->removeEventFilter(&watch);
    // Clears the transfer-monitor factory so it does not carry into later tests in this process.
    installTransferMonitorFactory({});

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(watch.shown);
    EXPECT_EQ(server.mails().size(), 1u);
    // The window must be gone once BackupDataFile returns.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == QLatin1String("Sending Email"));
}

TEST_F(BackupDataFileTest, ConversionBackupIsNeverOverwritten)
{
    // Mode 1 makes a conversion backup. A second run on the same day writes under another name, so
    // both copies survive.
    EXPECT_EQ(BackupDataFile(1, m_data.path()), 1);
    EXPECT_EQ(BackupDataFile(1, m_data.path()), 1);

    const QStringList copies =
        QDir(m_data.folder()).entryList({QStringLiteral("Practice.ZRN.BKP.converted *")}, QDir::Files);
    ASSERT_EQ(copies.size(), 2);
    const QString first = conversionBackupName(m_data.path(), DateTime::today());
    EXPECT_TRUE(copies.contains(QFileInfo(first).fileName()));
    for (const QString& c : copies)
        EXPECT_EQ(checkCopy(m_data.folder() + c, kAccounts).count, 69);
    EXPECT_EQ(messageTitles(), (QStringList{QStringLiteral("Backup Completed"), QStringLiteral("Backup Completed")}));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("The data file has been backed up into the file ") + first);

    prompts().clear();
    // A data file that is not there fails with a message and returns 0.
    EXPECT_EQ(BackupDataFile(1, file(QStringLiteral("Missing.ZRN"))), 0);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Backup Failed")});
    EXPECT_TRUE(lastMessage().text.startsWith(QStringLiteral("An error occurred while trying to back up(")));
}

TEST_F(BackupDataFileTest, TemplateCopyTakesWordTemplatesWithTheirFolders)
{
    const QString source = makeFolder(QStringLiteral("templates"));
    // Only files ending in .dot, in any letter case, are expected to be copied. The .docx and .txt
    // files are skipped, and subfolders are rebuilt below the target.
    for (const char* f : {"Letter.dot", "OLD.DOT", "notes.txt", "Invoice.docx", "Court/Brief.dot", "Court/readme.txt",
                          "Court/Deep/Subpoena.dot"})
        touch(source + QLatin1Char('/') + QString::fromUtf8(f));
    const QString target = file(QStringLiteral("copy"));
    QString status;

    // An empty return means nothing failed; status holds a progress line.
    EXPECT_TRUE(BackupTemplateFolder(target, source, status).isEmpty());

    QStringList copied;
    QDirIterator it(target, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copied << QDir(target).relativeFilePath(it.next());
    copied.sort();
    EXPECT_EQ(copied, (QStringList{QStringLiteral("Court/Brief.dot"), QStringLiteral("Court/Deep/Subpoena.dot"),
                                   QStringLiteral("Letter.dot"), QStringLiteral("OLD.DOT")}));
    EXPECT_TRUE(status.startsWith(QStringLiteral("Backup Template to : ")));

    const QString plain = file(QStringLiteral("plain"));
    // The target lies below a plain file, so its folder cannot be made. The return is ignored and
    // the message is checked instead.
    touch(plain);
    (void)BackupTemplateFolder(plain + QStringLiteral("/Templates"), source, status);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Create folder"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("The folder (") + plain
                  + QStringLiteral("/Templates) could not be created. The template backup has been stopped."));
}

// A volume with room for the data file's copy but not for a template: the
// template's earlier copy stays whole and the backup's message names it.
TEST_F(BackupDataFileTest, ATemplateThatDoesNotFitKeepsItsEarlierCopyAndIsNamed)
{
    // room lets the data file's copy through with 1 MiB to spare, while Receipt.dot is 1 MiB
    // larger than room and cannot fit.
    const qint64 room = QFileInfo(m_data.path()).size() + (1 << 20);
    const QString templates = makeFolder(QStringLiteral("templates"));
    touch(templates + QStringLiteral("/Letter.dot"), "letter");
    touch(templates + QStringLiteral("/Court/Receipt.dot"), QByteArray(room + (1 << 20), 'r'));
    AppUtility().setTemplatesFolder(templates);
    const QString elsewhere = makeFolder(QStringLiteral("backups"));
    configure({{"BackUpWhere", "1"}, {"BackUpDirectory", elsewhere}, {"BackupTemplates", "1"}});
    const QString copies = templateCopyFolder(elsewhere, m_data.path());
    touch(copies + QStringLiteral("/Court/Receipt.dot"), "an earlier copy");

    // Writing past `room` fails as a full volume does (EFBIG for ENOSPC).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
    // process. The limit and the handler are restored right after the call.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = rlim_t(room);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const uint8_t answer = BackupDataFile(0, m_data.path());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    // The return is 1 because the data file's copy was made. The failed template leaves the
    // earlier copy untouched and no partial file in Court.
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(checkCopy(elsewhere + QLatin1Char('/') + backupFileName(m_data.path(), DateTime::today()), kAccounts)
                    .sound);
    QFile earlier(copies + QStringLiteral("/Court/Receipt.dot"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("an earlier copy"));
    EXPECT_TRUE(QFileInfo::exists(copies + QStringLiteral("/Letter.dot")));
    EXPECT_EQ(QDir(copies + QStringLiteral("/Court")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Receipt.dot")});
    ASSERT_EQ(messageTitles(), QStringList{QStringLiteral("Backup Failed")});
    EXPECT_TRUE(lastMessage().text.startsWith(
        QStringLiteral("The data file was backed up, but these templates could not be copied into ") + copies
        + QStringLiteral(":|Court/Receipt.dot (")))
        << lastMessage().text.toStdString();
}

TEST_F(BackupDataFileTest, CopyTakenWhileAnotherConnectionWritesIsConsistent)
{
    // The writer adds notes in pairs, one transaction per pair: a copy that
    // caught half a transaction would hold an odd number of them.
    std::atomic<bool> done{false};
    std::atomic<int> pairs{0};
    // The writer runs until done is set and for at least 20 rounds. A transaction that cannot
    // begin is skipped, and pairs counts only committed pairs.
    std::thread writer([&] {
        ThreadContext ctx(m_data.path());
        for (int i = 0; !done || i < 20; ++i) {
            WriteTransaction tx(ctx);
            if (!tx)
                continue;
            TextNote a = ctx.file<TextNote>().prime();
            a.NOTETEXT = QStringLiteral("pair %1 a").arg(i);
            TextNote b = ctx.file<TextNote>().prime();
            b.NOTETEXT = QStringLiteral("pair %1 b").arg(i);
            if (ctx.file<TextNote>().insert(a) && ctx.file<TextNote>().insert(b) && tx.commit())
                ++pairs;
        }
    });
    std::vector<QString> copies;
    // Fifteen snapshots are taken on this thread while the writer loops.
    for (int i = 0; i < 15; ++i) {
        const QString copy = file(QStringLiteral("copy%1.ZRN").arg(i));
        CopyError error;
        EXPECT_TRUE(snapshotDataFile(m_data.path(), copy, false, &error)) << error.text.toStdString();
        copies.push_back(copy);
    }
    done = true;
    writer.join();
    // At least one committed pair shows the writer did write.
    EXPECT_GT(pairs.load(), 0);

    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        // The LIKE pattern limits the count to the writer's notes.
        const CopyCheck c = checkCopy(copy, "SELECT count(*) FROM \"TextNote\" WHERE \"NOTETEXT\" LIKE 'pair %'");
        EXPECT_TRUE(c.sound);
        EXPECT_EQ(c.count % 2, 0);
    }
}

} // namespace zarn::test

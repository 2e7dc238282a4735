#include "datafile/BackupDataFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <unistd.h>

#include <sqlite3.h>

#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "datafile/SideFiles.h"
#include "dictionary/TableNames.h"
#include "framework/net/EmailSenderClass.h"
#include "framework/net/SendMapiEmail.h"
#include "framework/net/SmtpPassword.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

const QString kFailed = QStringLiteral("Backup Failed");
const QString kMailedBackups = QStringLiteral("zarn-mailed-backup-");

QString setting(const char* key, const char* fallback = "")
{
    return AppUtility().GetSetting(QStringLiteral("Config"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}

QString joined(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

void status(QString& line, const QString& text)
{
    line = text;
    showProgress(ProgressWindow::BackingUp, line);
}

void copyFailed(const CopyError& e)
{
    showMessage(kFailed,
                QStringLiteral("An error occurred while trying to back up (") + e.text + QStringLiteral(" - ")
                    + QString::number(e.number) + QStringLiteral("). The backup was NOT successful"),
                Icon::Question);
}

// A copy whose error text does not name it names it here, so that with two
// targets the message says which one failed.
void copyFailed(const CopyError& e, const QString& target)
{
    copyFailed(e.text.contains(target) ? e : CopyError{target + QStringLiteral(": ") + e.text, e.number});
}

// The templates a backup could not copy, each with its reason; the copies an
// earlier backup left of them are still there.
void templatesFailed(const QString& folder, const QStringList& failed)
{
    showMessage(kFailed,
                QStringLiteral("The data file was backed up, but these templates could not be copied into ") + folder
                    + QStringLiteral(":|") + failed.join(QLatin1Char('|'))
                    + QStringLiteral("|Any earlier copy of them there was kept."),
                Icon::Exclamation);
}

// One file target: the data file and, when asked, the templates beside it.
bool backupTo(const QString& folder, const QString& dataFileName, bool withTemplates, QString& line)
{
    CopyError error;
    if (folder.trimmed().isEmpty()) {
        // An unset folder must not mean the root folder.
        copyFailed({QStringLiteral("no backup folder has been set"), 0});
        return false;
    }
    removeStalePartialFiles(folder, dataFileName);
    const QString target = joined(folder, backupFileName(dataFileName, DateTime::today()));
    if (!snapshotDataFile(dataFileName, target, true, &error)) {
        copyFailed(error, target);
        return false;
    }
    if (withTemplates) {
        const QString copies = templateCopyFolder(folder, dataFileName);
        if (const QStringList failed = BackupTemplateFolder(copies, AppUtility().TemplatesFolder(), line);
            !failed.isEmpty())
            templatesFailed(copies, failed);
    }
    return true;
}

void backupByEmail(const QString& dataFileName, QString& line)
{
    const QString to = setting("BackUpEmail");
    status(line, QStringLiteral("Backing up to email ") + to);
    if (to.trimmed().isEmpty()) {
        showMessage(kFailed,
                    QStringLiteral("No Email has been configured. Go to Configuration to sepcify what email address to "
                                   "send the data file to. The backup was NOT sucessful"),
                    Icon::Information);
        return;
    }
    const bool byMailProgram = setting("BackUpSendDirectly", "0") == QLatin1String("0");
    // The mail program reads the attachment after this returns, so its copy
    // stays (in a folder only this user can read) until the next start a day
    // later; the SMTP copy goes at once.
    QTemporaryDir outbox(QDir::tempPath() + QLatin1Char('/') + kMailedBackups + QStringLiteral("XXXXXX"));
    outbox.setAutoRemove(!byMailProgram);
    const QString attachment = joined(outbox.path(), QFileInfo(dataFileName).fileName());
    CopyError error;
    if (!outbox.isValid() || !snapshotDataFile(dataFileName, attachment, true, &error)) {
        showMessage(kFailed, QStringLiteral("There was a problem sending the data file. It has not been backed up."),
                    Icon::Information);
        return;
    }
    const QString subject = QStringLiteral("Zarn Backup as at ")
                            + Picture(QStringLiteral("@d18")).format(int64_t(DateTime::today())).trimmed();
    Level sent;
    if (byMailProgram) {
        sent = SendMapiEmailFiles(to, subject, QString(), {attachment});
    } else {
        const QString from = setting("BackUpSMTPFrom");
        sent = SendEmailFiles(to, {}, {}, from, {}, subject, QStringLiteral("Backup send by Zarn"), {attachment},
                              setting("BackUpSMTPServer"), setting("BackUpSMTPUsername"),
                              smtpPassword(QStringLiteral("BackUpSMTPPassword")), false,
                              setting("BackUpSMTPPort").toInt(), true);
    }
    if (sent != Level::Done)
        showMessage(kFailed, QStringLiteral("There was a problem sending the data file. It has not been backed up."),
                    Icon::Information);
}

uint8_t conversionBackup(const QString& dataFileName, QString* written, sqlite3* source)
{
    QString line;
    status(line, QStringLiteral("Making Conversion Backup"));
    // A conversion that failed part-way is followed by another attempt: the
    // copy of the untouched file taken first must survive it.
    removeStalePartialFiles(QFileInfo(dataFileName).absolutePath(), dataFileName);
    QString name = conversionBackupName(dataFileName, DateTime::today());
    if (QFileInfo::exists(name)) {
        const DateTime::Hms t = DateTime::toHms(DateTime::clockNow());
        const QString base = name
                             + QStringLiteral(" %1.%2.%3")
                                   .arg(t.hour, 2, 10, QLatin1Char('0'))
                                   .arg(t.minute, 2, 10, QLatin1Char('0'))
                                   .arg(t.second, 2, 10, QLatin1Char('0'));
        name = base;
        for (int n = 2; QFileInfo::exists(name); ++n)
            name = base + QStringLiteral(" (%1)").arg(n);
    }
    CopyError error;
    const bool ok =
        source ? snapshotDataFile(source, name, false, &error) : snapshotDataFile(dataFileName, name, false, &error);
    endProgress(ProgressWindow::BackingUp);
    if (!ok) {
        showMessage(kFailed,
                    QStringLiteral("An error occurred while trying to back up(") + error.text + QStringLiteral(" - ")
                        + QString::number(error.number) + QStringLiteral("). The backup was NOT successful"),
                    Icon::Question);
        return 0;
    }
    showMessage(QStringLiteral("Backup Completed"),
                QStringLiteral("The data file has been backed up into the file ") + name, Icon::Information);
    if (written)
        *written = name;
    return 1;
}

bool renameOnto(const QString& from, const QString& to, bool replace, CopyError* error)
{
    if (!replace) {
        // QFile::rename refuses an existing target.
        if (QFile::rename(from, to))
            return true;
        if (error)
            *error = {QStringLiteral("the file %1 could not be written").arg(to), 0};
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = {QString::fromLocal8Bit(std::strerror(errno)), errno};
    return false;
}

// The file to copy from. Where it may be written, the connection is an
// ordinary one, so that SQLite removes the "-wal" and "-shm" it made when it
// closes as the last one; only a read-only medium is read read-only, as the
// file lies when nobody has it open.
int openSource(const QString& from, sqlite3** db)
{
    const QByteArray file = QFile::encodeName(from);
    const QByteArray folder = QFile::encodeName(QFileInfo(from).absolutePath());
    if (::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0)
        return sqlite3_open_v2(file.constData(), db, SQLITE_OPEN_READWRITE, nullptr);
    return sqlite3_open_v2(readOnlyUri(from).constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

bool copyFailure(CopyError* error, const QString& text, int number)
{
    if (error)
        *error = {text, number};
    return false;
}

// Copies what `src` reads as "main" into a partial file beside `to`, then
// renames that onto `to`. The caller has checked `to`.
bool copyInto(sqlite3* src, const QString& to, bool replace, CopyError* error)
{
    QTemporaryFile part(partialFileTemplate(to));
    if (!part.open())
        return copyFailure(error, part.errorString(), int(part.error()));
    part.close();

    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part.fileName()).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr);
    QString text;
    if (rc == SQLITE_OK) {
        // One step over every page: the source is read in one read transaction,
        // so writers elsewhere cannot tear the copy.
        if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
            rc = sqlite3_backup_step(b, -1);
            const int finish = sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? finish : rc;
        } else {
            rc = sqlite3_errcode(dst);
        }
        // The copy carries the source's write-ahead mode in its header; a copy
        // in rollback mode opens alone, on a read-only medium as well.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        text = QString::fromUtf8(dst && sqlite3_errcode(dst) != SQLITE_OK   ? sqlite3_errmsg(dst)
                                 : src && sqlite3_errcode(src) != SQLITE_OK ? sqlite3_errmsg(src)
                                                                            : sqlite3_errstr(rc));
    if (text.isEmpty() && rc != SQLITE_OK)
        text = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(dst);
    QFile::remove(part.fileName() + QStringLiteral("-journal"));
    if (rc != SQLITE_OK)
        return copyFailure(error, text, rc);
    if (!renameOnto(part.fileName(), to, replace, error))
        return false;
    part.setAutoRemove(false);
    return true;
}

// Whether `to` may be written: absent unless replaced, and with no side file
// beside it once those of the file there are settled into it.
bool targetFree(const QString& to, bool replace, CopyError* error)
{
    if (!replace && QFileInfo::exists(to))
        return copyFailure(error, QStringLiteral("the file %1 already exists").arg(to), SQLITE_CANTOPEN);
    if (const QString side = settleSideFiles(to); !side.isEmpty())
        return copyFailure(error,
                           QStringLiteral("the file %1 lies beside %2 and would be applied to the copy").arg(side, to),
                           SQLITE_CANTOPEN);
    return true;
}

} // namespace

bool snapshotDataFile(const QString& from, const QString& to, bool replace, CopyError* error)
{
    if (!QFileInfo(from).isFile())
        return copyFailure(error, QStringLiteral("the data file %1 does not exist").arg(from), SQLITE_CANTOPEN);
    if (!targetFree(to, replace, error))
        return false;
    sqlite3* src = nullptr;
    const int rc = openSource(from, &src);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(src ? sqlite3_errmsg(src) : sqlite3_errstr(rc));
        sqlite3_close_v2(src);
        return copyFailure(error, text, rc);
    }
    sqlite3_busy_timeout(src, busyTimeout());
    const bool ok = copyInto(src, to, replace, error);
    sqlite3_close_v2(src);
    return ok;
}

bool snapshotDataFile(sqlite3* from, const QString& to, bool replace, CopyError* error)
{
    return targetFree(to, replace, error) && copyInto(from, to, replace, error);
}

QString backupFileName(const QString& dataFileName, int32_t date)
{
    return QFileInfo(dataFileName).fileName() + QStringLiteral(".BKP.")
           + QStringLiteral("%1").arg(DateTime::toYmd(date).day, 2, 10, QLatin1Char('0'));
}

QString conversionBackupName(const QString& dataFileName, int32_t date)
{
    return dataFileName + QStringLiteral(".BKP.converted ")
           + Picture(QStringLiteral("@d8")).format(int64_t(date)).trimmed();
}

QString templateCopyFolder(const QString& targetFolder, const QString& dataFileName)
{
    return joined(targetFolder,
                  QStringLiteral("Templates for ") + QFileInfo(dataFileName).fileName() + QStringLiteral(" Backup"));
}

namespace {

const QRegularExpression& backupEnding()
{
    static const QRegularExpression ending(QStringLiteral("\\.BKP(\\.\\d\\d|\\.converted .*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return ending;
}

} // namespace

bool isBackupFileName(const QString& name)
{
    return backupEnding().match(QFileInfo(name).fileName()).hasMatch();
}

QString dataFileNameOfBackup(const QString& backup)
{
    QString name = QFileInfo(backup).absoluteFilePath();
    const QRegularExpressionMatch m = backupEnding().match(name);
    if (m.hasMatch())
        name.truncate(m.capturedStart());
    return name;
}

uint8_t BackupDataFile(uint8_t conversion)
{
    return BackupDataFile(conversion, practiceSession().DataFileName);
}

uint8_t BackupDataFile(uint8_t conversion, const QString& dataFileName, QString* written, sqlite3* source)
{
    if (conversion)
        return conversionBackup(dataFileName, written, source);

    const QString where = setting("BackUpWhere", "0");
    const bool withTemplates = setting("BackupTemplates", "1") == QLatin1String("1");
    uint8_t answer = 0;
    QString line;
    if (where.contains(QLatin1Char('0'))) {
        status(line, QStringLiteral("Backing up to same folder"));
        if (backupTo(QFileInfo(dataFileName).absolutePath(), dataFileName, withTemplates, line))
            answer = 1;
    }
    if (where.contains(QLatin1Char('1'))) {
        const QString folder = setting("BackUpDirectory");
        status(line, QStringLiteral("Backing up to ") + folder);
        if (backupTo(folder, dataFileName, withTemplates, line))
            answer = 1;
    }
    if (where.contains(QLatin1Char('2'))) {
        status(line, QStringLiteral("Backing up to CD Burning folder"));
        showMessage(kFailed, QStringLiteral("No CD Burning folder has been configured"), Icon::Information);
    }
    if (where.contains(QLatin1Char('3')))
        backupByEmail(dataFileName, line);
    endProgress(ProgressWindow::BackingUp);
    if (!where.contains(QLatin1Char('0')) && !where.contains(QLatin1Char('1')) && !where.contains(QLatin1Char('2'))
        && !where.contains(QLatin1Char('3')))
        showMessage(QStringLiteral("Backup"),
                    QStringLiteral("No backup option was selected!||The data file has NOT been backed up. Please go to "
                                   "Tools-Configuration to set the backup options"),
                    Icon::Question);
    return answer;
}

namespace {

// The folder's path with links resolved, also for a folder not made yet.
QString cleanAbsolute(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(path) && path != QLatin1String("/")) {
        rest = QLatin1Char('/') + QFileInfo(path).fileName() + rest;
        path = QFileInfo(path).absolutePath();
    }
    return QDir::cleanPath(QFileInfo(path).canonicalFilePath() + rest);
}

// Copies one template beside its target and renames it onto the target, so
// that the copy an earlier backup left goes only once the new one is whole.
bool copyTemplate(const QString& from, const QString& target, QString* why)
{
    QString partial;
    {
        QTemporaryFile reserve(partialFileTemplate(target));
        if (!reserve.open()) {
            *why = reserve.errorString();
            return false;
        }
        partial = reserve.fileName();
    } // removed: copyUserFile makes a new file only
    if (!copyUserFile(from, partial, why)) {
        QFile::remove(partial);
        return false;
    }
    CopyError error;
    if (!renameOnto(partial, target, true, &error)) {
        QFile::remove(partial);
        *why = error.text;
        return false;
    }
    return true;
}

// `skip` is the top target folder: when it lies inside the source, the copy
// must not walk into its own output.
void copyTemplates(const QString& targetFolder, const QString& sourceFolder, const QString& skip, QString& line,
                   QStringList& failed)
{
    if (sourceFolder.trimmed().isEmpty() || cleanAbsolute(sourceFolder) == skip)
        return;
    const QDir source(sourceFolder);
    const QFileInfoList files = source.entryInfoList({QStringLiteral("*.dot")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : files) {
        const QString target = joined(targetFolder, f.fileName());
        if (!targetFolder.isEmpty() && !QFileInfo(targetFolder).isDir()) {
            status(line, QStringLiteral("Create Folder : ") + targetFolder);
            if (AppUtility().CreateFolderTree(targetFolder) != Level::Done) {
                showMessage(QStringLiteral("Create folder"),
                            QStringLiteral("The folder (") + targetFolder
                                + QStringLiteral(") could not be created. The template backup has been stopped."),
                            Icon::Information);
                break;
            }
        }
        // A plain copy of an open data file would drop the locks on it.
        if (isOpenDataFile(f.absoluteFilePath()) || isOpenDataFile(target))
            continue;
        status(line, QStringLiteral("Backup Template to : ") + target);
        if (QString why; !copyTemplate(f.absoluteFilePath(), target, &why))
            failed << QDir(skip).relativeFilePath(cleanAbsolute(target)) + QStringLiteral(" (") + why
                          + QLatin1Char(')');
    }
    for (const QFileInfo& d : source.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        copyTemplates(joined(targetFolder, d.fileName()), d.absoluteFilePath(), skip, line, failed);
}

} // namespace

QStringList BackupTemplateFolder(const QString& targetFolder, const QString& sourceFolder, QString& line)
{
    QStringList failed;
    copyTemplates(targetFolder, sourceFolder, cleanAbsolute(targetFolder), line, failed);
    return failed;
}

void removeOldMailedBackups()
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& d :
         temp.entryInfoList({kMailedBackups + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (d.isSymLink() || d.ownerId() != ::geteuid() || d.lastModified() > dayAgo)
            continue;
        QDir(d.absoluteFilePath()).removeRecursively();
    }
}

} // namespace zarn

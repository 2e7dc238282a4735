#include "datafile/SideFiles.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include "dictionary/OpenFiles.h"
#include "dictionary/TableNames.h"

namespace zarn {

namespace {

const QLatin1String kPartial(".partial-");

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // EPERM: the process exists but belongs to somebody else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether the header says the file is written through a rollback journal
// (its read and write versions are 1; 2 is WAL), read through SQLite's own
// descriptor: this process may have the file open.
bool inRollbackMode(const QByteArray& immutableUri)
{
    bool rollback = false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(immutableUri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_file* file = nullptr;
        unsigned char versions[2] = {};
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods
            && file->pMethods->xRead(file, versions, 2, 18) == SQLITE_OK)
            rollback = versions[0] == 1 && versions[1] == 1;
    }
    sqlite3_close_v2(db);
    return rollback;
}

} // namespace

QString sideFileBeside(const QString& path)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side) || QFileInfo(side).isSymLink())
            return side;
    }
    return {};
}

QByteArray readOnlyUri(const QString& path)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    // A journal left by a crash must be rolled back first: SQLite does that.
    // A file in rollback-journal mode has nothing beside it between the
    // writes of the stations that share it, so it is read under their locks.
    if (sideFileBeside(path).isEmpty() && !inRollbackMode(uri + "?immutable=1"))
        uri += "?immutable=1";
    return uri;
}

Recovery recoverStoppedWrite(const QString& path)
{
    Recovery out;
    sqlite3* db = nullptr;
    out.code = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                               SQLITE_OPEN_READWRITE, nullptr);
    if (db) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeout());
    }
    auto run = [&](const char* sql) {
        out.code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (out.code != SQLITE_OK)
            out.code = sqlite3_extended_errcode(db);
    };
    // The first read rolls a hot journal back, or recovers a "-wal".
    if (out.code == SQLITE_OK)
        run("SELECT count(*) FROM sqlite_schema");
    // A journal that is still there was not hot, and SQLite passes over it at
    // every open without removing it. Leaving a persistent journal for
    // deleted ones has SQLite remove it, under the file's write lock, so
    // never while another writer uses it. Only in rollback mode: leaving WAL
    // mode would rewrite the file.
    if (out.code == SQLITE_OK && QFileInfo::exists(path + QStringLiteral("-journal"))) {
        sqlite3_stmt* mode = nullptr;
        bool wal = true;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
            && sqlite3_step(mode) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
        sqlite3_finalize(mode);
        if (!wal)
            run("PRAGMA journal_mode=PERSIST; PRAGMA journal_mode=DELETE");
    }
    if (out.code != SQLITE_OK) {
        out.systemErrno = db ? sqlite3_system_errno(db) : 0;
        out.text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(out.code));
    }
    sqlite3_close_v2(db);
    return out;
}

QString settleSideFiles(const QString& path)
{
    if (sideFileBeside(path).isEmpty())
        return {};
    // What cannot be settled now stays, and is named.
    if (QFileInfo(path).isFile() && !isOpenInThisProcess(path))
        (void)recoverStoppedWrite(path);
    return sideFileBeside(path);
}

bool sideFilesInUse(const QString& path)
{
    // A process with the file open holds a read lock on byte 128 of the
    // "-shm" (SQLite's sign that the index is live) for as long as it has it.
    const int fd = ::open(QFile::encodeName(path + QStringLiteral("-shm")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void removeSideFilesOfFailedOpen(const QString& path)
{
    // The probe of sideFilesInUse opens and closes the "-shm": never on a
    // file this process has open, whose locks that close would drop.
    if (isOpenInThisProcess(path) || sideFilesInUse(path) || QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        return;
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

void removeWithSideFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

QString partialFileTemplate(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + kPartial
           + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
}

void removeStalePartialFiles(const QString& folder, const QString& dataFileName)
{
    const QString base = QFileInfo(dataFileName).fileName();
    // The first writer's id: a partial file may be built inside another
    // (make-practice builds its practice in one, and the create in that).
    static const QRegularExpression writer(QStringLiteral("\\.partial-(\\d+)-[^/]*$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        qsizetype dots = 0;
        while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
            ++dots;
        if (dots == 0 || QStringView(name).mid(dots).left(base.size()) != base)
            continue;
        const QRegularExpressionMatch m = writer.match(name);
        if (m.hasMatch() && !isRunning(m.captured(1).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace zarn

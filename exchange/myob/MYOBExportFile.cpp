#include "exchange/myob/MYOBExportFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace zarn {

namespace {

// The characters of 0x80..0x9F; 0 where the code page has none.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QByteArray toWindows1252(QStringView text, int* replaced)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 32 && byte < 0; ++k)
            if (kHigh[k] != 0 && kHigh[k] == c)
                byte = 0x80 + k;
        if (byte < 0) {
            out.append('?');
            if (replaced)
                ++*replaced;
        } else {
            out.append(char(byte));
        }
    }
    return out;
}

MYOBExportFile::~MYOBExportFile()
{
    if (isOpen())
        discard();
    closeFiles();
}

QString MYOBExportFile::path() const
{
    return QDir(m_folder).filePath(m_name);
}

bool MYOBExportFile::create(const QString& folder, const QString& name, QString* error)
{
    if (isOpen())
        discard();
    closeFiles();
    m_folder = folder;
    m_name = name;
    m_replaced = 0;
    m_buffer.clear();
    m_dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        *error = systemError(errno);
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempName =
            "." + QFile::encodeName(name) + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::openat(m_dirFd, m_tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    *error = systemError(errno);
    // A file of this kind left by an earlier run would pass for this run's.
    ::unlinkat(m_dirFd, QFile::encodeName(name).constData(), 0);
    closeFiles();
    return false;
}

bool MYOBExportFile::flush(QString* error)
{
    if (!writeAll(m_fd, m_buffer.constData(), m_buffer.size())) {
        *error = systemError(errno);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool MYOBExportFile::append(const QString& line, QString* error)
{
    if (!isOpen()) {
        *error = systemError(EBADF);
        return false;
    }
    m_buffer += toWindows1252(line, &m_replaced);
    m_buffer += "\r\n";
    return m_buffer.size() < 65536 || flush(error);
}

bool MYOBExportFile::commit(QString* error)
{
    if (!isOpen()) {
        *error = systemError(EBADF);
        return false;
    }
    if (!flush(error))
        return false;
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        m_fd = -1;
        *error = systemError(errno);
        return false;
    }
    m_fd = -1;
    // renameat replaces a symbolic link of the final name, never its target.
    if (::renameat(m_dirFd, m_tempName.constData(), m_dirFd, QFile::encodeName(m_name).constData()) != 0) {
        *error = systemError(errno);
        ::unlinkat(m_dirFd, m_tempName.constData(), 0);
        m_tempName.clear();
        return false;
    }
    m_tempName.clear();
    ::fsync(m_dirFd);
    closeFiles();
    return true;
}

void MYOBExportFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_dirFd >= 0) {
        if (!m_tempName.isEmpty())
            ::unlinkat(m_dirFd, m_tempName.constData(), 0);
        // A file of this kind left by an earlier run would pass for this run's.
        ::unlinkat(m_dirFd, QFile::encodeName(m_name).constData(), 0);
    }
    m_tempName.clear();
    m_buffer.clear();
    closeFiles();
}

void MYOBExportFile::closeFiles()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
}

namespace {

QByteArray pathBytes(const QString& path)
{
    return QFile::encodeName(path);
}

bool processRunning(qint64 pid)
{
    // EPERM: the process exists but belongs to somebody else.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// One of the seven files, or a writer's temporary of one.
bool isPostFile(const QString& name)
{
    for (const QString& file : MYOBPostFolder::postFileNames())
        if (name == file || name.startsWith(u'.' + file + QStringLiteral(".tmp")))
            return true;
    return false;
}

// Moves `from` to `to` unless something is there already.
bool moveWithoutReplacing(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, pathBytes(from).constData(), AT_FDCWD, pathBytes(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a link fails on a namesake.
    if (::link(pathBytes(from).constData(), pathBytes(to).constData()) == 0)
        return ::unlink(pathBytes(from).constData()) == 0;
    struct stat st {};
    return ::lstat(pathBytes(to).constData(), &st) != 0 && errno == ENOENT
           && ::rename(pathBytes(from).constData(), pathBytes(to).constData()) == 0;
}

bool sameEntry(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::lstat(pathBytes(a).constData(), &sa) == 0 && ::lstat(pathBytes(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Empties a post's folder: its files go, anything else (what a user kept in
// the export folder) is moved into `folder`, or dropped where `folder` has a
// link to the very same file; the folder itself goes when nothing is left in
// it. What cannot move stays for the next post to try.
void emptyInto(const QString& from, const QString& folder)
{
    const QDir dir(from);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QString there = QDir(folder).filePath(name);
        if (isPostFile(name) || sameEntry(path, there))
            ::unlink(pathBytes(path).constData());
        else
            moveWithoutReplacing(path, there);
    }
    ::rmdir(pathBytes(from).constData());
}

// Links what a user keeps in `folder` (files and links; a folder cannot be)
// into the post's folder, so that it is in the export folder before and
// after the swap.
void linkUsersFiles(const QString& folder, const QString& post)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (!isPostFile(name))
            ::link(pathBytes(dir.filePath(name)).constData(), pathBytes(QDir(post).filePath(name)).constData());
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The folders that killed posts left beside `folder`: ".NAME.post-PID-…"
// (a post's own, swapped in or not) and ".NAME.old-PID-…" (the export folder
// put aside by a swap made in two renames).
void recoverKilledPosts(const QString& folder)
{
    const QFileInfo info(folder);
    const QDir parent(info.absolutePath());
    const QRegularExpression left(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName())
                                  + QStringLiteral("\\.(post|old)-(\\d+)-[^/]+$"));
    const QStringList names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = left.match(name);
        if (!m.hasMatch() || processRunning(m.captured(2).toLongLong()))
            continue;
        const QString path = parent.filePath(name);
        // Killed between the two renames: the export folder was put aside and
        // the post never took its place.
        if (m.captured(1) == QLatin1String("old") && !QFileInfo::exists(folder)) {
            ::rename(pathBytes(path).constData(), pathBytes(folder).constData());
            continue;
        }
        emptyInto(path, folder);
    }
}

QString madeFolder(const QString& folder, const char* kind, QString* error)
{
    const QFileInfo info(folder);
    QByteArray name =
        pathBytes(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QLatin1String(kind)
                  + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data())) {
        *error = systemError(errno);
        return {};
    }
    return QFile::decodeName(name);
}

} // namespace

const QStringList& MYOBPostFolder::postFileNames()
{
    static const QStringList names{QStringLiteral("ACCOUNT.TXT"),    QStringLiteral("CUSTCARD.TXT"),
                                   QStringLiteral("TBSALE.TXT"),     QStringLiteral("RECEIVEPAY.TXT"),
                                   QStringLiteral("SPENDMONEY.TXT"), QStringLiteral("RECEIVEMONEY.TXT"),
                                   QStringLiteral("GENERAL.TXT")};
    return names;
}

bool MYOBPostFolder::begin(const QString& folder, QString* error)
{
    discard();
    m_committed = false;
    // The folder the user named, wherever it really is: a link to it stays a link.
    m_folder = QFileInfo(folder).canonicalFilePath();
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        *error = systemError(ENOENT);
        return false;
    }
    recoverKilledPosts(m_folder);
    m_post = madeFolder(m_folder, "post", error);
    if (m_post.isEmpty())
        return false;
    // The new folder keeps the access the export folder has.
    struct stat st {};
    if (::stat(pathBytes(m_folder).constData(), &st) == 0)
        ::chmod(pathBytes(m_post).constData(), st.st_mode & 07777);
    return true;
}

bool MYOBPostFolder::commit(QString* error)
{
    if (m_post.isEmpty() || m_committed) {
        *error = systemError(EBADF);
        return false;
    }
    linkUsersFiles(m_folder, m_post);
    if (!syncFolder(m_post)) {
        *error = systemError(errno);
        return false;
    }
    QString old = m_post;
    if (::renameat2(AT_FDCWD, pathBytes(m_post).constData(), AT_FDCWD, pathBytes(m_folder).constData(), RENAME_EXCHANGE)
        != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            *error = systemError(errno);
            return false;
        }
        // A file system that cannot swap: the export folder is put aside and
        // the post renamed in; a post killed between the two is undone by
        // the next one.
        old = madeFolder(m_folder, "old", error);
        if (old.isEmpty())
            return false;
        if (::rename(pathBytes(m_folder).constData(), pathBytes(old).constData()) != 0) {
            *error = systemError(errno);
            ::rmdir(pathBytes(old).constData());
            return false;
        }
        if (::rename(pathBytes(m_post).constData(), pathBytes(m_folder).constData()) != 0) {
            *error = systemError(errno);
            ::rename(pathBytes(old).constData(), pathBytes(m_folder).constData());
            return false;
        }
    }
    m_committed = true;
    syncFolder(QFileInfo(m_folder).absolutePath());
    if (swapped)
        swapped();
    emptyInto(old, m_folder);
    m_post.clear();
    return true;
}

void MYOBPostFolder::discard()
{
    if (!m_committed && !m_post.isEmpty())
        emptyInto(m_post, m_folder);
    m_post.clear();
}

MYOBFolderLock::Result MYOBFolderLock::lock(const QString& folder, QString* error)
{
    unlock();
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = systemError(errno);
        return Result::Failed;
    }
    // flock locks belong to the open folder, so a second run in this process
    // is kept out as well as one in another process.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        *error = systemError(err);
        return err == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    return Result::Locked;
}

void MYOBFolderLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace zarn

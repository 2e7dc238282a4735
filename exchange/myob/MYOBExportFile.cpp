#include "exchange/myob/MYOBExportFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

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

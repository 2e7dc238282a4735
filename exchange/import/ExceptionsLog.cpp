/*
 * Writes the import's exceptions log as UTF-8 lines ending in CR LF. open() recreates the file at
 * the given path and keeps it as a stdio stream, and close() ends it; the destructor also calls
 * close(). header() and entry() both go through write(), which cuts the text, adds the line end
 * and flushes. Only entry() advances the count that entries() reports, and open() resets it.
 */
#include "exchange/import/ExceptionsLog.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace zarn {

namespace {

constexpr int kEntryWidth = 2000;

} // namespace

ExceptionsLog::~ExceptionsLog()
{
    close();
}

QString ExceptionsLog::pathFor(const QString& dataFile)
{
    return QFileInfo(dataFile).absolutePath() + QStringLiteral("/Exceptions.txt");
}

bool ExceptionsLog::open(const QString& path)
{
    // Closing first lets open() be called again on the same object without leaving the earlier
    // stream open.
    close();
    m_path = path;
    m_entries = 0;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is found and unlinked rather than
    // followed to its target.
    if (::lstat(name.constData(), &st) == 0) {
        // A folder of that name is not ours to remove.
        if (S_ISDIR(st.st_mode) || ::unlink(name.constData()) != 0) {
            m_error = S_ISDIR(st.st_mode) ? QStringLiteral("A folder has that name")
                                          : QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    // With O_EXCL and O_NOFOLLOW, creation fails if anything appears under the name between the
    // unlink and this call, instead of writing through it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    return true;
}

void ExceptionsLog::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void ExceptionsLog::header(const QString& text)
{
    write(text);
}

void ExceptionsLog::entry(const QString& text)
{
    ++m_entries;
    write(text);
}

void ExceptionsLog::write(const QString& text)
{
    if (!m_file)
        return;
    // The width is counted in UTF-16 code units before encoding, so a line may take more than
    // kEntryWidth bytes once it is UTF-8.
    QByteArray line = text.left(kEntryWidth).toUtf8();
    line += "\r\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), m_file);
    // Each line is handed to the system at once, so the file shows it even if the process ends
    // before close().
    std::fflush(m_file);
}

} // namespace zarn

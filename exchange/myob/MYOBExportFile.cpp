#include "exchange/myob/MYOBExportFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include "platform/UserFiles.h"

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

QString thisStation()
{
    QString user = qEnvironmentVariable("USER");
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        user = QString::fromLocal8Bit(pw->pw_name);
    return user + QStringLiteral(" on ") + QSysInfo::machineHostName();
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

// The folder's record of the post under way.
constexpr char kRecord[] = ".zarn-myob-post";

QByteArray nameBytes(const QString& name)
{
    return QFile::encodeName(name);
}

bool existsAt(int dirFd, const QString& name)
{
    struct stat st {};
    return ::fstatat(dirFd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes a name; one that is not there is no failure.
bool removeAt(int dirFd, const QString& name)
{
    return ::unlinkat(dirFd, nameBytes(name).constData(), 0) == 0 || errno == ENOENT;
}

bool renameAt(int dirFd, const QString& from, const QString& to)
{
    return ::renameat(dirFd, nameBytes(from).constData(), dirFd, nameBytes(to).constData()) == 0;
}

// Renames `from` to `to`, never over a file already there: where the file
// system cannot promise that, `to` is looked at first. 0, or -1 with errno
// set (EEXIST where `to` is there).
int renameNoReplace(int dirFd, const QString& from, const QString& to)
{
    const QByteArray f = nameBytes(from), t = nameBytes(to);
    if (::renameat2(dirFd, f.constData(), dirFd, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (existsAt(dirFd, to)) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dirFd, f.constData(), dirFd, t.constData());
}

QString stagedOf(const QString& name, const QString& id)
{
    return u'.' + name + QStringLiteral(".new-") + id;
}

QString keptOf(const QString& name, const QString& id)
{
    return u'.' + name + QStringLiteral(".old-") + id;
}

// A second link to the post's file, made before it goes under its name.
QString linkOf(const QString& name, const QString& id)
{
    return u'.' + stagedOf(name, id) + QStringLiteral(".tmplink");
}

// What a name holds on the disk, so that two names are known as one file;
// nullopt when nothing is there.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> idAt(int dirFd, const QString& name)
{
    struct stat st {};
    if (::fstatat(dirFd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<MYOBFileMark> markAt(int dirFd, const QString& name)
{
    struct stat st {};
    if (::fstatat(dirFd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return MYOBFileMark{quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

// What `name` holds, read whole; nullopt where nothing is there, or it is no
// plain file. A file that cannot be read answers an empty digest; an open
// data file is never read (a descriptor of it closed here would drop the
// process's locks on it).
std::optional<MYOBFileSum> sumAt(int dirFd, const QString& folder, const QString& name)
{
    struct stat st {};
    if (::fstatat(dirFd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (isOpenDataFile(QDir(folder).filePath(name)))
        return MYOBFileSum{qint64(st.st_size), {}};
    const int fd = ::openat(dirFd, nameBytes(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional(MYOBFileSum{qint64(st.st_size), {}});
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    qint64 size = 0;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) {
            hash.addData(QByteArrayView(buffer, n));
            size += n;
        }
    ::close(fd);
    if (n < 0)
        return MYOBFileSum{qint64(st.st_size), {}};
    return MYOBFileSum{size, hash.result().toHex()};
}

// Whether the file `name` holds is provably `sum`'s.
bool holdsSum(int dirFd, const QString& folder, const QString& name, const MYOBFileSum& sum)
{
    if (sum.digest.isEmpty())
        return false;
    const std::optional<MYOBFileSum> now = sumAt(dirFd, folder, name);
    return now && *now == sum;
}

// The record's format: what this version writes, and knows how to read.
constexpr int kFormat = 2;
constexpr char kFormatLine[] = "zarn-myob-post ";

// "TBSALE.TXT:inode:size:modified" for each file marked, a space between.
QByteArray marksText(const std::map<QString, MYOBFileMark>& marks)
{
    QByteArrayList out;
    for (const auto& [name, m] : marks)
        out << name.toUtf8() + ':' + QByteArray::number(m.inode) + ':' + QByteArray::number(m.size) + ':'
                   + QByteArray::number(m.modified);
    return out.join(' ');
}

// "TBSALE.TXT:size:digest" for each file summed, a space between; a name
// alone for a file that could not be read.
QByteArray sumsText(const std::map<QString, MYOBFileSum>& sums)
{
    QByteArrayList out;
    for (const auto& [name, sum] : sums)
        out << (sum.digest.isEmpty() ? name.toUtf8()
                                     : name.toUtf8() + ':' + QByteArray::number(sum.size) + ':' + sum.digest);
    return out.join(' ');
}

// The folder's record: its format, the post's id, station, data file and
// stage ("writing" while the files are written; "placed" once every one is
// whole, from when they may start to replace the last post's; "ended"), with
// the files written and the entries they hold, then "end", so a record cut
// off is never taken for a whole one. Texts are percent-encoded, each on its
// line. An earlier version passes over the sums, and knows the files by their
// marks as it did.
QByteArray recordText(const MYOBPostRecord& r)
{
    QStringList entryTexts;
    for (int32_t e : r.entries)
        entryTexts << QString::number(e);
    return kFormatLine + QByteArray::number(kFormat) + "\npost " + r.id.toUtf8() + "\nstation "
           + r.station.toUtf8().toPercentEncoding(" @") + "\ndatafile " + r.dataFile.toUtf8().toPercentEncoding(" /")
           + "\nstage " + r.stage.toUtf8() + "\nwritten " + r.written.join(u' ').toUtf8() + "\nlinked "
           + r.linked.join(u' ').toUtf8() + "\nmarks " + marksText(r.marks)
           + (r.summed ? "\nsums " + sumsText(r.sums) + "\nlastsums " + sumsText(r.lastSums) : QByteArray()) + "\ndate "
           + QByteArray::number(r.date) + "\nentries " + entryTexts.join(u' ').toUtf8() + "\nend\n";
}

// A record as read: nullopt `record` with `unreadable` saying why.
struct ReadRecord {
    std::optional<MYOBPostRecord> record;
    QString unreadable;
    bool laterVersion = false;
    QString station; // of a record of a later version, where it names one
};

ReadRecord parseRecord(const QByteArray& bytes)
{
    ReadRecord out;
    MYOBPostRecord r;
    r.format = 1; // records before the format line named no data file
    bool ended = false, numbersRead = true;
    QStringList keys;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        if (ended) {
            out.unreadable = QStringLiteral("it holds more than one record");
            return out;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = blank < 0 ? line : line.left(blank);
        const QByteArray raw = blank < 0 ? QByteArray() : line.mid(blank + 1);
        const QString value = QString::fromUtf8(raw);
        keys << QString::fromLatin1(key);
        bool ok = true;
        if (key == QByteArray(kFormatLine).trimmed())
            r.format = raw.toInt(&ok);
        else if (key == "post")
            r.id = value;
        else if (key == "station")
            r.station = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        else if (key == "datafile")
            r.dataFile = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        else if (key == "stage")
            r.stage = value;
        else if (key == "written")
            r.written = value.split(u' ', Qt::SkipEmptyParts);
        else if (key == "linked")
            r.linked = value.split(u' ', Qt::SkipEmptyParts);
        else if (key == "marks") {
            r.marked = true;
            for (const QString& one : value.split(u' ', Qt::SkipEmptyParts)) {
                const QStringList parts = one.split(u':');
                bool inode = false, size = false, modified = false;
                const MYOBFileMark m{parts.value(1).toULongLong(&inode), parts.value(2).toLongLong(&size),
                                     parts.value(3).toLongLong(&modified)};
                ok = ok && parts.size() == 4 && inode && size && modified;
                r.marks[parts.value(0)] = m;
            }
        } else if (key == "sums" || key == "lastsums") {
            r.summed = true;
            static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
            std::map<QString, MYOBFileSum>& into = key == "sums" ? r.sums : r.lastSums;
            for (const QString& one : value.split(u' ', Qt::SkipEmptyParts)) {
                const QStringList parts = one.split(u':');
                MYOBFileSum sum;
                if (parts.size() == 3) {
                    bool size = false;
                    sum.size = parts[1].toLongLong(&size);
                    sum.digest = parts[2].toLatin1();
                    ok = ok && size && sum.size >= 0 && digest.match(parts[2]).hasMatch();
                } else {
                    // Only the last post's file may have been there unread.
                    ok = ok && parts.size() == 1 && key == "lastsums";
                }
                into[parts.value(0)] = sum;
            }
        } else if (key == "date")
            r.date = raw.isEmpty() ? 0 : raw.toInt(&ok);
        else if (key == "entries")
            for (const QString& e : value.split(u' ', Qt::SkipEmptyParts)) {
                r.entries.push_back(e.toInt(&ok));
                numbersRead = numbersRead && ok;
            }
        else if (key == "end")
            ended = true;
        numbersRead = numbersRead && ok;
    }
    if (r.format > kFormat) {
        out.unreadable = QStringLiteral("it was written by a later version of Zarn");
        out.laterVersion = true;
        out.station = r.station;
        return out;
    }
    static const QRegularExpression id(QStringLiteral("^[a-z0-9]{1,16}$"));
    if (bytes.trimmed().isEmpty())
        out.unreadable = QStringLiteral("it is empty");
    else if (r.format < 1 || !keys.contains(QStringLiteral("post")) || !id.match(r.id).hasMatch())
        out.unreadable = QStringLiteral("it is not a record of a post");
    else if ((r.format >= 2 && !ended) || !keys.contains(QStringLiteral("stage"))
             || (r.format >= 2 && !keys.contains(QStringLiteral("entries"))) || !numbersRead)
        out.unreadable = QStringLiteral("it is cut off or damaged");
    else if (r.stage != QLatin1String("writing") && r.stage != QLatin1String("placed")
             && r.stage != QLatin1String("ended"))
        out.unreadable = QStringLiteral("its stage \"%1\" is not one this version of Zarn knows").arg(r.stage.left(40));
    else {
        QStringList names = r.written + r.linked;
        for (const auto& [name, m] : r.marks)
            names << name;
        for (const auto* sums : {&r.sums, &r.lastSums})
            for (const auto& [name, sum] : *sums)
                names << name;
        for (const QString& name : names)
            if (!MYOBPostFolder::postFileNames().contains(name))
                out.unreadable = QStringLiteral("it names a file that is not one of a post's");
    }
    if (out.unreadable.isEmpty())
        out.record = std::move(r);
    return out;
}

// What the record's name (`entry`) holds that this program cannot read as
// its own record, after `err`: a folder, a link, another user's file.
QString unusableRecord(int dirFd, const char* entry, int err)
{
    struct stat st {};
    if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("it is a folder");
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("it is a symbolic link");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a plain file");
        if (st.st_uid != ::geteuid())
            return QStringLiteral("it belongs to another user (") + systemError(err) + u')';
    }
    return systemError(err);
}

// The record in the folder (or one kept beside it, `entry`): nothing, with
// *error empty, when there is none; *error set, saying what it is, when it
// cannot be read from the disk.
ReadRecord readRecord(int dirFd, QString* error, const char* entry = kRecord)
{
    error->clear();
    // The program's own small file in the folder, never one a user names.
    const int fd = ::openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            *error = unusableRecord(dirFd, entry, errno);
        return {};
    }
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    // A record is a few lines: more than that is no record of ours.
    while (((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) && bytes.size() < (1 << 24))
        if (n > 0)
            bytes.append(buffer, n);
    const int err = errno;
    ::close(fd);
    if (n < 0) {
        *error = unusableRecord(dirFd, entry, err);
        return {};
    }
    return parseRecord(bytes);
}

// Writes the record whole under a hidden name, then renames it over the
// last; without `replace`, only where there is none (false, EEXIST, else).
bool writeRecord(int dirFd, const MYOBPostRecord& r, QString* error, bool replace = true)
{
    const QByteArray bytes = recordText(r);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QByteArray(kRecord) + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!written
        || (replace ? ::renameat(dirFd, temp.constData(), dirFd, kRecord)
                    : ::renameat2(dirFd, temp.constData(), dirFd, kRecord, RENAME_NOREPLACE))
               != 0) {
        *error = systemError(written ? errno : err);
        ::unlinkat(dirFd, temp.constData(), 0);
        return false;
    }
    ::fsync(dirFd);
    return true;
}

// The hidden files of the post `id` (its files being written, its files
// written, and with `kept` the last post's kept) and the temporaries of records.
bool isLeftBy(const QString& entry, const QString& id, bool kept)
{
    if (entry.startsWith(QLatin1String(kRecord) + QStringLiteral(".tmp")))
        return true;
    for (const QString& name : MYOBPostFolder::postFileNames()) {
        const QString staged = stagedOf(name, id);
        if (entry == staged || entry.startsWith(u'.' + staged + QStringLiteral(".tmp"))
            || (kept && entry == keptOf(name, id)))
            return true;
    }
    return false;
}

void removeLeftovers(int dirFd, const QString& folder, const QString& id, bool kept)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (isLeftBy(entry, id, kept))
            removeAt(dirFd, entry);
}

enum class Ending { Finished, Undone };

// The post `r` is over: its hidden files go (once undone, never a copy of
// the last post's file still set aside: the undo left it beside its name
// for the user), then the folder's record, unless it names another post by
// now or none (the post ended elsewhere meanwhile, and what comes there
// next is another's). With `endedBy` the record stays, as the post's end by
// that station (see MYOBPostFolder::endedBy).
bool endPost(int dirFd, const QString& folder, const MYOBPostRecord& r, Ending how, const QString& endedBy,
             QString* error)
{
    removeLeftovers(dirFd, folder, r.id, how == Ending::Finished);
    ::fsync(dirFd);
    QString unread;
    if (const ReadRecord now = readRecord(dirFd, &unread); !now.record || now.record->id != r.id)
        return true;
    if (!endedBy.isEmpty()) {
        MYOBPostRecord ended;
        ended.format = kFormat;
        ended.id = r.id;
        ended.station = endedBy;
        ended.dataFile = r.dataFile;
        ended.stage = QStringLiteral("ended");
        ended.date = r.date;
        return writeRecord(dirFd, ended, error);
    }
    if (!removeAt(dirFd, QLatin1String(kRecord))) {
        *error = systemError(errno);
        return false;
    }
    ::fsync(dirFd);
    return true;
}

using Step = MYOBPostFolder::Step;
// Runs one act of a post in its folder as a step (see stepOf).
using Stepper = std::function<Step(const std::function<bool()>& act)>;

// Whether the folder's record still names the post `id`, and not as ended
// by another station than `station`; else *lostTo names the station the
// record names now, where one does.
bool stillPosting(int dirFd, const QString& id, const QString& station, QString* lostTo)
{
    QString unread;
    const ReadRecord read = readRecord(dirFd, &unread);
    if (!unread.isEmpty() || !read.record || read.record->id != id
        || (read.record->stage == QLatin1String("ended") && read.record->station != station)) {
        *lostTo = read.record ? read.record->station : read.station;
        return false;
    }
    return true;
}

// Runs `act` under `hold` (none: at once) while the folder's record still
// names the post `id`, and not as ended by another station than `station`,
// calling `checked` once that is found, just before it acts. Lost, nothing
// run, where the record names another post or none, or that post's end by
// another (*lostTo names the record's station), or `hold` finds the post
// another station's (*lostTo names that one, where known); Failed with
// *error set where `act` fails, or where `hold` cannot tell (*holdFailed set
// then).
Step stepOf(int dirFd, const QString& id, const QString& station, const MYOBPostHold& hold,
            const std::function<void()>& checked, const std::function<bool()>& act, QString* error, QString* lostTo,
            bool* holdFailed)
{
    Step result = Step::Lost;
    const auto run = [&] {
        if (!stillPosting(dirFd, id, station, lostTo))
            return;
        if (checked)
            checked();
        result = act() ? Step::Done : Step::Failed;
    };
    if (!hold) {
        run();
        return result;
    }
    QString text;
    switch (hold(run, &text)) {
    case MYOBHold::Held: return result;
    case MYOBHold::Lost: *lostTo = text; return Step::Lost;
    case MYOBHold::Failed:
        *error = text;
        if (holdFailed)
            *holdFailed = true;
        return Step::Failed;
    }
    return result;
}

// Whether `name` holds the post `r`'s own file (or, with `at`, whether the
// hidden name `at` holds what it took from `name`): one of the very bytes
// it recorded of it when placed, whatever the file system numbers it on this
// computer or since a remount. In a record of an earlier version, which
// kept no sums: the one its hidden name links to; where it kept no such link
// (a file system without links), the file it recorded there by its inode,
// size and time; in one that kept no marks either, a file it wrote whose
// hidden name has gone.
bool holdsOwn(int dirFd, const QString& folder, const MYOBPostRecord& r, const QString& name, const QString& at = {})
{
    const QString entry = at.isEmpty() ? name : at;
    if (r.summed) {
        const auto sum = r.sums.find(name);
        return r.written.contains(name) && sum != r.sums.end() && holdsSum(dirFd, folder, entry, sum->second);
    }
    const std::optional<FileId> id = idAt(dirFd, entry);
    if (!id)
        return false;
    if (r.linked.contains(name))
        return id == idAt(dirFd, stagedOf(name, r.id));
    if (!r.written.contains(name))
        return false;
    if (r.marked) {
        const auto m = r.marks.find(name);
        return m != r.marks.end() && markAt(dirFd, entry) == m->second;
    }
    return !existsAt(dirFd, stagedOf(name, r.id));
}

// The last post's copy of `name` back under its name where nothing is
// there: Done; Raced where a file came under the name or the copy went
// meanwhile (another computer undoing the same post), to look again.
enum class PutBack { Done, Raced, Failed };
PutBack putBack(int dirFd, const QString& kept, const QString& name)
{
    if (::linkat(dirFd, nameBytes(kept).constData(), dirFd, nameBytes(name).constData(), 0) == 0)
        return removeAt(dirFd, kept) ? PutBack::Done : PutBack::Failed;
    if (errno == EEXIST || errno == ENOENT)
        return PutBack::Raced;
    if (renameNoReplace(dirFd, kept, name) == 0)
        return PutBack::Done;
    return errno == EEXIST || errno == ENOENT ? PutBack::Raced : PutBack::Failed;
}

// A hidden name of one act of an undo of the post `id`: the file under
// `name` is moved there before the undo knows it may take it away.
QString undoAsideOf(const QString& name, const QString& id)
{
    return u'.' + name + QStringLiteral(".undo-") + id + u'-'
           + QString::number(QRandomGenerator::global()->generate(), 36);
}

// The name and post of such a hidden name; an empty name where it is none.
std::pair<QString, QString> asideOf(const QString& entry)
{
    static const QRegularExpression form(QStringLiteral(R"(^\.([A-Z]+\.TXT)\.undo-([a-z0-9]{1,16})-[a-z0-9]+$)"));
    const QRegularExpressionMatch m = form.match(entry);
    if (!m.hasMatch() || !MYOBPostFolder::postFileNames().contains(m.captured(1)))
        return {};
    return {m.captured(1), m.captured(2)};
}

// What the undo of the post `r` (by `station`) in a folder has done and
// found, as it goes name by name.
struct Undo {
    int dirFd;
    const QString& folder;
    const MYOBPostRecord& r;
    const QString& station;
    std::vector<MYOBUnchecked>* unchecked;
    QString* error;
    bool lost = false; // an act found the post no longer this undo's, and put back what it had moved
    bool fail()
    {
        *error = systemError(errno);
        return false;
    }
};

// A file an undo moved out from under `name` to `aside`, put back under
// the name. Where another file has come there meanwhile, the copy is let go
// when it holds the same bytes, and else kept, named for the user to check.
bool putAsideBack(Undo& u, const QString& aside, const QString& name)
{
    switch (putBack(u.dirFd, aside, name)) {
    case PutBack::Done: return true;
    case PutBack::Failed: return u.fail();
    case PutBack::Raced: break;
    }
    if (!existsAt(u.dirFd, aside))
        return true; // put back by another look meanwhile
    const std::optional<MYOBFileSum> moved = sumAt(u.dirFd, u.folder, aside);
    if (moved && holdsSum(u.dirFd, u.folder, name, *moved))
        return removeAt(u.dirFd, aside) || u.fail();
    u.unchecked->push_back({name, {}, false, aside});
    return true;
}

// Moves the file under `name` aside under a name of this act's own, and
// keeps it there only when it is the post's own (by what the post recorded
// of it) and the folder's record, read again once it is moved, still names
// the post as this undo's: no file that a take-over or a later post put
// under the name is ever taken away. Taken: it may go (*aside names it);
// Gone: nothing was there; Back: it has been put back, being another's
// (u.lost set where the post is no longer this undo's).
enum class Taken { Taken, Gone, Back, Failed };
Taken takeOwn(Undo& u, const QString& name, QString* aside)
{
    *aside = undoAsideOf(name, u.r.id);
    if (renameNoReplace(u.dirFd, name, *aside) != 0)
        return errno == ENOENT ? Taken::Gone : (u.fail(), Taken::Failed);
    QString lostTo;
    const bool own = holdsOwn(u.dirFd, u.folder, u.r, name, *aside);
    if (own && stillPosting(u.dirFd, u.r.id, u.station, &lostTo))
        return Taken::Taken;
    u.lost = own;
    return putAsideBack(u, *aside, name) ? Taken::Back : Taken::Failed;
}

// What an undo of the post `r`, here or on another computer, moved out
// from under `name` and was stopped before it had done with: the post's own
// goes while the post is still this undo's; anything else goes back.
bool settleAsides(Undo& u, const QString& name)
{
    const QStringList entries = QDir(u.folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (asideOf(entry) != std::pair(name, u.r.id))
            continue;
        QString lostTo;
        if (holdsOwn(u.dirFd, u.folder, u.r, name, entry) && stillPosting(u.dirFd, u.r.id, u.station, &lostTo)) {
            if (!removeAt(u.dirFd, entry))
                return u.fail();
        } else if (!putAsideBack(u, entry, name)) {
            return false;
        }
    }
    return true;
}

// Puts the last post's file back under `name` in place of the post `r`'s,
// as one step of its undo. The copy of the last post's file set aside goes
// only once that file is back under the name (the copy itself, or the very
// bytes the post recorded of the last post's); this post's file is known by
// its own bytes, and taken away only as takeOwn() allows. A name whose file
// is neither is left as it is, its copy beside it, for the user to check
// (u.unchecked), as is one whose last file is no longer there.
bool undoName(Undo& u, const QString& name)
{
    const MYOBPostRecord& r = u.r;
    const QString kept = keptOf(name, r.id);
    const auto lastSum = r.lastSums.find(name);
    const bool hadLast = r.summed && lastSum != r.lastSums.end();
    if (!settleAsides(u, name))
        return false;
    // Another computer undoing the same post moves the same files towards
    // the same end: a file gone or come meanwhile is looked at again.
    for (int look = 0; look < 8; ++look) {
        const std::optional<FileId> at = idAt(u.dirFd, name);
        const std::optional<FileId> last = idAt(u.dirFd, kept);
        const bool isLast = at && hadLast && holdsSum(u.dirFd, u.folder, name, lastSum->second);
        if (last && !at) {
            const PutBack done = putBack(u.dirFd, kept, name);
            if (done == PutBack::Failed)
                return u.fail();
            if (done == PutBack::Done)
                return true;
            continue;
        }
        if (last) {
            // The two can be links to one file.
            const std::optional<MYOBFileSum> keptSum = sumAt(u.dirFd, u.folder, kept);
            if (at == last || isLast || (keptSum && holdsSum(u.dirFd, u.folder, name, *keptSum)))
                return removeAt(u.dirFd, kept) || u.fail();
        }
        if (!at) {
            if (hadLast)
                u.unchecked->push_back({name, {}, true});
            return true;
        }
        if (isLast)
            return true;
        if (!holdsOwn(u.dirFd, u.folder, r, name)) {
            // Neither the last post's file nor this one's: a record of an
            // earlier version, which knew nothing of the last post's, leaves
            // it unsaid as that version did.
            if (last)
                u.unchecked->push_back({name, kept});
            else if (r.summed)
                u.unchecked->push_back({name, {}});
            return true;
        }
        QString aside;
        switch (takeOwn(u, name, &aside)) {
        case Taken::Failed: return false;
        case Taken::Gone: continue;
        case Taken::Back:
            if (u.lost)
                return true;
            continue;
        case Taken::Taken: break;
        }
        if (last) {
            const PutBack done = putBack(u.dirFd, kept, name);
            if (done == PutBack::Failed) {
                const int err = errno;
                putAsideBack(u, aside, name);
                errno = err;
                return u.fail();
            }
            if (!removeAt(u.dirFd, aside))
                return u.fail();
            if (done == PutBack::Done)
                return true;
            continue; // another undo of the post put the copy back meanwhile
        }
        if (!removeAt(u.dirFd, aside))
            return u.fail();
        // Where the last post had a file, it is no longer there.
        if (hadLast)
            u.unchecked->push_back({name, {}, true});
        return true;
    }
    *u.error = QStringLiteral("its files kept changing while they were put back");
    return false;
}

// Puts the last post's files back in place of the post `r`'s, a name a
// step (see undoName), then ends it (see endPost). Lost, *lostTo naming
// the station the folder's record names now, where an act found the post
// no longer this undo's.
Step undoPost(int dirFd, const QString& folder, const MYOBPostRecord& r, const QString& station, const QString& endedBy,
              std::vector<MYOBUnchecked>* unchecked, QString* error, QString* lostTo, const Stepper& run)
{
    unchecked->clear();
    Undo u{dirFd, folder, r, station, unchecked, error};
    if (r.stage == QLatin1String("placed")) {
        for (const QString& name : MYOBPostFolder::postFileNames()) {
            const Step step = run([&] { return undoName(u, name); });
            if (step != Step::Done)
                return step;
            if (u.lost) {
                stillPosting(dirFd, r.id, station, lostTo);
                return Step::Lost;
            }
        }
    }
    return run([&] { return endPost(dirFd, folder, r, Ending::Undone, endedBy, error); });
}

// Puts the rest of the post `r`'s files in place and lets the last post's
// go, a name a step.
Step finishPost(int dirFd, const QString& folder, const MYOBPostRecord& r, const QString& endedBy, QString* error,
                const Stepper& run)
{
    for (const QString& name : MYOBPostFolder::postFileNames()) {
        const Step step = run([&] {
            const QString staged = stagedOf(name, r.id);
            const bool ok = existsAt(dirFd, staged)    ? renameAt(dirFd, staged, name)
                            : r.written.contains(name) ? true
                                                       : removeAt(dirFd, name);
            if (!ok)
                *error = systemError(errno);
            return ok;
        });
        if (step != Step::Done)
            return step;
    }
    return run([&] {
        ::fsync(dirFd);
        return endPost(dirFd, folder, r, Ending::Finished, endedBy, error);
    });
}

// A record that cannot be read goes aside under a name of its own, beside
// it, so that it is kept for whoever looks and posts can go on.
bool setAside(int dirFd, QString* aside, QString* error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *aside = QLatin1String(kRecord) + QStringLiteral(".unread-")
                 + QString::number(QRandomGenerator::global()->generate(), 36);
        if (renameNoReplace(dirFd, QLatin1String(kRecord), *aside) == 0) {
            ::fsync(dirFd);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *error = systemError(errno);
    return false;
}

// What undos stopped part way moved out from under the seven names and
// left under hidden names of theirs (see takeOwn), of posts over by now or
// other than `live`, the post under way, whose own undo looks for its own:
// put back under their names where those are free, let go where the name
// holds the same bytes, and else kept beside them; each told in *strays.
void settleStrays(int dirFd, const QString& folder, const std::optional<MYOBPostRecord>& live,
                  std::vector<MYOBUnchecked>* strays)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const auto [name, id] = asideOf(entry);
        if (name.isEmpty() || (live && live->id == id && live->stage != QLatin1String("ended")))
            continue;
        switch (putBack(dirFd, entry, name)) {
        case PutBack::Done: strays->push_back({name, {}, false, {}, true}); continue;
        case PutBack::Failed: strays->push_back({name, {}, false, entry}); continue;
        case PutBack::Raced: break;
        }
        if (!existsAt(dirFd, entry))
            continue;
        const std::optional<MYOBFileSum> moved = sumAt(dirFd, folder, entry);
        if (!(moved && holdsSum(dirFd, folder, name, *moved) && removeAt(dirFd, entry)))
            strays->push_back({name, {}, false, entry});
    }
}

// What a stopped post left in the folder, dealt with; the folder is locked,
// so no post of this station is under way there.
MYOBRecovery recoverLocked(int dirFd, const QString& folder, const QString& station, const MYOBPostJudge& judge,
                           const MYOBRecoveryHold& hold)
{
    MYOBRecovery result;
    QString error;
    const ReadRecord read = readRecord(dirFd, &error);
    if (!error.isEmpty()) {
        // Not one this program wrote: left as it is, for its owner to deal with.
        result.what = MYOBRecovery::What::Unusable;
        result.error = error;
        return result;
    }
    if (read.unreadable.isEmpty())
        settleStrays(dirFd, folder, read.record, &result.strays);
    if (!read.record) {
        if (read.unreadable.isEmpty())
            return result; // no record: no post
        result.laterVersion = read.laterVersion;
        result.error = read.unreadable;
        result.station = read.station;
        // A later version's post on another station may be under way.
        if (read.laterVersion && read.station != station) {
            result.what = MYOBRecovery::What::Left;
            return result;
        }
        if (!setAside(dirFd, &result.aside, &error)) {
            result.what = MYOBRecovery::What::Failed;
            result.error = read.unreadable + QStringLiteral(", and it could not be set aside: ") + error;
            return result;
        }
        result.what = MYOBRecovery::What::SetAside;
        return result;
    }
    MYOBPostRecord r = *read.record;
    // Only a record of files in place carries what they hold: one whose
    // stage says otherwise (edited by hand) is dealt with by its files.
    if (r.stage == QLatin1String("writing") && r.summed && !r.sums.empty())
        r.stage = QStringLiteral("placed");
    result.id = r.id;
    result.station = r.station;
    result.dataFile = r.dataFile;
    if (r.stage == QLatin1String("ended")) {
        // Over already: its record waits for the data file's record of it to
        // go with it, unless no data file keeps one.
        result.what = MYOBRecovery::What::Ended;
        if (!hold && !endPost(dirFd, folder, r, Ending::Undone, {}, &error)) {
            result.what = MYOBRecovery::What::Failed;
            result.error = error;
        }
        return result;
    }
    MYOBPostFate fate = MYOBPostFate::Leave;
    if (judge)
        fate = judge(r);
    else if (r.station == station && r.stage == QLatin1String("writing"))
        fate = MYOBPostFate::Undo; // nothing of it was in place, nor marked
    if (fate == MYOBPostFate::Leave) {
        result.what = MYOBRecovery::What::Left;
        return result;
    }
    const bool finish = fate == MYOBPostFate::Finish && r.stage == QLatin1String("placed");
    // Each step as a post's own: checked under the data file's hold, so
    // that a station taking the post over meanwhile meets none of it.
    QString lostTo;
    const MYOBPostHold held =
        hold ? MYOBPostHold([&](const std::function<void()>& step, QString* text) { return hold(r, step, text); })
             : MYOBPostHold();
    const Stepper run = [&](const std::function<bool()>& act) {
        return stepOf(dirFd, r.id, station, held, {}, act, &error, &lostTo, &result.holdFailed);
    };
    const QString endedBy = hold ? station : QString();
    Step done = finish ? finishPost(dirFd, folder, r, endedBy, &error, run)
                       : undoPost(dirFd, folder, r, station, endedBy, &result.unchecked, &error, &lostTo, run);
    // An undo goes on without the data file, as a post's own does (see
    // MYOBPostFolder::undo); putting a post's files in place waits for it.
    if (done == Step::Failed && result.holdFailed && !finish) {
        result.holdFailed = false;
        error.clear();
        done = undoPost(dirFd, folder, r, station, endedBy, &result.unchecked, &error, &lostTo,
                        [&](const std::function<bool()>& act) {
                            return stepOf(dirFd, r.id, station, {}, {}, act, &error, &lostTo, nullptr);
                        });
    }
    switch (done) {
    case Step::Done: result.what = finish ? MYOBRecovery::What::Finished : MYOBRecovery::What::Undone; break;
    case Step::Failed:
        result.what = MYOBRecovery::What::Failed;
        result.error = error;
        break;
    case Step::Lost: {
        result.what = MYOBRecovery::What::TakenOver;
        result.station = lostTo;
        // Ended meanwhile by the station whose it was (or another that took
        // it over): over, as this recovery would have it, and not taken.
        QString unread;
        if (const ReadRecord now = readRecord(dirFd, &unread);
            now.record && now.record->id == r.id && now.record->stage == QLatin1String("ended"))
            result.what = MYOBRecovery::What::Ended;
        break;
    }
    }
    return result;
}

// The station of the post under way in a folder another post holds, and
// the id of that post (*id, where there is one).
QString busyStation(const QString& folder, QString* id = nullptr)
{
    if (id)
        id->clear();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QString error;
    const ReadRecord read = readRecord(fd, &error);
    ::close(fd);
    if (id && read.record)
        *id = read.record->id;
    return read.record ? read.record->station : read.station;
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

QString myobPostRecordName()
{
    return QLatin1String(kRecord);
}

MYOBRecovery recoverMYOBPost(const QString& folder, const QString& station, const MYOBPostJudge& judge,
                             const MYOBFolderLock& lock, const MYOBRecoveryHold& hold)
{
    if (lock.fd() < 0) {
        MYOBRecovery result;
        result.what = MYOBRecovery::What::Failed;
        result.error = systemError(EBADF);
        return result;
    }
    return recoverLocked(lock.fd(), folder, station, judge, hold);
}

QString myobPostStation(const QString& folder, QString* id)
{
    return busyStation(folder, id);
}

namespace {

// The record of the end of the post `id`, kept beside the folder's record
// once another post has begun there (see keepEndedBeside).
QString endedBesideOf(const QString& id)
{
    return QLatin1String(kRecord) + QStringLiteral(".ended-") + id;
}

// The record under `entry` (kRecord, or one kept beside it), where it is
// whole and says that the post `id` is over (and, with `dataFile`, names
// that data file).
bool endedAt(int dirFd, const QString& entry, const QString& id, const QString& dataFile)
{
    QString unread;
    const ReadRecord read = readRecord(dirFd, &unread, nameBytes(entry).constData());
    return read.record && read.record->id == id && read.record->stage == QLatin1String("ended")
           && (dataFile.isEmpty() || read.record->dataFile == dataFile);
}

// A record of a post's end that another post is about to take the place
// of goes beside it under a name of that post's own: the data file whose
// post it was still reads there that the post is over.
void keepEndedBeside(int dirFd)
{
    QString unread;
    const ReadRecord read = readRecord(dirFd, &unread);
    if (!read.record || read.record->stage != QLatin1String("ended"))
        return;
    const QString beside = endedBesideOf(read.record->id);
    renameNoReplace(dirFd, QLatin1String(kRecord), beside);
    ::fsync(dirFd);
}

} // namespace

bool myobPostEnded(const QString& folder, const QString& id)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ended = endedAt(fd, QLatin1String(kRecord), id, {}) || endedAt(fd, endedBesideOf(id), id, {});
    ::close(fd);
    return ended;
}

QStringList myobEndedPosts(const QString& folder, const QString& dataFile)
{
    QStringList ids;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ids;
    const QString prefix = endedBesideOf(QString());
    QString unread;
    if (const ReadRecord read = readRecord(fd, &unread);
        read.record && read.record->stage == QLatin1String("ended") && read.record->dataFile == dataFile)
        ids << read.record->id;
    for (const QString& entry : QDir(folder).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString id = entry.mid(prefix.size());
        if (!ids.contains(id) && endedAt(fd, entry, id, dataFile))
            ids << id;
    }
    ::close(fd);
    return ids;
}

bool removeEndedMYOBRecord(const QString& folder, const QString& id, const QString& dataFile, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true; // no folder, no record
    const QString beside = endedBesideOf(id);
    bool done = true;
    // The folder's record goes beside first, under this post's own name,
    // and only what is there then is removed: a record another post has
    // written meanwhile is put back, never removed.
    if (endedAt(fd, QLatin1String(kRecord), id, dataFile) && !existsAt(fd, beside)) {
        if (renameNoReplace(fd, QLatin1String(kRecord), beside) == 0 && !endedAt(fd, beside, id, {}))
            renameNoReplace(fd, beside, QLatin1String(kRecord));
    }
    if (endedAt(fd, beside, id, dataFile)) {
        done = removeAt(fd, beside);
        if (!done)
            *error = systemError(errno);
    }
    ::fsync(fd);
    ::close(fd);
    return done;
}

MYOBRecovery recoverMYOBPost(const QString& folder, const QString& station, const MYOBPostJudge& judge,
                             const MYOBRecoveryHold& hold)
{
    MYOBRecovery result;
    if (!QFileInfo(folder).isDir())
        return result; // no folder, no post
    MYOBFolderLock lock;
    switch (lock.lock(folder, &result.error)) {
    case MYOBFolderLock::Result::Locked: return recoverLocked(lock.fd(), folder, station, judge, hold);
    case MYOBFolderLock::Result::Busy:
        result.what = MYOBRecovery::What::Busy;
        result.station = busyStation(folder);
        result.error.clear();
        return result;
    case MYOBFolderLock::Result::Failed: result.what = MYOBRecovery::What::Failed; return result;
    }
    return result;
}

MYOBPostFolder::~MYOBPostFolder()
{
    if (dirFd() >= 0) {
        QString error;
        undo(&error);
    }
    unlock();
}

MYOBPostFolder::Result MYOBPostFolder::begin(const QString& folder, const QString& station, const QString& dataFile,
                                             const MYOBPostJudge& judge,
                                             const std::function<bool(const QString& id, QString* refusal)>& claim,
                                             QString* error, MYOBRecovery* recovered)
{
    *recovered = {};
    if (dirFd() >= 0)
        undo(error);
    m_folder = folder;
    m_id.clear();
    m_written.clear();
    m_linked.clear();
    m_marks.clear();
    m_sums.clear();
    m_lastSums.clear();
    m_unchecked.clear();
    m_placing = false;
    m_lost = false;
    m_holdFailed = false;
    m_lostTo.clear();
    m_stillPlaced.clear();
    m_stillAside.clear();
    switch (m_lock.lock(folder, error)) {
    case MYOBFolderLock::Result::Locked: break;
    case MYOBFolderLock::Result::Busy:
        recovered->what = MYOBRecovery::What::Busy;
        recovered->station = busyStation(folder);
        return Result::Busy;
    case MYOBFolderLock::Result::Failed: return Result::Failed;
    }
    *recovered = recoverLocked(dirFd(), folder, station, judge, recoveryHold);
    if (recovered->what == MYOBRecovery::What::Failed || recovered->what == MYOBRecovery::What::Unusable) {
        *error = recovered->error;
        unlock();
        return Result::Failed;
    }
    if (recovered->what == MYOBRecovery::What::Left || recovered->what == MYOBRecovery::What::TakenOver) {
        unlock();
        return Result::Left;
    }
    MYOBPostRecord r;
    r.format = kFormat;
    do
        r.id = QString::number(QRandomGenerator::global()->generate64(), 36);
    while (r.id.size() < 4);
    r.station = station;
    r.dataFile = dataFile;
    r.stage = QStringLiteral("writing");
    // The data file knows of the post before the folder does.
    if (claim && !claim(r.id, error)) {
        unlock();
        return Result::Refused;
    }
    m_id = r.id;
    m_station = station;
    m_dataFile = dataFile;
    keepEndedBeside(dirFd());
    bool recorded = false;
    const auto record = [&] { recorded = writeRecord(dirFd(), r, error); };
    QString text;
    switch (hold ? hold(record, &text) : (record(), MYOBHold::Held)) {
    case MYOBHold::Held: break;
    case MYOBHold::Lost:
        *error = (text.isEmpty() ? QStringLiteral("Another computer") : text)
                 + QStringLiteral(" took this post over before it began. Nothing has been posted.");
        m_lost = true;
        m_lostTo = text;
        unlock();
        return Result::Refused;
    case MYOBHold::Failed: {
        // The data file busy, its record of the post stays a while: the
        // folder says the post is over, where nothing else is recorded there.
        MYOBPostRecord ended = r;
        ended.stage = QStringLiteral("ended");
        QString ignored;
        writeRecord(dirFd(), ended, &ignored, false);
        *error = text;
        unlock();
        return Result::Failed;
    }
    }
    if (!recorded) {
        unlock();
        return Result::Failed;
    }
    return Result::Ready;
}

QString MYOBPostFolder::stagedName(const QString& name) const
{
    return stagedOf(name, m_id);
}

MYOBPostFolder::Step MYOBPostFolder::step(const QString& what, const std::function<bool()>& act, QString* error,
                                          bool held)
{
    QString lostTo;
    const Step done = stepOf(
        dirFd(), m_id, m_station, held ? hold : MYOBPostHold(),
        [&] {
            if (checked)
                checked(what);
        },
        act, error, &lostTo, held ? &m_holdFailed : nullptr);
    if (done == Step::Lost) {
        m_lost = true;
        m_lostTo = lostTo;
    }
    return done;
}

MYOBPostRecord MYOBPostFolder::record() const
{
    MYOBPostRecord r;
    r.format = kFormat;
    r.id = m_id;
    r.station = m_station;
    r.dataFile = m_dataFile;
    r.stage = m_placing ? QStringLiteral("placed") : QStringLiteral("writing");
    r.written = m_written;
    r.linked = m_linked;
    r.marks = m_marks;
    r.marked = true;
    r.sums = m_sums;
    r.lastSums = m_lastSums;
    r.summed = true;
    return r;
}

bool MYOBPostFolder::place(const std::vector<int32_t>& entries, int32_t date, QString* error)
{
    if (dirFd() < 0) {
        *error = systemError(EBADF);
        return false;
    }
    if (beforeStep)
        beforeStep(QStringLiteral("place"));
    const Step recorded = step(
        QStringLiteral("place"),
        [&] {
            m_written.clear();
            m_linked.clear();
            m_marks.clear();
            m_sums.clear();
            m_lastSums.clear();
            for (const QString& name : postFileNames()) {
                if (const std::optional<MYOBFileSum> last = sumAt(dirFd(), m_folder, name))
                    m_lastSums[name] = *last;
                const std::optional<MYOBFileMark> mark = markAt(dirFd(), stagedName(name));
                if (!mark)
                    continue;
                // What it holds, so that this file is known by its bytes wherever it is seen.
                const std::optional<MYOBFileSum> sum = sumAt(dirFd(), m_folder, stagedName(name));
                if (!sum || sum->digest.isEmpty()) {
                    *error = systemError(sum ? EIO : ENOENT);
                    return false;
                }
                m_written << name;
                m_marks[name] = *mark;
                m_sums[name] = *sum;
                // The file goes under its name as a second link, so that its
                // hidden name still links to it there.
                const QString link = linkOf(name, m_id);
                removeAt(dirFd(), link);
                if (::linkat(dirFd(), nameBytes(stagedName(name)).constData(), dirFd(), nameBytes(link).constData(), 0)
                    == 0)
                    m_linked << name;
            }
            ::fsync(dirFd());
            MYOBPostRecord r = record();
            r.stage = QStringLiteral("placed");
            r.entries = entries;
            r.date = date;
            return writeRecord(dirFd(), r, error);
        },
        error);
    if (recorded == Step::Lost) {
        // Taken over while its files were written: the folder is another's
        // now. Only this post's own hidden files, which no other names, go.
        for (const QString& name : postFileNames())
            removeAt(dirFd(), stagedName(name));
        *error = QStringLiteral("another station has taken this post over there");
        unlock();
        return false;
    }
    if (recorded == Step::Failed)
        return false;
    m_placing = true;
    for (const QString& name : postFileNames()) {
        const Step done = step(
            QStringLiteral("place"),
            [&] {
                const QString kept = keptOf(name, m_id);
                // The last post's file stays under the name until this one replaces it.
                if (::linkat(dirFd(), nameBytes(name).constData(), dirFd(), nameBytes(kept).constData(), 0) != 0
                    && errno != ENOENT) {
                    // A file system without links: the last post's file is moved
                    // aside, and a post stopped now is undone by the next.
                    if (!renameAt(dirFd(), name, kept) && errno != ENOENT) {
                        *error = systemError(errno);
                        return false;
                    }
                }
                const bool ok = m_linked.contains(name)    ? renameAt(dirFd(), linkOf(name, m_id), name)
                                : m_written.contains(name) ? renameAt(dirFd(), stagedName(name), name)
                                                           : removeAt(dirFd(), name);
                if (!ok)
                    *error = systemError(errno);
                return ok;
            },
            error);
        if (done == Step::Lost) {
            // Taken over part way: what is in place is the taker's to undo.
            *error = QStringLiteral("another station has taken this post over there");
            unlock();
            return false;
        }
        if (done == Step::Failed) {
            QString ignored;
            undo(&ignored);
            return false;
        }
        if (placed)
            placed(name);
    }
    ::fsync(dirFd());
    return true;
}

bool MYOBPostFolder::keep()
{
    if (dirFd() < 0)
        return true;
    QString error;
    const MYOBPostRecord r = record();
    const auto act = [&] {
        endPost(dirFd(), m_folder, r, Ending::Finished, endedBy(), &error);
        return true;
    };
    Step done = step(QStringLiteral("keep"), act, &error);
    // As an undo does (see undo()), the post's end goes on without the data
    // file: a station that has taken the marked post over finishes it the
    // very same way.
    if (done == Step::Failed && m_holdFailed)
        done = step(QStringLiteral("keep"), act, &error, false);
    unlock();
    return done == Step::Done;
}

void MYOBPostFolder::release()
{
    unlock();
}

bool MYOBPostFolder::undo(QString* error)
{
    if (dirFd() < 0)
        return true;
    if (beforeStep)
        beforeStep(QStringLiteral("undo"));
    const MYOBPostRecord r = record();
    m_stillPlaced.clear();
    m_stillAside.clear();
    const auto steps = [&](bool held) {
        return [&, held](const std::function<bool()>& act) { return step(QStringLiteral("undo"), act, error, held); };
    };
    // Whatever the folder holds once the post is another's is that post's,
    // or its doing: this one's files, were they still there, are not its to move.
    Step done = Step::Failed;
    QString lostTo;
    if (!m_holdFailed)
        done = undoPost(dirFd(), m_folder, r, m_station, endedBy(), &m_unchecked, error, &lostTo, steps(true));
    // Putting the folder back never waits on the data file. Where the hold
    // cannot be had (another station saving for longer than Zarn waits), the
    // undo goes on without it, each step still checking the folder's record:
    // it moves only this post's own files, known by their bytes, and the
    // last post's files it set aside under its own hidden names. A station
    // that has taken the post over meanwhile moves the very same files by
    // the same proof, towards the same end (the last post's files back), and
    // removes those hidden names before it writes anything of its own, so
    // neither can touch a file of any other post. The folder's record is left
    // as the post's end, by this station, so that the data file's record of
    // the post goes with it wherever the data file is next free.
    if (done == Step::Failed && m_holdFailed)
        done = undoPost(dirFd(), m_folder, r, m_station, endedBy(), &m_unchecked, error, &lostTo, steps(false));
    // An act that found the post another's put back what it had moved.
    if (done == Step::Lost && !m_lost) {
        m_lost = true;
        m_lostTo = lostTo;
    }
    if (done == Step::Failed)
        for (const QString& name : postFileNames()) {
            if (m_placing && holdsOwn(dirFd(), m_folder, r, name))
                m_stillPlaced << name;
            if (existsAt(dirFd(), keptOf(name, m_id)))
                m_stillAside << name;
        }
    unlock();
    return done != Step::Failed;
}

void MYOBPostFolder::unlock()
{
    m_lock.unlock();
    m_placing = false;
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

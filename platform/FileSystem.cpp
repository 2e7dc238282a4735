#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zarn {

namespace {

// statfs's f_type of the file systems that other computers reach.
constexpr unsigned long kNetworkMagic[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE (sshfs, glusterfs, rclone ...); fuseblk is told apart by its name
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x0BD00BD0, // Lustre
    0x47504653, // GPFS
    0x19830326, // BeeGFS
    0x20030528, // OrangeFS
    0x73757245, // Coda
    0x564C,     // NCP
    0x7461636F, // OCFS2 (a disk shared by several computers)
    0x01161970, // GFS2
    0x786F4256, // VirtualBox shared folder
};

const char* const kNetworkTypes[] = {"nfs",   "nfs4",   "cifs",   "smb3",      "smbfs",   "9p",   "ceph",
                                     "afs",   "lustre", "gpfs",   "beegfs",    "pvfs2",   "coda", "ncpfs",
                                     "ocfs2", "gfs2",   "vboxsf", "glusterfs", "virtiofs"};

// The mount-table escapes of a path (a space is "\040").
QString unescaped(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

} // namespace

// Each line is one mount, in the order the mounts were made. A later mount
// over a folder hides every earlier mount at or below it, so the mount that
// serves a path is the last one in that order that holds it and that no
// later mount over one of its parents (or its own point) hides; that is not
// always the one whose point is longest.
MountEntry mountServing(const QByteArray& mountinfo, const QString& path)
{
    auto holds = [](const QString& point, const QString& inner) {
        return point == QLatin1String("/") || inner == point
               || (inner.startsWith(point) && inner.size() > point.size()
                   && inner.at(point.size()) == QLatin1Char('/'));
    };
    std::vector<MountEntry> holding; // the mounts that hold the path, in order, none hidden
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        const qsizetype dash = f.indexOf("-");
        if (f.size() < 6 || dash < 6 || dash + 3 >= f.size())
            continue;
        MountEntry m;
        m.point = unescaped(f[4]);
        std::erase_if(holding, [&](const MountEntry& earlier) { return holds(m.point, earlier.point); });
        if (!holds(m.point, path))
            continue;
        m.type = QString::fromUtf8(f[dash + 1]);
        m.options = QString::fromUtf8(f[5]) + QLatin1Char(',') + QString::fromUtf8(f[dash + 3]);
        holding.push_back(std::move(m));
    }
    return holding.empty() ? MountEntry{} : holding.back();
}

namespace {

MountEntry mountOf(const QString& path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size: read to the end.
    return mountServing(table.readAll(), path);
}

// Whether the file system passes a POSIX byte-range lock on to whatever
// holds the files, so that every computer reaching them sees it:
// - NFS through its lock protocol (NLM, or NFSv4's own locks), unless
//   mounted "nolock" or with locks kept on the client ("local_lock=all" or
//   "posix");
// - SMB/CIFS as byte-range locks on the server, unless mounted "nobrl";
// - CephFS (kernel client) and GPFS, whose locks are cluster-wide;
// - GFS2, whose locks go through the cluster's lock manager unless mounted
//   "localflocks"; Lustre only when mounted "flock" ("localflock" keeps them
//   on the client).
// Everything else is not trusted: FUSE file systems (sshfs, bindfs, the
// desktop's own shares, rclone, glusterfs ...) keep locks in this computer's
// kernel unless the file system forwards them, which no mount option shows;
// 9P, virtiofs and shared folders of virtual machines answer locks without
// passing them on; AFS, Coda and BeeGFS (by default) keep them local; OCFS2
// does so with its own cluster stack.
bool locksCarried(unsigned long statfsType, const QString& base, const QStringList& opts)
{
    auto has = [&opts](const char* o) { return opts.contains(QLatin1String(o)); };
    if (base == QLatin1String("nfs") || base == QLatin1String("nfs4") || (base.isEmpty() && statfsType == 0x6969))
        return !has("nolock") && !has("local_lock=all") && !has("local_lock=posix");
    if (base == QLatin1String("cifs") || base == QLatin1String("smb3")
        || (base.isEmpty() && (statfsType == 0xFF534D42 || statfsType == 0xFE534D42)))
        return !has("nobrl");
    if (base == QLatin1String("ceph") || base == QLatin1String("gpfs")
        || (base.isEmpty() && (statfsType == 0x00C36400 || statfsType == 0x47504653)))
        return true;
    if (base == QLatin1String("gfs2") || (base.isEmpty() && statfsType == 0x01161970))
        return !has("localflocks");
    if (base == QLatin1String("lustre"))
        return has("flock");
    return false;
}

} // namespace

FolderFileSystem classifyFileSystem(unsigned long statfsType, const QString& mountType, const QString& options)
{
    FolderFileSystem fs;
    fs.type = mountType;
    const QString base = mountType.section(QLatin1Char('.'), 0, 0);
    for (unsigned long m : kNetworkMagic)
        fs.network = fs.network || statfsType == m;
    for (const char* t : kNetworkTypes)
        fs.network = fs.network || base == QLatin1String(t);
    // A FUSE file system on a disk of this computer (ntfs-3g, exfat).
    if (mountType == QLatin1String("fuseblk"))
        fs.network = false;
    if (!fs.network)
        return fs;
    fs.locksReachOthers = locksCarried(statfsType, base, options.split(QLatin1Char(',')));
    return fs;
}

FolderFileSystem fileSystemOf(const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    struct statfs st {};
    if (path.isEmpty() || ::statfs(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const MountEntry m = mountOf(path);
    FolderFileSystem fs = classifyFileSystem(static_cast<unsigned long>(st.f_type), m.type, m.options);
    fs.mountPoint = m.point;
    return fs;
}

QString lockProbeFailure(const QString& folder)
{
    QByteArray name = QFile::encodeName(QDir(folder).absoluteFilePath(QStringLiteral(".zarn-lock-probe-XXXXXX")));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    // A folder that cannot be written is the open's own message.
    if (fd < 0)
        return {};
    QString failure;
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    for (const short type : {short(F_RDLCK), short(F_WRLCK), short(F_UNLCK)}) {
        lock.l_type = type;
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            failure = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    ::close(fd);
    ::unlink(name.constData());
    return failure;
}

} // namespace zarn

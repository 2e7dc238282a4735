#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zarn {
namespace {

// A mount made with the system's mount tool for one test, undone however the
// test ends; failure() says why it could not be made (no right to mount here).
class ScopedMount {
public:
    ScopedMount(const QStringList& args, const QString& point)
    {
        QProcess p;
        p.start(QStringLiteral("mount"), args + QStringList{point});
        if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            m_failure = QStringLiteral("mounting is not allowed here: ")
                        + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return;
        }
        m_point = point;
    }
    ~ScopedMount()
    {
        if (!m_point.isEmpty() && QProcess::execute(QStringLiteral("umount"), {m_point}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_point});
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    const QString& failure() const { return m_failure; }

private:
    QString m_point, m_failure;
};

TEST(FileSystemTest, NetworkFoldersAndTheirLocksAreToldApart)
{
    constexpr unsigned long kExt4 = 0xEF53, kTmpfs = 0x01021994, kNfs = 0x6969, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42,
                            kFuse = 0x65735546, k9p = 0x01021997, kCeph = 0x00C36400, kGfs2 = 0x01161970,
                            kLustre = 0x0BD00BD0;
    const struct {
        unsigned long magic;
        const char* type;
        const char* options;
        bool network, locksReachOthers;
    } cases[] = {
        {kExt4, "ext4", "rw,relatime", false, true},
        {kTmpfs, "tmpfs", "rw", false, true},
        // Trusted to carry locks to the server, unless mounted without them.
        {kNfs, "nfs4", "rw,vers=4.2,local_lock=none", true, true},
        {kNfs, "nfs", "rw,vers=3,nolock", true, false},
        {kNfs, "nfs", "rw,vers=3,local_lock=all", true, false},
        {kNfs, "nfs", "rw,local_lock=posix", true, false},
        {kNfs, "nfs", "rw,local_lock=flock", true, true},
        {kCifs, "cifs", "rw,vers=3.0,nobrl", true, false},
        {kCifs, "cifs", "rw,vers=3.0", true, true},
        {kSmb2, "smb3", "rw", true, true},
        {kCeph, "ceph", "rw", true, true},
        {kGfs2, "gfs2", "rw", true, true},
        {kGfs2, "gfs2", "rw,localflocks", true, false},
        {kLustre, "lustre", "rw,flock", true, true},
        {kLustre, "lustre", "rw,localflock", true, false},
        // Every FUSE mount: none shows whether it forwards locks.
        {kFuse, "fuse.sshfs", "rw,user_id=0", true, false},
        {kFuse, "fuse.bindfs", "rw,user_id=0", true, false},
        {kFuse, "fuse.gvfsd-fuse", "rw,user_id=1000", true, false},
        {kFuse, "fuse.ceph-fuse", "rw", true, false},
        {kFuse, "fuseblk", "rw,user_id=0", false, true}, // ntfs-3g on a disk of this computer
        // Locks answered without reaching the server, or kept on the client.
        {k9p, "9p", "rw,trans=virtio", true, false},
        {kFuse, "virtiofs", "rw", true, false},
        {0x786F4256, "vboxsf", "rw", true, false},
        {0x5346414F, "afs", "rw", true, false},
        // Told by the mount table when statfs's answer is not known.
        {0x12345678, "glusterfs", "rw", true, false},
        {0x12345678, "nfs4", "rw", true, true},
        // Told by statfs when the mount table could not be read.
        {kNfs, "", "", true, true},
        {kFuse, "", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const FolderFileSystem fs = classifyFileSystem(c.magic, QLatin1String(c.type), QLatin1String(c.options));
        EXPECT_EQ(fs.network, c.network);
        EXPECT_EQ(fs.locksReachOthers, c.locksReachOthers);
        EXPECT_EQ(fs.type, QLatin1String(c.type));
    }
}

TEST(FileSystemTest, ALocalFolderLocksAndTheProbeLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FolderFileSystem fs = fileSystemOf(dir.path());
    EXPECT_FALSE(fs.network) << fs.type.toStdString();
    EXPECT_FALSE(fs.type.isEmpty());
    EXPECT_EQ(lockProbeFailure(dir.path()), QString());
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FileSystemTest, TheMountThatServesAPathIsTheOneNoLaterMountHides)
{
    // The mounts in the order they were made, as /proc/self/mountinfo lists them.
    const QByteArray table = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                             "30 22 0:40 / /srv/share rw,relatime - nfs4 files:/share rw,vers=4.2,local_lock=none\n"
                             "31 30 0:41 / /srv/share/cases rw,nosuid - fuse.sshfs host:/cases rw,user_id=0\n"
                             "40 22 0:50 / /mnt/office rw - cifs //files/office rw,vers=3.0\n"
                             "41 40 0:51 / /mnt/office/ledger rw - nfs4 files:/ledger rw,vers=4.2\n"
                             // A later mount over /mnt hides both mounts below it.
                             "42 22 0:52 / /mnt rw - fuse.sshfs host:/mnt rw,user_id=0\n"
                             "50 22 0:60 / /data\\040room rw - nfs files:/room rw,vers=3,nolock\n"
                             // Mounted twice at one point: the later one serves it.
                             "60 22 0:70 / /home rw - ext4 /dev/sdb1 rw\n"
                             "61 60 0:71 / /home rw - fuse.bindfs /srv/home rw,user_id=0\n"
                             "not a mount line\n";
    const struct {
        const char* path;
        const char* point;
        const char* type;
    } cases[] = {
        {"/", "/", "ext4"},
        {"/etc/zarn", "/", "ext4"},
        {"/srv/share", "/srv/share", "nfs4"},
        {"/srv/share/Practice.ZRN", "/srv/share", "nfs4"},
        {"/srv/share/cases/Practice.ZRN", "/srv/share/cases", "fuse.sshfs"},
        {"/srv/shared/Practice.ZRN", "/", "ext4"}, // a name that only starts like a mount point
        {"/mnt/office/ledger/Practice.ZRN", "/mnt", "fuse.sshfs"},
        {"/mnt/office/Practice.ZRN", "/mnt", "fuse.sshfs"},
        {"/data room/Practice.ZRN", "/data room", "nfs"},
        {"/home/jane/Practice.ZRN", "/home", "fuse.bindfs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const MountEntry m = mountServing(table, QString::fromUtf8(c.path));
        EXPECT_EQ(m.point.toStdString(), c.point);
        EXPECT_EQ(m.type.toStdString(), c.type);
    }
    EXPECT_EQ(mountServing(table, QStringLiteral("/srv/share/cases/x")).options,
              QStringLiteral("rw,nosuid,rw,user_id=0"));
    // The NFS mount with its locks that the FUSE mount hides does not make the folder trusted.
    const MountEntry served = mountServing(table, QStringLiteral("/mnt/office/ledger/Practice.ZRN"));
    const FolderFileSystem fs = classifyFileSystem(0x65735546, served.type, served.options);
    EXPECT_TRUE(fs.network);
    EXPECT_FALSE(fs.locksReachOthers);
    EXPECT_TRUE(mountServing({}, QStringLiteral("/srv")).point.isEmpty());
}

TEST(FileSystemTest, AFolderUnderALaterMountOfItsParentIsServedByThatMount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outer = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/outer");
    const QString other = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(outer + QStringLiteral("/inner")));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/inner")));
    ScopedMount first({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("zarn-test")},
                      outer + QStringLiteral("/inner"));
    if (!first.failure().isEmpty())
        GTEST_SKIP() << first.failure().toStdString();
    ASSERT_EQ(fileSystemOf(outer + QStringLiteral("/inner")).mountPoint, outer + QStringLiteral("/inner"));
    // The folder is then mounted over its parent: the tmpfs below is hidden.
    ScopedMount later({QStringLiteral("--bind"), other}, outer);
    if (!later.failure().isEmpty())
        GTEST_SKIP() << later.failure().toStdString();
    const FolderFileSystem fs = fileSystemOf(outer + QStringLiteral("/inner"));
    EXPECT_EQ(fs.mountPoint.toStdString(), outer.toStdString());
    EXPECT_EQ(fs.type.toStdString(), fileSystemOf(other).type.toStdString());
}

} // namespace
} // namespace zarn

#include "platform/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zarn {
namespace {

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

} // namespace
} // namespace zarn

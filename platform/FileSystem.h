#pragma once

// What holds a folder: a disk of this computer, or a file system that other
// computers reach too (NFS, SMB, FUSE mounts such as sshfs, 9P, Ceph, AFS,
// Lustre, GPFS and the like), or that reaches the same files by another way
// (bindfs). SQLite's working log ("-wal") shares its index through memory,
// which two computers cannot share, so a data file there is written through a
// rollback journal and POSIX locks instead. Those locks guard the file only
// where the file system carries them to whatever holds the files; the few
// that are trusted to are listed at locksCarried (FileSystem.cpp):
//
//     const FolderFileSystem fs = fileSystemOf(folder);
//     if (fs.network && !fs.locksReachOthers)
//         warn(...);                       // the other stations may not see our locks
//     if (const QString why = lockProbeFailure(folder); !why.isEmpty())
//         warn(...);                       // no locks at all there

#include <QByteArray>
#include <QString>

namespace zarn {

struct FolderFileSystem {
    QString type;                 // the mount table's name ("nfs4", "cifs", "fuse.sshfs", "ext4")
    bool network = false;         // other computers may open the files there
    bool locksReachOthers = true; // its locks are known to reach whatever holds the files (NFS with
                                  // locking, SMB with byte-range locks, CephFS, GPFS, GFS2, Lustre
                                  // with "flock"); false for every other network or FUSE mount
    QString mountPoint;           // where the mount that serves the folder is mounted (fileSystemOf only)
};

// One line of the mount table: where, what and with which options (the
// mount's own and the file system's, joined by a comma).
struct MountEntry {
    QString point, type, options;
};

// The mount that serves `path` (a canonical path) according to `mountinfo`,
// the text of /proc/self/mountinfo; empty when none holds it.
MountEntry mountServing(const QByteArray& mountinfo, const QString& path);

// The file system of `folder`, from statfs and the mount table.
FolderFileSystem fileSystemOf(const QString& folder);

// The decision itself: statfs's f_type, and the mount table's type and
// options of the mount that holds the folder (empty when not found).
FolderFileSystem classifyFileSystem(unsigned long statfsType, const QString& mountType, const QString& options);

// Why a POSIX byte-range lock cannot be taken and seen in `folder`, tried on
// a temporary file made and removed there (never on a data file: closing a
// descriptor of it would drop the process's locks); empty when it can.
QString lockProbeFailure(const QString& folder);

} // namespace zarn

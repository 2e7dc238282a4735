#pragma once

// How a data file keeps its changes safe while they are written.
//
// On a disk of this computer SQLite's working log ("-wal") lets every
// window read while another writes. Its index ("-shm") is shared memory,
// which stations on other computers cannot share: two of them would each
// read and write with their own idea of the log and lose changes without an
// error. So a data file in a network folder (platform/FileSystem.h), and
// every file once marked as shared, is written through a rollback journal
// ("-journal") and SQLite's POSIX locks instead.
//
// The mark is a bit of the file's header field "user_version", which Zarn
// uses for nothing else: it travels with the file (copies, backups, the
// restore of a backup), so the computer that holds the file on its own disk
// journals it as the stations that reach it over the network do.
//
//     if (Status s = settleJournalMode(path); !s)
//         return refuse(s);       // on a network folder and still in use with a "-wal"

#include <QString>

#include "platform/Status.h"

namespace zarn {

// The bit of "user_version" that marks a data file as shared by stations.
inline constexpr int kSharedFileMark = 1;

// Readies a data file for the open, before any other connection reaches it:
// in a network folder, a file still in WAL mode is switched to the rollback
// journal (refused, saying why, while another connection has it open with
// its "-wal") and the file is marked shared. A file on a disk of this
// computer is left as it is: its connections follow its mark.
Status settleJournalMode(const QString& path);

} // namespace zarn

#pragma once

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

// What a file is, found out before anything writes to it: the open decides
// from this whether the file may be opened at all, and which message the user
// gets when it may not. Nothing here changes the file, so a file that is then
// refused is left exactly as it was.
//
//     const DataFileCheck c = inspectDataFile(path);
//     if (c.problem != DataFileProblem::None)
//         return showMessage(..., dataFileProblemText(path, c), ...);
enum class DataFileProblem {
    None,
    NotZarn,           // not an SQLite file, or one without Zarn's tables
    Damaged,           // an SQLite file whose pages or schema cannot be read
    FolderNotWritable, // SQLite cannot make "-wal" and "-shm" in the folder
    DiskFull,
    Locked,      // another program holds the file
    Interrupted, // a change left part-way (its journal beside it) could not be undone
    Unreadable,  // any other failure to read it
};

struct DataFileCheck {
    DataFileProblem problem = DataFileProblem::None;
    bool zarn = false;     // its tables were found to be Zarn's (whatever came after)
    Decimal version{0, 2}; // VER:VERSION; 1 when the file has no Version record
    QString detail;        // the engine's own words for a failure
};

// Reads the file's header, schema, Version record and settings table through
// a read-only connection that makes nothing beside the file (readOnlyUri),
// and checks that Zarn may make its working files in the folder. A rollback
// journal or "-wal" that a stopped writer left beside an SQLite file is first
// rolled back or recovered by SQLite through a writable connection, as the
// next writer would: until then nothing can read the file.
DataFileCheck inspectDataFile(const QString& path);

// The problem behind a failed SQLite call: its (extended) result code, the
// system's errno of the call that failed, and whether the file starts with
// SQLite's header.
DataFileProblem classifyDataFileFailure(int code, int systemErrno, bool sqliteHeader);

// Whether the disk holding `path` lacks the room that opening it takes (its
// "-shm" and the first pages of its "-wal", or a free inode for them).
bool noRoomToOpen(const QString& path);

// The message that tells the user why the file at `path` cannot be opened.
QString dataFileProblemText(const QString& path, const DataFileCheck& check);

} // namespace zarn

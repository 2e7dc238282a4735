#pragma once

#include <QString>

namespace zarn {

// The files that travel with a data file, and the partial files that a copy
// or a new data file is built in before it is renamed into place.
//
// SQLite keeps an open data file's recent commits in "<file>-wal" and its
// shared index in "<file>-shm". A "-wal" left beside a name is applied to
// whatever file next opens under that name, so a data file is never written,
// renamed or restored onto a name that still has one:
//
//     if (const QString stale = sideFileBeside(target); !stale.isEmpty())
//         refuse(...);                      // name the stale file to the user
//
// Partial files are hidden and carry the process id of their writer
// (".Practice.ZRN.BKP.07.partial-4711-a1B2c3"), so a later backup or create
// can tell those of a writer that was killed from those still being written.

// The first of "<path>-wal" and "<path>-shm" that exists; empty when neither does.
QString sideFileBeside(const QString& path);

// The URI (for SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) that reads a file
// without making anything beside it: without a "-wal" nobody has the file
// open and all of it is in the file, so it is read as it lies; with one (or
// with a rollback journal), SQLite reads the file through what is there.
QByteArray readOnlyUri(const QString& path);

// Removes the empty "-wal" and the "-shm" that an open which failed (a full
// disk) left beside a file that had none, unless this process has the file
// open or another process uses them (it opens the "-shm" to ask for its
// locks, so never while this process has it open).
void removeSideFilesOfFailedOpen(const QString& path);

// Removes the file with its "-wal", "-shm" and "-journal".
void removeWithSideFiles(const QString& path);

// A QTemporaryFile template for building `target` in its own folder.
QString partialFileTemplate(const QString& target);

// Removes, from `folder`, the partial files (and their journals) of
// `dataFileName` and of the backups named after it whose writer is no longer
// running.
void removeStalePartialFiles(const QString& folder, const QString& dataFileName);

} // namespace zarn

#pragma once

#include <QByteArray>
#include <QString>

namespace zarn {

// The files that travel with a data file, and the partial files that a copy
// or a new data file is built in before it is renamed into place.
//
// SQLite keeps an open data file's recent commits in "<file>-wal" and its
// shared index in "<file>-shm"; a file written through a rollback journal has
// the pages a change is overwriting in "<file>-journal" while the change is
// made. Each is found by name: a "-wal" or a hot "-journal" left beside a name
// is applied to whatever file next opens under that name. So a data file is
// never written, renamed or restored onto a name that still has one; the old
// file's own are settled into it first, under its lock:
//
//     if (const QString stale = settleSideFiles(target); !stale.isEmpty())
//         refuse(...);                      // name the stale file to the user
//
// Partial files are hidden and carry the process id of their writer
// (".Practice.ZRN.BKP.07.partial-4711-a1B2c3"), so a later backup or create
// can tell those of a writer that was killed from those still being written.

// The first of "<path>-wal", "<path>-shm" and "<path>-journal" that exists;
// empty when none does.
QString sideFileBeside(const QString& path);

// What a writable connection's first read did about a stopped writer's
// journal or "-wal": SQLite's code (SQLITE_OK), the system's errno and text.
struct Recovery {
    int code = 0;
    int systemErrno = 0;
    QString text;
};

// Rolls back the journal, or recovers the "-wal", that a writer stopped
// part-way left beside `path`, through a writable SQLite connection of its
// own, as the next writer would; then has SQLite remove, under the file's
// write lock, a journal that is not hot (its header zeroed, or empty: a
// writer stopped before it changed the file). Never on a file this process
// has open.
Recovery recoverStoppedWrite(const QString& path);

// Before anything is written under `path`: the side files of the file there
// are settled into it (recoverStoppedWrite), unless this process has it open.
// Answers the first side file still beside the name after that (one of a file
// that is in use, or whose data file is gone), empty when none is.
QString settleSideFiles(const QString& path);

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

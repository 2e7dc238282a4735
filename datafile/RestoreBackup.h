#pragma once

#include <QString>

namespace zarn {

// Restores a backup as a data file. A backup is never opened or renamed into
// place as it is: a "-wal" left beside the data file's old name would be
// applied to it and corrupt it. Instead the user names the data file to make
// (the backup's own name without its backup ending is offered), and the
// backup is copied there through SQLite's backup API. What a stopped writer
// left beside an existing data file of that name is first rolled back into
// that file; a name that still has a "-wal", "-shm" or "-journal" beside it
// is refused, as is the backup's own name; an existing data file of that name
// is replaced once the user has agreed to it in the file dialog.
//
// Answers the restored data file's full path, or an empty text when nothing
// was restored (cancelled, refused or failed, each with its message).
QString RestoreBackup(const QString& backup);

} // namespace zarn

#pragma once

#include <QString>

namespace zarn {

// The open's look at the folder of a data file. First, before anything is
// written to the file: in a network folder whose locks may stay on this
// computer (platform/FileSystem.h), or where no lock can be taken, the user is
// told so, with the folder and what to do.
void warnOfUnsharedLocks(const QString& path);

// Then, once the file is known to be a data file: in a network folder, a
// file still in WAL mode is switched to the rollback journal and marked
// shared (dictionary/JournalMode.h). False, after the message that says why,
// when the file cannot be opened there now.
bool readyForStations(const QString& path);

} // namespace zarn

#pragma once

#include <QString>

namespace zarn {

// The open's look at the folder of a data file, before anything is written
// to the file: in a network folder, the user is told once when its locks do
// not reach the other stations, and a file still in WAL mode is switched to
// the rollback journal and marked shared (dictionary/JournalMode.h). False,
// after the message that says why, when the file cannot be opened there now.
bool readyForStations(const QString& path);

} // namespace zarn

#pragma once

#include <QString>

namespace zarn {

// Whether a connection of this process has the file open (`path` may name
// its "-wal", "-shm" or "-journal"). Such a file is read only through SQLite:
// a descriptor of it closed anywhere else drops every lock the process holds
// on it.
bool isOpenInThisProcess(const QString& path);

} // namespace zarn

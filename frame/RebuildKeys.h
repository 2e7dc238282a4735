#pragma once

#include <QString>

#include "platform/Status.h"

namespace zarn {

// Rebuilds every key (index) of a data file that is not open, then checks
// the whole file. Ok when both went through; otherwise the status says what
// failed, with SQLite's findings. A file that is not a Zarn data file is left
// alone. The caller keeps the open data file out: rebuilding it under the
// windows that use it would pull the tables from under them.
Status RebuildKeys(const QString& path);

} // namespace zarn

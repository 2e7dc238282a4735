#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// A data file of the history, as the start window lists it. A failed read is
// shown and lists what was read before it.
struct RecentDataFile {
    int32_t fileId = 0;
    QString fileName;
    QString description;
    QString templatesFolder;
    QString documentsFolder;
    bool exists = false;
};

// The data files opened last on this machine, most recent first, at most `most`.
std::vector<RecentDataFile> RecentDataFiles(ThreadContext& ctx, int most = 10);

// Refused (Duplicate, with the "File Name" message) when another history
// entry than `fileId` has this file name; the read's failure when it failed.
[[nodiscard]] Status CheckFileNotInHistory(ThreadContext& ctx, const QString& fileName, int32_t fileId);

} // namespace zarn

#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace zarn {

class ThreadContext;

// A data file of the history, as the start window lists it.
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

// Whether another history entry than `fileId` has this file name.
bool IsFileInHistory(ThreadContext& ctx, const QString& fileName, int32_t fileId);

} // namespace zarn

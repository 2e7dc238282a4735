#include "frame/RecentDataFiles.h"

#include <QFileInfo>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"

namespace zarn {

std::vector<RecentDataFile> RecentDataFiles(ThreadContext& ctx, int most)
{
    std::vector<RecentDataFile> out;
    if (most <= 0)
        return out;
    for (const FileHistory& h : ctx.file<FileHistory>().range(FileHistory::LastOpenedKey)) {
        out.push_back({h.FILEID, h.FILENAME, h.DESCRIPTION, h.TEMPLATEFOLDER, h.DOCUMENTSFOLDER,
                       QFileInfo(h.FILENAME).isFile()});
        if (int(out.size()) >= most)
            break;
    }
    return out;
}

bool IsFileInHistory(ThreadContext& ctx, const QString& fileName, int32_t fileId)
{
    for (const FileHistory& h : ctx.file<FileHistory>().range(FileHistory::FileNameKey, {fileName}))
        if (h.FILEID != fileId)
            return true;
    return false;
}

} // namespace zarn

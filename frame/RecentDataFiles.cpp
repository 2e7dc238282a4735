/*
 * Reads the file history for the start window and keeps a file name from being in the history
 * twice. RecentDataFiles reads in LastOpenedKey order, keeps the first `most` rows and marks
 * whether each file exists now; CheckFileNotInHistory reads by file name and refuses rows with
 * another id.
 */
#include "frame/RecentDataFiles.h"

#include <QFileInfo>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "platform/Prompt.h"

namespace zarn {

std::vector<RecentDataFile> RecentDataFiles(ThreadContext& ctx, int most)
{
    std::vector<RecentDataFile> out;
    // Zero or a negative count gives an empty list without reading.
    if (most <= 0)
        return out;
    std::vector<FileHistory> history;
    if (Status s = ctx.file<FileHistory>().read(history, FileHistory::LastOpenedKey); !s) {
        // The failure is shown here, and the caller gets the list as it stands, which is empty at
        // this point.
        showFileError(s);
        return out;
    }
    for (const FileHistory& h : history) {
        out.push_back(
            {h.FILEID, h.FILENAME, h.DESCRIPTION, h.TEMPLATEFOLDER, h.DOCUMENTSFOLDER, QFileInfo(h.FILENAME).isFile()});
        if (int(out.size()) >= most)
            break;
    }
    return out;
}

Status CheckFileNotInHistory(ThreadContext& ctx, const QString& fileName, int32_t fileId)
{
    std::vector<FileHistory> same;
    if (Status s = ctx.file<FileHistory>().read(same, FileHistory::FileNameKey, {fileName}); !s)
        return s;
    for (const FileHistory& h : same)
        if (h.FILEID != fileId)
            return Status::fail(Status::Code::Duplicate, QStringLiteral("File Name"),
                                QStringLiteral("This file name is already in the history list, you cannot have the "
                                               "same file twice."));
    return Status::ok();
}

} // namespace zarn

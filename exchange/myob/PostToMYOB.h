#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QString>

#include "exchange/myob/WriteOffsReport.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class PageModel;
class ThreadContext;
struct Journal;

// What one posting run is asked to do: the journal entries tagged in the
// window, the MYOB product and the kinds ticked, and where the files go.
struct PostToMYOBRequest {
    std::vector<int32_t> JournalIds;
    Decimal Version{1000, 2};
    QString FormatName; // the product chosen, as the e-mail names it
    bool Customers = true;
    bool Invoices = true;
    bool Receipts = true;
    bool Expenses = true;
    bool Income = true;
    bool GeneralJournal = true;
    QString Folder;    // made when missing
    QString Station;   // who posts, as refusals name it; empty: thisStation()
    int32_t Today = 0; // the date entries are marked with; 0: today
    int32_t Now = 0;   // the time the write-off report is printed at; 0: now
};

// What the run asks of its window.
struct PostToMYOBHooks {
    // The files are written: the progress window can go.
    std::function<void()> filesWritten;
    // Each file written, "+NAME" as each is put in place, "" once all are
    // (the question is then open) and "marked" once the entries are marked.
    std::function<void(const QString&)> afterStep;
    // Called with "place" or "undo" just before the post acts on the files
    // in its folder (tests hold it there while another station acts).
    // "recover" just before each step of a stopped post being finished or
    // undone here.
    std::function<void(const QString&)> beforeFolderStep;
    // Called with "place" or "undo" once a step's check has found the post
    // still this station's, just before the step acts on the folder (tests
    // land another station's take-over there).
    std::function<void(const QString&)> afterFolderCheck;
    // Shows the "WRITE OFFS" report, titled "Write Offs", in a preview.
    std::function<void(std::shared_ptr<const PageModel>)> previewWriteOffs;
};

struct PostToMYOBResult {
    bool failed = false; // nothing was marked, after a message
    int marked = 0;      // entries remembered as posted
    int32_t kinds = 0;   // the MYOBKind bits of the files written
    std::vector<WriteOffLine> writeOffs;
};

// The posting run of the "Post to MYOB software" window. It reads the tagged
// entries and every record behind them inside one read transaction and
// queues them for the MYOB files, refuses cards whose names would meet in
// the files' code page, writes the files and puts them in the export folder
// (one post at a time there: another station's is refused by name), then
// asks whether to remember what was posted: only then does it write, marking
// the entries in one short transaction, and only if none of them changed
// since it read them. A No, or a mark that cannot be made, puts the last
// post's files back, so the entries marked are those of the folder's files.
// An entry is marked only when what stands for it reached a file of this run
// (or, for a write-off, the report): entries it could not post are named in
// one message at the end and stay to be posted. It then offers the files to
// the mail program, says how many expenses and income items went to the
// general journal, and shows the write-offs for entry by hand. Questions and
// messages go through Prompt.
PostToMYOBResult PostToMYOB(ThreadContext& ctx, const PostToMYOBRequest& request, const PostToMYOBHooks& hooks = {});

// Deals with what posts of this station stopped part way left in their
// folders and in `folder`, and tells the user: a post is finished only by
// the data file whose post it was, when its record there says its entries
// were marked, and undone otherwise; a post of another data file, or one
// that may be under way on another station, is left alone, the user told
// whose it is. A post still under way in `folder` is left alone.
void RecoverStoppedPost(ThreadContext& ctx, const QString& folder, const PostToMYOBHooks& hooks = {});

// The entries of the posts this data file records as under way on other
// stations than `station` (begun, and neither ended nor let go): that
// post's to mark, so this station does not offer them meanwhile. (This
// station's own is finished or undone when its window opens.) Posts
// recorded by an earlier version name none. A post whose folder says it is
// over holds none: its record here only waits for the data file to be free
// to go (*ended is set while there is such a record, see ClearEndedPosts).
[[nodiscard]] Status EntriesBeingPosted(ThreadContext& ctx, const QString& station, std::set<int32_t>& out,
                                        bool* ended = nullptr);

// Lets go the records of the posts whose folders say they are over, with
// those folders' records of their ends: posts that ended while the data
// file was busy. Writes nothing where there are none; Locked while the data
// file is still busy.
[[nodiscard]] Status ClearEndedPosts(ThreadContext& ctx);

// Sets ExportedDate of each entry to `today` in one transaction; each update
// carries the row version the entry was read with, so an entry another user
// changed or posted meanwhile refuses the whole mark with Changed (or
// NotFound when it is gone).
// With `post`, the data file's record of that post says in the same
// transaction that its entries are marked (Changed when it is not there).
[[nodiscard]] Status MarkJournalExported(ThreadContext& ctx, const std::vector<Journal>& asRead, int32_t today,
                                         const QString& post = {});

} // namespace zarn

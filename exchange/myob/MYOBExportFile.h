#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zarn {

// Text in Windows-1252, the code page MYOB reads its import files in. A
// character the code page cannot hold becomes "?" and is counted in
// *replaced, so the caller can say how many were lost.
QByteArray toWindows1252(QStringView text, int* replaced);

// "anne on FRONT-DESK": who is posting, as a refusal to another station names it.
QString thisStation();

// One MYOB import file being written (under a post's hidden name, see
// MYOBPostFolder). The lines go to a temporary file in the folder, made
// exclusively, readable by its owner only and never through a symbolic link;
// commit() renames it over the final name, so a reader never sees half a
// file. discard() removes the temporary and any file of the final name, so a
// failed writer leaves no file of its kind.
class MYOBExportFile {
public:
    MYOBExportFile() = default;
    MYOBExportFile(const MYOBExportFile&) = delete;
    MYOBExportFile& operator=(const MYOBExportFile&) = delete;
    ~MYOBExportFile();

    // False with *error set (the system's text) when the temporary cannot be made.
    bool create(const QString& folder, const QString& name, QString* error);
    bool isOpen() const { return m_fd >= 0; }
    // The folder and name joined, as messages show it.
    QString path() const;

    // Appends the line in Windows-1252 with CR LF.
    bool append(const QString& line, QString* error);
    bool commit(QString* error);
    void discard();

    // Characters written as "?" since create().
    int replaced() const { return m_replaced; }

private:
    bool flush(QString* error);
    void closeFiles();

    int m_dirFd = -1;
    int m_fd = -1;
    QString m_folder;
    QString m_name;
    QByteArray m_tempName;
    QByteArray m_buffer;
    int m_replaced = 0;
};

// What a file of a post was when the post recorded it placed: where the
// file system keeps no second link to it, this is how the post knows its
// own file under its name (a file of the same name another post wrote
// differs in one of them). Its device is not kept: two computers reach a
// share through devices of their own.
struct MYOBFileMark {
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since 1970
    bool operator==(const MYOBFileMark&) const = default;
};

// What a file held, read whole: its size and a digest of its bytes
// (BLAKE2b-256, in hex), the same on any computer and after any remount, so
// that a file with other bytes is never taken for it. An empty digest: the
// file was there but could not be read.
struct MYOBFileSum {
    qint64 size = 0;
    QByteArray digest;
    bool operator==(const MYOBFileSum&) const = default;
};

// A folder's record of a post, as a stopped post is judged by.
struct MYOBPostRecord {
    int format = 0;   // 1: written before records named their data file
    QString id;       // the post's own id
    QString station;  // who posted (of an "ended" record: who ended it)
    QString dataFile; // the data file whose entries it posts (format 2 on)
    // "writing", "placed" once every file is whole, or "ended" once the post
    // is over in the folder and only the data file's record of it is left
    // to go (see MYOBPostFolder::endedBy).
    QString stage;
    QStringList written;
    // Of those, the files that keep a second link under the post's hidden
    // name once in place: what that name links to is the post's file.
    QStringList linked;
    // What each file written was when placed; none in a record of an
    // earlier version, which took a file it wrote whose hidden name had gone
    // for its own.
    std::map<QString, MYOBFileMark> marks;
    bool marked = false; // the record holds the files' marks
    // What each file written held when placed: by these, where the record
    // has them, the post knows its own files, and by nothing else.
    std::map<QString, MYOBFileSum> sums;
    // The last post's files under the seven names when this post began to
    // put its own in place, each with what it held.
    std::map<QString, MYOBFileSum> lastSums;
    bool summed = false; // the record holds sums and lastSums
    std::vector<int32_t> entries;
    int32_t date = 0;
};

// What is to become of a stopped post, as the data file open here judges it.
enum class MYOBPostFate {
    Finish, // its entries are marked as its own: its files go in place
    Undo,   // nothing of it was marked: the last post's files come back
    Leave,  // not this data file's (or station's) to judge: left as it is
};
using MYOBPostJudge = std::function<MYOBPostFate(const MYOBPostRecord&)>;

// Whether a post may still write in its folder, as the data file records it.
enum class MYOBHold {
    Held,   // the step ran, no other station able to take the post over meanwhile
    Lost,   // the post is no longer this station's: the step did not run
    Failed, // that could not be told: the step did not run
};
// Runs `step` while the post is still this station's and holds it so until
// the step is done; *text names the station holding it now (Lost, where one
// does) or why it could not be told (Failed).
using MYOBPostHold = std::function<MYOBHold(const std::function<void()>& step, QString* text)>;
// The same for a stopped post `r` being finished or undone here.
using MYOBRecoveryHold =
    std::function<MYOBHold(const MYOBPostRecord& r, const std::function<void()>& step, QString* text)>;

// A name an undo left as it found it: Zarn cannot tell whose file it holds
// (not the post's own by what the post recorded of it, nor the last
// post's), or the last post's file is no longer there. Or a file an undo
// moved out from under the name before it knew whose it was, and could not
// put back (aside), or that a later look put back (putBack).
struct MYOBUnchecked {
    QString name;          // "TBSALE.TXT"
    QString keptAs;        // the hidden name the last post's file is kept under beside it; empty: none
    bool lastGone = false; // the last post's file is no longer there (nor anything of this post's)
    QString aside;         // the hidden name that file is kept under, another file having come under the name
    bool putBack = false;  // that file was put back under the name by a later look
};

// What became of a post that was stopped part way (killed, or the program
// ended) in an export folder.
struct MYOBRecovery {
    // TakenOver: another station took the post over while it was dealt with
    // here (station names it, where known), and what it holds was left to it.
    // Ended: the post was over already, or ended by another station while it
    // was dealt with here (station names that one), its record there left
    // for the data file's record of it to go with (see MYOBPostFolder::endedBy).
    enum class What { Nothing, Finished, Undone, Left, SetAside, Unusable, Busy, Failed, TakenOver, Ended };
    What what = What::Nothing;
    QString id;                // Finished, Undone, Ended: the post dealt with
    QString station;           // the station of that post (also of a post still running: Busy)
    QString dataFile;          // Left: the data file it belongs to
    QString error;             // Failed: why it could not be dealt with; SetAside: why it could not be read;
                               // Unusable: what the record is ("it is a folder"), which Zarn never writes
    QString aside;             // SetAside: the name the record now has, beside its own
    bool laterVersion = false; // the record was written by a later version
    bool holdFailed = false;   // Failed: a step's hold could not be had (the data file busy); tried again later
    std::vector<MYOBUnchecked> unchecked; // Undone: the names left for the user to check
    // Files that undos stopped part way, of posts over by now, had moved out
    // from under their names: put back, or kept beside them (see MYOBUnchecked).
    std::vector<MYOBUnchecked> strays;
};

// An advisory lock on a folder, so that one posting run at a time writes the
// MYOB files there. It locks the folder itself and leaves no file behind.
class MYOBFolderLock {
public:
    MYOBFolderLock() = default;
    MYOBFolderLock(const MYOBFolderLock&) = delete;
    MYOBFolderLock& operator=(const MYOBFolderLock&) = delete;
    ~MYOBFolderLock() { unlock(); }

    enum class Result { Locked, Busy, Failed };
    Result lock(const QString& folder, QString* error);
    void unlock();
    // The folder, open while it is locked; -1 when it is not.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// One post's seven files put into the export folder itself, as one step.
//
// begin() locks the folder against other posts until keep() or undo(),
// deals with what a stopped post left there (see recoverMYOBPost), and
// writes the folder's record of the post under way (".zarn-myob-post": its
// station and stage). The writers write each file whole under a hidden name
// of this post's (stagedName(): ".TBSALE.TXT.new-k3x9q2"). place() records
// that every file is whole and which entries they hold, then for each of the
// seven names keeps the last post's file as ".NAME.old-ID" (a second link,
// so the name never goes missing where the file system has links) and puts
// this post's file under the name, keeping its hidden name as a second link
// to it, or removes the name where this post wrote no such file; the record
// keeps what each file held (its size and the digest of its bytes), and what
// the last post's held. keep() then drops the last post's files, undo() puts
// them back. A name is removed or replaced only while it holds this post's
// file (known by those bytes, never by the file system's numbers or times)
// or the last post's, never on what is missing; a copy of the last post's
// file set aside goes only once it is back under its name. Nothing but the
// seven names and the post's own hidden files is ever moved, so what else
// the folder holds stays as its user left it.
class MYOBPostFolder {
public:
    MYOBPostFolder() = default;
    MYOBPostFolder(const MYOBPostFolder&) = delete;
    MYOBPostFolder& operator=(const MYOBPostFolder&) = delete;
    ~MYOBPostFolder();

    // Busy: another post is under way there (recovered->station names its
    // station); Left: a stopped post there is not this data file's to deal
    // with (recovered says whose); Refused: `claim` refused the post, or
    // another station took it over before it began, with *error the reason;
    // Failed with *error set when the folder cannot be opened, a stopped post
    // cannot be dealt with, or the record cannot be written or used
    // (recovered->what is Unusable then). *recovered says what became of a
    // stopped post.
    enum class Result { Ready, Busy, Left, Refused, Failed };
    // `judge` decides a stopped post's fate (none: only this station's post
    // stopped while writing is undone); `claim`, when given, is called with
    // the new post's id before anything of it is written and may refuse it.
    Result begin(const QString& folder, const QString& station, const QString& dataFile, const MYOBPostJudge& judge,
                 const std::function<bool(const QString& id, QString* refusal)>& claim, QString* error,
                 MYOBRecovery* recovered);
    // The folder as given; where the files go.
    const QString& folder() const { return m_folder; }
    // This post's id (as its record and its claim name it).
    const QString& id() const { return m_id; }
    // The hidden name this post writes `name` under until place().
    QString stagedName(const QString& name) const;
    // Puts the files written in place; false with *error set (and the folder
    // as the last post left it) when it cannot.
    bool place(const std::vector<int32_t>& entries, int32_t date, QString* error);
    // The post stands: the last post's files go. False, nothing done, when
    // the post is no longer this station's (lost()) or `hold` could not tell.
    bool keep();
    // The post is withdrawn: its files go and the last post's come back.
    // A name whose file cannot be told is left as it is (unchecked()).
    bool undo(QString* error);
    // After undo(): the names it left as it found them, for the user to check.
    const std::vector<MYOBUnchecked>& unchecked() const { return m_unchecked; }
    // The post is let go as the folder holds it, nothing there touched: it
    // is another station's to finish or undo now.
    void release();
    // Set when begin(), place(), keep() or undo() found the post no longer
    // this station's (another took it over, as `hold` or the folder's record
    // says, and dealt with it, or has a post of its own under way there), and
    // so left every file there as it was; lostTo() then names that station,
    // where it is known.
    bool lost() const { return m_lost; }
    const QString& lostTo() const { return m_lostTo; }
    // After place() failed and the folder could not be put back as it was:
    // the names that still hold this post's file, and those whose last
    // post's file is still aside under this post's hidden name.
    const QStringList& stillPlaced() const { return m_stillPlaced; }
    const QStringList& stillAside() const { return m_stillAside; }

    // "ACCOUNT.TXT" ... "GENERAL.TXT".
    static const QStringList& postFileNames();
    // Called with each name once place() has put it in place (tests stop a post there).
    std::function<void(const QString&)> placed;
    // Called with "place" or "undo" just before that step acts on the folder
    // (tests hold the post there, as a debugger would, while another station acts).
    std::function<void(const QString&)> beforeStep;
    // Called with "place" or "undo" once a step's check has found the post
    // still this station's, just before the step acts (tests land another
    // station's take-over there).
    std::function<void(const QString&)> checked;
    // Each step that writes in the folder runs under it, from begin() on, so
    // that a station that takes the post over, whatever its folder's locks
    // reach, never meets this one at work there. None: the folder's record
    // alone says whose the post is.
    MYOBPostHold hold;
    // What a stopped post begin() finds there is dealt with under, step by
    // step as this post's own (see recoverMYOBPost).
    MYOBRecoveryHold recoveryHold;

    enum class Step { Done, Lost, Failed };

private:
    // Who ends the post in the folder's record. With a hold the data file
    // keeps a record of the post too: the folder's is left at the post's end
    // as "ended", by this station, proof that the post is over wherever the
    // folder is reached, until both records go together (the data file's
    // first, see removeEndedMYOBRecord). Empty without a hold: it goes at once.
    QString endedBy() const { return hold ? m_station : QString(); }
    // Runs `act` (false with *error set when it fails) while the post is
    // held (unless not `held`) and the folder's record is still this post's;
    // else sets m_lost. `what` is the step as beforeStep and checked name it.
    Step step(const QString& what, const std::function<bool()>& act, QString* error, bool held = true);
    // This post's record as it stands, for its undo.
    MYOBPostRecord record() const;
    void unlock();
    // The folder, open and locked while the post is under way; -1 else.
    int dirFd() const { return m_lock.fd(); }

    QString m_folder;
    QString m_id;
    QString m_station;
    QString m_dataFile;
    QStringList m_written;
    QStringList m_linked;
    std::map<QString, MYOBFileMark> m_marks;
    MYOBFolderLock m_lock;
    bool m_placing = false;
    bool m_lost = false;
    // A step's hold could not be had (the data file busy, or not read).
    bool m_holdFailed = false;
    QString m_lostTo;
    QStringList m_stillPlaced;
    QStringList m_stillAside;
    std::vector<MYOBUnchecked> m_unchecked;
    std::map<QString, MYOBFileSum> m_sums;
    std::map<QString, MYOBFileSum> m_lastSums;
};

// Deals with what a stopped post left in `folder`, unless another post is
// under way there (Busy): `judge` decides its fate (see MYOBPostFate). A
// record that cannot be read is set aside beside itself, the folder's files
// left as they are, so that posts can go on; one that a later version wrote
// for another station is left to it. Each step of it runs under `hold`, as
// a post's own steps do (TakenOver where another station took the post over
// meanwhile); none: the folder's record alone says whose the post is.
MYOBRecovery recoverMYOBPost(const QString& folder, const QString& station, const MYOBPostJudge& judge,
                             const MYOBRecoveryHold& hold = {});
// The same under `lock`, already held on `folder` (Locked), so that what is
// decided before the recovery holds the folder as the recovery finds it.
MYOBRecovery recoverMYOBPost(const QString& folder, const QString& station, const MYOBPostJudge& judge,
                             const MYOBFolderLock& lock, const MYOBRecoveryHold& hold = {});
// The station the folder's record names (of a post under way there, as a
// refusal names it), and that post's id in *id; empty when there is none or
// it cannot be read.
QString myobPostStation(const QString& folder, QString* id = nullptr);

// The name of the folder's record of a post under way, ".zarn-myob-post".
QString myobPostRecordName();

// Whether the folder's record says the post `id` is over there ("ended"),
// or the record of its end kept beside it once another post began there
// (".zarn-myob-post.ended-ID"), so that one data file's post never takes
// the place of another's end.
bool myobPostEnded(const QString& folder, const QString& id);
// The posts of `dataFile` whose end the folder records.
QStringList myobEndedPosts(const QString& folder, const QString& dataFile);
// Removes the folder's record of the end of the post `id` (and, with
// `dataFile`, of that data file's), there or beside; true when there is no
// such record, false with *error set when it cannot be removed. Called once
// the data file's own record of the post has gone, so that a run stopped
// between the two leaves no post recorded as under way.
bool removeEndedMYOBRecord(const QString& folder, const QString& id, const QString& dataFile, QString* error);

} // namespace zarn

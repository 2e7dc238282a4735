#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

struct sqlite3;

namespace zarn {

// Why a copy of a data file failed: the error text and number that the
// "Backup Failed" message shows.
struct CopyError {
    QString text;
    int number = 0;
};

// Copies a data file through SQLite's online backup, so that a file other
// connections are writing to is copied as one consistent state. The copy is
// written beside `to` under a partial name (SideFiles.h), owner-only, needs no
// "-wal" of its own, and is then renamed onto `to`; with `replace` false an
// existing `to` is never overwritten (the copy fails). The side files of a
// file at `to` are settled into it first (settleSideFiles); a `to` that still
// has a "-wal", "-shm" or "-journal" beside it then is refused: that file
// would be applied to the copy.
bool snapshotDataFile(const QString& from, const QString& to, bool replace, CopyError* error = nullptr);
// The same, copying what the connection `from` reads, under the locks it holds.
bool snapshotDataFile(sqlite3* from, const QString& to, bool replace, CopyError* error = nullptr);

// "Practice.ZRN.BKP.07": the data file's name, ".BKP." and the day of the month.
QString backupFileName(const QString& dataFileName, int32_t date);
// The data file's path, ".BKP.converted " and the date ("... 10 Dec 2026").
QString conversionBackupName(const QString& dataFileName, int32_t date);
// "<folder>/Templates for Practice.ZRN Backup"
QString templateCopyFolder(const QString& targetFolder, const QString& dataFileName);

// True for the names backups are given: "... .BKP", "... .BKP.07",
// "... .BKP.converted 10 Dec 2026", in any letter case.
bool isBackupFileName(const QString& name);
// The data file a backup was taken of: its path without the backup ending.
QString dataFileNameOfBackup(const QString& backup);

// Backs up the data file opened last (PracticeSession::DataFileName), or the
// one named. With conversion 0 it copies to each target that [Config]
// "BackUpWhere" selects ("0" the data file's folder, "1" BackUpDirectory, "2"
// the CD-burning folder, which Linux does not have, "3" e-mail), with a copy of
// the templates folder beside each file copy when "BackupTemplates" is "1".
// With conversion 1 it makes only the safety copy that a conversion takes
// first; an earlier conversion copy is never overwritten (the time of day is
// added to the name), and leaves its name in `written`; given a `source`
// connection to the data file, it copies through that one, under its locks.
// Answers 1 when at least one copy was written.
uint8_t BackupDataFile(uint8_t conversion);
uint8_t BackupDataFile(uint8_t conversion, const QString& dataFileName, QString* written = nullptr,
                       sqlite3* source = nullptr);

// Copies the Word templates ("*.dot", any letter case) of `sourceFolder` and
// of its subfolders into the same structure under `targetFolder`, writing
// what it does into `status`. A target folder inside the source folder is not
// copied into itself. Each template is written beside its target and renamed
// onto it, so an earlier copy stays until the new one is whole. Answers the
// templates that could not be copied, each as its path under the target
// folder and the reason in brackets.
[[nodiscard]] QStringList BackupTemplateFolder(const QString& targetFolder, const QString& sourceFolder,
                                               QString& status);

// The mail program reads a backup sent through it after the send has
// returned, so its copy stays in a folder of its own; these folders are
// removed once they are a day old (called at start-up).
void removeOldMailedBackups();

} // namespace zarn

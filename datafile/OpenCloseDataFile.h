#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

// Opens (open = 1) or closes (open = 0) the data file of the user's work.
//
// Opening answers 1 when a data file is open at the end (also when one was
// open already) and 0 when nothing was opened. A blank or missing name lets
// the user pick a file; a named or picked backup is offered for restoring
// (RestoreBackup) and the restored file is opened instead; a file must be a
// Zarn data file that may be written, and a name without the "ZRN" extension
// is opened only after the user agrees. What the file is, and why it cannot be
// opened (not a data file, damaged, a folder Zarn may not write in, a full
// disk), is found out before anything writes to it. The open names the tables
// (SetTableNames), hands an older file to the conversion (unless the command
// line's third argument is "CHAIN"), records the file in the data-file history,
// signs the user on, makes sure the practice's settings record exists and is
// filled in, and replaces the PracticeSession with the file's values (tax
// rate, tax word, currency symbol, settings record), which the Translator
// also takes. Every refusal leaves no data file open and the table names clear.
//
// Closing clears the table names and marks the session closed; the session
// keeps the file's name for the backup that may follow.
uint8_t OpenCloseDataFile(uint8_t open, const QString& fileName);

// The filter of the dialogs that pick a file to open: data files, and
// backups, which the open offers to restore.
QString openDialogFilter();

// True when the file's mode has no write bit for anybody, or this process
// cannot write it (a file whose mode cannot be read counts as read-only). The
// mode decides even for a user, such as root, who could write regardless.
bool isReadOnlyDataFile(const QString& path);

// True for an SQLite file holding Zarn's tables (whether or not it can be
// opened now: see inspectDataFile). Anything else is refused before the
// engine could add its tables to somebody else's database.
bool isZarnDataFile(const QString& path);

} // namespace zarn

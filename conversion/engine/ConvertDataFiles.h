#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

class ThreadContext;

// What a conversion of a data file came to: 0 the file is current, 5 it was
// converted (the matters' totals are recomputed next), 3 declined, refused
// or failed. `explained` is set when the user has already been told why, so
// that the open adds no message of its own.
struct ConversionOutcome {
    uint8_t result = 0;
    bool explained = false;
    QString backup; // the copy taken before converting, when one was
};

// Brings the data file at `path` up to the current version: it reads the
// version without writing; refuses a later or unknown version; refuses a file
// another connection has open, and a version-1 file without the system record
// its first step needs (3, left to the open to report); asks,
// backs the file up and runs the ladder on a thread of its own while the
// "Converting Database" window shows each table. Nothing is written before
// the user has agreed and the backup is made. A No to a file that another
// station converted while the question was open answers 0 (it opens as it
// is, and the user is told); one to a file still at its old version answers 3.
ConversionOutcome ConvertDataFile(const QString& path);

// The open's conversion entry (LifecycleServices::ConvertDataFiles) for the
// context's data file: the result above, and 4 for a refusal or failure the
// user has already been told about.
uint8_t ConvertDataFiles(ThreadContext& ctx);

// Converts "History.dat" (the list of recent data files) from its older
// layouts at start-up: no question and no backup; a failure is reported and
// the start goes on. Nothing happens for a missing or current file.
void ConvertHistoryFile(const QString& path);

} // namespace zarn

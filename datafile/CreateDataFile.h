#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

class ThreadContext;

// What CreateDataFile does.
enum class CreateMode : uint8_t {
    NewFile = 0,  // a new data file with its default records
    Accounts = 1, // the steps below run alone on a data file that is open
    EmailTemplates = 2,
    Packs = 3,
    StandardTexts = 4,
    Lookups = 5,
    LabelTemplates = 6,
    Nothing = 7,
};

// Mode 0 makes a new data file. A blank name asks for one ("Create Data File")
// and hands the chosen name back; ".ZRN" is appended unless the name ends in
// it (in any letter case). An existing file is never touched. The file is
// built under a temporary name beside the target, every write is checked, and
// only a complete file is renamed into place: answers 1 then, and 0 (after
// saying why, and with nothing left behind) otherwise. No user is signed on
// by a create: the first open signs on as for any other file.
//
// Modes 1 to 7 run one default-records step on the data file that is bound
// (SetTableNames); the second form runs it through the caller's context and
// inside its transaction, if one is open. Answer 1 when the step went through.
uint8_t CreateDataFile(QString& fileName, uint8_t mode);
uint8_t CreateDataFile(ThreadContext& ctx, uint8_t mode);

} // namespace zarn

#pragma once

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// The layout version of the data file (table "Version", prefix VER): one
// record, no keys; 14 for files this system writes.
struct Version {
    Decimal VERSION{0, 2};
    RecordMeta zRow;

    static const TableDef& table();
};

} // namespace zarn

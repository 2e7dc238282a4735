#pragma once

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A value of a user-maintained list (table "Lookups", prefix LU); a value
// occurs once per list, whatever its letter case.
struct Lookups {
    QString LOOKUPTYPE;
    QString LOOKUPVALUE;
    RecordMeta zRow;

    static constexpr KeyRef LookupKey{"LookupKey", 0};

    static const TableDef& table();
};

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A general-journal entry (table "Journal", prefix JRN). LINKCODE and
// LinkType name the record it posts, at most one entry per record: 1 an
// invoice, 2 a receipt or write-off, 3 an expenditure, 4 other income, 6 a
// general journal entry (its own JournalId), 7 a year-end close (the closing
// date). Deleting or renumbering an entry takes its lines with it.
struct Journal {
    int32_t JournalId{};
    int32_t Date{};
    QString Description;
    int32_t LINKCODE{};
    uint8_t LinkType{};
    int32_t ExportedDate{}; // 0 while not exported
    int32_t Closed{};
    RecordMeta zRow;

    static constexpr KeyRef JournalKey{"JournalKey", 0};
    static constexpr KeyRef ExportedDateKey{"ExportedDateKey", 1};
    static constexpr KeyRef JournalDateKey{"JournalDateKey", 2};
    static constexpr KeyRef LinkKey{"LinkKey", 3};
    static constexpr KeyRef ClosedKey{"ClosedKey", 4};

    static const TableDef& table();
};

} // namespace zarn

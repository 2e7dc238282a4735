#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A line of a general-journal entry, one per account (table "JournalItem",
// prefix JNI). DebitCredit 'DR' or 'CR'. The entry and the account must exist.
struct JournalItem {
    int32_t JournalId{};
    int32_t AccountCode{};
    Decimal Amount{0, 2};
    QString DebitCredit;
    int32_t ReconciledDate{}; // 0 while not reconciled
    int32_t Date{};
    uint8_t Closed{};
    RecordMeta zRow;

    static constexpr KeyRef JournalItemKey{"JournalItemKey", 0};
    static constexpr KeyRef ReconciledKey{"ReconciledKey", 1};
    static constexpr KeyRef AccountKey{"AccountKey", 2};
    static constexpr KeyRef AccountClosedKey{"AccountClosedKey", 3};

    static const TableDef& table();
};

} // namespace zarn

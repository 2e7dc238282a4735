#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// Money received (table "Income", prefix INC), receipts of invoices and their
// write-offs included; IncomeCode is the receipt number that allocations
// refer to. IncomeClass is stored as the word ("Receipt", "Write Off",
// "Income", "Capital", "GST Refund", "Tax Refund", "Personal", "Other").
// Deleting an entry deletes its allocations.
struct Income {
    int32_t IncomeCode{};
    QString IncomeClass;
    QString IncomeType;
    int32_t FirmCode{};
    int32_t IncomeDate{};
    QString Payee;
    Decimal Amount{0, 2};
    Decimal GST{0, 2};
    int32_t BankAccountCode{};
    int32_t IncomeAccountCode{};
    QString Note; // memo
    RecordMeta zRow;

    static constexpr KeyRef IncomeKey{"IncomeKey", 0};
    static constexpr KeyRef IncomeDateKey{"IncomeDateKey", 1};
    static constexpr KeyRef IncomeClassDateKey{"IncomeClassDateKey", 2};
    static constexpr KeyRef IncomeFirmKey{"IncomeFirmKey", 3};

    static const TableDef& table();
};

} // namespace zarn

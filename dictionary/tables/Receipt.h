#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A receipt (table "Receipt", prefix REC). PaymentType is stored as the word:
// "Cash", "Cheque", "Credit Card", "Other" or "Write Off". Allocations refer
// to income entries, not to this table.
struct Receipt {
    int32_t ReceiptCode{};
    int32_t DATERECEIVED{};
    Decimal AMOUNTRECEIVED{0, 2};
    int32_t JobCode{};
    QString PaymentType;
    int32_t BankAccountCode{};
    QString Note; // memo
    RecordMeta zRow;

    static constexpr KeyRef ReceiptKey{"ReceiptKey", 0};
    static constexpr KeyRef ReceiptMatterKey{"ReceiptMatterKey", 1};
    static constexpr KeyRef ReceiptDateKey{"ReceiptDateKey", 2};

    static const TableDef& table();
};

} // namespace zarn

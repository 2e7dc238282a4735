#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// Money spent (table "Expenditure", prefix EXP); WORKITEMCODE is the
// disbursement it pays, at most one payment per work item. Class and type are
// stored as the words of their lists.
struct Expenditure {
    int32_t EXPENDITURECODE{};
    int32_t WORKITEMCODE{};
    QString ExpenditureClass;
    QString ExpenditureType;
    int32_t ChequeNo{};
    QString Payee;
    Decimal Amount{0, 2};
    Decimal GST{0, 2};
    int32_t Date{};
    int32_t BankAccountCode{};
    int32_t ExpenseAccountCode{};
    QString Note; // memo
    RecordMeta zRow;

    static constexpr KeyRef ExpenditureKey{"ExpenditureKey", 0};
    static constexpr KeyRef ExpenditureDateKey{"ExpenditureDateKey", 1};
    static constexpr KeyRef ExpenditureClassDateKey{"ExpenditureClassDateKey", 2};
    static constexpr KeyRef ExpenditureWorkItemKey{"ExpenditureWorkItemKey", 3};

    static const TableDef& table();
};

} // namespace zarn

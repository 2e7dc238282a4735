#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// An account of the chart of accounts (table "Account", prefix ACC).
// AccountClass '1' asset, '2' liability, '3' equity, '4' income, '5' expense;
// AccountType 1 header, 2 detail, 3 detail that is a bank account. The
// number is unique within its class. Sides are 'DR' or 'CR'. An account with
// child accounts or journal lines cannot be deleted.
struct Account {
    int32_t AccountCode{};
    int32_t PARENTCODE{};
    QString AccountClass;
    QString AccountNumber;
    uint8_t AccountType{};
    QString AccountName;
    uint8_t Active{};
    Decimal OpeningBalance{0, 2};
    QString OpeningBalanceDebitCredit;
    int32_t LASTRECONCILEDDATE{};
    Decimal LASTRECONCILEDBALANCE{0, 2};
    QString LASTRECONCILEDDEBITCREDIT;
    RecordMeta zRow;

    static constexpr KeyRef AccountKey{"AccountKey", 0};
    static constexpr KeyRef AccountNumberKey{"AccountNumberKey", 1};
    static constexpr KeyRef AccountParentKey{"AccountParentKey", 2};

    static const TableDef& table();
};

// Alias of Account (prefix ACC1) that holds the child accounts while the
// parent is in Account; numbered and checked as Account, no hooks.
struct Account1 : Account {
    static const TableDef& table();
};

} // namespace zarn

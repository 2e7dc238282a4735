#pragma once

#include <cstdint>
#include <vector>

#include "platform/Decimal.h"

namespace zarn {

// One line of the debit or credit side of a journal entry: the account's
// code and the amount. Lines are posted in order; a zero amount writes
// nothing but its account is still checked.
struct PostingQueueEntry {
    int32_t ACCOUNTCODE = 0;
    Decimal AMOUNT{0, 2};
};
using PostingQueue = std::vector<PostingQueueEntry>;

// What JRN:LinkType says the entry posts, and so what JRN:LINKCODE holds.
namespace JournalLink {
constexpr uint8_t JournalId = 0;      // argument only: the code is a journal id
constexpr uint8_t Invoice = 1;        // INV:InvoiceCode
constexpr uint8_t Receipt = 2;        // INC:IncomeCode of a receipt or write-off
constexpr uint8_t Expenditure = 3;    // EXP:EXPENDITURECODE
constexpr uint8_t Income = 4;         // INC:IncomeCode of other income
constexpr uint8_t Unused = 5;         // posted by nothing; read like 3 by the export
constexpr uint8_t GeneralJournal = 6; // the entry's own JournalId
constexpr uint8_t YearEnd = 7;        // the closing date's day number
} // namespace JournalLink

} // namespace zarn

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The general journal as its window lists it: each entry of a date range as
// a heading row followed by its item rows, read a chunk of entries at a time
// in (date, entry) order so that a long range shows its first rows at once.
//
//     JournalChunkQuery q{.from = start, .to = end, .linkTypes = kAllJournalOrigins};
//     while (auto rows = readJournalChunk(ctx, q, 200)) { if (rows->empty()) break; ... }   // q advances

// One display row (JQ).
struct JournalDisplayRow {
    QString DESCRIPTION; // heading: date and description; item: four blanks, label and name
    Decimal DEBITAMOUNT{0, 2};
    Decimal CREDITAMOUNT{0, 2};
    uint8_t LINKTYPE = 0;
    int32_t LINKCODE = 0;
    int32_t JOURNALID = 0;
    int32_t DATE = 0;
    QString ACCOUNTNUMBER; // item: the account's label; heading: blank
    bool heading = false;
};

// Bit n set: entries of link type n (1 to 7) are listed. Other link types
// are always listed.
constexpr uint32_t kAllJournalOrigins = 0xFE;
// The origin switches of the window as link-type bits.
uint32_t journalOrigins(bool invoices, bool generalJournal, bool receiveMoney, bool spendMoney, bool receipts);

struct JournalChunkQuery {
    int32_t from = 0; // 0: from the earliest entry
    int32_t to = 0;   // 0: to the last
    uint32_t linkTypes = kAllJournalOrigins;
    // Where the next chunk starts: after this entry (set by each read).
    int32_t afterDate = -1;
    int32_t afterId = 0;
};

// The rows of up to `entries` entries after the query's position, headings
// first and items in label order; an item whose side is neither "DR" nor
// "CR" shows "*BAD ITEM* " and no amounts. Empty at the end. A failed read
// answers nothing and leaves its file error in `error`.
std::optional<std::vector<JournalDisplayRow>> readJournalChunk(ThreadContext& ctx, JournalChunkQuery& query,
                                                               int entries, Status* error = nullptr);

} // namespace zarn

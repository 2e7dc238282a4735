#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/tables/Journal.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// A manual general journal entry (link type 6) as its form holds it: a date,
// a description and one line per account. Nothing is written while the user
// works; saving writes the whole entry in one transaction, so a refused
// attempt leaves nothing behind and a corrected one commits exactly one entry.
//
//     std::vector<GeneralJournalLine> lines = readGeneralJournalLines(ctx, j.JournalId).value();
//     if (checkGeneralJournalLine(lines, line) == GeneralJournalField::None) addGeneralJournalLine(lines, line);
//     if (generalJournalBalanced(lines)) s = saveGeneralJournalEntry(ctx, j, lines, insert);   // j: the new entry

// One line (DCQ): debit or credit, never both.
struct GeneralJournalLine {
    QString ACCOUNTNUMBER; // "C-NNNN"; "0-0000" when the account is gone
    QString ACCOUNTNAME;   // "Not Set" when the account is gone
    Decimal DEBITAMOUNT{0, 2};
    Decimal CREDITAMOUNT{0, 2};
    int32_t ACCOUNTCODE = 0;
};

// The lines of an entry's items in label order; nothing when the items
// could not be read (the file error was shown).
std::optional<std::vector<GeneralJournalLine>> readGeneralJournalLines(ThreadContext& ctx, int32_t journalId);

struct GeneralJournalTotals {
    Decimal debit{0, 2};
    Decimal credit{0, 2};
};
GeneralJournalTotals generalJournalTotals(const std::vector<GeneralJournalLine>& lines);
// Debits equal credits and are not zero.
bool generalJournalBalanced(const std::vector<GeneralJournalLine>& lines);

// What "New Item" proposes: the side and amount that balance the entry.
struct GeneralJournalPreset {
    QString side; // "DR" or "CR"
    Decimal amount{0, 2};
};
GeneralJournalPreset newGeneralJournalLine(const std::vector<GeneralJournalLine>& lines);

// The field a refused line leaves the focus on.
enum class GeneralJournalField : uint8_t { None, Amount, Account };

// The checks of a line being saved, in order, each with its message: an
// amount above zero, an account, an account not already in the entry.
GeneralJournalField checkGeneralJournalLine(const std::vector<GeneralJournalLine>& lines, int32_t accountCode,
                                            const Decimal& amount);
// Adds a checked line on `side` ("CR" credit, else debit), keeping label order.
void addGeneralJournalLine(std::vector<GeneralJournalLine>& lines, GeneralJournalLine line, const Decimal& amount,
                           const QString& side);

// Posts the entry in one transaction: an insert posts a new link type 6
// entry; a change removes the stored entry (entry.JournalId) and posts it
// anew under a new id. On success `entry` holds the entry as stored. A
// refusal (its message, with the posting routine's own before it) leaves
// the data as it was.
Status saveGeneralJournalEntry(ThreadContext& ctx, Journal& entry, const std::vector<GeneralJournalLine>& lines,
                               bool insert);

// Removes an entry by its id in one transaction.
Status deleteGeneralJournalEntry(ThreadContext& ctx, int32_t journalId);

} // namespace zarn

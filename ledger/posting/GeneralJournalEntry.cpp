/*
 * Holds the rules of the general journal form: reading an entry's items as lines, totalling and
 * balancing them, proposing and checking a new line, and posting or deleting the entry. Lines live
 * only in the caller's vector, kept in label order by each read and add. saveGeneralJournalEntry
 * then splits them by side and posts them in one write transaction through MakeJournalEntry,
 * removing the old entry when changing one.
 */
#include "ledger/posting/GeneralJournalEntry.h"

#include <algorithm>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kJournalFailed = QStringLiteral(
    "The system has failed to update the General Journal properly. The entire transaction has been cancelled");

// A refusal is a failed Status with the Invalid code, carrying the title and message to show.
Status refused(const QString& title, const QString& message)
{
    return Status::fail(Status::Code::Invalid, title, message);
}

void sortByLabel(std::vector<GeneralJournalLine>& lines)
{
    // Labels compare as text; the stable sort keeps lines with the same label in their order.
    std::stable_sort(lines.begin(), lines.end(), [](const GeneralJournalLine& a, const GeneralJournalLine& b) {
        return a.ACCOUNTNUMBER < b.ACCOUNTNUMBER;
    });
}

} // namespace

std::optional<std::vector<GeneralJournalLine>> readGeneralJournalLines(ThreadContext& ctx, int32_t journalId)
{
    std::vector<JournalItem> items;
    if (Status s = ctx.file<JournalItem>().read(items, JournalItem::JournalItemKey, {journalId}); !s) {
        showFileError(s);
        return std::nullopt;
    }
    std::vector<GeneralJournalLine> lines;
    for (const JournalItem& i : items) {
        GeneralJournalLine line;
        // When the account cannot be described, ACCOUNTCODE stays 0. Any side other than CR is
        // read as a debit.
        if (GetAccountDescription(ctx, i.AccountCode, &line.ACCOUNTNUMBER, &line.ACCOUNTNAME) == Level::Done)
            line.ACCOUNTCODE = i.AccountCode;
        (i.DebitCredit == QLatin1String("CR") ? line.CREDITAMOUNT : line.DEBITAMOUNT) = i.Amount;
        lines.push_back(line);
    }
    sortByLabel(lines);
    return lines;
}

GeneralJournalTotals generalJournalTotals(const std::vector<GeneralJournalLine>& lines)
{
    GeneralJournalTotals t;
    for (const GeneralJournalLine& l : lines) {
        t.debit += l.DEBITAMOUNT;
        t.credit += l.CREDITAMOUNT;
    }
    return t;
}

bool generalJournalBalanced(const std::vector<GeneralJournalLine>& lines)
{
    const GeneralJournalTotals t = generalJournalTotals(lines);
    // An empty entry totals zero on both sides, so it is never balanced.
    return t.debit == t.credit && t.debit != Decimal(0, 2);
}

GeneralJournalPreset newGeneralJournalLine(const std::vector<GeneralJournalLine>& lines)
{
    const GeneralJournalTotals t = generalJournalTotals(lines);
    // Proposes the difference on the lighter side: debits 150 and credits 100 propose CR 50, and
    // equal totals propose DR 0.
    if (t.debit > t.credit)
        return {QStringLiteral("CR"), t.debit - t.credit};
    return {QStringLiteral("DR"), t.credit - t.debit};
}

GeneralJournalField checkGeneralJournalLine(const std::vector<GeneralJournalLine>& lines, int32_t accountCode,
                                            const Decimal& amount)
{
    // Written as not-above-zero, so zero and negative amounts are both refused. The checks run in
    // order, and the first to fail decides the focus.
    if (!(amount > Decimal(0, 2))) {
        showMessage(QStringLiteral("General Journal"), QStringLiteral("You must enter a value for the entry"));
        return GeneralJournalField::Amount;
    }
    if (accountCode == 0) {
        showMessage(QStringLiteral("General Journal"), QStringLiteral("You must select an account for the entry"));
        return GeneralJournalField::Account;
    }
    for (const GeneralJournalLine& l : lines)
        if (l.ACCOUNTCODE == accountCode) {
            showMessage(QStringLiteral("Account already exists"),
                        QStringLiteral("This account is already in this journal entry.||An account cannot be used "
                                       "multiple times in a single journal Entry!"));
            return GeneralJournalField::Account;
        }
    return GeneralJournalField::None;
}

void addGeneralJournalLine(std::vector<GeneralJournalLine>& lines, GeneralJournalLine line, const Decimal& amount,
                           const QString& side)
{
    // Both sides are cleared first, so a line carried over from an earlier edit holds an amount on
    // one side only.
    line.DEBITAMOUNT = line.CREDITAMOUNT = Decimal(0, 2);
    (side == QLatin1String("CR") ? line.CREDITAMOUNT : line.DEBITAMOUNT) = amount;
    lines.push_back(line);
    sortByLabel(lines);
}

Status saveGeneralJournalEntry(ThreadContext& ctx, Journal& entry, const std::vector<GeneralJournalLine>& lines,
                               bool insert)
{
    // What the form's Save needs, whoever calls: an entry of nothing, or one
    // that does not balance, posts nothing.
    if (!generalJournalBalanced(lines))
        return refused(insert ? QStringLiteral("Insert General Journal") : QStringLiteral("Change General Journal"),
                       QStringLiteral("The entry must have items, and its debits must equal its credits."));
    // A line with a debit above zero posts as a debit; every other line posts its credit amount.
    PostingQueue debits, credits;
    for (const GeneralJournalLine& l : lines) {
        if (l.DEBITAMOUNT > Decimal(0, 2))
            debits.push_back({l.ACCOUNTCODE, l.DEBITAMOUNT});
        else
            credits.push_back({l.ACCOUNTCODE, l.CREDITAMOUNT});
    }
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    const auto cannotRemove = [] {
        return refused(QStringLiteral("Update General Journal"),
                       QStringLiteral(
                           "The system couldn't remove the existing journal entry. The action has been cancelled"));
    };
    // A change checks first that the stored entry may be changed, so nothing is posted for an
    // entry that could not then be removed.
    if (!insert && !CanChangeJournalEntry(ctx, JournalLink::GeneralJournal, entry.JournalId))
        return cannotRemove();
    // The new entry is posted before the old one goes, so that it takes a
    // new number rather than the one just freed.
    Journal posted;
    if (MakeJournalEntry(ctx, entry.Description, JournalLink::GeneralJournal, 0, entry.Date, debits, credits, &posted)
        == 0)
        return refused(insert ? QStringLiteral("Insert General Journal") : QStringLiteral("Change General Journal"),
                       kJournalFailed);
    // Every return before commit leaves the transaction uncommitted, so the new posting and the
    // removal are committed together or not at all.
    if (!insert && !RemoveJournalEntry(ctx, JournalLink::JournalId, entry.JournalId))
        return cannotRemove();
    if (const Status s = tx.commit(); !s)
        return s;
    // The caller's entry is replaced only after a successful commit; a failed save leaves it as it
    // was.
    entry = posted;
    return Status::ok();
}

Status deleteGeneralJournalEntry(ThreadContext& ctx, int32_t journalId)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (!RemoveJournalEntry(ctx, JournalLink::JournalId, journalId))
        return refused(QStringLiteral("Delete General Journal"),
                       QStringLiteral("The system couldn't remove the journal entry. The action has been cancelled"));
    return tx.commit();
}

} // namespace zarn

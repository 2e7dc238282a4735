#include "ledger/posting/MakeJournalEntry.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

Status readCloseDate(ThreadContext& ctx, int32_t& closeDate)
{
    std::optional<System> sys;
    Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {});
    closeDate = sys ? sys->CLOSEACCOUNTSDATE : 0;
    return s;
}

QString closedAsAtText(int32_t closeDate, const QString& what)
{
    return QStringLiteral("The accounts were closed as at the ") + Picture(u"@D4").format(int64_t(closeDate)).trimmed()
           + QStringLiteral(". You cannot ") + what + QStringLiteral(" items on or before this date");
}

namespace {

constexpr int kDescriptionLength = 255;

const QString kMakeTitle = QStringLiteral("Make Journal Entry");
const QString kRemoveTitle = QStringLiteral("Remove Jouranl Entry");

QString noTransactionText()
{
    return QStringLiteral("The files must be open and there must be an active transaction before calling this "
                          "procedure, making sure that the files Journal and JournalItem are included!");
}

QString closedText()
{
    return QStringLiteral("This item cannot be removed or edited as it relates to a transaction that occured in an "
                          "already closed financial period");
}

QString reconciledText()
{
    return QStringLiteral("This item cannot be removed or edited as it relates to a transaction that has already "
                          "been reconciled");
}

// The transaction must be the caller's: a guard whose BEGIN failed (a lock
// that did not clear) is no transaction.
bool inCallersTransaction(ThreadContext& ctx)
{
    if (ctx.inWriteTransaction())
        return true;
    showMessage(kMakeTitle, noTransactionText(), Icon::Information);
    return false;
}

QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// A file failure of the posting, under the routine's own title.
void showFailure(const Status& s, const QString& suffix = {}, const QString& title = kMakeTitle)
{
    showMessage(title, (s.message.isEmpty() ? s.title : s.message) + suffix, Icon::Exclamation);
}

// The account a line posts to: from the open batch, else read. A failed
// read answers its failure; a missing account leaves `out` empty.
Status lineAccount(ThreadContext& ctx, PostingBatch* batch, int32_t code, std::optional<Account>& out)
{
    out.reset();
    if (code <= 0)
        return Status::ok();
    if (!batch)
        return ctx.file<Account>().fetch(out, Account::AccountKey, {code});
    const Account* held = nullptr;
    Status s = batch->account(code, held);
    if (held)
        out = *held;
    return s;
}

// One side of an entry: checks every line's account, writes an item per
// non-zero line and moves its account's balance (in the batch, when one is
// open: `moves` then receives what the entry moves, added once it stands).
class Poster {
public:
    Poster(ThreadContext& ctx, const Journal& j, PostingBatch* batch) : m_ctx(ctx), m_journal(j), m_batch(batch) {}

    std::vector<std::pair<int32_t, Decimal>> moves;

    bool post(const PostingQueue& list, Decimal& total, const QString& side)
    {
        total = Decimal(0, 2);
        auto& accounts = m_ctx.file<Account>();
        for (const PostingQueueEntry& line : list) {
            // The amount written, so the balance checked is the one stored.
            total += line.AMOUNT.rounded(2);
            std::optional<Account> a;
            if (Status s = lineAccount(m_ctx, m_batch, line.ACCOUNTCODE, a); !s) {
                showFailure(s, suffix(line.ACCOUNTCODE));
                return false;
            }
            if (!a) {
                showMessage(kMakeTitle,
                            QStringLiteral("The account that is being ") + side
                                + QStringLiteral("'d to does not exist. Please check that you have specified a "
                                                 "valid account and that the standard accounts (System Setup) are "
                                                 "configured properly.||This Journal Entry will be aborted."),
                            Icon::Information);
                return false;
            }
            if (a->AccountType == 1) {
                showMessage(kMakeTitle,
                            QStringLiteral("Account ") + a->AccountClass.trimmed() + QLatin1Char('-')
                                + a->AccountNumber.trimmed() + QLatin1Char(' ') + a->AccountName.trimmed()
                                + QStringLiteral(" is a header and cannot be posted to! Aborting."),
                            Icon::Information);
                return false;
            }
            if (line.AMOUNT.rounded(2).isZero())
                continue;
            JournalItem item;
            item.JournalId = m_journal.JournalId;
            item.AccountCode = line.ACCOUNTCODE;
            item.Amount = line.AMOUNT.rounded(2);
            item.DebitCredit = side;
            item.Date = m_journal.Date;
            if (Status s = m_ctx.file<JournalItem>().insert(item); !s) {
                showFailure(s, suffix(line.ACCOUNTCODE));
                return false;
            }
            // UpdateAccountBalance
            const Decimal moved = side == QLatin1String("CR") ? -item.Amount : item.Amount;
            if (m_batch) {
                moves.emplace_back(line.ACCOUNTCODE, moved);
                continue;
            }
            Account after = *a;
            setSignedBalance(after, signedBalance(*a) + moved);
            if (Status s = accounts.update(*a, after); !s) {
                showFailure(s, suffix(line.ACCOUNTCODE));
                return false;
            }
        }
        return true;
    }

private:
    QString suffix(int32_t account) const
    {
        return QStringLiteral(" : JRN %1 : ACC %2 : LNK %3 : CODE %4")
            .arg(m_journal.JournalId)
            .arg(account)
            .arg(m_journal.LinkType)
            .arg(m_journal.LINKCODE);
    }

    ThreadContext& m_ctx;
    const Journal& m_journal;
    PostingBatch* m_batch;
};

// Whether an entry, once checked, cannot be refused by what it writes: every
// line's account is there and no header, no account is posted twice (its
// item would be refused as a duplicate) and debits equal credits. Reads
// only, through the batch, and says nothing: an entry that fails here is
// posted the careful way, which shows why it is refused.
bool standsAsChecked(PostingBatch& batch, const PostingQueue& debits, const PostingQueue& credits)
{
    std::vector<int32_t> posted;
    Decimal totals[2] = {Decimal(0, 2), Decimal(0, 2)};
    int side = 0;
    for (const PostingQueue* lines : {&debits, &credits}) {
        for (const PostingQueueEntry& line : *lines) {
            const Account* a = nullptr;
            if (line.ACCOUNTCODE <= 0 || !batch.account(line.ACCOUNTCODE, a) || !a || a->AccountType == 1)
                return false;
            const Decimal amount = line.AMOUNT.rounded(2);
            totals[side] += amount;
            if (amount.isZero())
                continue;
            if (std::find(posted.begin(), posted.end(), line.ACCOUNTCODE) != posted.end())
                return false;
            posted.push_back(line.ACCOUNTCODE);
        }
        ++side;
    }
    return totals[0] == totals[1];
}

// The entry of (linkType, code), or with type 0 the entry whose JournalId is
// code; a failed read answers its failure, never "no entry".
Status findEntry(ThreadContext& ctx, uint8_t linkType, int32_t code, std::optional<Journal>& out)
{
    auto& journals = ctx.file<Journal>();
    if (linkType == JournalLink::JournalId)
        return journals.fetch(out, Journal::JournalKey, {code});
    return journals.fetch(out, Journal::LinkKey, {int(linkType), code});
}

// Whether an entry's date lies after the last close, said when it does not.
// Close Year closes only the income and expense items: an entry of balance
// sheet accounts alone keeps open items, and its date is what holds it.
bool entryDateMayChange(ThreadContext& ctx, const Journal& j)
{
    int32_t closeDate = 0;
    PostingBatch* batch = PostingBatch::of(ctx);
    if (Status s = batch ? batch->closeDate(closeDate) : readCloseDate(ctx, closeDate); !s) {
        showFailure(s, {}, kRemoveTitle);
        return false;
    }
    if (closeDate != 0 && j.Date <= closeDate) {
        showMessage(kRemoveTitle, closedAsAtText(closeDate, QStringLiteral("remove or change")), Icon::Information);
        return false;
    }
    return true;
}

// The first closed or reconciled item of an entry, with its message; true when none.
bool itemsMayChange(ThreadContext& ctx, int32_t journalId, std::vector<JournalItem>* items)
{
    std::vector<JournalItem> all;
    if (Status s = ctx.file<JournalItem>().read(all, JournalItem::JournalItemKey, {journalId}); !s) {
        showFailure(s);
        return false;
    }
    for (const JournalItem& item : all) {
        if (item.Closed != 0) {
            showMessage(kRemoveTitle, closedText(), Icon::Information);
            return false;
        }
        if (item.ReconciledDate != 0) {
            showMessage(kRemoveTitle, reconciledText(), Icon::Information);
            return false;
        }
        if (items)
            items->push_back(item);
    }
    return true;
}

} // namespace

int32_t MakeJournalEntry(ThreadContext& ctx, const QString& Description, uint8_t LinkType, int32_t LinkCode,
                         int32_t Date, const PostingQueue& Debits, const PostingQueue& Credits, Journal* posted)
{
    if (!inCallersTransaction(ctx))
        return 0;

    PostingBatch* batch = PostingBatch::of(ctx);
    int32_t closeDate = 0;
    if (Status s = batch ? batch->closeDate(closeDate) : readCloseDate(ctx, closeDate); !s) {
        showFailure(s);
        return 0;
    }
    // The days a date field takes; none other is a ledger date.
    if (!DateTime::isValidDate(Date)) {
        showMessage(kMakeTitle,
                    QStringLiteral("The date of the entry is not a valid date. It must be between ")
                        + Picture(u"@D4").format(int64_t(DateTime::kFirstDate)).trimmed() + QStringLiteral(" and ")
                        + Picture(u"@D4").format(int64_t(DateTime::kLastDate)).trimmed() + QLatin1Char('.'),
                    Icon::Information);
        return 0;
    }
    if (Date <= closeDate) {
        showMessage(kMakeTitle, closedAsAtText(closeDate, QStringLiteral("add")), Icon::Information);
        return 0;
    }

    // A savepoint of the caller's transaction: a refused entry takes back
    // whatever of it was written, so a corrected second attempt in the same
    // transaction cannot commit a fragment of the first. In a batch, an entry
    // checked beforehand can only fail by a write failing: it goes without a
    // savepoint, and such a failure fails the transaction as a whole, which
    // the batch stands or falls with.
    std::optional<WriteTransaction> own;
    if (batch && standsAsChecked(*batch, Debits, Credits))
        own.emplace(ctx, Journal::table(), WriteTransaction::Light{});
    else
        own.emplace(ctx);
    if (!*own) {
        showFailure(own->status());
        return 0;
    }

    auto& journals = ctx.file<Journal>();
    Journal j = journals.prime();
    j.Date = Date;
    j.Description = Description.left(kDescriptionLength);
    j.LinkType = LinkType;
    // The entry's own number is its link: taken as the number the insert is
    // expected to give, and put right should it give another.
    const bool ownLink = LinkType == JournalLink::GeneralJournal;
    j.LINKCODE = ownLink ? int32_t(journals.nextNumber(Journal::JournalKey)) : LinkCode;
    if (Status s = journals.insert(j); !s) {
        showFailure(s);
        return 0;
    }
    if (ownLink && j.LINKCODE != j.JournalId) {
        j.LINKCODE = j.JournalId;
        if (Status s = journals.update(j); !s) {
            showFailure(s);
            return 0;
        }
    }

    // Items left under this number by an entry that no longer exists.
    auto& items = ctx.file<JournalItem>();
    bool mayHaveItems = true;
    if (batch)
        if (Status s = batch->itemsMayBeUnder(j.JournalId, mayHaveItems); !s) {
            showFailure(s);
            return 0;
        }
    std::vector<JournalItem> stale;
    if (mayHaveItems)
        if (Status s = items.read(stale, JournalItem::JournalItemKey, {j.JournalId}); !s) {
            showFailure(s);
            return 0;
        }
    for (const JournalItem& item : stale)
        if (Status s = items.remove(item); !s) {
            showFailure(s);
            return 0;
        }

    Poster poster(ctx, j, batch);
    Decimal debitTotal, creditTotal;
    if (!poster.post(Debits, debitTotal, QStringLiteral("DR")))
        return 0;
    if (!poster.post(Credits, creditTotal, QStringLiteral("CR")))
        return 0;
    if (debitTotal != creditTotal)
        return 0;

    own->notice(QStringLiteral("Journal"));
    if (Status s = own->commit(); !s) {
        showFailure(s);
        return 0;
    }
    if (batch) {
        for (const auto& [code, moved] : poster.moves)
            batch->move(code, moved);
        batch->itemsWrittenUnder(j.JournalId);
    }
    if (posted)
        *posted = j;
    return j.JournalId;
}

uint8_t RemoveJournalEntry(ThreadContext& ctx, uint8_t LinkType, int32_t Code)
{
    if (!inCallersTransaction(ctx))
        return 0;
    std::optional<Journal> j;
    if (Status s = findEntry(ctx, LinkType, Code, j); !s) {
        showFailure(s, {}, kRemoveTitle);
        return 0;
    }
    if (!j)
        return 0;
    if (j->Closed != 0) {
        showMessage(kRemoveTitle, closedText(), Icon::Information);
        return 0;
    }
    if (!entryDateMayChange(ctx, *j))
        return 0;
    WriteTransaction own(ctx);
    if (!own) {
        showFailure(own.status(), {}, kRemoveTitle);
        return 0;
    }
    std::vector<JournalItem> items;
    if (!itemsMayChange(ctx, j->JournalId, &items))
        return 0;
    auto& accounts = ctx.file<Account>();
    PostingBatch* batch = PostingBatch::of(ctx);
    std::vector<std::pair<int32_t, Decimal>> moves;
    for (const JournalItem& item : items) {
        // ReverseAccountBalance
        std::optional<Account> a;
        if (Status s = lineAccount(ctx, batch, item.AccountCode, a); !s) {
            showFailure(s, {}, kRemoveTitle);
            return 0;
        }
        if (!a)
            return 0;
        const Decimal moved = item.DebitCredit.trimmed() == QLatin1String("CR") ? item.Amount : -item.Amount;
        if (batch) {
            moves.emplace_back(item.AccountCode, moved);
        } else {
            Account after = *a;
            setSignedBalance(after, signedBalance(*a) + moved);
            if (Status s = accounts.update(*a, after); !s) {
                showFailure(s,
                            QStringLiteral(" : Couldn't update Account : ") + a->AccountClass.trimmed()
                                + QLatin1Char('-') + a->AccountNumber.trimmed() + QLatin1Char(' ')
                                + a->AccountName.trimmed(),
                            kRemoveTitle);
                return 0;
            }
        }
        if (Status s = ctx.file<JournalItem>().remove(item); !s) {
            showFailure(s, {}, kRemoveTitle);
            return 0;
        }
    }
    if (Status s = ctx.file<Journal>().remove(*j); !s) {
        showFailure(s, {}, kRemoveTitle);
        return 0;
    }
    own.notice(QStringLiteral("Journal"));
    if (Status s = own.commit(); !s) {
        showFailure(s, {}, kRemoveTitle);
        return 0;
    }
    if (batch)
        for (const auto& [code, moved] : moves)
            batch->move(code, moved);
    return 1;
}

uint8_t CanChangeJournalEntry(ThreadContext& ctx, uint8_t LinkType, int32_t Code)
{
    std::optional<Journal> j;
    if (Status s = ctx.file<Journal>().fetch(j, Journal::LinkKey, {int(LinkType), Code}); !s) {
        // Whether the entry may change is not known: it may not.
        showFailure(s, {}, kRemoveTitle);
        return 0;
    }
    if (!j)
        return 1;
    return entryDateMayChange(ctx, *j) && itemsMayChange(ctx, j->JournalId, nullptr) ? 1 : 0;
}

Status AppendJournalLinkNote(ThreadContext& ctx, QString& Description, uint8_t LinkType, int32_t Code)
{
    if (LinkType == JournalLink::JournalId) {
        std::optional<Journal> j;
        if (Status s = ctx.file<Journal>().fetch(j, Journal::JournalKey, {Code}); !s || !j)
            return s;
        LinkType = j->LinkType;
        Code = j->LINKCODE;
    }
    std::optional<QString> note;
    if (LinkType == JournalLink::Expenditure) {
        std::optional<Expenditure> e;
        if (Status s = ctx.file<Expenditure>().fetch(e, Expenditure::ExpenditureKey, {Code}); !s)
            return s;
        if (e)
            note = e->Note;
    } else if (LinkType == JournalLink::Income) {
        std::optional<Income> i;
        if (Status s = ctx.file<Income>().fetch(i, Income::IncomeKey, {Code}); !s)
            return s;
        if (i)
            note = i->Note;
    }
    if (note)
        Description = QString(clipped(Description) + QStringLiteral(" : ") + clipped(*note)).left(kDescriptionLength);
    return Status::ok();
}

namespace {

// One open batch a thread: a context belongs to one thread.
thread_local PostingBatch* openBatch = nullptr;

} // namespace

PostingBatch::PostingBatch(ThreadContext& ctx) : m_ctx(ctx)
{
    m_active = openBatch == nullptr && ctx.inWriteTransaction();
    if (m_active)
        openBatch = this;
}

PostingBatch::~PostingBatch()
{
    if (!m_active)
        return;
    if (m_ctx.inWriteTransaction()) {
        if (Status s = finish(); !s)
            qWarning("account balances of a posting batch not written: %s", qPrintable(s.message));
    }
    if (openBatch == this)
        openBatch = nullptr;
}

PostingBatch* PostingBatch::of(ThreadContext& ctx)
{
    return openBatch && &openBatch->m_ctx == &ctx ? openBatch : nullptr;
}

Status PostingBatch::account(int32_t code, const Account*& out)
{
    out = nullptr;
    if (auto it = m_accounts.find(code); it != m_accounts.end()) {
        out = &it->second.asRead;
        return Status::ok();
    }
    std::optional<Account> a;
    if (Status s = m_ctx.file<Account>().fetch(a, Account::AccountKey, {code}); !s || !a)
        return s;
    out = &m_accounts.emplace(code, Held{*a, Decimal(0, 2)}).first->second.asRead;
    return Status::ok();
}

Status PostingBatch::closeDate(int32_t& out)
{
    if (!m_closeDate) {
        int32_t read = 0;
        if (Status s = readCloseDate(m_ctx, read); !s)
            return s;
        m_closeDate = read;
    }
    out = *m_closeDate;
    return Status::ok();
}

Status PostingBatch::itemsMayBeUnder(int32_t journalId, bool& out)
{
    if (!m_lastItemJournal) {
        JoinedRead q(m_ctx, u"SELECT MAX({i.JournalId}) FROM {JournalItem i}");
        if (!q.next()) {
            out = true;
            return q.status();
        }
        m_lastItemJournal = q.isNull(0) ? 0 : q.integer(0);
    }
    out = journalId <= *m_lastItemJournal;
    return Status::ok();
}

void PostingBatch::itemsWrittenUnder(int32_t journalId)
{
    if (m_lastItemJournal)
        m_lastItemJournal = std::max(*m_lastItemJournal, journalId);
}

void PostingBatch::move(int32_t code, const Decimal& amount)
{
    // Every line's account was read through the batch before it was posted.
    if (auto it = m_accounts.find(code); it != m_accounts.end())
        it->second.moved += amount;
}

Status PostingBatch::finish()
{
    if (!m_active)
        return Status::ok();
    auto& accounts = m_ctx.file<Account>();
    for (auto& [code, held] : m_accounts) {
        Account after = held.asRead;
        setSignedBalance(after, signedBalance(held.asRead) + held.moved);
        if (after.OpeningBalance == held.asRead.OpeningBalance
            && after.OpeningBalanceDebitCredit == held.asRead.OpeningBalanceDebitCredit)
            continue;
        if (Status s = accounts.update(held.asRead, after); !s)
            return s;
        // Written: a second finish (or the end of the batch) writes it no more.
        held.asRead = after;
        held.moved = Decimal(0, 2);
    }
    return Status::ok();
}

} // namespace zarn

/*
 * Rebuilds general-journal entries from the invoice, expenditure and income records that caused
 * them, in one of two modes. A Rebuilder holds the System record's accounts, the run's counts and
 * its progress, and builds each record's debits and credits before handing them to post().
 * RepairJournal finds the item-less entries of link types 1 to 4 and posts each one again through
 * the matching record. UpdateJournal first refuses journals that cannot be remade, then reverses
 * the running balances, empties the journal and posts every record again. Both write inside one
 * WriteTransaction and commit it only at the end.
 */
#include "ledger/posting/JournalRebuild.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/JournalSums.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kFailed = QStringLiteral(
    "The system has failed to update the General Journal properly. The entire transaction has been cancelled");
const QString kUpdateTitle = QStringLiteral("Update Journal");

// Repair is used by RepairJournal, which removes and re-posts single entries. Rebuild is used by
// UpdateJournal, which posts into a journal it has already emptied.
enum class Mode { Repair, Rebuild };

// Wraps a message as an Invalid status under the "Update Journal" title; UpdateJournal uses it for
// its two refusals made before anything is written.
Status refused(const QString& message)
{
    return Status::fail(Status::Code::Invalid, kUpdateTitle, message);
}

QString plain(int32_t n)
{
    return QString::number(n);
}

// One posting of a record, with what is shown when it is refused.
struct Posting {
    // The fields fed to MakeJournalEntry and RemoveJournalEntry; failTitle and failText are what
    // refuse() shows when the posting does not go through.
    uint8_t linkType = 0;
    int32_t linkCode = 0;
    int32_t date = 0;
    QString description;
    PostingQueue debits, credits;
    QString failTitle;
    QString failText;
};

// Shared by both runs, so invoices, expenditures and incomes are posted the same way in each. The
// mode changes only the details: whether the old entry is removed first, when the GST line is
// added, and how receipts are described.
class Rebuilder {
public:
    Rebuilder(ThreadContext& ctx, Mode mode, const JournalProgressFn& progress)
        : m_ctx(ctx), m_mode(mode), m_progress(progress)
    {
        std::optional<System> sys;
        // A run without the System record's accounts would post to none: it
        // does not start (the caller returns the result at once).
        result.status = ctx.file<System>().fetch(sys, System::BarristerKey, {});
        if (sys)
            m_sys = *sys;
    }

    JournalRebuild result;

    // Called once before each record or entry is posted, so done counts records attempted rather
    // than records posted.
    void report(const QString& prompt, const QString& text)
    {
        ++m_done;
        if (m_progress)
            m_progress({prompt, text, m_done, m_total});
    }
    void setTotal(int total) { m_total = total; }

    // Removes the record's entry and posts it again inside a savepoint of
    // its own; a refusal undoes just this record.
    void post(const Posting& p, const QString& failWhenNothingRemoved = {})
    {
        if (m_mode == Mode::Rebuild) {
            // The journal was emptied first, so there is nothing to remove, and
            // the posting runs in a savepoint of its own: a refusal leaves
            // nothing of this record.
            if (MakeJournalEntry(m_ctx, p.description, p.linkType, p.linkCode, p.date, p.debits, p.credits) == 0)
                refuse(p.failTitle, p.failText);
            else
                ++result.posted;
            return;
        }
        // In Repair mode each record gets its own nested WriteTransaction. Returning without
        // commit() leaves the record's removal and posting uncommitted, while the outer run
        // carries on.
        WriteTransaction rec(m_ctx);
        if (!rec) {
            showMessage({}, QStringLiteral("Couldn't start transaction ") + rec.status().message);
            ++result.refused;
            return;
        }
        // Records whether an old entry existed. In RepairJournal the lost entry's row is still
        // there, so this is normally true.
        const bool removed = RemoveJournalEntry(m_ctx, p.linkType, p.linkCode) != 0;
        if (MakeJournalEntry(m_ctx, p.description, p.linkType, p.linkCode, p.date, p.debits, p.credits) == 0
            || !rec.commit()) {
            // The second message is shown only when nothing was removed and the caller supplied
            // one. For example, a repaired receipt 57 shows "57 Receipt2 : ..." when nothing was
            // removed and "57 Receipt1 : ..." otherwise.
            refuse(p.failTitle, removed || failWhenNothingRemoved.isEmpty() ? p.failText : failWhenNothingRemoved);
            return;
        }
        ++result.posted;
    }

    void refuse(const QString& title, const QString& text)
    {
        showMessage(title, text, Icon::Information);
        ++result.refused;
    }

    // The names of the matters invoiced, read at once for a run over every
    // invoice; without them each invoice reads its matter.
    Status readMatterNames()
    {
        // Reads only the matters that some invoice refers to. If two rows share a JobCode, emplace
        // keeps the first.
        JoinedRead q(m_ctx, u"SELECT {m.JobCode}, {m.Matter} FROM {Matter m} "
                            u"WHERE {m.JobCode} IN (SELECT {i.JobCode} FROM {Invoice i})");
        while (q.next())
            m_matterNames.emplace(q.integer(0), q.text(1));
        // A failed read leaves the flag false, so postInvoice falls back to fetching each matter.
        // UpdateJournal stops the run on that failure anyway.
        m_matterNamesRead = q.status().isOk();
        return q.status();
    }

    void postInvoice(const Invoice& inv)
    {
        QString matter;
        // RepairJournal never calls readMatterNames, so during a repair each invoice fetches its
        // own matter. A missing matter leaves the name empty, and the description then ends in ";
        // ".
        if (m_matterNamesRead) {
            if (const auto it = m_matterNames.find(inv.JobCode); it != m_matterNames.end())
                matter = it->second;
        } else {
            std::optional<Matter> m;
            // A failed matter read posts nothing for this invoice and counts it as refused; the
            // run goes on.
            if (Status s = m_ctx.file<Matter>().fetch(m, Matter::CodeKey, {inv.JobCode}); !s) {
                showFileError(s);
                ++result.refused;
                return;
            }
            if (m)
                matter = m->Matter;
        }
        Posting p;
        p.linkType = JournalLink::Invoice;
        p.linkCode = inv.InvoiceCode;
        p.date = inv.InvoiceDate;
        p.description = QStringLiteral("Consultancy; Inv# ") + plain(inv.InvoiceCode) + QStringLiteral("; ") + matter;
        // For example, InvoiceTotal 100.00 and GST 10.00 post DR receivables 110.00, then CR fees
        // (or income) 100.00 and CR GST 10.00, so both sides balance.
        p.debits.push_back({m_sys.RECEIVABLESACCOUNT, inv.InvoiceTotal + inv.GST});
        // Interest invoices were posted to the income account, not to fees.
        p.credits.push_back(
            {inv.ParentInvoiceCode != 0 ? m_sys.INCOMEACCOUNT : m_sys.CONSULTANCYACCOUNT, inv.InvoiceTotal});
        addGST(p.credits, inv.GST);
        p.failTitle = QStringLiteral("Cancelled Invoice");
        p.failText = QStringLiteral("Invoice : ") + plain(inv.InvoiceCode) + QStringLiteral(" : ") + kFailed;
        post(p);
    }

    void postExpenditure(const Expenditure& e)
    {
        Posting p;
        p.linkType = JournalLink::Expenditure;
        p.linkCode = e.EXPENDITURECODE;
        p.date = e.Date;
        p.description = QStringLiteral("Expenditure; ") + e.ExpenditureClass;
        // This mirrors the invoice: the expense and GST are debited, and the bank is credited with
        // both. For example, 50.00 plus 5.00 GST credits the bank 55.00.
        p.debits.push_back({e.ExpenseAccountCode, e.Amount});
        addGST(p.debits, e.GST);
        p.credits.push_back({e.BankAccountCode, e.Amount + e.GST});
        p.failTitle = QStringLiteral("Cancelled Expense");
        p.failText = QStringLiteral("Expense : ") + kFailed;
        post(p);
    }

    // Other income, posted as link type 4.
    void postOtherIncome(const Income& inc)
    {
        Posting p = incomePosting(inc, JournalLink::Income);
        // The bank is debited with the amount plus GST; the income account and the GST line are
        // credited with their parts.
        p.debits.push_back({inc.BankAccountCode, inc.Amount + inc.GST});
        p.credits.push_back({inc.IncomeAccountCode, inc.Amount});
        addGST(p.credits, inc.GST);
        post(p);
    }

    // A receipt or a write-off, posted as link type 2 for the whole amount
    // received or written off (amount and GST), as their forms post it.
    void postReceipt(const Income& inc)
    {
        // Trimmed so that padded class names still match "Write Off". The description built by
        // incomePosting keeps the untrimmed class.
        const QString cls = inc.IncomeClass.trimmed();
        const Decimal whole = inc.Amount + inc.GST;
        Posting p = incomePosting(inc, JournalLink::Receipt);
        QString notRemoved;
        if (cls == QLatin1String("Write Off")) {
            Decimal total(0, 2), gst(0, 2);
            int32_t lastInvoice = 0;
            std::vector<ReceiptAllocation> allocations;
            // Without its invoices the write-off's GST share would be wrong:
            // it is not posted, and counted as refused.
            if (Status s = m_ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey,
                                                                {inc.IncomeCode});
                !s) {
                showFileError(s);
                ++result.refused;
                return;
            }
            for (const ReceiptAllocation& a : allocations) {
                // The repaired description names the last allocation read, or 0 when there is
                // none.
                lastInvoice = a.InvoiceCode;
                std::optional<Invoice> i;
                if (Status s = m_ctx.file<Invoice>().fetch(i, Invoice::InvoiceKey, {a.InvoiceCode}); !s) {
                    showFileError(s);
                    ++result.refused;
                    return;
                }
                // An allocation whose invoice no longer exists adds nothing to either sum.
                if (i) {
                    total += i->InvoiceTotal;
                    gst += i->GST;
                }
            }
            // The write-off's GST is taken in proportion to its invoices' GST. For example, 55.00
            // written off against invoices totalling 100.00 with 10.00 GST gives 55 × 10 / 110 =
            // 5.00 to GST payable and 50.00 to bad debts.
            const Decimal share = (whole * gst / (total + gst)).rounded(2);
            p.debits.push_back({m_sys.GSTPAYABLEACCOUNT, share});
            p.debits.push_back({m_sys.BADDEBTACCOUNT, whole - share});
            p.credits.push_back({m_sys.RECEIVABLESACCOUNT, whole});
            // In Rebuild mode a write-off keeps the "Income; ..." description and the income
            // failure texts from incomePosting. Only a repair renames it and adds the second
            // failure message.
            if (m_mode == Mode::Repair) {
                const std::optional<QString> who = contactName(inc);
                // contactName has already shown the error and counted the record as refused.
                if (!who)
                    return;
                p.description = QStringLiteral("Write Off; Inv# ") + plain(lastInvoice) + QStringLiteral("; ") + *who;
                p.failTitle = QStringLiteral("Cancelled Receipt");
                p.failText = plain(inc.IncomeCode) + QStringLiteral(" Write Off1 : ") + kRepairFailed;
                notRemoved = plain(inc.IncomeCode) + QStringLiteral(" Write Off2 : ") + kRepairFailed;
            }
        } else if (m_mode == Mode::Repair) {
            const std::optional<QString> who = contactName(inc);
            if (!who)
                return;
            p.description = QStringLiteral("Payment; Rec# ") + plain(inc.IncomeCode) + QStringLiteral("; ") + *who;
            p.debits.push_back({inc.BankAccountCode, whole});
            p.credits.push_back({m_sys.RECEIVABLESACCOUNT, whole});
            p.failTitle = QStringLiteral("Cancelled Receipt");
            p.failText = plain(inc.IncomeCode) + QStringLiteral(" Receipt1 : ") + kRepairFailed;
            notRemoved = plain(inc.IncomeCode) + QStringLiteral(" Receipt2 : ") + kRepairFailed;
        } else {
            // A receipt rebuilt in Rebuild mode credits the record's own income account rather
            // than receivables.
            p.debits.push_back({inc.BankAccountCode, whole});
            p.credits.push_back({inc.IncomeAccountCode, whole});
        }
        // notRemoved is empty except in a repair, and post() only looks at it in Repair mode.
        post(p, notRemoved);
    }

private:
    inline static const QString kRepairFailed = QStringLiteral(
        "The system has failed to update the General Journal properly, so the entire transaction has been cancelled");

    // The GST line: the repair adds it only when there is GST; the rebuild
    // always does, so a missing GST account is reported either way.
    void addGST(PostingQueue& side, const Decimal& gst)
    {
        // For example, an expenditure with zero GST gets a 0.00 GST line when rebuilt but none
        // when repaired.
        if (m_mode == Mode::Rebuild || gst != Decimal(0, 2))
            side.push_back({m_sys.GSTPAYABLEACCOUNT, gst});
    }

    // The common header for link types 2 and 4. The caller adds the lines, and for receipts may
    // replace the description and the failure texts.
    Posting incomePosting(const Income& inc, uint8_t linkType)
    {
        Posting p;
        p.linkType = linkType;
        p.linkCode = inc.IncomeCode;
        p.date = inc.IncomeDate;
        p.description = QStringLiteral("Income; ") + inc.IncomeClass;
        p.failTitle = QStringLiteral("Cancelled Income");
        p.failText = QStringLiteral("Income : ") + kFailed;
        return p;
    }

    // The payer's name; nothing (shown, and the record counted as refused)
    // when it cannot be read.
    std::optional<QString> contactName(const Income& inc)
    {
        std::optional<Contact> c;
        // Only a failed read stops the posting. A contact that does not exist gives an empty name,
        // and the entry is still posted.
        if (Status s = m_ctx.file<Contact>().fetch(c, Contact::CodeKey, {inc.FirmCode}); !s) {
            showFileError(s);
            ++result.refused;
            return std::nullopt;
        }
        return c ? c->ContactName : QString();
    }

    ThreadContext& m_ctx;
    Mode m_mode;
    // Held by reference. Each Rebuilder lives only inside one RepairJournal or UpdateJournal call,
    // so it never outlives the caller's function.
    const JournalProgressFn& m_progress;
    System m_sys;
    std::unordered_map<int32_t, QString> m_matterNames;
    bool m_matterNamesRead = false;
    int m_done = 0;
    int m_total = 0;
};

// A single whole number from SQL; nothing when it cannot be read.
std::optional<int64_t> queryNumber(ThreadContext& ctx, QStringView sql)
{
    JoinedRead q(ctx, sql);
    // There is no way to tell "no row" from a failed read here; both give nothing, and
    // UpdateJournal treats either as an unreadable journal.
    if (!q.next())
        return std::nullopt;
    return q.int64(0);
}

// The run's connection inside its transaction; null, with the reason in the
// result, when the transaction could not start.
Connection* openRun(ThreadContext& ctx, const WriteTransaction& tx, JournalRebuild& result)
{
    if (!tx) {
        result.status = tx.status();
        return nullptr;
    }
    // The connection call may itself fail; it then returns null and writes its reason into
    // result.status.
    return ctx.connection(nullptr, &result.status);
}

} // namespace

JournalRebuild RepairJournal(ThreadContext& ctx, const JournalProgressFn& progress)
{
    // A failed System read is returned before any transaction is opened.
    Rebuilder r(ctx, Mode::Repair, progress);
    if (!r.result.status)
        return r.result;
    WriteTransaction tx(ctx);
    Connection* c = openRun(ctx, tx, r.result);
    if (!c)
        return r.result;
    // The entries that lost their items, found at once rather than entry by entry.
    struct Lost {
        int32_t id;
        uint8_t type;
        int32_t code;
    };
    std::vector<Lost> lost;
    {
        // Only entries with no item rows at all are listed; types outside 1 to 4 are never
        // touched. They are handled highest id first.
        JoinedRead q(ctx, u"SELECT {j.JournalId}, {j.LinkType}, {j.LINKCODE} FROM {Journal j} "
                          u"WHERE {j.LinkType} BETWEEN 1 AND 4 "
                          u"AND NOT EXISTS (SELECT 1 FROM {JournalItem i} WHERE {i.JournalId} = {j.JournalId}) "
                          u"ORDER BY {j.JournalId} DESC");
        while (q.next())
            lost.push_back({q.integer(0), uint8_t(q.integer(1)), q.integer(2)});
        // A failed scan returns before anything has been posted.
        if (!q.status()) {
            r.result.status = q.status();
            return r.result;
        }
    }
    // The total is the number of lost entries, so done reaches total after the last one.
    r.setTotal(int(lost.size()));
    const Picture number(u"@N08");
    for (const Lost& l : lost) {
        r.report(QStringLiteral("Updating Journal #"), number.format(int64_t(l.id)));
        switch (l.type) {
        case JournalLink::Invoice: {
            std::optional<Invoice> inv;
            // The comma operator stores the error in the result and then returns the whole result.
            // The outer transaction is never committed, so none of the run's postings are kept.
            if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {l.code}); !s)
                return r.result.status = s, r.result;
            // An entry whose invoice is gone is skipped: it is neither posted nor counted as
            // refused.
            if (inv)
                r.postInvoice(*inv);
            break;
        }
        case JournalLink::Receipt:
        case JournalLink::Income: {
            std::optional<Income> inc;
            if (Status s = ctx.file<Income>().fetch(inc, Income::IncomeKey, {l.code}); !s)
                return r.result.status = s, r.result;
            if (!inc)
                break;
            const QString cls = inc->IncomeClass.trimmed();
            // A type-4 entry is always posted as other income, whatever its record's class. A
            // type-2 entry is posted only when its record is a "Receipt" or a "Write Off";
            // otherwise it stays without items.
            if (l.type == JournalLink::Income)
                r.postOtherIncome(*inc);
            else if (cls == QLatin1String("Receipt") || cls == QLatin1String("Write Off"))
                r.postReceipt(*inc);
            break;
        }
        case JournalLink::Expenditure: {
            std::optional<Expenditure> e;
            if (Status s = ctx.file<Expenditure>().fetch(e, Expenditure::ExpenditureKey, {l.code}); !s)
                return r.result.status = s, r.result;
            if (e)
                r.postExpenditure(*e);
            break;
        }
        default: break;
        }
    }
    // The commit's status is the run's result; a failed commit loses every posting counted in
    // posted.
    r.result.status = tx.commit();
    return r.result;
}

JournalRebuild UpdateJournal(ThreadContext& ctx, const JournalProgressFn& progress)
{
    Rebuilder r(ctx, Mode::Rebuild, progress);
    if (!r.result.status)
        return r.result;
    WriteTransaction tx(ctx);
    Connection* c = openRun(ctx, tx, r.result);
    if (!c)
        return r.result;
    // Used where only the connection's last error text explains the failure, such as a query
    // giving no row or a DELETE failing.
    const auto unreadable = [&] {
        r.result.status = FileErrors::ioError(QStringLiteral("Journal"), c->lastErrorText());
        return r.result;
    };

    // Closes, reconciliations and manual entries have no record to be made
    // again from: rebuilding would lose them.
    const auto marked = queryNumber(ctx, u"SELECT EXISTS(SELECT 1 FROM {JournalItem i} WHERE {i.Closed} <> 0 "
                                         u"OR {i.ReconciledDate} <> 0) "
                                         u"OR EXISTS(SELECT 1 FROM {Journal j} WHERE {j.Closed} <> 0)");
    // Any entry with a link type outside 1 to 4 has no record to be posted again from.
    const auto manual =
        queryNumber(ctx, u"SELECT EXISTS(SELECT 1 FROM {Journal j} WHERE {j.LinkType} NOT BETWEEN 1 AND 4)");
    // Both checks must be readable before anything is written; otherwise the run stops with an I/O
    // error.
    if (!marked || !manual)
        return unreadable();
    if (*marked) {
        r.result.status = refused(QStringLiteral("The journal holds items of a closed period or reconciled items. It "
                                                 "cannot be made again from the records and has not been changed."));
        return r.result;
    }
    if (*manual) {
        r.result.status = refused(QStringLiteral("The journal holds general journal or closing entries, which no "
                                                 "record can post again. It has not been changed."));
        return r.result;
    }

    // Set the running balances back by what the journal moved them, so the
    // postings below move them from where they were before any entry. Every
    // posting of the run stands or falls with the run, so each account's
    // balance is written once, at the end.
    PostingBatch balances(ctx);
    // An empty range sums every item: each account's debits minus its credits. For example, DR
    // 300.00 and CR 100.00 give 200.00, and that account is moved by -200.00.
    const auto sums = SumJournalItemsByAccount(ctx, {});
    if (!sums)
        return unreadable();
    for (const auto& [code, sum] : *sums) {
        const Account* a = nullptr;
        // An account code that no longer exists leaves a null account. Its sum is not reversed,
        // and the run goes on.
        if (Status s = balances.account(code, a); !s)
            return r.result.status = s, r.result;
        if (a)
            balances.move(code, -sum);
    }
    // Items are deleted before entries; a failure of either stops the run before anything is
    // committed.
    if (c->exec(R"(DELETE FROM "JournalItem")") != SQLITE_OK || c->exec(R"(DELETE FROM "Journal")") != SQLITE_OK)
        return unreadable();
    tx.notice(QStringLiteral("Journal"));

    auto& invoices = ctx.file<Invoice>();
    auto& expenditures = ctx.file<Expenditure>();
    auto& incomes = ctx.file<Income>();
    int64_t invoiceCount = 0, expenditureCount = 0, incomeCount = 0;
    // Each count runs only if the previous one succeeded, so counted holds the first failure.
    Status counted = invoices.count(invoiceCount);
    if (counted)
        counted = expenditures.count(expenditureCount);
    if (counted)
        counted = incomes.count(incomeCount);
    if (!counted)
        return r.result.status = counted, r.result;
    // The progress total is every invoice, expenditure and income record, matching one report()
    // call per record in the three loops below.
    r.setTotal(int(invoiceCount + expenditureCount + incomeCount));
    std::vector<Invoice> allInvoices;
    // Each table is read in full before its loop, and a read failure stops the whole run without
    // committing.
    if (Status s = invoices.readAll(allInvoices); !s)
        return r.result.status = s, r.result;
    // The matter names are read once, so postInvoice looks them up in the map instead of fetching
    // one matter per invoice.
    if (Status s = r.readMatterNames(); !s)
        return r.result.status = s, r.result;
    for (const Invoice& inv : allInvoices) {
        r.report(QStringLiteral("Updating"), QStringLiteral("Invoice :") + plain(inv.InvoiceCode));
        r.postInvoice(inv);
    }
    std::vector<Expenditure> allExpenditures;
    if (Status s = expenditures.readAll(allExpenditures); !s)
        return r.result.status = s, r.result;
    for (const Expenditure& e : allExpenditures) {
        r.report(QStringLiteral("Updating"), QStringLiteral("Expense :") + plain(e.EXPENDITURECODE));
        r.postExpenditure(e);
    }
    std::vector<Income> allIncomes;
    if (Status s = incomes.readAll(allIncomes); !s)
        return r.result.status = s, r.result;
    for (const Income& inc : allIncomes) {
        r.report(QStringLiteral("Updating"), QStringLiteral("Income :") + plain(inc.IncomeCode));
        const QString cls = inc.IncomeClass.trimmed();
        // Every income whose trimmed class is neither "Receipt" nor "Write Off" is posted as other
        // income (link type 4).
        if (cls == QLatin1String("Receipt") || cls == QLatin1String("Write Off"))
            r.postReceipt(inc);
        else
            r.postOtherIncome(inc);
    }
    // The reversed balances and every posting's balance moves are written here once. If this
    // fails, the transaction is left uncommitted.
    if (Status s = balances.finish(); !s)
        return r.result.status = s, r.result;
    r.result.status = tx.commit();
    return r.result;
}

} // namespace zarn

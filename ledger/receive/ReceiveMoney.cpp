/*
 * Holds the rules and the posting for Income records. incomeClassRules gives each editable class
 * the account classes it may be allocated to and paid from, along with its refusal texts.
 * checkIncomeEntry runs the shared ledger check against the rule for the record's class.
 * saveIncomeEntry and deleteIncomeEntry change the Income row and its JournalLink::Income journal
 * entry inside one WriteTransaction, committed only after every step succeeded. incomeListFilter
 * turns the window's class choice and period into the list's query filter.
 */
#include "ledger/receive/ReceiveMoney.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/MakeJournalEntry.h"

namespace zarn {

namespace {

// Bit flags, so a rule can allow several classes at once; for example, kAsset | kLiability is 3.
constexpr int kAsset = 1, kLiability = 2, kEquity = 4, kIncome = 8;

// Shown whenever MakeJournalEntry returns 0.
const QString kJournalFailed = QStringLiteral(
    "The system has failed to update the General Journal properly. The entire transaction has been cancelled");

// Every refusal is an Invalid status that carries its title and message.
Status refused(const QString& title, const QString& message)
{
    return Status::fail(Status::Code::Invalid, title, message);
}

} // namespace

const std::vector<SpendClassRule>& incomeClassRules()
{
    // Builds the paid-into refusal for the class name given.
    const auto paidInto = [](const char* what) {
        return QStringLiteral(
                   "The account that the %1 is paid into needs to be either an asset or a liability account.")
            .arg(QLatin1String(what));
    };
    // Built once on first use and kept for the program's lifetime, so the pointers incomeClassRule
    // returns stay valid. "Personal" may be paid only from an asset account, and "Other" carries
    // no refusal texts.
    static const std::vector<SpendClassRule> rules{
        {QStringLiteral("Income"), true, QStringLiteral("Income a/c"), QStringLiteral("Cheque a/c"), 8, 3, kIncome,
         kAsset | kLiability, false, paidInto("Income"),
         QStringLiteral("You are entering an Income, but you have not selected an Income account to allocate it to. "
                        "It must be an Income.")},
        {QStringLiteral("Capital"), true, QStringLiteral("Asset a/c"), QStringLiteral("Cheque a/c"), 1, 3, kAsset,
         kAsset | kLiability, false, paidInto("Capital"),
         QStringLiteral("You are entering a capital Income, but you have not selected an asset account to allocate it "
                        "to. It must be an asset.")},
        {QStringLiteral("GST Refund"), false, QStringLiteral("GST a/c"), QStringLiteral("Cheque a/c"), 2, 3, kLiability,
         kAsset | kLiability, true, paidInto("GST Refudn"),
         QStringLiteral("You are entering a GST Payment, but you have not selected the GST Liability account to "
                        "allocate it to. It must be a Liabilty.")},
        {QStringLiteral("Tax Refund"), false, QStringLiteral("Tax a/c"), QStringLiteral("Cheque a/c"), 2, 3, kLiability,
         kAsset | kLiability, true, paidInto("Tax Refund"),
         QStringLiteral("You are entering a Tax Payment, but you have not selected a Tax liability account to allocate "
                        "it to. It must be a Liability.")},
        {QStringLiteral("Personal"), false, QStringLiteral("Equity a/c"), QStringLiteral("Cheque a/c"), 4, 3, kEquity,
         kAsset, true,
         QStringLiteral("The account that the Personal Income is paid into needs to be an asset account."),
         QStringLiteral("You are entering a personal Income, but you have not selected an Equity account to allocate "
                        "it to. It must be an equity.")},
        {QStringLiteral("Other"),
         false,
         QStringLiteral("Income a/c"),
         QStringLiteral("Cheque a/c"),
         31,
         31,
         0,
         0,
         false,
         {},
         {}},
    };
    return rules;
}

const SpendClassRule* incomeClassRule(const QString& name)
{
    // Names are compared trimmed. An unknown name, such as "Receipt", gives nullptr, and
    // checkLedgerEntry receives that null rule.
    const QString clipped = name.trimmed();
    for (const SpendClassRule& r : incomeClassRules())
        if (r.name == clipped)
            return &r;
    return nullptr;
}

bool isReceiptClass(const QString& incomeClass)
{
    const QString c = incomeClass.trimmed();
    return c == QLatin1String("Receipt") || c == QLatin1String("Write Off");
}

SpendCheck checkIncomeEntry(ThreadContext& ctx, IncomeEntry& r, const Decimal& rate,
                            const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow)
{
    static const LedgerEntryTexts texts{
        QStringLiteral("Receive Money"),
        QStringLiteral("You have not selected a valid account for the money to be paid into."),
        QStringLiteral("You have not selected a valid account for the Income to be allocated to."),
        QStringLiteral("You cannot use the same account as both the source account and the income account."),
        QStringLiteral("% of the price. Should the system|A) Calculate the GST|B) Make it zero|C) Show GST "
                       "Calculator window"),
        QStringLiteral("GST on Income"),
        QStringLiteral("This should only be used if you have income made up of multiple items, where some are GST "
                       "free and some are not, and so the overall amount of the GST is not 10%.||Is this the case?")};
    Income& i = r.income;
    LedgerEntry e{i.IncomeDate, i.Note,        i.Amount,          i.GST,
                  r.bankLabel,  r.incomeLabel, i.BankAccountCode, i.IncomeAccountCode};
    const SpendCheck c = checkLedgerEntry(ctx, e, incomeClassRule(i.IncomeClass), texts, rate, gstWindow);
    i.Amount = e.amount;
    i.GST = e.gst;
    i.BankAccountCode = e.sourceCode;
    i.IncomeAccountCode = e.allocationCode;
    return c;
}

void incomePostingLines(const Income& i, int32_t gstPayableAccount, PostingQueue& debits, PostingQueue& credits)
{
    // Both queues are cleared so earlier lines never leak in. The bank account is debited with
    // Amount plus GST, and the credits are the income account with Amount and the GST payable
    // account with GST. For example, 100 plus 10 gives a debit of 110 and credits of 100 and 10;
    // with zero GST there is a single credit of 100.
    debits.clear();
    credits.clear();
    debits.push_back({i.BankAccountCode, i.Amount + i.GST});
    credits.push_back({i.IncomeAccountCode, i.Amount});
    if (i.GST != Decimal{0, 2})
        credits.push_back({gstPayableAccount, i.GST});
}

Status saveIncomeEntry(ThreadContext& ctx, IncomeEntry& r, bool insert)
{
    // Works on a copy; the caller's record is replaced only after a successful commit.
    Income i = r.income;
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    auto& incomes = ctx.file<Income>();
    int32_t gstPayable = 0;
    // The GST payable account is looked up before anything is written, and a failed lookup
    // abandons the save.
    if (Status s = gstPayableAccount(ctx, gstPayable); !s)
        return s;
    if (insert) {
        i.IncomeCode = 0;
        if (const Status s = incomes.insert(i); !s)
            return s;
    } else {
        // A change is refused when the existing journal entry may not be changed.
        if (!CanChangeJournalEntry(ctx, JournalLink::Income, i.IncomeCode))
            return refused(QStringLiteral("Receive Money"), {});
        if (const Status s = incomes.update(i); !s)
            return s;
        std::optional<Journal> left;
        // When removal reports failure, the code checks whether a linked journal entry is still
        // there. Only if one remains is the save refused.
        if (!RemoveJournalEntry(ctx, JournalLink::Income, i.IncomeCode))
            if (Status s = ctx.file<Journal>().fetch(left, Journal::LinkKey, {JournalLink::Income, i.IncomeCode}); !s)
                return s;
        if (left)
            return refused(QStringLiteral("Update Disbursement"),
                           QStringLiteral(
                               "The system couldn't remove the existing journal entry. The action has been cancelled"));
    }
    PostingQueue debits, credits;
    incomePostingLines(i, gstPayable, debits, credits);
    // A result of 0 from MakeJournalEntry means no journal entry was made, and the save is refused
    // without committing.
    if (MakeJournalEntry(ctx, QStringLiteral("Receive Money; ") + i.IncomeClass.trimmed(), JournalLink::Income,
                         i.IncomeCode, i.IncomeDate, debits, credits)
        == 0)
        return refused(QStringLiteral("Cancelled Invoice"), kJournalFailed);
    tx.notice(QStringLiteral("Income"));
    if (const Status s = tx.commit(); !s)
        return s;
    r.income = i;
    return Status::ok();
}

Status deleteIncomeEntry(ThreadContext& ctx, const Income& i)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    // Deletion is refused outright when the linked journal entry may not be changed.
    if (!CanChangeJournalEntry(ctx, JournalLink::Income, i.IncomeCode))
        return refused(QStringLiteral("Receive Money"), {});
    if (const Status s = ctx.file<Income>().remove(i); !s)
        return s;
    std::optional<Journal> left;
    // As in saveIncomeEntry, a failed removal is fatal only if a linked journal entry still
    // exists.
    if (!RemoveJournalEntry(ctx, JournalLink::Income, i.IncomeCode))
        if (Status s = ctx.file<Journal>().fetch(left, Journal::LinkKey, {JournalLink::Income, i.IncomeCode}); !s)
            return s;
    if (left)
        return refused(QStringLiteral("Delete Disbursement"),
                       QStringLiteral("The system couldn't remove the journal entry. The action has been cancelled"));
    tx.notice(QStringLiteral("Income"));
    return tx.commit();
}

Filter incomeListFilter(const QString& incomeClass, int32_t start, int32_t end)
{
    const QString cls = incomeClass.trimmed();
    const QString field = QStringLiteral("IncomeDate");
    // Both dates are inclusive, and the period applies to every choice of class.
    Filter period = Filter::ge(field, start) && Filter::le(field, end);
    if (cls.isEmpty() || cls == QLatin1String("All"))
        return period;
    const QString classField = QStringLiteral("IncomeClass");
    // "Non Receipt" keeps every class except the two receipt classes. Any other name must match
    // exactly; for example, "Capital" lists only Capital entries dated within the period.
    if (cls == QLatin1String("Non Receipt"))
        return Filter::ne(classField, QStringLiteral("Receipt")) && Filter::ne(classField, QStringLiteral("Write Off"))
               && period;
    return Filter::eq(classField, cls) && period;
}

} // namespace zarn

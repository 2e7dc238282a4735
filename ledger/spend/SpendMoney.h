#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/tables/Expenditure.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// A payment of the practice, one Expenditure record, posted to the general
// journal as link type 3; a "Matter Expense" also keeps a disbursement work
// item on its matter.
//
//     SpendPayment p{.expense = e, .matterCode = job, .bankLabel = "1-1100", .expenseLabel = "5-8100"};
//     if (checkSpendPayment(ctx, p, rate, {}).ok)
//         if (const Status s = saveSpendPayment(ctx, p, true); !s) showMessage(s.title, s.message);

// What the class of a payment decides.
struct SpendClassRule {
    QString name;
    bool gstEnabled = false; // GST may be entered; otherwise it is folded into the amount
    QString allocationPrompt;
    QString sourcePrompt;
    int allocationMask = 31; // SelectAccount masks: 1 asset, 2 liability, 4 equity, 8 income, 16 expense
    int sourceMask = 31;
    int allocationClasses = 0; // account classes allowed, as the same bits; 0 any postable account
    int sourceClasses = 0;
    bool zeroGST = false;      // the GST must be zero on save
    QString sourceMessage;     // when the source account's class does not suit
    QString allocationMessage; // when the allocation account's class does not suit
};

// The classes in the order the window offers them.
const std::vector<SpendClassRule>& spendClassRules();
// The rule of a class; null for a blank or unknown one.
const SpendClassRule* spendClassRule(const QString& name);
inline const QString kMatterExpense = QStringLiteral("Matter Expense");

// The period a "Show What?" choice of a money list covers (1 today, 2 last
// 7 days, 3 last 30, 4 last 90 days back from today); 5, a date range,
// leaves start and end as they are.
void showWhatPeriod(int choice, int32_t today, int32_t& start, int32_t& end);

// "Chrg Inc-GST" split at `rate` (per cent): the GST part rounded, the
// amount what is left; with GST disabled the whole is the amount.
struct SpendAmounts {
    Decimal amount{0, 2};
    Decimal gst{0, 2};
};
SpendAmounts splitIncludingGST(const Decimal& total, const Decimal& rate, bool gstEnabled);
// The GST a total including GST holds at `rate`, rounded to the cent.
Decimal expectedGST(const Decimal& total, const Decimal& rate);

// A payment as the user entered it: the record, the matter of a matter
// expense and the two account labels as typed or chosen.
struct SpendPayment {
    Expenditure expense;
    int32_t matterCode = 0;
    QString bankLabel;
    QString expenseLabel;
    // The disbursement's version when the edit began (a new row's 0 is one
    // like any other); a save refuses one changed meanwhile. None: the edit
    // read no disbursement, nothing to check.
    std::optional<int64_t> workItemVersion;
};

// The control a refused check leaves the focus on.
enum class SpendField : uint8_t { None, Date, Note, Amount, GST, BankAccount, ExpenseAccount };

struct SpendCheck {
    bool ok = false;
    SpendField focus = SpendField::None;
    bool pick = false; // the window opens the focused account's picker
};

// What a money entry's checks see of it, whichever table holds it: the
// source (paid from or into) and allocation accounts as labels, resolved
// into codes by the checks.
struct LedgerEntry {
    int32_t date = 0;
    QString note;
    Decimal amount{0, 2};
    Decimal gst{0, 2};
    QString sourceLabel;
    QString allocationLabel;
    int32_t sourceCode = 0;
    int32_t allocationCode = 0;
};

// The texts that tell a payment's checks from an income's.
struct LedgerEntryTexts {
    QString window;   // title of the blank-note question
    QString noSource; // the source label names no postable account
    QString noAllocation;
    QString sameAccount;
    QString gstQuestionTail; // after the rate in the GST question
    QString ignoreTitle;
    QString ignoreQuestion;
    bool pickOnSameAccount = false; // the same account twice opens the allocation picker
};

// The checks of Save shared by money spent and received, in order, with
// their messages and questions; may correct amount and GST.
SpendCheck checkLedgerEntry(ThreadContext& ctx, LedgerEntry& e, const SpendClassRule* rule,
                            const LedgerEntryTexts& texts, const Decimal& rate,
                            const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow);

// The checks of Save, in order, with their messages and questions. A label
// naming a postable account is resolved into its code, so what is checked is
// what is posted. `gstWindow` is the GST calculator for the "GST Window"
// answer (it changes amount and GST; absent: nothing changes). May correct
// the amount and GST of the payment.
SpendCheck checkSpendPayment(ThreadContext& ctx, SpendPayment& p, const Decimal& rate,
                             const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow);

// The practice's GST payable account (0 when it names none); the read's
// failure, if any.
[[nodiscard]] Status gstPayableAccount(ThreadContext& ctx, int32_t& account);

// The journal lines of a payment: the allocation account with the amount
// and, when there is GST, the GST payable account with it; the source
// account credited with both.
void spendPostingLines(const Expenditure& e, int32_t gstPayableAccount, PostingQueue& debits, PostingQueue& credits);

// Writes a new payment (insert) or a changed one in one transaction: the
// record, its journal entry (removed and posted again on a change), and the
// disbursement of a matter expense (created, updated, or deleted when the
// class is no longer a matter expense); the matter's totals follow before
// COMMIT. On success `p.expense` holds the record as stored. A refusal names
// what failed (an empty message: the posting routine said so already) and
// leaves nothing written.
Status saveSpendPayment(ThreadContext& ctx, SpendPayment& p, bool insert);

// Deletes a payment with its journal entry and its disbursement, in one
// transaction; an invoiced disbursement refuses it.
Status deleteSpendPayment(ThreadContext& ctx, const Expenditure& e);

} // namespace zarn

/*
 * Registers the ledger's named procedures. Each unpacks a FormCall from the argument list, runs
 * the matching window and answers with the outcome and any values to leave on the caller. The
 * chart of accounts is handed to the thread manager as a window; the other procedures run their
 * form and answer once it returns.
 */
#include "ledger/windows/LedgerWindows.h"

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/windows/EditChartOfAccounts.h"
#include "ledger/windows/GSTCalculator.h"
#include "ledger/windows/SelectAccount.h"
#include "ledger/windows/ShowTAccount.h"
#include "ledger/windows/UpdateAccount.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

StartResult runSelectAccount(const QVariantList& args)
{
    const FormCall call(args);
    // A FormCall that tests false is refused at once, before any window opens.
    if (!call)
        return StartResult::Refused;
    const auto chosen = selectAccount(call.context(), call.numberInText(0), call.numberInText(1), call.parent());
    // A cancelled pick still answers through call.answer, with AccountCode 0.
    return call.answer(chosen.has_value(), {{"AccountCode", chosen ? chosen->AccountCode : 0}});
}

StartResult runUpdateAccountByName(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    // requestOf turns the number into a Request; None is refused, so an unknown code opens
    // nothing.
    const Request request = requestOf(call.numberInText(0));
    if (request == Request::None)
        return StartResult::Refused;
    Account a;
    // For anything but an insert the account must already exist; a read failure or a missing code
    // is refused.
    if (request != Request::Insert) {
        std::optional<Account> stored;
        if (Status s = ctx.file<Account>().fetch(stored, Account::AccountKey, {call.numberInText(1)}); !s) {
            showFileError(s);
            return StartResult::Refused;
        }
        if (!stored)
            return StartResult::Refused;
        a = *stored;
    }
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = request;
    const Response r = runUpdateAccount(ctx, a, call.text(2), call.parent());
    ctx.GlobalRequest = was;
    // AccountCode is taken from a as it stands after the form, and it is sent whether or not the
    // form completed.
    return call.answer(r == Response::Completed, {{"AccountCode", a.AccountCode}});
}

StartResult runShowTAccount(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    ShowTAccount(call.context(), call.numberInText(0), call.parent());
    // This procedure always answers Opened, whatever the T account window did.
    return StartResult::Opened;
}

StartResult runGSTCalculator(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    // Text that does not parse as a decimal starts the calculator at 0.00.
    Decimal amount = Decimal::fromText(call.text(0).trimmed()).value_or(Decimal(0, 2));
    Decimal gst(0, 2);
    const bool ok = GSTCalculator(call.context(), amount, gst, call.parent());
    // Both values go back to the caller as decimal text.
    return call.answer(ok, {{"Amount", amount.toText()}, {"GST", gst.toText()}});
}

} // namespace

void registerLedgerWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditChartOfAccounts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditChartOfAccounts); });
    tm.registerProcedure(QStringLiteral("SelectAccount"), runSelectAccount);
    tm.registerProcedure(QStringLiteral("UpdateAccount"), runUpdateAccountByName);
    tm.registerProcedure(QStringLiteral("ShowTAccount"), runShowTAccount);
    tm.registerProcedure(QStringLiteral("GSTCalculator"), runGSTCalculator);
}

} // namespace zarn

/*
 * Registers two procedures by name with the thread manager. Each one unpacks its QVariantList
 * through FormCall, refuses missing or non-positive codes, and calls UpdateReceipt or
 * PrintReceipt.
 */
#include "billing/receipts/windows/ReceiptWindows.h"

#include <optional>

#include <QVariant>

#include "billing/receipts/windows/PrintReceipt.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// The caller, the request (1 insert, 3 delete, 6 view) and the matter (for an
// insert) or the receipt's code.
StartResult runUpdateReceipt(const QVariantList& args)
{
    const FormCall call(args);
    const std::optional<Request> request = call.request(0);
    const std::optional<int32_t> code = call.exactNumber(1);
    // Refused when the FormCall itself is invalid, or when the request or code is missing, or when
    // the code is below 1.
    if (!call || !request || !code || *code < 1)
        return StartResult::Refused;
    const Response r = UpdateReceipt(call.context(), *request, *code, call.caller());
    // A View is answered Opened whatever UpdateReceipt returns, because a view never ends
    // Completed; an insert or delete is Opened only when it completed.
    return r == Response::Completed || *request == Request::View ? StartResult::Opened : StartResult::Refused;
}

// The caller, the receipt's code and 1 to preview (0 prints).
StartResult runPrintReceipt(const QVariantList& args)
{
    const FormCall call(args);
    const std::optional<int32_t> code = call.exactNumber(0);
    if (!call || !code || *code < 1)
        return StartResult::Refused;
    // Any nonzero second number previews; 0 or an absent value prints. Printing is always answered
    // Opened.
    PrintReceipt(call.context(), *code, call.number(1) != 0, call.parent());
    return StartResult::Opened;
}

} // namespace

void registerReceiptWindows(ThreadManagerClass& tm)
{
    // These names must match the ones callers pass to StartProcedureByName.
    tm.registerProcedure(QStringLiteral("UpdateReceipt"), runUpdateReceipt);
    tm.registerProcedure(QStringLiteral("PrintReceipt"), runPrintReceipt);
}

} // namespace zarn

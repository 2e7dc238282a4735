/*
 * Adapts the thread manager's by-name starts to the invoice windows. Each runner unpacks its
 * argument list with FormCall, refuses the start when a number is missing or out of range, and
 * then calls the window function. registerInvoiceWindows binds both runners and adds the
 * EditInvoices registration.
 */
#include "billing/invoices/windows/InvoiceWindows.h"

#include <optional>

#include <QVariant>

#include "billing/invoices/windows/EditInvoices.h"
#include "billing/invoices/windows/PrepareInstantInvoice.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

StartResult runPrepareInstantInvoice(const QVariantList& args)
{
    const FormCall call(args);
    const std::optional<int32_t> job = call.exactNumber(0);
    // A missing matter code, or one below 1, refuses the start, so no form opens.
    if (!call || !job || *job < 1)
        return StartResult::Refused;
    const qint32 saved = PrepareInstantInvoice(call.context(), *job, call.caller());
    // The answer carries the saved invoice's number under "InvoiceCode"; a result of 0 is reported
    // as not done.
    return call.answer(saved != 0, {{"InvoiceCode", saved}});
}

// The caller, the write-off flag and the invoice number; the request (view
// or change) is the caller's.
StartResult runUpdateInvoice(const QVariantList& args)
{
    const FormCall call(args);
    const std::optional<int32_t> flag = call.exactNumber(0, -1);
    const std::optional<int32_t> code = call.exactNumber(1);
    if (!call || !flag || *flag < 0 || !code || *code < 1)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    // Any request other than Change opens the invoice for viewing.
    const Request request = ctx.GlobalRequest == Request::Change ? Request::Change : Request::View;
    // Only a flag of exactly 1 means write-off; any other value of 0 or more opens the invoice
    // normally.
    UpdateInvoice(ctx, request, *code, *flag == 1, call.caller());
    return StartResult::Opened;
}

} // namespace

void registerInvoiceWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("PrepareInstantInvoice"), runPrepareInstantInvoice);
    tm.registerProcedure(QStringLiteral("UpdateInvoice"), runUpdateInvoice);
    registerEditInvoices(tm);
}

} // namespace zarn

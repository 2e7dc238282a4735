#include "billing/invoices/windows/InvoiceWindows.h"

#include <memory>

#include <QVariant>

#include "billing/invoices/windows/EditInvoices.h"
#include "billing/invoices/windows/PrepareInstantInvoice.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

StartResult runPrepareInstantInvoice(const QVariantList& args)
{
    AppWindowManager* caller = nullptr;
    if (!args.isEmpty())
        caller = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
    bool ok = false;
    const qlonglong job = args.size() > 1 ? args[1].toLongLong(&ok) : 0;
    if (!ok || job < 1 || job > INT32_MAX)
        return StartResult::Refused;
    std::unique_ptr<ThreadContext> own;
    if (!caller)
        own = std::make_unique<ThreadContext>();
    ThreadContext& ctx = caller ? caller->context() : *own;
    const qint32 saved = PrepareInstantInvoice(ctx, qint32(job), caller);
    if (saved == 0)
        return StartResult::Refused;
    if (caller)
        caller->setProperty("InvoiceCode", saved);
    return StartResult::Opened;
}

// The caller, the write-off flag and the invoice number; the request (view
// or change) is the caller's.
StartResult runUpdateInvoice(const QVariantList& args)
{
    AppWindowManager* caller = nullptr;
    if (!args.isEmpty())
        caller = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
    bool okFlag = false;
    bool okCode = false;
    const int flag = args.size() > 1 ? args[1].toInt(&okFlag) : 0;
    const qlonglong code = args.size() > 2 ? args[2].toLongLong(&okCode) : 0;
    if (!okFlag || !okCode || code < 1 || code > INT32_MAX)
        return StartResult::Refused;
    std::unique_ptr<ThreadContext> own;
    if (!caller)
        own = std::make_unique<ThreadContext>();
    ThreadContext& ctx = caller ? caller->context() : *own;
    const Request request = ctx.GlobalRequest == Request::Change ? Request::Change : Request::View;
    UpdateInvoice(ctx, request, qint32(code), flag == 1, caller);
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

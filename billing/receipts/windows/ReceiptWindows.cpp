#include "billing/receipts/windows/ReceiptWindows.h"

#include <memory>

#include <QVariant>

#include "billing/receipts/windows/UpdateReceipt.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

StartResult runUpdateReceipt(const QVariantList& args)
{
    AppWindowManager* caller = nullptr;
    if (!args.isEmpty())
        caller = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
    std::unique_ptr<ThreadContext> own;
    if (!caller)
        own = std::make_unique<ThreadContext>();
    ThreadContext& ctx = caller ? caller->context() : *own;
    bool ok = false;
    Request request = ctx.GlobalRequest;
    qlonglong code = 0;
    if (args.size() >= 3) {
        request = Request(args[1].toInt(&ok));
        if (!ok)
            return StartResult::Refused;
        code = args[2].toLongLong(&ok);
    } else if (args.size() == 2) {
        code = args[1].toLongLong(&ok);
    }
    if (!ok || code < 1 || code > INT32_MAX)
        return StartResult::Refused;
    const Response r = UpdateReceipt(ctx, request, qint32(code), caller);
    return r == Response::Completed || request == Request::View ? StartResult::Opened : StartResult::Refused;
}

} // namespace

void registerReceiptWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("UpdateReceipt"), runUpdateReceipt);
}

} // namespace zarn

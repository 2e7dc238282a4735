#include "ledger/windows/LedgerWindows.h"

#include <memory>

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/windows/EditChartOfAccounts.h"
#include "ledger/windows/GSTCalculator.h"
#include "ledger/windows/SelectAccount.h"
#include "ledger/windows/ShowTAccount.h"
#include "ledger/windows/UpdateAccount.h"

namespace zarn {

namespace {

// The calling window of a form started by name, and the context it runs on.
class Caller {
public:
    explicit Caller(const QVariantList& args)
    {
        if (!args.isEmpty())
            m_window = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
        if (!m_window)
            m_own = std::make_unique<ThreadContext>();
        for (qsizetype i = 1; i < args.size(); ++i)
            m_args.push_back(args[i]);
    }

    ThreadContext& context() const { return m_window ? m_window->context() : *m_own; }
    QWidget* parent() const { return m_window; }
    int32_t number(std::size_t i) const { return i < m_args.size() ? m_args[i].toString().trimmed().toInt() : 0; }
    QString text(std::size_t i) const { return i < m_args.size() ? m_args[i].toString() : QString(); }

    StartResult answer(bool completed, std::initializer_list<std::pair<const char*, QVariant>> properties = {}) const
    {
        if (!completed)
            return StartResult::Refused;
        if (m_window)
            for (const auto& [name, value] : properties)
                m_window->setProperty(name, value);
        return StartResult::Opened;
    }

private:
    AppWindowManager* m_window = nullptr;
    std::unique_ptr<ThreadContext> m_own;
    std::vector<QVariant> m_args;
};

StartResult runSelectAccount(const QVariantList& args)
{
    const Caller call(args);
    const auto chosen = selectAccount(call.context(), call.number(0), call.number(1), call.parent());
    return call.answer(chosen.has_value(), {{"AccountCode", chosen ? chosen->AccountCode : 0}});
}

StartResult runUpdateAccountByName(const QVariantList& args)
{
    const Caller call(args);
    ThreadContext& ctx = call.context();
    Request request = Request::None;
    switch (call.number(0)) {
    case 1: request = Request::Insert; break;
    case 2: request = Request::Change; break;
    case 3: request = Request::Delete; break;
    case 6: request = Request::View; break;
    default: return StartResult::Refused;
    }
    Account a;
    if (request != Request::Insert) {
        const auto stored = ctx.file<Account>().fetch(Account::AccountKey, {call.number(1)});
        if (!stored)
            return StartResult::Refused;
        a = *stored;
    }
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = request;
    const Response r = runUpdateAccount(ctx, a, call.text(2), call.parent());
    ctx.GlobalRequest = was;
    return call.answer(r == Response::Completed, {{"AccountCode", a.AccountCode}});
}

StartResult runShowTAccount(const QVariantList& args)
{
    const Caller call(args);
    ShowTAccount(call.context(), call.number(0), call.parent());
    return StartResult::Opened;
}

StartResult runGSTCalculator(const QVariantList& args)
{
    const Caller call(args);
    Decimal amount = Decimal::fromText(call.text(0).trimmed()).value_or(Decimal(0, 2));
    Decimal gst(0, 2);
    const bool ok = GSTCalculator(call.context(), amount, gst, call.parent());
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

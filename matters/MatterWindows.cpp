#include "matters/MatterWindows.h"

#include <memory>
#include <optional>

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/AddPayeePayor.h"
#include "matters/RecalcAllMatterTotals.h"
#include "matters/SelectContact.h"
#include "matters/SelectMatter.h"
#include "matters/SelectMatterContact.h"
#include "matters/UpdateContact.h"
#include "matters/UpdateMatter.h"

namespace zarn {

namespace {

// The caller of a form started by name, and the context the form runs on.
class Call {
public:
    // numbers: whether the arguments after the caller are all whole numbers.
    explicit Call(const QVariantList& args, bool numbers = true)
    {
        if (!args.isEmpty())
            m_caller = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
        if (!m_caller)
            m_own = std::make_unique<ThreadContext>();
        for (qsizetype i = 1; numbers && i < args.size(); ++i) {
            bool ok = false;
            const qlonglong v = args[i].toLongLong(&ok);
            if (!ok || v < INT32_MIN || v > INT32_MAX)
                m_valid = false;
            m_numbers.push_back(ok ? int32_t(v) : 0);
        }
    }

    bool valid() const { return m_valid; }
    ThreadContext& context() const { return m_caller ? m_caller->context() : *m_own; }
    QWidget* parent() const { return m_caller; }
    int32_t number(std::size_t i) const { return i < m_numbers.size() ? m_numbers[i] : 0; }

    StartResult answer(bool completed, const char* property, int32_t code) const
    {
        if (!completed)
            return StartResult::Refused;
        if (m_caller && property)
            m_caller->setProperty(property, code);
        return StartResult::Opened;
    }

private:
    AppWindowManager* m_caller = nullptr;
    std::unique_ptr<ThreadContext> m_own;
    std::vector<int32_t> m_numbers;
    bool m_valid = true;
};

Request requestOf(int32_t n)
{
    switch (n) {
    case 1: return Request::Insert;
    case 2: return Request::Change;
    case 3: return Request::Delete;
    case 6: return Request::View;
    default: return Request::None;
    }
}

StartResult runUpdateMatter(const QVariantList& args)
{
    const Call call(args);
    const Request request = requestOf(call.number(0));
    if (!call.valid() || (request != Request::Insert && request != Request::Change && request != Request::View))
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Matter record;
    if (request != Request::Insert) {
        const auto stored = ctx.file<Matter>().fetch(Matter::CodeKey, {call.number(1)});
        if (!stored)
            return StartResult::Refused;
        record = *stored;
    }
    ctx.GlobalRequest = request;
    UpdateMatter form(ctx, record, call.parent());
    // An insert with a matter's code after the request's: a duplicate of it.
    if (request == Request::Insert && call.number(2) != 0)
        if (const auto source = ctx.file<Matter>().fetch(Matter::CodeKey, {call.number(2)}))
            form.duplicateOf(*source);
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, "JobCode", form.record.JobCode);
}

StartResult runUpdateContact(const QVariantList& args)
{
    const Call call(args);
    const Request request = requestOf(call.number(0));
    if (!call.valid() || request == Request::None)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Person record;
    if (request != Request::Insert) {
        const auto stored = ctx.file<Person>().fetch(Person::CodeKey, {call.number(1)});
        if (!stored)
            return StartResult::Refused;
        record = *stored;
    }
    ctx.GlobalRequest = request;
    UpdateContact form(ctx, record, call.number(2), uint8_t(call.number(3)), call.parent());
    // An insert with a contact's code after the type: a duplicate of it.
    if (request == Request::Insert && call.number(4) != 0)
        if (const auto source = ctx.file<Person>().fetch(Person::CodeKey, {call.number(4)}))
            form.duplicateOf(*source);
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, "ContactCode", form.record.ContactCode);
}

StartResult runSelectMatter(const QVariantList& args)
{
    const Call call(args);
    if (!call.valid())
        return StartResult::Refused;
    const std::optional<Matter> chosen = selectMatter(call.context(), call.parent());
    return call.answer(chosen.has_value(), "JobCode", chosen ? chosen->JobCode : 0);
}

StartResult runSelectContact(const QVariantList& args)
{
    const Call call(args);
    if (!call.valid())
        return StartResult::Refused;
    const std::optional<Person> chosen = selectContact(call.context(), uint8_t(call.number(0)), call.number(1),
                                                       call.number(2), call.number(3) != 0, call.parent());
    return call.answer(chosen.has_value(), "ContactCode", chosen ? chosen->ContactCode : 0);
}

StartResult runSelectMatterContact(const QVariantList& args)
{
    const Call call(args);
    if (!call.valid())
        return StartResult::Refused;
    const auto chosen = selectMatterContact(call.context(), call.number(0), call.parent());
    return call.answer(chosen.has_value(), "PersonCode", chosen ? chosen->link.PERSONCODE : 0);
}

StartResult runAddPayeePayor(const QVariantList& args)
{
    const Call call(args, false);
    const QString name = args.size() > 1 ? args[1].toString() : QString();
    const bool added = AddPayeePayor(call.context(), name, call.parent());
    return call.answer(added, nullptr, 0);
}

} // namespace

void registerMatterWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("RecalcAllMatterTotals"),
                         [&tm](const QVariantList&) { return tm.startWindow(new RecalcAllMatterTotalsWindow); });
    tm.registerProcedure(QStringLiteral("UpdateMatter"), runUpdateMatter);
    tm.registerProcedure(QStringLiteral("SelectMatter"), runSelectMatter);
    tm.registerProcedure(QStringLiteral("UpdateContact"), runUpdateContact);
    tm.registerProcedure(QStringLiteral("SelectContact"), runSelectContact);
    tm.registerProcedure(QStringLiteral("SelectMatterContact"), runSelectMatterContact);
    tm.registerProcedure(QStringLiteral("AddPayeePayor"), runAddPayeePayor);
}

} // namespace zarn

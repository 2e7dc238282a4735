#include "framework/editor/EditorWindows.h"

#include <memory>

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/SelectPredictiveText.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// The calling window of a start by name and the context the window runs on.
class Caller {
public:
    explicit Caller(const QVariantList& args)
    {
        if (!args.isEmpty())
            m_window = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
        if (!m_window)
            m_own = std::make_unique<ThreadContext>();
    }
    ThreadContext& context() const { return m_window ? m_window->context() : *m_own; }
    QWidget* parent() const { return m_window; }
    void leave(const char* property, const QVariant& value) const
    {
        if (m_window)
            m_window->setProperty(property, value);
    }

private:
    AppWindowManager* m_window = nullptr;
    std::unique_ptr<ThreadContext> m_own;
};

// A whole number argument, or its decimal text; nothing for anything else.
std::optional<int32_t> number(const QVariantList& args, int i, int32_t absent)
{
    if (i >= args.size())
        return absent;
    bool ok = false;
    const qlonglong v = args[i].toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}

Request requestOf(int32_t n)
{
    return n == int32_t(Request::Select) ? Request::Select : Request::None;
}

StartResult runUpdateAdditionalText(const QVariantList& args)
{
    const Caller caller(args);
    const std::optional<int32_t> job = number(args, 1, 0);
    const std::optional<int32_t> longest = number(args, 4, kAdditionalTextSize);
    if (!job || !longest)
        return StartResult::Refused;
    bool saved = false;
    const QString text = UpdateAdditionalText(caller.context(), *job, args.value(2).toString(),
                                              args.value(3).toString(), *longest, caller.parent(), &saved);
    if (!saved)
        return StartResult::Refused;
    caller.leave("AdditionalText", text);
    return StartResult::Opened;
}

StartResult runSelectMacro(const QVariantList& args)
{
    const Caller caller(args);
    const std::optional<int32_t> job = number(args, 1, 0);
    const std::optional<int32_t> request = number(args, 2, 0);
    if (!job || !request)
        return StartResult::Refused;
    ThreadContext& ctx = caller.context();
    ctx.GlobalRequest = requestOf(*request);
    const std::optional<ChosenMacro> chosen = SelectMacroRun(ctx, *job, caller.parent());
    if (!chosen)
        return ctx.GlobalResponse == Response::Completed ? StartResult::Opened : StartResult::Refused;
    caller.leave("MacroCode", chosen->code);
    caller.leave("MacroKind", int(chosen->kind));
    return StartResult::Opened;
}

StartResult runSelectPredictiveText(const QVariantList& args)
{
    const Caller caller(args);
    const std::optional<int32_t> request = number(args, 1, 0);
    if (!request)
        return StartResult::Refused;
    ThreadContext& ctx = caller.context();
    ctx.GlobalRequest = requestOf(*request);
    const std::optional<TextNote> chosen = SelectPredictiveTextRun(ctx, caller.parent());
    if (!chosen)
        return ctx.GlobalResponse == Response::Completed ? StartResult::Opened : StartResult::Refused;
    caller.leave("PredictiveText", chosen->NOTETEXT);
    return StartResult::Opened;
}

} // namespace

void registerEditorWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("UpdateAdditionalText"), runUpdateAdditionalText);
    tm.registerProcedure(QStringLiteral("SelectMacro"), runSelectMacro);
    tm.registerProcedure(QStringLiteral("SelectPredictiveText"), runSelectPredictiveText);
}

} // namespace zarn

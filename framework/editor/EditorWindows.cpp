/*
 * Binds three modal windows to names in the thread manager's registry. Each runner reads its
 * arguments through FormCall and answers Refused when the caller or a number is missing or
 * unreadable. It sets the context's request where the window takes one, runs the window on the
 * caller's context, and leaves the result as properties on the caller.
 */
#include "framework/editor/EditorWindows.h"

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/SelectPredictiveText.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// A picker takes only Select; any other number is no request.
Request selectRequestOf(int32_t n)
{
    return n == int32_t(Request::Select) ? Request::Select : Request::None;
}

StartResult runUpdateAdditionalText(const QVariantList& args)
{
    const FormCall caller(args);
    if (!caller)
        return StartResult::Refused;
    const std::optional<int32_t> job = caller.exactNumber(0);
    // Argument 3, the longest text, is read with kAdditionalTextSize passed as its fallback.
    const std::optional<int32_t> longest = caller.exactNumber(3, kAdditionalTextSize);
    if (!job || !longest)
        return StartResult::Refused;
    bool saved = false;
    const QString text =
        UpdateAdditionalText(caller.context(), *job, caller.text(1), caller.text(2), *longest, caller.parent(), &saved);
    // Cancel leaves saved false, so the runner answers Refused even though the editor did open.
    if (!saved)
        return StartResult::Refused;
    caller.leave("AdditionalText", text);
    return StartResult::Opened;
}

StartResult runSelectMacro(const QVariantList& args)
{
    const FormCall caller(args);
    if (!caller)
        return StartResult::Refused;
    const std::optional<int32_t> job = caller.exactNumber(0);
    const std::optional<int32_t> request = caller.exactNumber(1);
    if (!job || !request)
        return StartResult::Refused;
    ThreadContext& ctx = caller.context();
    // Set before the run, because the picker takes its request from the context.
    ctx.GlobalRequest = selectRequestOf(*request);
    const std::optional<ChosenMacro> chosen = SelectMacroRun(ctx, *job, caller.parent());
    if (!chosen)
        return ctx.GlobalResponse == Response::Completed ? StartResult::Opened : StartResult::Refused;
    caller.leave("MacroCode", chosen->code);
    // The kind is stored on the caller as a plain int property.
    caller.leave("MacroKind", int(chosen->kind));
    return StartResult::Opened;
}

StartResult runSelectPredictiveText(const QVariantList& args)
{
    const FormCall caller(args);
    if (!caller)
        return StartResult::Refused;
    const std::optional<int32_t> request = caller.exactNumber(0);
    if (!request)
        return StartResult::Refused;
    ThreadContext& ctx = caller.context();
    ctx.GlobalRequest = selectRequestOf(*request);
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

#include "frame/settings/SettingsWindows.h"

#include "datafile/LifecycleServices.h"
#include "dictionary/ThreadContext.h"
#include "frame/settings/AboutZarn.h"
#include "frame/settings/EditLookups.h"
#include "frame/settings/EditUsers.h"
#include "frame/settings/Navigation.h"
#include "frame/settings/TipsWindow.h"
#include "frame/settings/UpdatePassword.h"
#include "frame/settings/UpdateSystem.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// A form run on a context of its own until the user ends it.
template <class Form, class... Args>
StartResult runForm(Request request, Args&&... args)
{
    ThreadContext ctx;
    ctx.GlobalRequest = request;
    Form form(ctx, std::forward<Args>(args)...);
    form.Run();
    return form.level() == Level::Done ? StartResult::Opened : StartResult::Refused;
}

} // namespace

void registerSettingsWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("UpdateSystem"), [](const QVariantList& args) {
        const int page = args.isEmpty() ? int(UpdateSystem::NamePage) : args.front().toInt();
        return runForm<UpdateSystem>(Request::Change, page);
    });
    tm.registerProcedure(QStringLiteral("UpdatePassword"),
                         [](const QVariantList&) { return runForm<UpdatePassword>(Request::Change); });
    tm.registerProcedure(QStringLiteral("AboutZarn"),
                         [](const QVariantList&) { return runForm<AboutZarn>(Request::View); });
    tm.registerProcedure(QStringLiteral("EditUsers"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditUsers); });
    tm.registerProcedure(QStringLiteral("EditLookups"), [&tm](const QVariantList& args) {
        // Asked for by a form that holds the busy flag (the matter form
        // extending a list), the lists run for as long as the user keeps them
        // open, on a context of their own; the request may come as argument.
        if (tm.GetModalThread() != 0) {
            ThreadContext ctx;
            ctx.GlobalRequest = args.isEmpty() ? Request::Change : Request(args.front().toInt());
            RunEditLookups(ctx);
            return StartResult::Opened;
        }
        return tm.startWindow(new EditLookups);
    });
    tm.registerProcedure(QStringLiteral("Navigation"), [&tm](const QVariantList&) { return Navigation::start(tm); });
    tm.registerProcedure(QStringLiteral("TipsWindow"), [&tm](const QVariantList& args) {
        return TipsWindow::start(tm, args.isEmpty() ? QString() : args.front().toString());
    });
}

void installSettingsServices()
{
    lifecycleServices().UpdateSystem = [](ThreadContext& ctx, Request request, int tab, System& record) {
        ctx.GlobalRequest = request;
        return RunUpdateSystem(ctx, tab, &record);
    };
}

} // namespace zarn

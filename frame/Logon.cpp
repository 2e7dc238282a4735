/*
 * Signs a user on for a data file being opened. PrepareLogon decides whether a window is needed at
 * all, and the first-user or logon window then runs on the caller's context with its request
 * cleared for the run.
 */
#include "frame/Logon.h"

#include "dictionary/ThreadContext.h"
#include "frame/FirstUserWindow.h"
#include "frame/LogonRules.h"
#include "frame/LogonWindow.h"

namespace zarn {

namespace {

// The windows run on the caller's context, whose request is not theirs.
template <class Window>
bool run(Window& window, ThreadContext& ctx)
{
    const Request request = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::None;
    window.Run();
    // The caller's request is put back after the window closes, whatever the window left in it.
    ctx.GlobalRequest = request;
    return window.signedOn();
}

} // namespace

bool Logon(ThreadContext& ctx)
{
    const LogonStart start = PrepareLogon(ctx);
    switch (start.kind) {
    case LogonStart::Kind::SignedOn: return true;
    case LogonStart::Kind::Refused: return false;
    case LogonStart::Kind::AskFirstUser: {
        FirstUserWindow window(ctx);
        return run(window, ctx);
    }
    case LogonStart::Kind::AskPassword: {
        LogonWindow window(ctx, start.userNames);
        return run(window, ctx);
    }
    }
    // Reached only for a kind the switch does not name; the open is abandoned.
    return false;
}

} // namespace zarn

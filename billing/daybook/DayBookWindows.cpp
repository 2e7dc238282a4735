/*
 * Registers two procedures with the thread manager by name. Each one turns its argument list into
 * a new window and starts it.
 */
#include "billing/daybook/DayBookWindows.h"

#include "billing/daybook/EditDayBook.h"
#include "billing/daybook/UpdateWorkItemTimer.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

void registerDayBookWindows(ThreadManagerClass& tm)
{
    // Reads argument i as trimmed text. An argument past the end of the list gives an empty
    // string, which toInt then turns into 0.
    const auto text = [](const QVariantList& args, int i) {
        return i < args.size() ? args[i].toString().trimmed() : QString();
    };
    tm.registerProcedure(QStringLiteral("EditDayBook"), [&tm, text](const QVariantList& args) {
        return tm.startWindow(new EditDayBook(text(args, 0).toInt(), text(args, 1).toInt()));
    });
    tm.registerProcedure(QStringLiteral("UpdateWorkItemTimer"), [&tm, text](const QVariantList& args) {
        return tm.startWindow(new UpdateWorkItemTimer(text(args, 0), text(args, 1)));
    });
}

} // namespace zarn

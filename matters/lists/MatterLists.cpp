/*
 * Registers two procedures whose lambdas ignore their arguments and pass a new list window to
 * startWindow; they capture tm by reference, so it must outlive the registrations.
 */
#include "matters/lists/MatterLists.h"

#include "framework/windows/ThreadManagerClass.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"

namespace zarn {

void registerMatterLists(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditMatters"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditMatters); });
    tm.registerProcedure(QStringLiteral("EditContacts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditContacts); });
}

} // namespace zarn

/*
 * Registers the four research windows with the thread manager as named procedures, each a lambda
 * that builds its window and passes it to startWindow; three of them read a matter code from the
 * call's arguments.
 */
#include "matters/research/ResearchWindows.h"

#include <QVariantList>

#include "framework/windows/ThreadManagerClass.h"
#include "matters/research/EditAuthorities.h"
#include "matters/research/EditMatterAuthorities.h"
#include "matters/research/EditMatterChronology.h"
#include "matters/research/EditMatterEstimates.h"

namespace zarn {

namespace {

// Only the first argument counts: " 42 " yields 42, while no arguments or text that is not a whole
// number, such as "abc", yield 0.
int32_t matterCode(const QVariantList& args)
{
    return args.isEmpty() ? 0 : args.first().toString().trimmed().toInt();
}

} // namespace

void registerResearchWindows(ThreadManagerClass& tm)
{
    // The lambdas keep a reference to tm, so tm must outlive every call of these procedures.
    tm.registerProcedure(QStringLiteral("EditAuthorities"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditAuthorities); });
    tm.registerProcedure(QStringLiteral("EditMatterAuthorities"), [&tm](const QVariantList& args) {
        return tm.startWindow(new EditMatterAuthorities(matterCode(args)));
    });
    tm.registerProcedure(QStringLiteral("EditMatterChronology"), [&tm](const QVariantList& args) {
        return tm.startWindow(new EditMatterChronology(matterCode(args)));
    });
    tm.registerProcedure(QStringLiteral("EditMatterEstimates"), [&tm](const QVariantList& args) {
        return tm.startWindow(new EditMatterEstimates(matterCode(args)));
    });
}

} // namespace zarn

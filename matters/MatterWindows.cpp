/*
 * Adapts the matter and contact forms to the thread manager's registry. Each run function parses
 * its QVariantList through FormCall and refuses a malformed call or one whose numbers are not
 * exact. It then loads the stored record the request needs, runs the form or selection, and hands
 * the result back through call.answer with a named code property. Argument indexes exclude the
 * calling window, so number(0) is the first argument after it. File errors are shown before the
 * call is refused.
 */
#include "matters/MatterWindows.h"

#include <memory>
#include <optional>

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/AddPayeePayor.h"
#include "matters/RecalcAllMatterTotals.h"
#include "matters/SelectContact.h"
#include "matters/SelectMatter.h"
#include "matters/SelectMatterContact.h"
#include "matters/UpdateContact.h"
#include "matters/UpdateMatter.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

StartResult runUpdateMatter(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    // Only insert, change and view reach the form; a delete request, for example, is refused
    // before any read.
    const Request request = requestOf(call.number(0));
    if (!call.allExactNumbers()
        || (request != Request::Insert && request != Request::Change && request != Request::View))
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Matter record;
    // Change and view need the stored matter at number(1), and a missing one is refused without a
    // message; an insert starts from a default Matter.
    if (request != Request::Insert) {
        std::optional<Matter> stored;
        if (Status s = ctx.file<Matter>().fetch(stored, Matter::CodeKey, {call.number(1)}); !s) {
            showFileError(s);
            return StartResult::Refused;
        }
        if (!stored)
            return StartResult::Refused;
        record = *stored;
    }
    ctx.GlobalRequest = request;
    UpdateMatter form(ctx, record, call.parent());
    // An insert with a matter's code after the request's: a duplicate of it.
    if (request == Request::Insert && call.number(2) != 0) {
        std::optional<Matter> source;
        if (Status s = ctx.file<Matter>().fetch(source, Matter::CodeKey, {call.number(2)}); !s) {
            showFileError(s);
            return StartResult::Refused;
        }
        // A duplicate source that no longer exists is not an error: the form goes on as a plain
        // insert.
        if (source)
            form.duplicateOf(*source);
    }
    const bool completed = form.Run() == Response::Completed;
    // Run's Completed becomes the answer's success flag, and the JobCode property is passed in
    // either case.
    return call.answer(completed, {{"JobCode", form.record.JobCode}});
}

StartResult runUpdateContact(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    const Request request = requestOf(call.number(0));
    // Unlike the matter form, this accepts every request except None, delete included.
    if (!call.allExactNumbers() || request == Request::None)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Person record;
    if (request != Request::Insert) {
        std::optional<Person> stored;
        if (Status s = ctx.file<Person>().fetch(stored, Person::CodeKey, {call.number(1)}); !s) {
            showFileError(s);
            return StartResult::Refused;
        }
        if (!stored)
            return StartResult::Refused;
        record = *stored;
    }
    ctx.GlobalRequest = request;
    // number(2) is the FirmCode and number(3) the ContactType, narrowed to uint8_t so that only
    // its low byte counts; for example, 257 becomes 1.
    UpdateContact form(ctx, record, call.number(2), uint8_t(call.number(3)), call.parent());
    // An insert with a contact's code after the type: a duplicate of it.
    if (request == Request::Insert && call.number(4) != 0) {
        std::optional<Person> source;
        if (Status s = ctx.file<Person>().fetch(source, Person::CodeKey, {call.number(4)}); !s) {
            showFileError(s);
            return StartResult::Refused;
        }
        if (source)
            form.duplicateOf(*source);
    }
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, {{"ContactCode", form.record.ContactCode}});
}

StartResult runSelectMatter(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    // No numbers are used here, but a non-numeric extra argument still refuses the call.
    if (!call.allExactNumbers())
        return StartResult::Refused;
    const std::optional<Matter> chosen = selectMatter(call.context(), call.parent());
    return call.answer(chosen.has_value(), {{"JobCode", chosen ? chosen->JobCode : 0}});
}

StartResult runSelectContact(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    if (!call.allExactNumbers())
        return StartResult::Refused;
    const std::optional<Person> chosen = selectContact(call.context(), uint8_t(call.number(0)), call.number(1),
                                                       call.number(2), call.number(3) != 0, call.parent());
    return call.answer(chosen.has_value(), {{"ContactCode", chosen ? chosen->ContactCode : 0}});
}

StartResult runSelectMatterContact(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    if (!call.allExactNumbers())
        return StartResult::Refused;
    const auto chosen = selectMatterContact(call.context(), call.number(0), call.parent());
    // Answers the chosen link's PERSONCODE, not a link code, and 0 when nothing was chosen.
    return call.answer(chosen.has_value(), {{"PersonCode", chosen ? chosen->link.PERSONCODE : 0}});
}

StartResult runAddPayeePayor(const QVariantList& args)
{
    const FormCall call(args);
    if (!call)
        return StartResult::Refused;
    // The name is text, so this call skips the exact-number check the others make.
    const QString name = call.text(0);
    const bool added = AddPayeePayor(call.context(), name, call.parent());
    return call.answer(added);
}

} // namespace

void registerMatterWindows(ThreadManagerClass& tm)
{
    // Unlike the others, this does not run a form in place: each call starts a new recalculation
    // window through tm, which the lambda holds by reference.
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

/*
 * Registers four procedures with the thread manager and implements each one. Every procedure
 * unpacks its argument list through FormCall and prepares the record or folder its form needs. It
 * then sets the context's GlobalRequest, runs the form, and turns the outcome into a StartResult.
 * The stored helper reads a record by key and reports any failure to the user itself, so a
 * procedure that gets false simply refuses.
 */
#include "documents/maintenance/TemplateMaintenanceWindows.h"

#include <optional>
#include <vector>

#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "documents/maintenance/LettersSetLetterhead.h"
#include "documents/maintenance/LettersTemplateMigrator.h"
#include "documents/maintenance/UpdateEmail.h"
#include "documents/maintenance/UpdatePack.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The record of a key into `out`; false, after telling the user, when the
// read fails or finds nothing.
template <class T>
bool stored(ThreadContext& ctx, const KeyRef& key, int32_t code, T& out)
{
    std::vector<T> found;
    if (Status s = ctx.file<T>().read(found, key, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (found.empty()) {
        showMessage(QStringLiteral("Record Not Found"),
                    QStringLiteral("The record has been deleted by another station."), Icon::Exclamation);
        return false;
    }
    out = found.front();
    return true;
}

StartResult runUpdateEmail(const QVariantList& args)
{
    const FormCall call(args);
    // A missing or non-numeric first argument becomes 0 before requestOf. Any request that maps to
    // None refuses the call.
    const Request request = requestOf(call.exactNumber(0).value_or(0));
    const std::optional<int32_t> id = call.exactNumber(1);
    const std::optional<int32_t> copyOf = call.exactNumber(2);
    // All three numbers must be present even when the request does not use them, such as the copy
    // id on a change.
    if (request == Request::None || !id || !copyOf)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Emails record;
    if (request == Request::Insert) {
        record = ctx.file<Emails>().prime();
        // A nonzero copy id replaces the primed record with that template. Its EMAILID is then
        // cleared and zRow reset, so saving creates a new template; for example, copy id 7 gives
        // an unsaved copy of template 7 with id 0.
        if (*copyOf != 0) {
            if (!stored(ctx, Emails::EMAILKEY, *copyOf, record))
                return StartResult::Refused;
            record.EMAILID = 0;
            record.zRow = {};
        }
    } else {
        if (!stored(ctx, Emails::EMAILKEY, *id, record))
            return StartResult::Refused;
    }
    // This is set before the form is built, so the form starts under the requested mode.
    ctx.GlobalRequest = request;
    UpdateEmail form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    // On a completed insert, the id is the one changesSaved read back after saving.
    return call.answer(completed, {{"EmailID", form.record().EMAILID}});
}

StartResult runUpdatePack(const QVariantList& args)
{
    const FormCall call(args);
    const Request request = requestOf(call.exactNumber(0).value_or(0));
    const std::optional<int32_t> code = call.exactNumber(1);
    if (request == Request::None || !code)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Kit record;
    // An insert starts from a default-constructed Kit and, unlike the e-mail insert, is not
    // primed.
    if (request != Request::Insert) {
        if (!stored(ctx, Kit::KitKey, *code, record))
            return StartResult::Refused;
    }
    ctx.GlobalRequest = request;
    UpdatePack form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, {{"KitCode", form.record().KITCODE}});
}

StartResult runSetLetterhead(const QVariantList& args)
{
    const FormCall call(args);
    QString folder = call.text(0);
    // A blank or whitespace-only folder falls back to the program's templates folder.
    if (folder.trimmed().isEmpty())
        folder = AppUtility().TemplatesFolder();
    ThreadContext& ctx = call.context();
    ctx.GlobalRequest = Request::View;
    LettersSetLetterhead form(ctx, folder, call.parent());
    form.Run();
    // The result depends on the level the form reached, not on how it was closed.
    return form.level() == Level::Done ? StartResult::Opened : StartResult::Refused;
}

StartResult runTemplateMigrator(const QVariantList& args)
{
    const FormCall call(args);
    ThreadContext& ctx = call.context();
    ctx.GlobalRequest = Request::View;
    LettersTemplateMigrator form(ctx, call.parent());
    form.Run();
    return form.level() == Level::Done ? StartResult::Opened : StartResult::Refused;
}

} // namespace

void registerTemplateMaintenanceWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("UpdateEmail"), runUpdateEmail);
    tm.registerProcedure(QStringLiteral("UpdatePack"), runUpdatePack);
    tm.registerProcedure(QStringLiteral("LettersSetLetterhead"), runSetLetterhead);
    tm.registerProcedure(QStringLiteral("LettersTemplateMigrator"), runTemplateMigrator);
}

} // namespace zarn

/*
 * Connects the template editor's forms to the thread manager's named starts, and runs the editor
 * on its own. Each registered procedure takes the start's QVariantList, reads it directly or
 * through FormCall, runs a form and answers a StartResult. runNewTemplate switches the thread
 * context's global request to Insert only while its form runs, and opens the editor on the file
 * made only after the form is gone. RunTemplateEditorAlone starts the editor window and runs a
 * local event loop until that window is destroyed.
 */
#include "documents/editor/TemplateEditorWindows.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>

#include "dictionary/ThreadContext.h"
#include "documents/editor/DownloadTemplates.h"
#include "documents/editor/FieldForms.h"
#include "documents/editor/LettersTemplateEditor.h"
#include "documents/editor/NewTemplate.h"
#include "documents/editor/TemplateEditing.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

StartResult launch(const QVariantList& args)
{
    // The first argument must be the template's path as a string. The second, read as a bool, is
    // the create flag, and reads false when it is missing.
    if (args.isEmpty() || args.front().typeId() != QMetaType::QString)
        return StartResult::Refused;
    return LaunchTemplateEditor(args.value(0).toString(), args.value(1).toBool());
}

StartResult runNewTemplate(const QVariantList& args)
{
    const FormCall call(args);
    QString folder = call.text(0);
    // A blank folder, spaces included, falls back to the program's templates folder.
    if (folder.trimmed().isEmpty())
        folder = AppUtility().TemplatesFolder();
    ThreadContext& ctx = call.context();
    // The request is saved so it can be put back once the form is done, whatever the form answers.
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Insert;
    QString created;
    bool fromBase = false;
    {
        LetterNewTemplate form(ctx, folder, call.text(1), call.parent());
        if (form.Run() == Response::Completed)
            created = form.created();
        // When a base template was typed, the new file is a copy of it, so the editor opens it
        // without create; otherwise create is true.
        fromBase = !call.text(1).trimmed().isEmpty();
    }
    ctx.GlobalRequest = before;
    if (created.isEmpty())
        return StartResult::Refused;
    // The form has let go of the busy flag, so the editor may open.
    LaunchTemplateEditor(created, !fromBase);
    return StartResult::Opened;
}

StartResult runUpdateField(const QVariantList& args)
{
    const FormCall call(args);
    // A number whose request is None refuses the start without showing any form.
    const Request request = requestOf(call.number(0));
    if (request == Request::None)
        return StartResult::Refused;
    const Response r = RunLetterUpdateField(call.context(), request, call.number(1), call.parent());
    return r == Response::Completed ? StartResult::Opened : StartResult::Refused;
}

StartResult runDownload(const QVariantList& args)
{
    const FormCall call(args);
    QString folder = call.text(0);
    if (folder.trimmed().isEmpty())
        folder = AppUtility().TemplatesFolder();
    return RunDownloadTemplates(call.context(), folder, call.parent());
}

} // namespace

void registerTemplateEditorWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("LettersTemplateEditor"), launch);
    tm.registerProcedure(QStringLiteral("LaunchTemplateEditor"), launch);
    tm.registerProcedure(QStringLiteral("LetterNewTemplate"), runNewTemplate);
    tm.registerProcedure(QStringLiteral("LetterUpdateField"), runUpdateField);
    tm.registerProcedure(QStringLiteral("DownloadTemplates"), runDownload);
}

bool RunTemplateEditorAlone(const QStringList& arguments)
{
    const EditorStart start = editorStartOf(arguments);
    auto* editor = new LettersTemplateEditor(start.file, start.create);
    // Watches the editor so the wait below can tell whether its window was destroyed during
    // startWindow.
    QPointer<LettersTemplateEditor> watched(editor);
    if (AppThreadManager().startWindow(editor) != StartResult::Opened)
        return false;
    // The run lasts as long as the editor's window.
    QEventLoop loop;
    QObject::connect(watched.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // A window that is already gone has already sent destroyed, so the loop would never quit; it
    // is skipped.
    if (watched)
        loop.exec();
    return true;
}

} // namespace zarn

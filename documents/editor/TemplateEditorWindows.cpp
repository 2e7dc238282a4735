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
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// The calling window of a form started by name, and the context it runs on.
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

private:
    AppWindowManager* m_window = nullptr;
    std::unique_ptr<ThreadContext> m_own;
};

StartResult launch(const QVariantList& args)
{
    if (args.isEmpty() || args.front().typeId() != QMetaType::QString)
        return StartResult::Refused;
    return LaunchTemplateEditor(args.value(0).toString(), args.value(1).toBool());
}

StartResult runNewTemplate(const QVariantList& args)
{
    const Caller call(args);
    QString folder = args.value(1).toString();
    if (folder.trimmed().isEmpty())
        folder = AppUtility().TemplatesFolder();
    ThreadContext& ctx = call.context();
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Insert;
    QString created;
    bool fromBase = false;
    {
        LetterNewTemplate form(ctx, folder, args.value(2).toString(), call.parent());
        if (form.Run() == Response::Completed)
            created = form.created();
        fromBase = !args.value(2).toString().trimmed().isEmpty();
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
    const Caller call(args);
    Request request = Request::None;
    switch (args.value(1).toInt()) {
    case 1: request = Request::Insert; break;
    case 2: request = Request::Change; break;
    case 3: request = Request::Delete; break;
    case 6: request = Request::View; break;
    default: return StartResult::Refused;
    }
    const Response r = RunLetterUpdateField(call.context(), request, args.value(2).toInt(), call.parent());
    return r == Response::Completed ? StartResult::Opened : StartResult::Refused;
}

StartResult runDownload(const QVariantList& args)
{
    const Caller call(args);
    QString folder = args.value(1).toString();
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
    QPointer<LettersTemplateEditor> watched(editor);
    if (AppThreadManager().startWindow(editor) != StartResult::Opened)
        return false;
    // The run lasts as long as the editor's window.
    QEventLoop loop;
    QObject::connect(watched.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (watched)
        loop.exec();
    return true;
}

} // namespace zarn

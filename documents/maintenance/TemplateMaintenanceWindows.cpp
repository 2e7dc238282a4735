#include "documents/maintenance/TemplateMaintenanceWindows.h"

#include <climits>
#include <memory>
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
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The calling window of a form started by name and the context it runs on.
class Caller {
public:
    explicit Caller(const QVariantList& args)
    {
        if (!args.isEmpty())
            m_window = qobject_cast<AppWindowManager*>(args.front().value<QObject*>());
        if (!m_window)
            m_own = std::make_unique<ThreadContext>();
        for (qsizetype i = 1; i < args.size(); ++i)
            m_args << args[i];
    }

    ThreadContext& context() const { return m_window ? m_window->context() : *m_own; }
    QWidget* parent() const { return m_window; }
    // The whole number at i (after the caller); nothing when it is not one.
    std::optional<int32_t> number(qsizetype i) const
    {
        if (i >= m_args.size())
            return 0;
        bool ok = false;
        const qlonglong v = m_args[i].toLongLong(&ok);
        if (!ok || v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return int32_t(v);
    }
    QString text(qsizetype i) const { return i < m_args.size() ? m_args[i].toString() : QString(); }

    StartResult answer(bool completed, const char* property, int32_t code) const
    {
        if (!completed)
            return StartResult::Refused;
        if (m_window && property)
            m_window->setProperty(property, code);
        return StartResult::Opened;
    }

private:
    AppWindowManager* m_window = nullptr;
    std::unique_ptr<ThreadContext> m_own;
    QVariantList m_args;
};

std::optional<Request> requestOf(std::optional<int32_t> n)
{
    switch (n.value_or(0)) {
    case 1: return Request::Insert;
    case 2: return Request::Change;
    case 3: return Request::Delete;
    case 6: return Request::View;
    default: return std::nullopt;
    }
}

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
    const Caller call(args);
    const std::optional<Request> request = requestOf(call.number(0));
    const std::optional<int32_t> id = call.number(1);
    const std::optional<int32_t> copyOf = call.number(2);
    if (!request || !id || !copyOf)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Emails record;
    if (*request == Request::Insert) {
        record = ctx.file<Emails>().prime();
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
    ctx.GlobalRequest = *request;
    UpdateEmail form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, "EmailID", form.record().EMAILID);
}

StartResult runUpdatePack(const QVariantList& args)
{
    const Caller call(args);
    const std::optional<Request> request = requestOf(call.number(0));
    const std::optional<int32_t> code = call.number(1);
    if (!request || !code)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Kit record;
    if (*request != Request::Insert) {
        if (!stored(ctx, Kit::KitKey, *code, record))
            return StartResult::Refused;
    }
    ctx.GlobalRequest = *request;
    UpdatePack form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, "KitCode", form.record().KITCODE);
}

StartResult runSetLetterhead(const QVariantList& args)
{
    const Caller call(args);
    QString folder = call.text(0);
    if (folder.trimmed().isEmpty())
        folder = AppUtility().TemplatesFolder();
    ThreadContext& ctx = call.context();
    ctx.GlobalRequest = Request::View;
    LettersSetLetterhead form(ctx, folder, call.parent());
    form.Run();
    return form.level() == Level::Done ? StartResult::Opened : StartResult::Refused;
}

StartResult runTemplateMigrator(const QVariantList& args)
{
    const Caller call(args);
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

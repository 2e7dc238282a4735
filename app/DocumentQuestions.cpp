#include "app/DocumentQuestions.h"

#include <QApplication>

#include "documents/data/EnterValue.h"
#include "documents/data/GeneratorQuestions.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/windows/AppWindowManager.h"
#include "matters/ContactSelection.h"

namespace zarn {

namespace {

// Calls a selection window by name on the generator's context; the window
// answers its choice as a property of the caller, a hidden window of that
// context over the active one.
int32_t chooseByName(ThreadContext& ctx, const QString& procedure, const QVariantList& args, const char* answer)
{
    AppWindowManager caller(QStringLiteral("DocumentQuestion"), ctx, QApplication::activeWindow());
    caller.hide();
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Select;
    const bool chosen = callForm(&caller, procedure, args);
    ctx.GlobalRequest = before;
    return chosen ? caller.property(answer).toInt() : 0;
}

} // namespace

void installDocumentQuestions()
{
    GeneratorQuestions q;
    q.matterContact = [](ThreadContext& ctx, int32_t job) {
        return chooseByName(ctx, QStringLiteral("SelectMatterContact"), {job}, "PersonCode");
    };
    q.firmPerson = [](ThreadContext& ctx, int32_t firm) {
        return chooseByName(ctx, QStringLiteral("SelectContact"), {int(ContactView::FirmPeople), 0, firm, 1},
                            "ContactCode");
    };
    q.contact = [](ThreadContext& ctx) {
        return chooseByName(ctx, QStringLiteral("SelectContact"), {int(ContactView::All), 0, 0, 1}, "ContactCode");
    };
    q.entry = [](ThreadContext& ctx, int kind, const QString& picture, const QString& description) {
        return enterValue(ctx, kind, picture, description, QApplication::activeWindow());
    };
    installGeneratorQuestions(std::move(q));
}

} // namespace zarn

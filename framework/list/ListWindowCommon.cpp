/*
 * Helpers shared by list windows: collecting the ids of tagged records, keeping the highlighted
 * row in view after a load, and starting or calling windows by name through the application's
 * thread manager. Calls to forms pass the calling object first, and read the results back from
 * properties that the form sets on that object. chooseMatter, chooseMatterRecord and
 * callGSTCalculator therefore go through callForm, and they read those properties only when it
 * reports completion.
 */
#include "framework/list/ListWindowCommon.h"

#include <QObject>
#include <QTableView>
#include <QTimer>

#include "dictionary/ThreadContext.h"
#include "framework/list/EditListClass.h"
#include "framework/list/ListRowModel.h"
#include "framework/list/TagQueueClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

QStringList taggedCodes(TagQueueClass& tags)
{
    QStringList codes;
    // Tags are put in tag order before the walk and re-sorted with SortTags(true) after it. The
    // loop adds each current RECORDID for as long as First and Next return Level::Done.
    tags.sortInTagOrder();
    for (Level l = tags.First(); l == Level::Done; l = tags.Next())
        codes << QString::number(tags.current().RECORDID);
    tags.SortTags(true);
    return codes;
}

void keepSelectionInView(EditListClass& list)
{
    QObject::connect(&list, &EditListClass::loadFinished, &list, [&list] {
        // The zero-delay timer defers the scroll to a later turn of the event loop, after the
        // loadFinished handlers have run. firstHighlightRow counts from 1, so row 3 scrolls to
        // model index 2 and row 0 scrolls nowhere.
        QTimer::singleShot(0, &list, [&list] {
            QTableView* view = list.listControl();
            const int row = list.firstHighlightRow();
            if (view && list.model() && row > 0 && row <= list.model()->rowCount())
                view->scrollTo(list.model()->index(row - 1, 0));
        });
    });
}

void startLetterGenerator(const QString& context, int32_t code, const QStringList& tagged, int page)
{
    QVariantList codes;
    for (const QString& t : tagged)
        codes << t.toInt();
    startByName(QStringLiteral("LetterGeneratorWindow"), {context, QStringList(), code, codes, page});
}

void startByName(const QString& procedure, const QVariantList& args)
{
    AppThreadManager().StartProcedureByName(procedure, args);
}

bool callForm(QObject* caller, const QString& procedure, const QVariantList& args)
{
    ThreadManagerClass& tm = AppThreadManager();
    QVariantList all{QVariant::fromValue<QObject*>(caller)};
    all += args;
    // A form not built yet shows as such and completes nothing.
    const bool built = tm.hasProcedure(procedure);
    return tm.StartProcedureByName(procedure, all) == StartResult::Opened && built;
}

int32_t chooseMatter(QObject* caller)
{
    // The property is the one the form leaves; an older one must not pass for it.
    caller->setProperty("JobCode", QVariant());
    if (!callForm(caller, QStringLiteral("SelectMatter"), {}))
        return 0;
    // A JobCode the form never set is still the cleared QVariant, which toInt reads as 0.
    return caller->property("JobCode").toInt();
}

bool callGSTCalculator(QObject* caller, Decimal& amount, Decimal& gst)
{
    if (!callForm(caller, QStringLiteral("GSTCalculator"), {amount.toText()}))
        return false;
    const std::optional<Decimal> a = Decimal::fromText(caller->property("Amount").toString());
    const std::optional<Decimal> g = Decimal::fromText(caller->property("GST").toString());
    // When either property does not parse, the result is false and amount and gst keep their old
    // values.
    if (!a || !g)
        return false;
    amount = *a;
    gst = *g;
    return true;
}

std::optional<Matter> chooseMatterRecord(ThreadContext& ctx, QObject* caller)
{
    const int32_t jobCode = chooseMatter(caller);
    std::optional<Matter> m;
    if (jobCode)
        if (Status s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {jobCode}); !s)
            showFileError(s);
    return m;
}

} // namespace zarn

/*
 * Free helpers shared by the matter list windows. They turn the tag queue into decimal record
 * codes, keep the highlighted row scrolled into view after each load, and start named procedures
 * through the application's thread manager. startLetterGenerator turns the tagged texts back into
 * integers before passing them to startByName, and callForm puts the calling object ahead of the
 * arguments it forwards.
 */
#include "matters/lists/MatterListCommon.h"

#include <QObject>
#include <QTableView>
#include <QTimer>

#include "framework/list/EditListClass.h"
#include "framework/list/ListRowModel.h"

#include "framework/list/TagQueueClass.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

QStringList taggedCodes(TagQueueClass& tags)
{
    QStringList codes;
    // The queue is walked in tag order, taking each current record's RECORDID while First and Next
    // return Done, and is then re-sorted with SortTags(true) before the codes are returned.
    tags.sortInTagOrder();
    for (Level l = tags.First(); l == Level::Done; l = tags.Next())
        codes << QString::number(tags.current().RECORDID);
    tags.SortTags(true);
    return codes;
}

void keepSelectionInView(EditListClass& list)
{
    QObject::connect(&list, &EditListClass::loadFinished, &list, [&list] {
        // The scroll is deferred with a zero-delay single shot, so it runs only once control
        // returns to the event loop, after the current loadFinished emission has finished.
        QTimer::singleShot(0, &list, [&list] {
            QTableView* view = list.listControl();
            const int row = list.firstHighlightRow();
            // The highlight row is 1-based: 0 means none, and row r maps to model index r-1, so a
            // highlight past the last row is ignored.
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
    // The caller object becomes the first argument the procedure receives, followed by the given
    // arguments.
    QVariantList all{QVariant::fromValue<QObject*>(caller)};
    all += args;
    // A form not built yet shows as such and completes nothing.
    const bool built = tm.hasProcedure(procedure);
    // The result is true only if the start reported Opened and the procedure was registered before
    // starting.
    return tm.StartProcedureByName(procedure, all) == StartResult::Opened && built;
}

} // namespace zarn

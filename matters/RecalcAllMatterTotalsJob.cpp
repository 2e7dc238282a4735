/*
 * Runs the recalculation on the worker thread with its own ThreadContext, reporting each matter's
 * name through reached.
 */
#include "matters/RecalcAllMatterTotalsJob.h"

#include "costing/pricing/MatterTotals.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"

namespace zarn {

RecalcAllMatterTotalsJob::RecalcAllMatterTotalsJob(const QString& dataFile, QObject* parent)
    : QObject(parent), m_dataFile(dataFile)
{}

void RecalcAllMatterTotalsJob::run()
{
    Status s;
    {
        // Scoped so the context is destroyed before finished is emitted.
        ThreadContext ctx(m_dataFile);
        s = recalcAllMatterTotals(ctx, [this](const Matter& m) { Q_EMIT reached(m.Matter); });
    }
    Q_EMIT finished(s.isOk(), s.title, s.message);
}

} // namespace zarn

#pragma once

#include "diary/sync/RecordSync.h"
#include "dictionary/tables/Tasks.h"

namespace zarn {

// Tasks with the store's task list, both ways. The item's subject names the
// task's matter ("<ShortName> : " or "General Task : ") and the start of
// its description; the matter and the user are not taken from the store.
class TaskSyncClass final : public RecordSyncClass<Tasks> {
public:
    TaskSyncClass(ThreadContext& ctx, automation::Object& control);

    QString RecordDescription(const Tasks& t) override;
    QString ItemDescription() override { return GetProperty(QStringLiteral("Subject")); }
    void SetOutlookValues(Tasks& t) override;
    void GetOutlookValues(Tasks& t) override;
    bool sameMapped(const Tasks& x, const Tasks& y) const override;
    void keepUnchanged(const Tasks& record, Tasks& read) const override;

protected:
    QString recordsWord() const override { return QStringLiteral("tasks"); }

private:
    // The matter's short name, blank for a task without one.
    QString shortName(const Tasks& t);
};

} // namespace zarn

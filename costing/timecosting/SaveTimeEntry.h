#pragma once

#include <QString>

#include "costing/timecosting/TimeEntryChecks.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct WorkItems;

// The writes of a time entry, each in one WriteTransaction (a savepoint when
// the caller already holds one, so an in-place save can apply several
// changes and commit once). The WorkItems file manager recomputes the
// matter's totals before COMMIT and sends the "WIP" notice after it.
//
//     if (!checkTimeEntry(item, TimeEntryForm::Timer, matter.GSTType).ok) return;
//     const Status s = resuming ? updateTimeEntry(ctx, item, TimeEntryForm::Timer)
//                               : insertTimeEntry(ctx, item, TimeEntryForm::Timer);
//     if (!s) showMessage(s.title, s.message);   // nothing was written
//
// An update or delete reads the item again inside its transaction and
// refuses it when it is gone or on an invoice, or (Changed) when it changed
// since it was read, by the version `item.zRow` carries. A timer's update
// writes only what a timer changes (date, time, quantity and its type, the
// amounts and the two texts) onto the item as stored; the other forms write
// the whole record. The form picks the texts of a refusal; the
// timer's are its own ("Couldn't update record" and the like).

// Inserts a new item; on success `item` holds its number and row identity.
// A matter another station deleted since the form showed it is refused by
// `matterShownAs` (its short name as shown; its number when empty).
[[nodiscard]] Status insertTimeEntry(ThreadContext& ctx, WorkItems& item, TimeEntryForm form,
                                     const QString& matterShownAs = {});
// Writes a changed item; on success `item` is the record as stored.
[[nodiscard]] Status updateTimeEntry(ThreadContext& ctx, WorkItems& item, TimeEntryForm form);
// Deletes an item (as read, version included).
[[nodiscard]] Status deleteTimeEntry(ThreadContext& ctx, const WorkItems& item, TimeEntryForm form);

} // namespace zarn

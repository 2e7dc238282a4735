#pragma once

class QObject;

namespace zarn {

class ThreadManagerClass;

// Registers the windows of matters and contacts with the window registry.
//
// "RecalcAllMatterTotals", no arguments: recomputes every matter's totals in
// a window of its own (the matter list's Tools > "Recalc Matter Totals").
//
// The forms and selections run at once, as modal windows on the caller's
// context. Their first argument is the calling window (a QObject* that is an
// AppWindowManager, QVariant::fromValue<QObject*>(window)): the form works on
// its context and sits over it, and leaves its answer in the context's
// GlobalResponse. Without it the form runs on a context of its own. The other
// arguments are whole numbers (or their decimal text; anything else refuses
// the call):
//   "UpdateMatter"        (caller, request 1 insert | 2 change | 6 view, job code)
//   "SelectMatter"        (caller)
//   "UpdateContact"       (caller, request 1 | 2 | 3 delete | 6, contact code, FirmCode, ContactType)
//   "SelectContact"       (caller, ViewType, PositionCode, FirmCode, ActiveOnly)
//   "SelectMatterContact" (caller, job code)
//   "AddPayeePayor"       (caller, the typed name as text): answers Opened when a contact was added
// A completed form or selection answers Opened and leaves the record's code
// on the calling window as the dynamic property "JobCode" (matters),
// "ContactCode" (contacts) or "PersonCode" (matter contacts); a cancelled or
// refused one answers Refused.
void registerMatterWindows(ThreadManagerClass& tm);

} // namespace zarn

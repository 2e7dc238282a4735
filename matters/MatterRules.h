#pragma once

#include <cstdint>

#include <QString>

#include "costing/pricing/TimeEntryPrice.h" // GST type codes
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The practice's settings record as stored; a new record's defaults when the
// file holds none. A failed read answers its failure.
[[nodiscard]] Status readSystemRecord(ThreadContext& ctx, System& out);

// A new matter as the matter form starts it: the practice's GST type and
// base rates, the given date, active, time costed, no notes.
void primeMatter(Matter& m, const System& settings, int32_t startDate);

// A duplicate of `source` as a new matter primed as `primed`: everything the
// user typed, without its short name (which must differ) and without what
// belongs to the stored matter alone: its number, the totals of its work,
// invoices and estimate, and its synchronising details.
Matter duplicateMatter(const Matter& primed, const Matter& source);

// The field a failed save check puts the focus on.
enum class MatterField : uint8_t { None, Matter, ShortName, Solicitor, RatePerHour, FixedRate, FeeAgreementDate };

// The checks of the matter form's Save, in their order. A failed check shows
// its message; a question answered No stops there, Yes goes on. A read that
// failed refuses the save with the file error. Answers the
// field to focus, or None when every check passed. Another matter never
// includes the one being edited (same code).
MatterField checkMatterSave(ThreadContext& ctx, const Matter& m);

// Whether another matter has exactly this name (letter case counts), in
// `inUse`; a failed read answers its failure and decides nothing.
[[nodiscard]] Status matterNameInUse(ThreadContext& ctx, const Matter& m, bool& inUse);
// Whether another matter has this short name, whatever its letter case.
[[nodiscard]] Status shortNameInUse(ThreadContext& ctx, const Matter& m, bool& inUse);

// A change of these tells the user that existing time entries keep their prices.
bool billingRatesChanged(const Matter& opening, const Matter& now);
void showRatesChanged();
// Choosing "GST Free" warns that it is for GST-free supplies only.
void showGstFreeWarning();

// The instructing solicitor as the matter form shows it: name and suburb, or
// an invitation to choose one; nothing when the read failed. `name` (when
// given) gets the solicitor's name alone, empty when there is none.
[[nodiscard]] Status solicitorDisplay(ThreadContext& ctx, int32_t firmCode, QString& out, QString* name = nullptr);

} // namespace zarn

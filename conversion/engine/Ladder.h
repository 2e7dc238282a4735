#pragma once

#include <functional>
#include <vector>

#include "conversion/engine/TableConversion.h"

namespace zarn {

// One step n→n+1 of the ladder: its routines in call order and the closing
// work done once they all succeeded, before the new version is written.
struct LadderStep {
    int from = 0;                    // n
    const char* operation = nullptr; // "ConvertToVersion14"
    std::vector<TableRoutine> routines;
    std::function<void(ConversionRun&)> closing;
    // What the step needs before it converts anything; false: the step fails
    // with nothing converted.
    std::function<bool(ConversionRun&)> check;
};

// The steps this release can run, lowest first (1→2 up to 13→14).
const std::vector<LadderStep>& conversionLadder();

// Runs the steps from `version` up, each in one transaction of its own:
// routines, table swaps, closing work and the new version. A step that fails
// is rolled back whole, so the file stays at the last completed version with
// every table at that version's layout. `version` is left at the version the
// file holds. Answers whether the ladder reached the current version.
bool runLadder(ConversionRun& run, int& version);

// A fault to provoke in tests: the add numbered `atAdd` (from 1) of the
// routine named fails in every following conversion run; with `reached`
// set, the add calls it instead (on the conversion's thread) and goes on.
struct ConversionFault {
    QString routine;
    int atAdd = 0;
    std::function<void()> reached;
};
ConversionFault& conversionFault();

// The closing work of step 13→14: the journal items of write-offs carry the
// amount without GST on the income account and the GST on the GST payable
// account. Each write-off is its own savepoint; a problem is reported and the
// walk goes on.
void FixWriteOffs(ConversionRun& run);

// Steps 1→2 up to 5→6, lowest first.
std::vector<LadderStep> stepsOneToSix();

// Whether a version-1 data file has the system record step 1→2 needs: its
// System table at the old layout, with a record. With `disbursementAccount`,
// that record's disbursement account.
bool hasOldSystemRecord(ConversionFile& file, int32_t* disbursementAccount = nullptr);

// Step 6→7: its twelve routines and its closing work, the journal's repair
// and then FixAccountOpeningBalances.
LadderStep stepSixToSeven();

// The closing work of step 6→7: each account that is not a header gets its
// balance in the account tree (its journal) as its balance, a positive amount
// with "DR" or "CR". An account that cannot be read or written is reported
// and the others go on.
void FixAccountOpeningBalances(ConversionRun& run);

// The matter of a document's context (GetContextMatter, read through the
// conversion's connection): the id itself for "Matter", the invoice's
// matter for "Invoice", the receipt's one matter for "Receipt", else 0 (also
// for a receipt whose allocations span matters).
int32_t contextMatter(ConversionFile& file, const QByteArray& context, int32_t id);

} // namespace zarn

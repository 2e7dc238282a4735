#pragma once

#include "ledger/posting/JournalRebuild.h"

class QWidget;

namespace zarn {

class ThreadContext;

// Runs RepairJournal or UpdateJournal under the small window "Update
// Journal", which names the entry or record being posted. There is no
// cancel: a run goes to its end. A refusal of the whole run is shown.
enum class JournalRun { Repair, Update };
JournalRebuild runJournalRebuild(ThreadContext& ctx, JournalRun run, QWidget* parent = nullptr);

} // namespace zarn

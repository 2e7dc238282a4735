#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/tables/System.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The version a data file made by this program carries in its Version record.
constexpr int DataVersion = 14;

// The default records of a new data file, one step per table, each usable
// alone on the file the context holds. A step writes through the file
// managers inside the caller's transaction when there is one; a record that
// is there already (its key refuses it) is skipped, and any other failure
// stops the step and is answered.
Status AddAccount(ThreadContext& ctx, int32_t code, int32_t parent, int accountClass, int number, uint8_t type,
                  const QString& name);
Status AddAccountRecords(ThreadContext& ctx);  // the chart of accounts, 69 accounts
Status AddEmailRecords(ThreadContext& ctx);    // six e-mail templates
Status AddKitRecords(ThreadContext& ctx);      // eight packs and their items, each pack only when missing
Status AddLookupRecords(ThreadContext& ctx);   // matter types, courts, client statuses
Status AddSystemRecord(ThreadContext& ctx);    // the practice's settings record
Status AddTextNoteRecords(ThreadContext& ctx); // 54 standard work texts
Status AddVersionRecord(ThreadContext& ctx);   // added without looking for one
Status AddLabelTemplateRecords(ThreadContext& ctx);

// The settings record a new data file gets (practitioner's name blank).
System defaultSystemRecord(ThreadContext& ctx);

} // namespace zarn

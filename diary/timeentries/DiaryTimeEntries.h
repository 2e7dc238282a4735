#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QString>

#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct PricingSettings;

// One occurrence of a diary appointment offered as a time entry. The row's
// own id is the list's handle; the occurrence is (AppointmentId,
// OccurrenceDate), and OccurrenceDate never changes while AppointmentDate,
// the date the time entry takes, may be edited.
struct DiaryEntryRow {
    int32_t id = 0;
    int32_t AppointmentDate = 0;
    int32_t OccurrenceDate = 0;
    int32_t AppointmentTime = 0;
    QString AppointmentType;
    QString Duration; // the quantity as text
    QString Description;
    QString Notes;
    QString MatterName;
    QString QuantityType;
    Decimal Quantity{0, 2};
    Decimal Price{0, 2};
    Decimal PriceIncGST{0, 2};
    Decimal GST{0, 2};
    int32_t AppointmentId = 0;
    int32_t MatterId = 0;
    uint8_t GSTType = 0;
};

// Which appointments are offered: those of the category "Billable", all but
// "Personal" ones, or all.
enum class DiaryItems : uint8_t { Billable = 0, NonPersonal = 1, All = 2 };

// The period of a "Show What?" choice: 1 today, 2 the last 7 days, 3 the
// last 30, 4 the last 90, 5 the range given.
std::pair<int32_t, int32_t> diaryPeriod(int choice, int32_t today, int32_t start, int32_t end);

// The matter's name, price and GST type of a row from its matter, quantity and type.
void priceDiaryRow(ThreadContext& ctx, const PricingSettings& pricing, DiaryEntryRow& row);

// The occurrences of the user's appointments from start to end that have no
// time entry yet, of the items chosen, as priced rows in the diary's order.
std::vector<DiaryEntryRow> loadDiaryEntryRows(ThreadContext& ctx, const PricingSettings& pricing, int32_t user,
                                              int32_t start, int32_t end, DiaryItems items);

// Makes one time entry per row and marks each occurrence with it, in one
// transaction that reads each occurrence again: one converted meanwhile is
// passed over, and one that no longer stands as listed (its appointment
// deleted, the occurrence removed, replaced or no longer on the series'
// pattern) is passed over with its row's id in `removed`. The first failure
// (its message names the step) takes every entry and mark of the run back.
// `created` counts the entries made.
Status createDiaryTimeEntries(ThreadContext& ctx, const std::vector<DiaryEntryRow>& rows, int& created,
                              std::vector<int32_t>& removed);

} // namespace zarn

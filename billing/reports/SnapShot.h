#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// The options of the practice snapshot, as the window holds them.
struct SnapShotOptions {
    QString ItemType = QStringLiteral("Month"); // "Week", "Month" or "Quarter"
    bool ShowGSTInc = true;
    int32_t StartDate = 0;
    int32_t EndDate = 0;
    bool ExcludeProBono = false;
    bool ExcludeDisbursements = false;
};

// One period of the snapshot.
struct SnapShotRow {
    QString Period;
    int32_t Matters = 0;
    Decimal WIPPeriod{0, 2}, WIPCum{0, 2};
    Decimal InvoicesPeriod{0, 2}, InvoicesCum{0, 2};
    Decimal ReceiptsPeriod{0, 2}, ReceiptsCum{0, 2};
    Decimal ExpensesPeriod{0, 2}, ExpensesCum{0, 2};
    Decimal WriteOffsPeriod{0, 2}, WriteOffsCum{0, 2};
    Decimal IncomePeriod{0, 2}, IncomeCum{0, 2};
    Decimal CashFlowPeriod{0, 2}, CashFlowCum{0, 2};
    int32_t ID = 0;
    int32_t StartDate = 0;
    int32_t EndDate = 0;
};

// The default dates of a day: 1 July of its financial year to the end of its month.
int32_t snapShotDefaultStart(int32_t today);
int32_t snapShotDefaultEnd(int32_t today);

// The first day of a date's week (Monday), month or quarter.
int32_t periodStart(int32_t date, const QString& itemType);

// The empty rows from start to end (start already moved to its period's first day).
std::vector<SnapShotRow> snapShotPeriods(const SnapShotOptions& o);

// Moves the start to its period's first day and fills the rows from the data
// file; nothing when the file could not be read.
std::optional<std::vector<SnapShotRow>> loadSnapShot(ThreadContext& ctx, SnapShotOptions& o);

} // namespace zarn

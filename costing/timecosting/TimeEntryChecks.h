#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "platform/Decimal.h"
#include "platform/Prompt.h"

namespace zarn {

struct WorkItems;

// The checks a time entry passes before it is saved. Each window asks them in
// an order of its own, with texts of its own, so the orders are tables:
//
//     const TimeEntryCheck c = checkTimeEntry(item, TimeEntryForm::DayBook, matter.GSTType);
//     if (!c.ok) { focusOn(c.focus); return; }           // the message was shown
//     if (const Status s = updateTimeEntry(ctx, item, TimeEntryForm::DayBook); !s) ...
//
// Messages and questions go through the installed Prompt; a question answered
// No (the default) refuses. Nothing is written.

// Who saves: the day book, the in-place entry of the time and billing window,
// or a timer. It picks the order of the checks and the texts of a refused write.
enum class TimeEntryForm : uint8_t { DayBook, InPlace, Timer };

// The control a refused check leaves the focus on.
enum class TimeEntryField : uint8_t { None, Date, Text, Quantity, QuantityType, Price, PriceIncGST };

struct TimeEntryCheckStep {
    enum class Test : uint8_t {
        NoDate,       // ItemDate 0
        NoText,       // an empty invoice text
        NotTimeEntry, // ItemType other than 1
        ZeroQuantity, // 0 with any type but F; an hh:mm quantity of 1 or less is 0:00
        UnknownType,  // a type other than X, H, M, D, F
        TooLong,      // an hh:mm quantity beyond what WKI:Quantity holds
        ZeroPrice,    // WKI:Price 0
    };
    Test test;
    QString title;
    QString text;
    Icon icon = Icon::Information;
    bool question = false; // Yes goes on, No (the default) refuses
    TimeEntryField focus = TimeEntryField::None;
    // Focus instead on a GST-inclusive matter (None: the same as focus).
    TimeEntryField focusInclusive = TimeEntryField::None;
    bool timeEntriesOnly = false; // skipped for a disbursement
};

// The steps of a form, in the order they are asked.
const std::vector<TimeEntryCheckStep>& timeEntryCheckSteps(TimeEntryForm form);

struct TimeEntryCheck {
    bool ok = false;
    TimeEntryField focus = TimeEntryField::None;
};

// Runs the form's steps on `item` (its matter's GST type picks the focus of
// the $0.00 question). The in-place entry then works a time entry's amounts
// out again from the price that counts on the matter (TimeEntryPrice::forSave),
// so `item` may change; the other forms leave it as it is.
TimeEntryCheck checkTimeEntry(WorkItems& item, TimeEntryForm form, uint8_t matterGSTType,
                              const Decimal& taxRate = Decimal(1000, 2));

// Says, once an entry as a timer or a form reprices, that another station
// has deleted the matter `shortName` the entry was being made for.
void tellEntrysMatterGone(const QString& shortName);

// The largest quantity WKI:Quantity holds; an hh:mm quantity above it (about
// 2,777 hours) cannot be stored and is refused rather than cut.
Decimal largestQuantity();

} // namespace zarn

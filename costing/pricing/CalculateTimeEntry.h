#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

#include "costing/pricing/TimeEntryPrice.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct System;
struct WorkItems;

// What pricing takes from the open data file: the tax rate (GST:Rate) and
// whether fee earners and work types carry rates of their own.
struct PricingSettings {
    Decimal taxRate{1000, 2}; // per cent; 10.00 until a data file is opened
    bool multiFeeEarner = false;

    static PricingSettings of(const System& sys);
};

// Rates per hour and per day, and whether they include GST (a GST type code).
struct TimeRates {
    Decimal perHour{0, 2};
    Decimal perDay{0, 2};
    uint8_t gstType = GST::Exclusive;
};

// A quantity priced at rates. The charge (H, D: quantity x rate; M: quantity
// x hourly rate / 60; hh:mm: the hours of the time value x hourly rate; F: the
// quantity itself; any other type: 0) is the price including GST when the
// rates include GST and the price excluding GST otherwise; the other two
// amounts follow from it. Rates of the other GST basis than the matter's thus
// keep their price instead of losing it.
TimeEntryPrice priceTimeEntry(const Decimal& quantity, QStringView quantityType, const TimeRates& rates,
                              const Decimal& taxRate);

// One time entry as the time-entry windows hand it over.
struct TimeEntryInput {
    int32_t matterCode = 0;
    Decimal quantity{0, 2};
    QString feeEarner; // the fee earner's user id
    QString feeType;   // the work type id
    QString quantityType;

    static TimeEntryInput of(const WorkItems& item);
};

// Prices a time entry from the rates of its matter, or, when the practice has
// several fee earners, of its fee earner (rates without GST) or of its work
// type (which wins over the fee earner). A missing matter, fee earner or work
// type is told and pricing goes on with what was found; with no rates at all
// every amount is 0. GST is worked out on GST-free matters too: whoever bills
// the entry leaves it out. Reads Matter, Users and WorkType; writes nothing.
// A read that fails is shown, every amount is 0 and `readError` (when given)
// says why: such a price is no price.
TimeEntryPrice CalculateTimeEntry(ThreadContext& ctx, const PricingSettings& settings, const TimeEntryInput& entry,
                                  Status* readError = nullptr);

} // namespace zarn

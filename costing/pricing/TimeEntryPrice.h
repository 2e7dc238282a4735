#pragma once

#include <cstdint>

#include "platform/Decimal.h"

namespace zarn {

// GST type codes of matters, work types and the practice (GST:Exclusive ...).
namespace GST {
constexpr uint8_t Exclusive = 0; // prices are given without GST
constexpr uint8_t Inclusive = 1; // prices include GST
constexpr uint8_t Free = 2;      // no GST is charged on time entries
} // namespace GST

// The three amounts of a work item, two places each. Every way of making one
// rounds the GST once and derives the third amount from it, so priceIncGST is
// always price + gst exactly.
//
// The amount fields of the time-entry forms recompute as the user types: the
// form calls the matching function on each edit and shows the result.
struct TimeEntryPrice {
    Decimal price{0, 2}; // excluding GST
    Decimal gst{0, 2};
    Decimal priceIncGST{0, 2};

    // The price excluding GST was typed: GST = price x rate / 100.
    static TimeEntryPrice fromPrice(const Decimal& price, const Decimal& taxRate);
    // The price including GST was typed: GST = inc x rate / (100 + rate).
    static TimeEntryPrice fromPriceIncGST(const Decimal& priceIncGST, const Decimal& taxRate);
    // The GST of a disbursement was typed: it is kept as typed.
    static TimeEntryPrice withGST(const Decimal& price, const Decimal& gst);

    // The amounts a time entry is saved with: worked out again from the price
    // including GST on a GST-inclusive matter, else from the price excluding
    // GST (exclusive and GST-free matters alike).
    TimeEntryPrice forSave(uint8_t matterGSTType, const Decimal& taxRate) const;
    // The amounts a window shows for an entry of a matter of that GST type:
    // a GST-free matter's show no GST, its price including GST being the
    // price itself, whatever the record keeps for whoever bills it.
    TimeEntryPrice shownFor(uint8_t matterGSTType) const;

    friend bool operator==(const TimeEntryPrice&, const TimeEntryPrice&) = default;
};

} // namespace zarn

#pragma once

#include <QStringView>

#include "platform/Decimal.h"

namespace zarn {

// The hours and days of the time entries a list shows (the day book, time and
// billing). Hours take H, M and hh:mm quantities, days take D, fixed entries
// take nothing. The quantities are summed exactly and rounded once when read,
// so three entries of 0:20 make 1.00 hours, not 0.99.
class QuantityTotals {
public:
    void add(const Decimal& quantity, QStringView quantityType);
    void clear();

    Decimal hours() const { return m_hours.rounded(2); }
    Decimal days() const { return m_days.rounded(2); }

private:
    Decimal::Exact m_hours{0};
    Decimal::Exact m_days{0};
};

} // namespace zarn

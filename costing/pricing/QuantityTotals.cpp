/*
 * Adds up hours and days from time entries of mixed quantity types in exact decimals. add converts
 * each entry by its type code, and clear resets both sums.
 */
#include "costing/pricing/QuantityTotals.h"

#include "costing/pricing/ConvertQuantity.h"

namespace zarn {

void QuantityTotals::add(const Decimal& quantity, QStringView quantityType)
{
    switch (QuantityType::code(quantityType)) {
    case 'H': m_hours = m_hours + quantity; break;
    // 20 minutes add exactly a third of an hour.
    case 'M': m_hours = m_hours + quantity / Decimal(60); break;
    case 'X':
        // 0 is "no time" and 1 is 0:00; neither adds anything.
        if (quantity > Decimal(1))
            m_hours = m_hours + (quantity - Decimal(1)) / Decimal(360000);
        break;
    case 'D': m_days = m_days + quantity; break;
    default: break;
    }
}

void QuantityTotals::clear()
{
    m_hours = Decimal::Exact(0);
    m_days = Decimal::Exact(0);
}

} // namespace zarn

/*
 * Measures a timer's running time in hundredths of a second from a millisecond clock, which can be
 * passed in. Each run is folded into an accumulated total on stop. The total converts to and from
 * a work item's stored quantity.
 */
#include "costing/timecosting/WorkItemStopwatch.h"

#include <algorithm>
#include <memory>

#include <QElapsedTimer>

#include "costing/pricing/ConvertQuantity.h"

namespace zarn {

WorkItemStopwatch::WorkItemStopwatch()
{
    // Shared ownership keeps the timer alive inside the clock lambda, however the stopwatch is
    // copied.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
}

WorkItemStopwatch::WorkItemStopwatch(Clock clock) : m_clock(std::move(clock)) {}

void WorkItemStopwatch::start()
{
    if (m_running)
        return;
    m_startedAt = m_clock();
    m_running = true;
}

void WorkItemStopwatch::stop()
{
    if (!m_running)
        return;
    m_accumulated = elapsed();
    m_running = false;
}

int64_t WorkItemStopwatch::elapsed() const
{
    if (!m_running)
        return m_accumulated;
    // Milliseconds divided by 10 give hundredths of a second.
    return m_accumulated + (m_clock() - m_startedAt) / 10;
}

void WorkItemStopwatch::reset()
{
    m_running = false;
    m_accumulated = 0;
}

Decimal WorkItemStopwatch::quantity() const
{
    // To the nearest minute: hh:mm shows and prices whole minutes, so a timed
    // entry is charged for the duration it shows.
    constexpr int64_t minute = 6000;
    // For example, 90 seconds is 9000 hundredths; (9000 + 3000) / 6000 = 2 minutes, which gives
    // 12000 + 1 = 12001.
    return Decimal::fromWhole((elapsed() + minute / 2) / minute * minute + 1, 2);
}

std::optional<int64_t> WorkItemStopwatch::resumedFrom(const Decimal& quantity, QStringView quantityType)
{
    switch (QuantityType::code(quantityType)) {
    case 'M': return (quantity * Decimal(6000)).rounded(0).units();
    case 'H': return (quantity * Decimal(360000)).rounded(0).units();
    // This reverses the quantity's encoding: 12001 gives 12000 hundredths, and a value below 1
    // gives 0 rather than a negative time.
    case 'X': return std::max<int64_t>(0, (quantity - Decimal(1)).rounded(0).units());
    default: return std::nullopt;
    }
}

} // namespace zarn

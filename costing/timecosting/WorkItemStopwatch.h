#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QStringView>

#include "platform/Decimal.h"

namespace zarn {

// The stopwatch of a timer: time accumulated before the last Start plus the
// time since, read from a monotonic clock, so the clock passing midnight or
// being put forward changes nothing. Times are hundredths of a second; the
// quantity is the hh:mm value of the elapsed time to the nearest minute
// (hundredths + 1), so 1:30:00 reads "1 hr 30 mins".
//
//     WorkItemStopwatch watch;                      // or with a clock for tests
//     if (const auto from = WorkItemStopwatch::resumedFrom(q, type)) watch.setAccumulated(*from);
//     watch.start(); ... watch.elapsed() ...; watch.stop();
class WorkItemStopwatch {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    WorkItemStopwatch(); // QElapsedTimer's clock
    explicit WorkItemStopwatch(Clock clock);

    void start();
    void stop();
    bool running() const { return m_running; }
    // Hundredths of a second, accumulated and running.
    int64_t elapsed() const;
    void setAccumulated(int64_t hundredths) { m_accumulated = hundredths; }
    void reset();
    // The elapsed time as an hh:mm quantity of whole minutes.
    Decimal quantity() const;

    // The time an entry of that quantity already holds, for a resumed timer:
    // minutes, hours and hh:mm values; nothing for days, fixed and unknown types.
    static std::optional<int64_t> resumedFrom(const Decimal& quantity, QStringView quantityType);

private:
    Clock m_clock;
    bool m_running = false;
    int64_t m_startedAt = 0;   // the clock's milliseconds at Start
    int64_t m_accumulated = 0; // hundredths before the last Start
};

} // namespace zarn

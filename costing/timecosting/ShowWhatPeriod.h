#pragma once

#include <cstdint>

namespace zarn {

// The periods of a "Show What?" choice: 1 Today, 2 Last 7 days, 3 Last 30
// days, 4 Last 90 days (each ending today; the last two span 31 and 91
// days), 5 Date Range (the dates as they are).
struct ShowWhatPeriod {
    int32_t start = 0;
    int32_t end = 0;
    friend bool operator==(const ShowWhatPeriod&, const ShowWhatPeriod&) = default;
};

ShowWhatPeriod showWhatPeriod(int choice, int32_t today, ShowWhatPeriod current);

} // namespace zarn

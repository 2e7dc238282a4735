/*
 * Turns a "Show What?" choice into start and end day numbers, and keeps the current range for any
 * other choice.
 */
#include "costing/timecosting/ShowWhatPeriod.h"

namespace zarn {

ShowWhatPeriod showWhatPeriod(int choice, int32_t today, ShowWhatPeriod current)
{
    switch (choice) {
    case 1: return {today, today};
    case 2: return {today - 6, today};
    case 3: return {today - 30, today};
    case 4: return {today - 90, today};
    default: return current;
    }
}

} // namespace zarn

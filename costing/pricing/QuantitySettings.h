#pragma once

#include <QString>

namespace zarn {

class UtilityClass;

// The quantity type a new time entry starts with (section "Defaults", key
// "QuantityType", "X" when unset).
QString defaultQuantityType(const UtilityClass& settings);

// The one-time notice about the hh:mm quantity type, shown by the time-entry
// windows while the user has not dismissed it with OK (section "Message", key
// "NewTimeFormatShown"). The caller goes on whatever the answer.
void showNewTimeFormatNotice(const UtilityClass& settings);

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

// The date as the frame's status bar shows it: the weekday, a comma and the
// date with the month's name ("Thursday, December 10, 2026"), in English
// whatever the desktop's language.
QString StatusDateText(int32_t date);

// "Zarn " and the version of this build.
QString VersionText();

} // namespace zarn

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
// The version of this build alone ("0.1.0"), where the program is named beside it.
QString VersionNumber();

} // namespace zarn

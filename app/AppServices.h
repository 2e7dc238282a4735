#pragma once

#include <QString>

namespace zarn {

// Fills the services that the dictionary and the data-file lifecycle reach
// above them with what this program has: the names and support address of
// file errors, the matter totals, the sign-on, the status windows and the
// windows of e-mail sends and downloads. Done once by
// ProgramMain before any data file is opened.
void installAppServices();

// The web address of Zarn's support, at the end of some error messages.
QString supportAddress();
// Zarn's support telephone number ([Config] SupportTelephone of "zarn.ini";
// blank when not set), at the end of some messages.
QString supportTelephone();

} // namespace zarn

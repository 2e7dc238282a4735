#pragma once

#include <QString>

#include "platform/Status.h"

namespace zarn {

// Opens the help page of a topic ("zarnenvironment": help/zarnenvironment.html
// beside the program) in the desktop's browser; a topic without a page is
// reported.
Level ShowHelpTopic(const QString& topic);

} // namespace zarn

#pragma once

#include <QString>

namespace zarn::test {

// Sets QT_QPA_PLATFORM=offscreen when unset and points HOME and the XDG folders
// at a temporary folder that lives as long as the test process and is removed
// as it exits. Called by the shared test main before the application object
// is made.
void prepareEnvironment();

// The temporary folder that stands for the user's home.
QString homeFolder();

} // namespace zarn::test

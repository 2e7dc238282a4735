#pragma once

namespace zarn {

// The program's main code: makes the process-wide objects, fills the
// services, installs the message boxes, runs StartUp and releases it all
// again. Answers the process's exit code.
int ProgramMain(int argc, char** argv);

} // namespace zarn

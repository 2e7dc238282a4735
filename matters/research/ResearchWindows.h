#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the research windows by their procedure names; per-matter
// windows take the matter's code as their one argument (a number or its text).
void registerResearchWindows(ThreadManagerClass& tm);

} // namespace zarn

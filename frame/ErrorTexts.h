#pragma once

#include <vector>

#include "framework/utility/AppErrorClass.h"

namespace zarn {

// The program's error texts: what the error manager shows for file errors,
// refused requests, questions before losing changes and the like. Entries
// that ask for support end in the support line, which names the address of
// Services::SupportAddress.
std::vector<AppErrorClass::ErrorEntry> ProgramErrorTexts();

// Adds the texts to GlobalErrors(); done once by the frame when it starts.
void InstallProgramErrorTexts();

} // namespace zarn

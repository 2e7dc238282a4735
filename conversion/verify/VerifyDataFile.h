#pragma once

#include <functional>
#include <memory>

#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

class PageModel;

// "Verify Data File" as the File menu starts it: registers as "Verify Data
// File" with the sub id "Reports" (a second start brings the running one
// forward), runs the checks on a thread of its own with a context of its own
// while "Checking Orphaned Records" and "Checking Journal Entries" show how
// far they have got, lays the report out and opens it in the print preview,
// from which it prints or is saved as PDF or HTML. Nothing is written.
//
// laidOut, when given, receives the pages as soon as they are laid out; when
// it answers false the preview is not opened (a benchmark's stop watch).
using VerifyPagesSink = std::function<bool(const std::shared_ptr<const PageModel>& pages)>;
StartResult VerifyDataFile(const VerifyPagesSink& laidOut = {});

// Registers VerifyDataFile.
void registerVerifyDataFile(ThreadManagerClass& tm);

} // namespace zarn

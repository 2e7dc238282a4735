#pragma once

#include <cstdint>

namespace zarn {

class ThreadContext;

// The conversion entry of the open (LifecycleServices::ConvertDataFiles)
// until the conversion of earlier data files is built: it reads the open
// file's version without writing to it and answers 0 for a current file. A
// file of a later or unknown version (0, negative, above the current one) is
// refused with the later-version message; one of an earlier version with word
// that converting it is not built yet. Both answer 3, so the open is abandoned
// and the file is left as it was.
uint8_t checkDataFileVersion(ThreadContext& ctx);

} // namespace zarn

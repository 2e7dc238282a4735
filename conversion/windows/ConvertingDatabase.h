#pragma once

namespace zarn {

// Installs the "Converting Database" window as the conversion's progress
// window (ConversionServices): one window, shown while a table is converted
// and closed after it; and the journal repair's window, "Update Journal".
void installConvertingDatabaseWindow();

} // namespace zarn

#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the windows of the practice's settings by the names the frame
// starts them by:
//   "UpdateSystem"   the settings form; argument: the page (1 to 14, default 1)
//   "EditUsers"      the users list
//   "UpdatePassword" the signed-on user's password
//   "EditLookups"    the lookup lists; started while a form holds the busy
//                    flag, they run until closed, with the request given as
//                    argument (default change)
//   "Navigation"     the navigation toolbox
//   "TipsWindow"     the tip of the day; argument: blank at a data-file open,
//                    "1" when the user asks
//   "AboutZarn"      the about window
void registerSettingsWindows(ThreadManagerClass& tm);

// Fills the data-file lifecycle's settings-form service with the settings
// form, for a data file without its settings record or practitioner's name.
void installSettingsServices();

} // namespace zarn

#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the matter list "EditMatters" and the contact list "EditContacts".
void registerMatterLists(ThreadManagerClass& tm);

} // namespace zarn

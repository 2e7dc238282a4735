#pragma once

#include <cstdint>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct MatterContact;
struct Person;

// The number of a matter's correspondents (links of type 0); its parties do
// not count.
[[nodiscard]] Status CountMatterContacts(ThreadContext& ctx, int32_t jobCode, int32_t& out);

// The matter's primary correspondent: the type-0 link with the lowest order.
// Done with the person in `person` (and the link in `link` when given);
// Failed with `person` cleared when the matter has no correspondent or the
// top one's person record is missing (the next one is not tried).
Level GetPrimaryMatterContact(ThreadContext& ctx, int32_t jobCode, Person& person, MatterContact* link = nullptr);

} // namespace zarn

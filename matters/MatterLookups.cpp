/*
 * Answers questions about a matter's correspondent links by reading MatterContact through
 * MatterOrderKey with the job code and the Correspondent role.
 */
#include "matters/MatterLookups.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/MatterContact.h"
#include "matters/MatterContactSet.h"
#include "platform/Prompt.h"

namespace zarn {

Status CountMatterContacts(ThreadContext& ctx, int32_t jobCode, int32_t& out)
{
    int64_t n = 0;
    // out is written whatever the status, so callers check the status before trusting the count.
    const Status s =
        ctx.file<MatterContact>().count(n, MatterContact::MatterOrderKey, {jobCode, MatterRole::Correspondent});
    out = int32_t(n);
    return s;
}

Level GetPrimaryMatterContact(ThreadContext& ctx, int32_t jobCode, Person& person, MatterContact* link)
{
    // Cleared first so that every Failed answer leaves an empty person.
    person = Person{};
    // Correspondents come first in the key, in their order.
    std::optional<MatterContact> top;
    if (Status s = ctx.file<MatterContact>().readFirst(top, MatterContact::MatterOrderKey,
                                                       {jobCode, MatterRole::Correspondent});
        !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (!top)
        return Level::Failed;
    auto& people = ctx.file<Person>();
    std::optional<Person> p;
    // Looks up the link's PERSONCODE by Person::CodeKey; read errors are shown here, so callers
    // see only Failed.
    if (Status s = people.fetch(p, Person::CodeKey, {top->PERSONCODE}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (!p)
        return Level::Failed;
    person = *p;
    if (link)
        *link = *top;
    return Level::Done;
}

} // namespace zarn

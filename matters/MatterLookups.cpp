#include "matters/MatterLookups.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/MatterContact.h"
#include "matters/MatterContactSet.h"

namespace zarn {

int32_t CountMatterContacts(ThreadContext& ctx, int32_t jobCode)
{
    return int32_t(ctx.file<MatterContact>().count(MatterContact::MatterOrderKey, {jobCode, MatterRole::Correspondent}));
}

Level GetPrimaryMatterContact(ThreadContext& ctx, int32_t jobCode, Person& person, MatterContact* link)
{
    // Correspondents come first in the key, in their order.
    for (const MatterContact& top :
         ctx.file<MatterContact>().range(MatterContact::MatterOrderKey, {jobCode, MatterRole::Correspondent})) {
        if (const auto p = ctx.file<Person>().fetch(Person::CodeKey, {top.PERSONCODE})) {
            person = *p;
            if (link)
                *link = top;
            return Level::Done;
        }
        break;
    }
    person = Person{};
    return Level::Failed;
}

} // namespace zarn

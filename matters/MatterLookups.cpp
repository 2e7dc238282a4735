#include "matters/MatterLookups.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/MatterContact.h"
#include "matters/MatterContactSet.h"
#include "platform/Prompt.h"

namespace zarn {

int32_t CountMatterContacts(ThreadContext& ctx, int32_t jobCode)
{
    return int32_t(
        ctx.file<MatterContact>().count(MatterContact::MatterOrderKey, {jobCode, MatterRole::Correspondent}));
}

Level GetPrimaryMatterContact(ThreadContext& ctx, int32_t jobCode, Person& person, MatterContact* link)
{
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
    const std::optional<Person> p = people.fetch(Person::CodeKey, {top->PERSONCODE});
    if (!p) {
        if (!people.lastError().isOk())
            showFileError(people.lastError());
        return Level::Failed;
    }
    person = *p;
    if (link)
        *link = *top;
    return Level::Done;
}

} // namespace zarn

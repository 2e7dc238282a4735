#include "matters/AddPayeePayor.h"

#include "dictionary/ThreadContext.h"
#include "matters/PayeeCreation.h"
#include "matters/UpdateContact.h"

namespace zarn {

bool AddPayeePayor(ThreadContext& ctx, const QString& Name, QWidget* parent)
{
    const PayeeCreation made = createPayeePayor(ctx, Name);
    // The form edits a stored record only: a failed insert opens nothing.
    if (made.added && made.edit) {
        ctx.GlobalRequest = Request::Change;
        UpdateContact form(ctx, made.contact, 0, 0, parent);
        form.Run();
    }
    return made.added;
}

} // namespace zarn

#pragma once

#include <QString>

#include "dictionary/tables/Contact.h"

namespace zarn {

class ThreadContext;

// What offering a typed payee or payor name as a new contact came to.
struct PayeeCreation {
    bool added = false; // a payee/payor contact was inserted
    bool edit = false;  // the user chose "Create & Edit" (and it was inserted)
    Person contact;     // the contact inserted, with its code
};

// The work of AddPayeePayor without its form: when no contact of that name
// exists (whatever its kind, ignoring case), asks whether to create a
// payee/payor of the name (its first 100 characters) and inserts it through
// the caller's context. Nothing is asked for a blank name or a known one; an
// insert that fails is shown and adds nothing.
PayeeCreation createPayeePayor(ThreadContext& ctx, const QString& name);

} // namespace zarn

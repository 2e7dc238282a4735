/*
 * Offers a typed payee or payor name as a new contact. A blank or already stored name returns the
 * empty result; otherwise a three-button question decides whether to insert a payee/payor contact
 * and whether the caller should then open it for editing.
 */
#include "matters/PayeeCreation.h"

#include "dictionary/ThreadContext.h"
#include "matters/ContactRules.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The answers compared below for Create and Create & Edit.
constexpr int kCreate = 1;
constexpr int kCreateAndEdit = 2;

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

PayeeCreation createPayeePayor(ThreadContext& ctx, const QString& name)
{
    PayeeCreation out;
    if (name.trimmed().isEmpty())
        return out;
    // Trimmed, cut to 100 characters and trimmed again, since the cut can end on spaces; this
    // stored form is both looked up and inserted.
    const QString stored = rtrim(rtrim(name).left(100));
    auto& people = ctx.file<Person>();
    std::optional<Person> known;
    if (Status s = people.fetch(known, Person::ContactKey, {stored}); !s) {
        showFileError(s);
        return out;
    }
    if (known)
        return out;
    const int answer = askCustom(QStringLiteral("Add Payee/Payor"),
                                 QLatin1Char('"') + rtrim(name)
                                     + QStringLiteral("\" does not appear to be in your Payee/Payor list.|Do you want "
                                                      "Zarn to create them so they are available next time?"),
                                 Icon::Exclamation, QStringLiteral("Create|Create && Edit|Don't Create"), kCreate);
    if (answer != kCreate && answer != kCreateAndEdit)
        return out;
    Person rec = people.prime();
    rec.ContactName = stored;
    rec.ContactType = ContactKind::PayeePayor;
    if (Status s = people.insert(rec); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return out;
    }
    out.added = true;
    out.edit = answer == kCreateAndEdit;
    out.contact = rec;
    return out;
}

} // namespace zarn

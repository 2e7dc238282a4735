/*
 * Turns the contact selection's ViewType and firm parameters into its opening view and drop-list
 * choices, builds the filter and heading text for each view, picks the kind and firm of a contact
 * created from a view, and reads contact names for a payee box. contactViewFilter can turn the
 * view it is given into All through its reference, so a caller that keeps that variable sees the
 * change.
 */
#include "matters/ContactSelection.h"

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "matters/ContactRules.h"
#include "platform/Prompt.h"

namespace zarn {

ContactSelectionStart contactSelectionStart(uint8_t viewType, int32_t firmCode)
{
    // A Payees parameter does not open on Payees: it opens on Firms, and Firms Only (#2) is the
    // sole choice offered.
    if (viewType == ContactView::Payees)
        return {ContactView::Firms, QStringLiteral("Firms Only|#2")};
    // Zero or a negative code counts as no firm, so Firm People (#3) is left out of the choices
    // and the view passed in is kept.
    if (firmCode <= 0)
        return {viewType, QStringLiteral("People & Firms|#5|People Only|#1|Firms Only|#2|Parties Only|#4|"
                                         "Payees/Payors|#6|All People|#0")};
    // With a firm, Firm People (#3) is offered and the list ends in All Contacts rather than All
    // People.
    return {viewType, QStringLiteral("People & Firms|#5|People Only|#1|Firms Only|#2|Firm People|#3|Parties|#4|"
                                     "Payees/Payors|#6|All Contacts|#0")};
}

ContactViewFilter contactViewFilter(ThreadContext& ctx, uint8_t& view, int32_t firmCode, bool activeOnly)
{
    ContactViewFilter out;
    const auto ofKind = [](uint8_t kind) { return Filter::eq(QStringLiteral("ContactType"), kind); };
    switch (view) {
    case ContactView::People: out.filter = ofKind(ContactKind::Person); break;
    case ContactView::Firms: out.filter = ofKind(ContactKind::Firm); break;
    case ContactView::Parties: out.filter = ofKind(ContactKind::Party); break;
    case ContactView::Payees: out.filter = ofKind(ContactKind::PayeePayor); break;
    case ContactView::PeopleAndFirms: out.filter = ofKind(ContactKind::Person) || ofKind(ContactKind::Firm); break;
    case ContactView::FirmPeople:
        if (firmCode > 0) {
            std::optional<Contact> firm;
            // A failed fetch is shown but does not stop the view; if no firm came back, the
            // description is " for " with no name after it.
            if (Status s = ctx.file<Contact>().fetch(firm, Contact::CodeKey, {firmCode}); !s)
                showFileError(s);
            out.description = QStringLiteral(" for ") + (firm ? firm->ContactName : QString());
            out.filter = Filter::eq(QStringLiteral("CompanyContactCode"), firmCode);
        } else {
            showMessage(QStringLiteral("No Firm supplied"),
                        QStringLiteral("No firm has been selected to show its people. All contacts will be shown"),
                        Icon::Information);
            // Written back through the reference, and the filter stays empty, so every contact is
            // listed.
            view = ContactView::All;
        }
        break;
    // All, and any value not named above, leaves the filter empty, which lists every contact.
    default: break;
    }
    // A tree, so the active condition holds for every kind the view shows.
    if (activeOnly) {
        const Filter active = Filter::gt(QStringLiteral("Active"), 0);
        // With no kind filter, the active condition is the whole filter; otherwise both must hold.
        out.filter = out.filter.isEmpty() ? active : (out.filter && active);
    }
    return out;
}

uint8_t newContactType(uint8_t view)
{
    switch (view) {
    case ContactView::Firms: return ContactKind::Firm;
    case ContactView::Parties: return ContactKind::Party;
    // People, Firm People, People & Firms, Payees and All all make a person.
    default: return ContactKind::Person;
    }
}

int32_t newContactFirm(uint8_t view, int32_t firmCode)
{
    // Only Firm People passes the firm on, e.g. view 3 with firm 42 gives 42, and view 1 with firm
    // 42 gives 0.
    return view == ContactView::FirmPeople ? firmCode : 0;
}

Status readContactNames(ThreadContext& ctx, bool activeOnly, QStringList& names)
{
    names.clear();
    // In the key's order, row id last, as a walk of the key gives them.
    JoinedRead q(ctx, activeOnly ? QStringView(u"SELECT {c.ContactName} FROM {Contact c} WHERE {c.Active} = 1 "
                                               u"ORDER BY {c.Active}, {c.ContactName}, c.\"zRowId\"")
                                 : QStringView(u"SELECT {c.ContactName} FROM {Contact c} "
                                               u"ORDER BY {c.Active}, {c.ContactName}, c.\"zRowId\""));
    while (q.next())
        names.push_back(q.text(0).trimmed());
    // A failed read drops the names gathered so far, so the caller gets either the full list or
    // none.
    if (!q.status())
        names.clear();
    return q.status();
}

} // namespace zarn

/*
 * Maps the diary's contact records to and from the store's contact items, within the run that
 * RecordSyncClass drives. SetOutlookValues writes a record's fields to the item's properties: it
 * first copies in the linked firm's addresses when the record uses them, then copies the street
 * into the postal address when the two are the same. GetOutlookValues reads the item back into a
 * record and turns its company name into an existing firm's code. A name with no matching firm is
 * held in m_newCompany, which storeExtras later inserts as a new firm. Because GetOutlookValues
 * clears that name and sets it again, it must run before storeExtras and sameMapped for the same
 * item. keepUnchanged and sameMapped let a read that only differs in form leave the record as it
 * is.
 */
#include "diary/sync/ContactSync.h"

#include <tuple>

namespace zarn {

namespace {

// Only trailing spaces are removed; tabs and leading spaces stay, so "ab  " becomes "ab".
QString trimmedRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Two address lines as one street; a second line only when there is one.
QString street(const QString& line1, const QString& line2)
{
    const QString second = trimmedRight(line2);
    // A second line of spaces only is dropped, so ("1 Main St ", "  ") gives "1 Main St".
    // Otherwise the lines are joined by a lone carriage return.
    return second.isEmpty() ? trimmedRight(line1) : trimmedRight(line1) + QLatin1Char('\r') + second;
}

bool publishable(const Contact& c)
{
    // Types 2 and 3 are kept out even when active; candidates() already filters by type, and this
    // check also covers records reached by other paths.
    return c.Active != 0 && c.ContactType != 2 && c.ContactType != 3;
}

} // namespace

// Splits at the first break only, whether CR or LF, and counts a CRLF pair as one break; any later
// breaks stay in the second part.
std::pair<QString, QString> splitStreet(const QString& street)
{
    const qsizetype cr = street.indexOf(QLatin1Char('\r'));
    const qsizetype lf = street.indexOf(QLatin1Char('\n'));
    if (cr < 0 && lf < 0)
        return {street, QString()};
    const qsizetype at = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    // For example, "A\r\nB" has at=1, and mid(1,2) is "\r\n", so rest=3 and the result is
    // {"A","B"}.
    const qsizetype rest = street.mid(at, 2) == QLatin1String("\r\n") ? at + 2 : at + 1;
    return {street.left(at), street.mid(rest)};
}

ContactSyncClass::ContactSyncClass(ThreadContext& ctx, automation::Object& control)
    : RecordSyncClass(ctx, control, QStringLiteral("Contact"), QStringLiteral("Contact Sync"),
                      {&Contact::OutlookEntryId, &Contact::ModifiedDate, &Contact::ModifiedTime, Contact::CodeKey,
                       &Contact::ContactCode})
{}

// A contact that cannot be published turns a proposed 1 into 0 and a proposed 2 into 3; every
// other action passes through unchanged.
int ContactSyncClass::GetSyncAction(const Contact& c, int proposed)
{
    switch (proposed) {
    case 1: return publishable(c) ? 1 : 0;
    case 2: return publishable(c) ? 2 : 3;
    default: return proposed;
    }
}

Filter ContactSyncClass::candidates() const
{
    // Active persons and firms: parties and payees are never published.
    return Filter::eq(QStringLiteral("Active"), 1) && Filter::le(QStringLiteral("ContactType"), 1);
}

void ContactSyncClass::SetOutlookValues(Contact& c)
{
    // A value Zarn shows shortened goes back whole unless it was changed here.
    const auto put = [this](const char* property, const QString& value, const char* field) {
        SetFittedProperty(QString::fromLatin1(property), value, fieldSize<Contact>(field));
    };
    put("FullName", c.ContactName, "ContactName");
    put("Nickname", c.Salutation, "Salutation");
    std::optional<Person> company;
    if (c.CompanyContactCode > 0) {
        // When the fetch fails or finds no firm, the item's company name is left as it is and no
        // parent address is copied.
        if (Status s = context().file<Person>().fetch(company, Person::CodeKey, {c.CompanyContactCode}); !s)
            showFileError(s);
        // A company name Zarn keeps shortened goes back whole unless the firm is another now.
        if (company)
            SetFittedProperty(QStringLiteral("CompanyName"), company->ContactName, fieldSize<Person>("ContactName"));
    } else {
        // Unlinked here: the item loses its company too, or the next change
        // from the store would link it again.
        SetProperty(QStringLiteral("CompanyName"), QString());
    }
    // c is changed in place, so the caller's record ends up holding the firm's addresses as well.
    if (c.USEPARENTADDRESS && company) {
        c.Address1 = company->Address1;
        c.Address2 = company->Address2;
        c.Suburb = company->Suburb;
        c.State = company->State;
        c.Postcode = company->Postcode;
        c.SAMEASSTREET = company->SAMEASSTREET;
        c.PostalAddress1 = company->PostalAddress1;
        c.PostalAddress2 = company->PostalAddress2;
        c.POSTALSUBURB = company->POSTALSUBURB;
        c.PostalState = company->PostalState;
        c.PostalPostcode = company->PostalPostcode;
        c.DX = company->DX;
        c.DXSUBURB = company->DXSUBURB;
    }
    // This runs after the parent copy, so a firm's SAMEASSTREET flag decides whether the postal
    // address follows the firm's street.
    if (c.SAMEASSTREET) {
        c.PostalAddress1 = c.Address1;
        c.PostalAddress2 = c.Address2;
        c.POSTALSUBURB = c.Suburb;
        c.PostalState = c.State;
        c.PostalPostcode = c.Postcode;
    }
    put("JobTitle", c.Title, "Title");
    putStreet("BusinessAddressStreet", c.Address1, c.Address2, "Address1", "Address2");
    put("BusinessAddressCity", c.Suburb, "Suburb");
    put("BusinessAddressState", c.State, "State");
    put("BusinessAddressPostalCode", c.Postcode, "Postcode");
    putStreet("OtherAddressStreet", c.PostalAddress1, c.PostalAddress2, "PostalAddress1", "PostalAddress2");
    put("OtherAddressCity", c.POSTALSUBURB, "POSTALSUBURB");
    put("OtherAddressState", c.PostalState, "PostalState");
    put("OtherAddressPostalCode", c.PostalPostcode, "PostalPostcode");
    put("BusinessTelephoneNumber", c.Phone, "Phone");
    put("HomeTelephoneNumber", c.Phone2, "Phone2");
    put("BusinessFaxNumber", c.Fax, "Fax");
    put("OtherFaxNumber", c.FAX2, "FAX2");
    put("MobileTelephoneNumber", c.Mobile, "Mobile");
    put("Email1Address", c.Email, "Email");
    put("WebPage", c.WebAddress, "WebAddress");
    put("GovernmentIDNumber", c.ACN, "ACN");
    put("Body", c.Notes, "Notes");
}

void ContactSyncClass::putStreet(const char* property, const QString& line1, const QString& line2, const char* field1,
                                 const char* field2)
{
    // The street is the two lines joined: one the lines hold only the start
    // of stays whole unless a line was changed here.
    const QString name = QString::fromLatin1(property);
    // Each part of the item's current street is compared with the matching record line.
    const auto [was1, was2] = splitStreet(GetProperty(name));
    const auto kept = [](const QString& was, const QString& line, int size) {
        return holdsStart(was, line, size) || trimmedRight(was) == trimmedRight(line);
    };
    const int size1 = fieldSize<Contact>(field1);
    const int size2 = fieldSize<Contact>(field2);
    // The street is kept only when some line is a start the item's line holds, and each line
    // either is such a start or equals the item's line ignoring trailing spaces. In every other
    // case the joined street is written.
    if ((holdsStart(was1, line1, size1) || holdsStart(was2, line2, size2)) && kept(was1, line1, size1)
        && kept(was2, line2, size2))
        return;
    SetProperty(name, street(line1, line2));
}

void ContactSyncClass::GetOutlookValues(Contact& c)
{
    // Clearing this first means a company name read from an earlier item is never inserted for
    // this one.
    m_newCompany.clear();
    // A value longer than its field is shown shortened, and named.
    const QString item = ItemDescription().trimmed();
    const auto get = [&](const char* property, const char* field, const char* label) {
        return fitted(GetProperty(QString::fromLatin1(property)), fieldSize<Contact>(field), item,
                      QString::fromLatin1(label));
    };
    const auto fit = [&](const QString& value, const char* field, const char* label) {
        return fitted(value, fieldSize<Contact>(field), item, QString::fromLatin1(label));
    };
    // A company name longer than a firm's is the firm of its start, named among the values shortened.
    const QString companyName =
        trimmedRight(fit(GetProperty(QStringLiteral("CompanyName")).trimmed(), "ContactName", "Company"));
    if (companyName.isEmpty()) {
        c.CompanyContactCode = 0;
    } else {
        // The firm of that name; persons, parties and payees of the name are not companies.
        std::vector<Person> firms;
        // If the read fails, the error is shown and firms stays empty, so the name becomes a
        // pending new company.
        if (Status s = context().file<Person>().read(firms, Person::ContactTypeKey, {1},
                                                     Filter::eq(QStringLiteral("ContactName"), companyName));
            !s)
            showFileError(s);
        const Person* firm = nullptr;
        // The read's filter is followed by an exact match ignoring trailing spaces; the first
        // match wins, and later duplicates are ignored.
        for (const Person& p : firms)
            if (!firm && trimmedRight(p.ContactName) == companyName)
                firm = &p;
        if (firm)
            c.CompanyContactCode = firm->ContactCode;
        else
            m_newCompany = companyName;
    }
    c.ContactName = get("FullName", "ContactName", "Name");
    c.Salutation = get("Nickname", "Salutation", "Salutation");
    c.Title = get("JobTitle", "Title", "Title");
    // The street is split at its first break before each line is fitted, so each line is shortened
    // against its own field.
    std::tie(c.Address1, c.Address2) = splitStreet(GetProperty(QStringLiteral("BusinessAddressStreet")));
    c.Address1 = fit(c.Address1, "Address1", "Address");
    c.Address2 = fit(c.Address2, "Address2", "Address line 2");
    c.Suburb = get("BusinessAddressCity", "Suburb", "Suburb");
    c.State = get("BusinessAddressState", "State", "State");
    c.Postcode = get("BusinessAddressPostalCode", "Postcode", "Postcode");
    std::tie(c.PostalAddress1, c.PostalAddress2) = splitStreet(GetProperty(QStringLiteral("OtherAddressStreet")));
    c.PostalAddress1 = fit(c.PostalAddress1, "PostalAddress1", "Postal address");
    c.PostalAddress2 = fit(c.PostalAddress2, "PostalAddress2", "Postal address line 2");
    c.POSTALSUBURB = get("OtherAddressCity", "POSTALSUBURB", "Postal suburb");
    c.PostalState = get("OtherAddressState", "PostalState", "Postal state");
    c.PostalPostcode = get("OtherAddressPostalCode", "PostalPostcode", "Postal postcode");
    const auto same = [](const QString& a, const QString& b) { return trimmedRight(a) == trimmedRight(b); };
    // For example, postal "1 Main St " against street "1 Main St", with the other four parts
    // equal, gives 1. A blank first postal line also gives 1.
    c.SAMEASSTREET = c.PostalAddress1.trimmed().isEmpty()
                             || (same(c.PostalAddress1, c.Address1) && same(c.PostalAddress2, c.Address2)
                                 && same(c.POSTALSUBURB, c.Suburb) && same(c.PostalState, c.State)
                                 && same(c.PostalPostcode, c.Postcode))
                         ? 1
                         : 0;
    c.Phone = get("BusinessTelephoneNumber", "Phone", "Phone");
    c.Phone2 = get("HomeTelephoneNumber", "Phone2", "Phone 2");
    c.Fax = get("BusinessFaxNumber", "Fax", "Fax");
    c.FAX2 = get("OtherFaxNumber", "FAX2", "Fax 2");
    c.Mobile = get("MobileTelephoneNumber", "Mobile", "Mobile");
    c.Email = get("Email1Address", "Email", "Email");
    c.WebAddress = get("WebPage", "WebAddress", "Web address");
    c.ACN = get("GovernmentIDNumber", "ACN", "ACN");
    c.Notes = get("Body", "Notes", "Notes");
}

// Inserts the pending name as a type 1 firm and links the contact to the code the insert left in
// firm. The link is cleared before the insert, so a failed insert leaves the contact unlinked. A
// failure only shows a message and still returns ok, so the contact itself goes on to be stored.
Status ContactSyncClass::storeExtras(Contact& c)
{
    if (m_newCompany.isEmpty())
        return Status::ok();
    auto& firms = context().file<Person>();
    Person firm = firms.prime();
    firm.ContactType = 1;
    firm.ContactName = m_newCompany;
    c.CompanyContactCode = 0;
    if (Status s = firms.insert(firm); !s) {
        showMessage(QString(), QStringLiteral("Couldnt create company : ") + m_newCompany);
        return Status::ok();
    }
    c.CompanyContactCode = firm.ContactCode;
    return Status::ok();
}

void ContactSyncClass::keepUnchanged(const Contact& record, Contact& read) const
{
    // Fields compared field by field first; streets are then compared as whole joined values.
    keepServerForms(record, read,
                    {&Contact::ContactName, &Contact::Salutation, &Contact::Title, &Contact::Address1,
                     &Contact::Address2, &Contact::Suburb, &Contact::State, &Contact::Postcode,
                     &Contact::PostalAddress1, &Contact::PostalAddress2, &Contact::POSTALSUBURB,
                     &Contact::PostalState, &Contact::PostalPostcode, &Contact::Phone, &Contact::Phone2, &Contact::Fax,
                     &Contact::FAX2, &Contact::Mobile, &Contact::Email, &Contact::WebAddress, &Contact::ACN,
                     &Contact::Notes});
    // A street whose line holds a break (a vertical tab, say) reads back as
    // two lines: the same street as the record's.
    const auto keepStreet = [&](QString Contact::*line1, QString Contact::*line2) {
        // For example, record lines "A" and "B" against read lines "A\rB" and "" both join to
        // "A\rB", so the read takes back "A" and "B".
        if (serverForm(street(read.*line1, read.*line2)) == serverForm(street(record.*line1, record.*line2))) {
            read.*line1 = record.*line1;
            read.*line2 = record.*line2;
        }
    };
    keepStreet(&Contact::Address1, &Contact::Address2);
    keepStreet(&Contact::PostalAddress1, &Contact::PostalAddress2);
    // Whether the postal address is the street's is read from the two: with
    // both as the record has them, the record's own word stands.
    const auto addresses = [](const Contact& c) {
        return std::tie(c.Address1, c.Address2, c.Suburb, c.State, c.Postcode, c.PostalAddress1, c.PostalAddress2,
                        c.POSTALSUBURB, c.PostalState, c.PostalPostcode);
    };
    // This must come after keepStreet so that lines it restored count. The comparison is exact,
    // with no trimming, across all ten address fields.
    if (addresses(read) == addresses(record))
        read.SAMEASSTREET = record.SAMEASSTREET;
}

// Compares the company link, every mapped field and the same-as-street flag exactly.
bool ContactSyncClass::sameMapped(const Contact& x, const Contact& y) const
{
    auto key = [](const Contact& c) {
        return std::tie(c.CompanyContactCode, c.ContactName, c.Salutation, c.Title, c.Address1, c.Address2, c.Suburb,
                        c.State, c.Postcode, c.SAMEASSTREET, c.PostalAddress1, c.PostalAddress2, c.POSTALSUBURB,
                        c.PostalState, c.PostalPostcode, c.Phone, c.Phone2, c.Fax, c.FAX2, c.Mobile, c.Email,
                        c.WebAddress, c.ACN, c.Notes);
    };
    // Any pending new company makes the two differ, even when every field is equal.
    return m_newCompany.isEmpty() && key(x) == key(y);
}

} // namespace zarn

#include "diary/sync/ContactSync.h"

#include <tuple>

namespace zarn {

namespace {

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
    return second.isEmpty() ? trimmedRight(line1) : trimmedRight(line1) + QLatin1Char('\r') + second;
}

bool publishable(const Contact& c)
{
    return c.Active != 0 && c.ContactType != 2 && c.ContactType != 3;
}

} // namespace

std::pair<QString, QString> splitStreet(const QString& street)
{
    const qsizetype cr = street.indexOf(QLatin1Char('\r'));
    const qsizetype lf = street.indexOf(QLatin1Char('\n'));
    if (cr < 0 && lf < 0)
        return {street, QString()};
    const qsizetype at = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    const qsizetype rest = street.mid(at, 2) == QLatin1String("\r\n") ? at + 2 : at + 1;
    return {street.left(at), street.mid(rest)};
}

ContactSyncClass::ContactSyncClass(ThreadContext& ctx, automation::Object& control)
    : RecordSyncClass(ctx, control, QStringLiteral("Contact"), QStringLiteral("Contact Sync"),
                      {&Contact::OutlookEntryId, &Contact::ModifiedDate, &Contact::ModifiedTime, Contact::CodeKey,
                       &Contact::ContactCode})
{}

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
    SetProperty(QStringLiteral("FullName"), c.ContactName);
    SetProperty(QStringLiteral("Nickname"), c.Salutation);
    std::optional<Person> company;
    if (c.CompanyContactCode > 0) {
        if (Status s = context().file<Person>().fetch(company, Person::CodeKey, {c.CompanyContactCode}); !s)
            showFileError(s);
        if (company)
            SetProperty(QStringLiteral("CompanyName"), company->ContactName);
    } else {
        // Unlinked here: the item loses its company too, or the next change
        // from the store would link it again.
        SetProperty(QStringLiteral("CompanyName"), QString());
    }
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
    if (c.SAMEASSTREET) {
        c.PostalAddress1 = c.Address1;
        c.PostalAddress2 = c.Address2;
        c.POSTALSUBURB = c.Suburb;
        c.PostalState = c.State;
        c.PostalPostcode = c.Postcode;
    }
    SetProperty(QStringLiteral("JobTitle"), c.Title);
    SetProperty(QStringLiteral("BusinessAddressStreet"), street(c.Address1, c.Address2));
    SetProperty(QStringLiteral("BusinessAddressCity"), c.Suburb);
    SetProperty(QStringLiteral("BusinessAddressState"), c.State);
    SetProperty(QStringLiteral("BusinessAddressPostalCode"), c.Postcode);
    SetProperty(QStringLiteral("OtherAddressStreet"), street(c.PostalAddress1, c.PostalAddress2));
    SetProperty(QStringLiteral("OtherAddressCity"), c.POSTALSUBURB);
    SetProperty(QStringLiteral("OtherAddressState"), c.PostalState);
    SetProperty(QStringLiteral("OtherAddressPostalCode"), c.PostalPostcode);
    SetProperty(QStringLiteral("BusinessTelephoneNumber"), c.Phone);
    SetProperty(QStringLiteral("HomeTelephoneNumber"), c.Phone2);
    SetProperty(QStringLiteral("BusinessFaxNumber"), c.Fax);
    SetProperty(QStringLiteral("OtherFaxNumber"), c.FAX2);
    SetProperty(QStringLiteral("MobileTelephoneNumber"), c.Mobile);
    SetProperty(QStringLiteral("Email1Address"), c.Email);
    SetProperty(QStringLiteral("WebPage"), c.WebAddress);
    SetProperty(QStringLiteral("GovernmentIDNumber"), c.ACN);
    SetProperty(QStringLiteral("Body"), c.Notes);
}

void ContactSyncClass::GetOutlookValues(Contact& c)
{
    m_newCompany.clear();
    const QString companyName = GetProperty(QStringLiteral("CompanyName")).trimmed();
    if (companyName.isEmpty()) {
        c.CompanyContactCode = 0;
    } else {
        // The firm of that name; persons, parties and payees of the name are not companies.
        std::vector<Person> firms;
        if (Status s = context().file<Person>().read(firms, Person::ContactTypeKey, {1},
                                                     Filter::eq(QStringLiteral("ContactName"), companyName));
            !s)
            showFileError(s);
        const Person* firm = nullptr;
        for (const Person& p : firms)
            if (!firm && trimmedRight(p.ContactName) == companyName)
                firm = &p;
        if (firm)
            c.CompanyContactCode = firm->ContactCode;
        else
            m_newCompany = companyName;
    }
    c.ContactName = GetProperty(QStringLiteral("FullName"));
    c.Salutation = GetProperty(QStringLiteral("Nickname"));
    c.Title = GetProperty(QStringLiteral("JobTitle"));
    std::tie(c.Address1, c.Address2) = splitStreet(GetProperty(QStringLiteral("BusinessAddressStreet")));
    c.Suburb = GetProperty(QStringLiteral("BusinessAddressCity"));
    c.State = GetProperty(QStringLiteral("BusinessAddressState"));
    c.Postcode = GetProperty(QStringLiteral("BusinessAddressPostalCode"));
    std::tie(c.PostalAddress1, c.PostalAddress2) = splitStreet(GetProperty(QStringLiteral("OtherAddressStreet")));
    c.POSTALSUBURB = GetProperty(QStringLiteral("OtherAddressCity"));
    c.PostalState = GetProperty(QStringLiteral("OtherAddressState"));
    c.PostalPostcode = GetProperty(QStringLiteral("OtherAddressPostalCode"));
    const auto same = [](const QString& a, const QString& b) { return trimmedRight(a) == trimmedRight(b); };
    c.SAMEASSTREET = c.PostalAddress1.trimmed().isEmpty()
                             || (same(c.PostalAddress1, c.Address1) && same(c.PostalAddress2, c.Address2)
                                 && same(c.POSTALSUBURB, c.Suburb) && same(c.PostalState, c.State)
                                 && same(c.PostalPostcode, c.Postcode))
                         ? 1
                         : 0;
    c.Phone = GetProperty(QStringLiteral("BusinessTelephoneNumber"));
    c.Phone2 = GetProperty(QStringLiteral("HomeTelephoneNumber"));
    c.Fax = GetProperty(QStringLiteral("BusinessFaxNumber"));
    c.FAX2 = GetProperty(QStringLiteral("OtherFaxNumber"));
    c.Mobile = GetProperty(QStringLiteral("MobileTelephoneNumber"));
    c.Email = GetProperty(QStringLiteral("Email1Address"));
    c.WebAddress = GetProperty(QStringLiteral("WebPage"));
    c.ACN = GetProperty(QStringLiteral("GovernmentIDNumber"));
    c.Notes = GetProperty(QStringLiteral("Body"));
}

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

bool ContactSyncClass::sameMapped(const Contact& x, const Contact& y) const
{
    auto key = [](const Contact& c) {
        return std::tie(c.CompanyContactCode, c.ContactName, c.Salutation, c.Title, c.Address1, c.Address2, c.Suburb,
                        c.State, c.Postcode, c.SAMEASSTREET, c.PostalAddress1, c.PostalAddress2, c.POSTALSUBURB,
                        c.PostalState, c.PostalPostcode, c.Phone, c.Phone2, c.Fax, c.FAX2, c.Mobile, c.Email,
                        c.WebAddress, c.ACN, c.Notes);
    };
    return m_newCompany.isEmpty() && key(x) == key(y);
}

} // namespace zarn

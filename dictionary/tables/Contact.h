#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A person, firm, party or payee/payor (stored table "Firm"). Contact types
// 0 person, 1 firm, 2 party, 3 payee or payor.
struct Contact {
    int32_t ContactCode{};
    uint8_t ContactType{};
    int32_t UserCode{};
    // PARENTGROUP
    int32_t CompanyContactCode{};
    uint8_t USEPARENTADDRESS{};
    // CONTACTGROUP
    QString ContactName;
    QString Salutation;
    QString Title;
    // STREETGROUP
    QString Address1;
    QString Address2;
    QString Suburb;
    QString State;
    QString Postcode;
    // POSTALGROUP
    uint8_t SAMEASSTREET{};
    QString PostalAddress1;
    QString PostalAddress2;
    QString POSTALSUBURB;
    QString PostalState;
    QString PostalPostcode;
    // DXGROUP
    QString DX;
    QString DXSUBURB;
    // PHONEGROUP
    QString Phone;
    QString Phone2;
    QString Fax;
    QString FAX2;
    QString Mobile;
    // WEBGROUP
    QString Email;
    QString WebAddress;
    QString SkypeUsername;
    QString MESSENGERUSERNAME;
    // LEGALNUMBERS
    QString ACN;
    QString ABN;
    QString PRACTICINGCERTIFICATENO;
    uint8_t Active{};
    // SYNCHRONISINGINFO
    int32_t CreatedDate{};
    int32_t CreatedTime{};
    int32_t ModifiedDate{};
    int32_t ModifiedTime{};
    QString OutlookEntryId;
    QString Notes; // memo
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};
    static constexpr KeyRef ActiveKey{"ActiveKey", 1};
    static constexpr KeyRef ContactKey{"ContactKey", 2};
    static constexpr KeyRef ContactTypeKey{"ContactTypeKey", 3};
    static constexpr KeyRef CompanyContactKey{"CompanyContactKey", 4};
    static constexpr KeyRef OutlookEntryIdKey{"OutlookEntryIdKey", 5};
    static constexpr KeyRef DateCreatedKey{"DateCreatedKey", 6};
    static constexpr KeyRef DateModifiedKey{"DateModifiedKey", 7};

    static const TableDef& table();
};

// The second full declaration of "Firm" (prefix PER), with relations and a
// firm guard of its own. The same fields and keys as Contact.
struct Person : Contact {
    static const TableDef& table();
};

// Alias of Contact (prefix SOL): primed, numbered and checked by Contact; its
// writes are neither stamped nor announced.
struct Solicitor : Contact {
    static const TableDef& table();
};

} // namespace zarn

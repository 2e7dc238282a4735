/*
 * Declares the stored table "Firm" three ways: as Contact, as Person and as Solicitor. Contact and
 * Person are built from the helpers below. They share one field list, one key list, the same two
 * checks and the same stamps, and differ in their child relations and in Person's guard before a
 * delete. After a delete, both record the contact's Outlook entry id through
 * RecordDeletedOutlookItem so the next synchronisation can remove it. Solicitor declares nothing
 * of its own and points at Contact's definition, and each table() builds its definition once, on
 * first call.
 */
#include "dictionary/tables/Contact.h"

#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/DeletedOutlookItem.h"

namespace zarn {

namespace {

// A function rather than a constant, so Contact and Person each get their own copy of one
// identical list. A change here changes both tables, and the text widths are their stored limits,
// e.g. ContactName holds up to 100 characters.
std::vector<FieldDecl> contactFields()
{
    return {
        field(&Contact::ContactCode, "ContactCode", Long{}),
        field(&Contact::ContactType, "ContactType", Byte{}),
        field(&Contact::UserCode, "UserCode", Long{}),
        field(&Contact::CompanyContactCode, "CompanyContactCode", Long{}),
        field(&Contact::USEPARENTADDRESS, "USEPARENTADDRESS", Byte{}),
        field(&Contact::ContactName, "ContactName", Text{100}),
        field(&Contact::Salutation, "Salutation", Text{100}),
        field(&Contact::Title, "Title", Text{50}),
        field(&Contact::Address1, "Address1", Text{100}),
        field(&Contact::Address2, "Address2", Text{100}),
        field(&Contact::Suburb, "Suburb", Text{50}),
        field(&Contact::State, "State", Text{20}),
        field(&Contact::Postcode, "Postcode", Text{10}),
        field(&Contact::SAMEASSTREET, "SAMEASSTREET", Byte{}),
        field(&Contact::PostalAddress1, "PostalAddress1", Text{100}),
        field(&Contact::PostalAddress2, "PostalAddress2", Text{100}),
        field(&Contact::POSTALSUBURB, "POSTALSUBURB", Text{50}),
        field(&Contact::PostalState, "PostalState", Text{20}),
        field(&Contact::PostalPostcode, "PostalPostcode", Text{10}),
        field(&Contact::DX, "DX", Text{10}),
        field(&Contact::DXSUBURB, "DXSUBURB", Text{30}),
        field(&Contact::Phone, "Phone", Text{20}),
        field(&Contact::Phone2, "Phone2", Text{20}),
        field(&Contact::Fax, "Fax", Text{20}),
        field(&Contact::FAX2, "FAX2", Text{20}),
        field(&Contact::Mobile, "Mobile", Text{20}),
        field(&Contact::Email, "Email", Text{60}),
        field(&Contact::WebAddress, "WebAddress", Text{255}),
        field(&Contact::SkypeUsername, "SkypeUsername", Text{100}),
        field(&Contact::MESSENGERUSERNAME, "MESSENGERUSERNAME", Text{100}),
        field(&Contact::ACN, "ACN", Text{20}),
        field(&Contact::ABN, "ABN", Text{20}),
        field(&Contact::PRACTICINGCERTIFICATENO, "PRACTICINGCERTIFICATENO", Text{20}),
        field(&Contact::Active, "Active", Byte{}),
        field(&Contact::CreatedDate, "CreatedDate", Long{}),
        field(&Contact::CreatedTime, "CreatedTime", Long{}),
        field(&Contact::ModifiedDate, "ModifiedDate", Long{}),
        field(&Contact::ModifiedTime, "ModifiedTime", Long{}),
        field(&Contact::OutlookEntryId, "OutlookEntryId", Text{255}),
        field(&Contact::Notes, "Notes", Memo{10000}),
    };
}

// The order of entries must stay in step with the KeyRef indices in Contact.h (CodeKey 0 through
// DateModifiedKey 7), since each constant names its key by both name and position. CodeKey numbers
// new contacts automatically and is marked never to reuse a number.
std::vector<KeyDecl> contactKeys()
{
    return {
        {.name = "CodeKey", .fields = {"ContactCode"}, .primary = true, .autoNumber = true, .neverReused = true},
        {.name = "ActiveKey", .fields = {"Active", "ContactName"}},
        {.name = "ContactKey", .fields = {"ContactName"}, .opt = true},
        {.name = "ContactTypeKey", .fields = {"ContactType", "ContactName"}, .opt = true},
        {.name = "CompanyContactKey", .fields = {"CompanyContactCode", "ContactName"}, .opt = true},
        {.name = "OutlookEntryIdKey", .fields = {"UserCode", "OutlookEntryId"}, .opt = true},
        {.name = "DateCreatedKey", .fields = {"UserCode", "CreatedDate", "CreatedTime"}, .opt = true},
        {.name = "DateModifiedKey", .fields = {"UserCode", "ModifiedDate", "ModifiedTime"}, .opt = true},
    };
}

// Only ContactType 0 to 3 passes, and the labels pair with the codes by position, so 2 is shown as
// Party and 3 as Payee/Payor.
CheckDecl contactTypeCheck()
{
    return inList("ContactType", {0, 1, 2, 3}, {"Person", "Firm", "Party", "Payee/Payor"});
}

// A person's firm, when set, is a contact that is there.
CheckDecl companyCheck()
{
    return parentOrNone("CompanyContactCode", "Contact", "ContactCode");
}

// Names the date and time field pairs that are stamped on write. The constant is shared by both
// declarations, so DateCreatedKey and DateModifiedKey sort contacts the same way whichever
// declaration wrote them.
const StampDecl kStamps{.createdDate = "CreatedDate",
                        .createdTime = "CreatedTime",
                        .modifiedDate = "ModifiedDate",
                        .modifiedTime = "ModifiedTime"};

// Used as the afterDelete hook of both Contact and Person. It passes 0 for parent id and
// occurrence date because those belong to removed occurrences of recurring appointments. It relies
// on RecordDeletedOutlookItem writing nothing when the contact had no Outlook entry id, and its
// status becomes the hook's result.
Status recordDeleted(WriteTransaction& tx, const Contact& r)
{
    return RecordDeletedOutlookItem(tx.context(), r.OutlookEntryId, QStringLiteral("Contact"), r.UserCode, 0, 0);
}

// Deleting a contact is restricted while Income, MatterContact, Person or Matter rows still link
// to its ContactCode. For Matter, changing the ContactCode is restricted as well. Active defaults
// to 1, so a new contact starts active.
TableDecl<Contact> contactDeclaration()
{
    return {
        .label = "Contact",
        .stored = "Firm",
        .prefix = "CON",
        .fields = contactFields(),
        .keys = contactKeys(),
        .defaults = [](Contact& r) { r.Active = 1; },
        .checks = {contactTypeCheck(), companyCheck()},
        .relations =
            {
                {.child = "Income",
                 .childKey = "IncomeFirmKey",
                 .link = {{"ContactCode", "FirmCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "MatterContact",
                 .childKey = "PersonMatterKey",
                 .link = {{"ContactCode", "PERSONCODE"}},
                 .onDelete = Rule::Restrict},
                {.child = "Person",
                 .childKey = "CompanyContactKey",
                 .link = {{"ContactCode", "CompanyContactCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "Matter",
                 .childKey = "FirmKey",
                 .link = {{"ContactCode", "FirmCode"}},
                 .onUpdate = Rule::Restrict,
                 .onDelete = Rule::Restrict},
            },
        .stamps = kStamps,
        .notice = "Contact",
        .afterDelete = [](WriteTransaction& tx, const Contact& r) { return recordDeleted(tx, r); },
    };
}

// Uses the same fields, keys, checks and stamps as Contact but has its own relation list: there is
// no Income link, and Matter restricts only deletion, not a change of code. Active again defaults
// to 1.
TableDecl<Person> personDeclaration()
{
    return {
        .label = "Person",
        .stored = "Firm",
        .prefix = "PER",
        .fields = contactFields(),
        .keys = contactKeys(),
        .defaults = [](Person& r) { r.Active = 1; },
        .checks = {contactTypeCheck(), companyCheck()},
        .relations =
            {
                {.child = "Matter",
                 .childKey = "FirmKey",
                 .link = {{"ContactCode", "FirmCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "MatterContact",
                 .childKey = "PersonMatterKey",
                 .link = {{"ContactCode", "PERSONCODE"}},
                 .onDelete = Rule::Restrict},
                {.child = "Contact",
                 .childKey = "CompanyContactKey",
                 .link = {{"ContactCode", "CompanyContactCode"}},
                 .onDelete = Rule::Restrict},
            },
        .stamps = kStamps,
        .notice = "Contact",
        // A firm with people attached stays, also when it is deleted without
        // the relation rules.
        .beforeDelete = [](WriteTransaction& tx, const Person& r) -> Status {
            // Only a firm (ContactType 1) can have people attached, so persons, parties and payees
            // skip the lookup entirely.
            if (r.ContactType != 1)
                return Status::ok();
            FileManager<Contact>& people = tx.context().file<Contact>();
            std::optional<Contact> member;
            // Searches CompanyContactKey with this firm's code as its leading value. A failed
            // lookup ends the delete with that failure instead of being read as "no members".
            if (Status s = people.fetch(member, Contact::CompanyContactKey, {r.ContactCode}); !s)
                return s;
            // Any record that comes back means some contact names this firm as its company, so the
            // delete is refused with the Restricted code.
            if (member)
                return Status::fail(Status::Code::Restricted, QStringLiteral("Delete Company"),
                                    QStringLiteral("You cannont delete a company that has people attached to it"));
            return Status::ok();
        },
        .afterDelete = [](WriteTransaction& tx, const Person& r) { return recordDeleted(tx, r); },
    };
}

// Gives no fields, keys, checks or hooks; aliasOf takes all of them from Contact's definition.
TableDecl<Solicitor> solicitorDeclaration()
{
    return {.label = "Solicitor", .stored = "Firm", .prefix = "SOL", .aliasOf = &Contact::table};
}

} // namespace

const TableDef& Contact::table()
{
    // A function-local static, so the declaration is built on the first call only and every later
    // call returns the same object. The language makes that first construction thread-safe.
    static const TableDef def{contactDeclaration()};
    return def;
}

const TableDef& Person::table()
{
    // Built once on first call, separately from Contact's definition although both describe
    // "Firm".
    static const TableDef def{personDeclaration()};
    return def;
}

const TableDef& Solicitor::table()
{
    // Built once on first call; its contents come from Contact::table through aliasOf.
    static const TableDef def{solicitorDeclaration()};
    return def;
}

} // namespace zarn

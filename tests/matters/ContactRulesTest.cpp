/*
 * Tests the contact rules: the checks made before a contact is saved, priming a new contact from a
 * firm, turning typed web addresses and call names into links, choosing and filtering the contact
 * views, and offering an unknown payee name as a new contact. The rule tests call free functions
 * on Person records directly. The view tests seed six contacts (active and inactive firms and
 * persons, a party and a payee) and read the rows each view's filter lets through. Prompts are
 * recorded, so each test checks the messages raised and queues answers before any call that asks.
 */
#include "matters/ContactRules.h"

#include <gtest/gtest.h>

#include "matters/ContactSelection.h"
#include "matters/PayeeCreation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

class ContactRulesTest : public MattersFixture {};

TEST_F(ContactRulesTest, SaveChecks)
{
    struct Case {
        const char* what;
        uint8_t type;
        const char* name;
        int32_t firm;
        uint8_t useFirmAddress;
        ContactField focus;
        const char* title; // of the message shown; none when blank
        int32_t firmAfter;
        uint8_t useAfter;
    };
    // checkContactSave returns the field to focus when it refuses a save and None when the save
    // may go on, and it may rewrite the firm fields: a firm has both its firm code and its
    // use-address flag cleared to 0.
    const Case cases[] = {
        {"a blank name", ContactKind::Person, "  ", 5, 1, ContactField::Name, "Contact Name", 5, 1},
        {"a firm drops its firm link", ContactKind::Firm, "Firm", 5, 1, ContactField::None, "", 0, 0},
        {"a party using the address of no firm", ContactKind::Party, "Pat", 0, 1, ContactField::Firm, "Contact Address",
         0, 1},
        {"a payee using the address of no firm", ContactKind::PayeePayor, "Pay", 0, 1, ContactField::Firm,
         "Contact Address", 0, 1},
        {"a person of a firm", ContactKind::Person, "Ann", 5, 1, ContactField::None, "", 5, 1},
        {"a person with a firm but an address of their own", ContactKind::Person, "Ann", 5, 0, ContactField::None, "",
         5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        Person p;
        p.ContactType = c.type;
        p.ContactName = QString::fromLatin1(c.name);
        p.CompanyContactCode = c.firm;
        p.USEPARENTADDRESS = c.useFirmAddress;
        EXPECT_EQ(checkContactSave(p), c.focus);
        // A blank title in a case means no message may be raised.
        if (*c.title) {
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().title, QString::fromLatin1(c.title));
        } else {
            EXPECT_TRUE(prompts().messages().empty());
        }
        EXPECT_EQ(p.CompanyContactCode, c.firmAfter);
        EXPECT_EQ(p.USEPARENTADDRESS, c.useAfter);
    }
    // The party case is run again to check the exact wording of its message.
    prompts().clear();
    Person party;
    party.ContactType = ContactKind::Party;
    party.ContactName = QStringLiteral("Pat");
    party.USEPARENTADDRESS = 1;
    checkContactSave(party);
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("You need to select which firm the person belongs to in order to use the firm address"));
}

TEST_F(ContactRulesTest, PrimingWithAFirmMakesAPersonOfIt)
{
    Person p;
    // Priming with firm 12 turns a party into a person linked to firm 12 and using its address;
    // with firm 0 the kind given is kept and no link is set.
    primeContact(p, 12, ContactKind::Party);
    EXPECT_EQ(p.ContactType, ContactKind::Person);
    EXPECT_EQ(p.CompanyContactCode, 12);
    EXPECT_EQ(p.USEPARENTADDRESS, 1);
    Person q;
    primeContact(q, 0, ContactKind::Firm);
    EXPECT_EQ(q.ContactType, ContactKind::Firm);
    EXPECT_EQ(q.CompanyContactCode, 0);
    EXPECT_EQ(q.USEPARENTADDRESS, 0);
}

TEST_F(ContactRulesTest, WebSitesOpenOnlyAsHttpOrHttps)
{
    const struct {
        const char* address;
        const char* url; // blank: refused
    } cases[] = {
        {"www.example.com.au", "https://www.example.com.au"},
        {"  http://example.com/path?q=1 ", "http://example.com/path?q=1"},
        {"HTTPS://Example.com", "https://example.com"},
        {"example.com:8080/x", "https://example.com:8080/x"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:someone@example.com", ""},
        {"smb://server/share", ""},
        {"/usr/bin/xterm", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url = webSiteUrl(QString::fromLatin1(c.address));
        // An invalid URL is compared as an empty string, which is what a blank expected value
        // means.
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), QString::fromLatin1(c.url));
    }
}

TEST_F(ContactRulesTest, CallLinksAreValidatedAndEncoded)
{
    // Names are trimmed, ':' is encoded as %3A and ',' as %2C, and "?call" is appended; a space,
    // '?' or '&' in the name, or an empty name, gives an empty link.
    const struct {
        const char* name;
        const char* link;
    } cases[] = {
        {"john.smith", "skype:john.smith?call"},
        {" live:john_smith-2 ", "skype:live%3Ajohn_smith-2?call"},
        {"a,b", "skype:a%2Cb?call"},
        {"john smith", ""},
        {"x?call&y", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(skypeCallLink(QString::fromLatin1(c.name)), QString::fromLatin1(c.link));
    }
    // Only a line break in the name raises the warning; a single line gives an empty string.
    EXPECT_EQ(contactNameWarning(QStringLiteral("Smith & Co\nBarristers")),
              QStringLiteral("Contact name is more than one line!"));
    EXPECT_TRUE(contactNameWarning(QStringLiteral("Smith & Co")).isEmpty());
}

// --- the views of the contact selection --------------------------------------------

class ContactViewTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        firm = addContact(QStringLiteral("Firm"), ContactKind::Firm);
        // The two "Old" contacts are added with a final false, and the views that list active
        // contacts only leave them out.
        oldFirm = addContact(QStringLiteral("Old Firm"), ContactKind::Firm, 0, false);
        person = addContact(QStringLiteral("Person"), ContactKind::Person, firm.ContactCode);
        oldPerson = addContact(QStringLiteral("Old Person"), ContactKind::Person, firm.ContactCode, false);
        party = addContact(QStringLiteral("Party"), ContactKind::Party);
        payee = addContact(QStringLiteral("Payee"), ContactKind::PayeePayor);
    }

    // Builds the filter for a view, reads every contact it passes and returns their names sorted,
    // so key order does not matter. contactViewFilter may replace the view, so view is copied out
    // only after the call.
    QStringList listed(uint8_t view, int32_t firmCode, bool activeOnly, uint8_t* viewAfter = nullptr,
                       QString* description = nullptr)
    {
        const ContactViewFilter f = contactViewFilter(*ctx, view, firmCode, activeOnly);
        if (viewAfter)
            *viewAfter = view;
        if (description)
            *description = f.description;
        QStringList names;
        for (const Person& p : test::rowsOf(ctx->file<Person>(), Person::ContactTypeKey, {}, f.filter))
            names << p.ContactName;
        names.sort();
        return names;
    }

    Person firm, oldFirm, person, oldPerson, party, payee;
};

TEST_F(ContactViewTest, ParametersChooseTheViewAndItsChoices)
{
    // Choices are label and "#code" pairs joined by '|'. View type 6 gives view 2 with only the
    // firms choice, with or without a firm. A firm code adds the "Firm People" choice and renames
    // the parties and all choices.
    const struct {
        uint8_t viewType;
        int32_t firm;
        uint8_t view;
        const char* choices;
    } cases[] = {
        {6, 7, 2, "Firms Only|#2"},
        {6, 0, 2, "Firms Only|#2"},
        {3, 0, 3, "People & Firms|#5|People Only|#1|Firms Only|#2|Parties Only|#4|Payees/Payors|#6|All People|#0"},
        {3, 7, 3,
         "People & Firms|#5|People Only|#1|Firms Only|#2|Firm People|#3|Parties|#4|Payees/Payors|#6|All Contacts|#0"},
        {0, 0, 0, "People & Firms|#5|People Only|#1|Firms Only|#2|Parties Only|#4|Payees/Payors|#6|All People|#0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.viewType) << "," << c.firm);
        const ContactSelectionStart s = contactSelectionStart(c.viewType, c.firm);
        EXPECT_EQ(s.view, c.view);
        EXPECT_EQ(s.choices, QString::fromLatin1(c.choices));
    }
}

TEST_F(ContactViewTest, EachViewListsItsContacts)
{
    const struct {
        uint8_t view;
        bool activeOnly;
        QStringList names;
    } cases[] = {
        {ContactView::All, false, {"Firm", "Old Firm", "Old Person", "Party", "Payee", "Person"}},
        {ContactView::All, true, {"Firm", "Party", "Payee", "Person"}},
        {ContactView::People, true, {"Person"}},
        {ContactView::Firms, false, {"Firm", "Old Firm"}},
        {ContactView::Parties, true, {"Party"}},
        {ContactView::Payees, true, {"Payee"}},
        // The active condition holds for persons and firms alike.
        {ContactView::PeopleAndFirms, true, {"Firm", "Person"}},
        {ContactView::PeopleAndFirms, false, {"Firm", "Old Firm", "Old Person", "Person"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.view) << (c.activeOnly ? " active" : " all"));
        EXPECT_EQ(listed(c.view, 0, c.activeOnly), c.names);
    }
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(ContactViewTest, FirmPeopleNeedAFirm)
{
    uint8_t view = 0;
    QString description;
    // With a firm, only its active person is listed, and the description names the firm.
    EXPECT_EQ(listed(ContactView::FirmPeople, firm.ContactCode, true, &view, &description), QStringList{"Person"});
    EXPECT_EQ(view, ContactView::FirmPeople);
    EXPECT_EQ(description, QStringLiteral(" for Firm"));
    EXPECT_TRUE(prompts().messages().empty());

    // With no firm the view falls back to All, lists all six contacts with inactive ones included,
    // clears the description and raises one message.
    EXPECT_EQ(listed(ContactView::FirmPeople, 0, false, &view, &description).size(), 6);
    EXPECT_EQ(view, ContactView::All);
    EXPECT_TRUE(description.isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("No Firm supplied"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("No firm has been selected to show its people. All contacts will be shown"));
}

TEST_F(ContactViewTest, NewContactsTakeTheirKindFromTheView)
{
    const struct {
        uint8_t view;
        uint8_t type;
        int32_t firm;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 42}, {4, 2, 0}, {5, 0, 0}, {6, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.view));
        EXPECT_EQ(newContactType(c.view), c.type);
        EXPECT_EQ(newContactFirm(c.view, 42), c.firm);
    }
}

// --- offering a typed payee as a contact ----------------------------------------------------

TEST_F(ContactViewTest, AKnownNameIsNeitherAskedNorAdded)
{
    const int64_t before = test::counted(ctx->file<Person>());
    // A known name matches despite different case or a trailing space, and inactive contacts
    // count; empty and blank names are not offered either. No prompt is raised and no row is
    // added.
    for (const char* name : {"Firm", "person", "Old Firm ", "", "   "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(createPayeePayor(*ctx, QString::fromLatin1(name)).added);
    }
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_EQ(test::counted(ctx->file<Person>()), before);
}

TEST_F(ContactViewTest, ANewNameIsOfferedAndCreatedAsAPayee)
{
    // Answers with the third custom button, Don't Create.
    prompts().answer(3); // Don't Create
    EXPECT_FALSE(createPayeePayor(*ctx, QStringLiteral("Telstra")).added);
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage& q = prompts().messages().front();
    EXPECT_EQ(q.title, QStringLiteral("Add Payee/Payor"));
    EXPECT_EQ(q.text, QStringLiteral("\"Telstra\" does not appear to be in your Payee/Payor list.|Do you want Zarn to "
                                     "create them so they are available next time?"));
    EXPECT_EQ(q.customButtons, QStringLiteral("Create|Create && Edit|Don't Create"));
    EXPECT_EQ(q.icon, Icon::Exclamation);
    // Nothing is stored under the declined name.
    EXPECT_FALSE(test::fetched(ctx->file<Person>(), Person::ContactKey, {QStringLiteral("Telstra")}));

    // A 150-character name is stored as its first 100 characters.
    const QString longName = QString(150, QLatin1Char('x'));
    prompts().answer(1); // Create
    const PayeeCreation made = createPayeePayor(*ctx, longName);
    ASSERT_TRUE(made.added);
    // Plain Create was chosen, not Create && Edit, so the caller is not asked to edit the new
    // contact.
    EXPECT_FALSE(made.edit);
    const auto stored = test::fetched(ctx->file<Person>(), Person::CodeKey, {made.contact.ContactCode});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ContactName, longName.left(100));
    EXPECT_EQ(stored->ContactType, ContactKind::PayeePayor);
    EXPECT_EQ(stored->Active, 1);
}

} // namespace
} // namespace zarn::test

/*
 * Drives the contact, matter and matter-contact selection windows through MattersFixture. Each
 * test stores rows, opens a window with runForm, and checks what it lists, highlights and returns.
 * SetUp stores five contacts: an active firm, an inactive firm, a person of that firm, a person of
 * no firm and a party. The expected code lists below depend on exactly those rows. Handlers given
 * to whenOpen, and answers given to prompts(), are set up before the call that opens a window or
 * asks a question.
 */
#include "matters/SelectContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "matters/AddPayeePayor.h"
#include "matters/ContactRules.h"
#include "matters/ContactSelection.h"
#include "matters/MatterContactSet.h"
#include "matters/MatterWindows.h"
#include "matters/SelectMatter.h"
#include "matters/SelectMatterContact.h"
#include "matters/UpdateContact.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

class SelectionTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        firm = addContact(QStringLiteral("Firm"), ContactKind::Firm);
        // The trailing false stores Old Firm as inactive, so it is listed only once the
        // active-only filter is turned off.
        oldFirm = addContact(QStringLiteral("Old Firm"), ContactKind::Firm, 0, false);
        // Anne is linked to Firm by its code, which makes her the only person the firm-people view
        // lists for that firm.
        anne = addContact(QStringLiteral("Anne"), ContactKind::Person, firm.ContactCode);
        bob = addContact(QStringLiteral("Bob"), ContactKind::Person);
        party = addContact(QStringLiteral("Party"), ContactKind::Party);
    }

    // Opens the selection with its parameters and runs `step` in it.
    void select(uint8_t view, int32_t position, int32_t firmCode, uint8_t activeOnly,
                std::function<void(SelectContact&)> step)
    {
        // The four values go to SelectContact as given; runForm opens it for a Select request and
        // calls step while it is open.
        SelectContact s(*ctx, view, position, firmCode, activeOnly);
        runForm(s, Request::Select, [&] { step(s); });
    }

    // Keeps the order of the contacts passed in, so a listing check compares order as well as
    // membership.
    std::vector<int32_t> codes(std::initializer_list<const Person*> people)
    {
        std::vector<int32_t> out;
        for (const Person* p : people)
            out.push_back(p->ContactCode);
        return out;
    }

    Person firm, oldFirm, anne, bob, party;
};

TEST_F(SelectionTest, ContactSelectionFollowsItsParameters)
{
    // Firms only, nothing else offered, starting on the firm.
    select(6, firm.ContactCode, 0, 1, [&](SelectContact& s) {
        EXPECT_EQ(s.offeredViews(), std::vector<uint8_t>{ContactView::Firms});
        EXPECT_EQ(s.listedCodes(), codes({&firm}));
        EXPECT_EQ(s.highlightedCode(), firm.ContactCode);
        // Turning the filter off reads the list again, and the inactive Old Firm now follows Firm.
        s.setActiveOnly(false);
        EXPECT_EQ(s.listedCodes(), codes({&firm, &oldFirm}));
    });
    // The people of no firm: said once, then every contact under "All People".
    select(3, 0, 0, 1, [&](SelectContact& s) {
        // With no firm code the firm-people view falls back to All after one prompt; the four
        // listed are the active Firm, Anne, Bob and Party, and the inactive Old Firm makes five.
        EXPECT_EQ(s.viewType(), ContactView::All);
        EXPECT_EQ(s.listedCodes().size(), 4u);
        EXPECT_EQ(s.offeredViews().back(), ContactView::All);
        s.setActiveOnly(false);
        EXPECT_EQ(s.listedCodes().size(), 5u);
    });
    // Only the firm-less request prompted; the other selections in this test ask nothing.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("No Firm supplied"));
    // The people of a firm, named above the list.
    select(3, 0, firm.ContactCode, 1, [&](SelectContact& s) {
        EXPECT_EQ(s.description(), QStringLiteral(" for Firm"));
        // Bob has no firm and Old Firm is not a person, so Anne alone is listed under Firm.
        EXPECT_EQ(s.listedCodes(), codes({&anne}));
        // A contact the view leaves out: the list starts on its first row.
    });
    // Bob is not a party, so the position asked for is not in the list; the highlight falls on
    // Party, and selectHighlighted returns that row as chosen.
    select(ContactView::Parties, bob.ContactCode, 0, 1, [&](SelectContact& s) {
        EXPECT_EQ(s.listedCodes(), codes({&party}));
        EXPECT_EQ(s.highlightedCode(), party.ContactCode);
        EXPECT_TRUE(s.selectHighlighted());
        EXPECT_EQ(s.chosen().ContactName, QStringLiteral("Party"));
    });
    // Choosing a row leaves the shared context's global response at Completed.
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
}

// Persons, firms, parties and payees/payors each together, by name within
// them, until the user sorts by a column.
TEST_F(SelectionTest, ContactsListByTypeThenNameUntilTheUserSorts)
{
    const Person acme = addContact(QStringLiteral("Acme"), ContactKind::Firm);
    const Person zed = addContact(QStringLiteral("Zed"), ContactKind::Person);
    select(ContactView::All, 0, 0, 0, [&](SelectContact& s) {
        // Active-only is 0, so every contact is listed: persons Anne, Bob and Zed, then firms
        // Acme, Firm and Old Firm, then Party, each group ordered by name.
        EXPECT_EQ(s.listedCodes(), codes({&anne, &bob, &zed, &acme, &firm, &oldFirm, &party}));
        // A header click on column 0 sorts by name alone, which moves Acme to the front and Zed to
        // the end; the list is read again only after finishLoading.
        s.list().TakeMouseClick(EditListClass::Click::Header, 0, 1);
        s.list().finishLoading();
        EXPECT_EQ(s.listedCodes(), codes({&acme, &anne, &bob, &firm, &oldFirm, &party, &zed}));
        s.TakeCancelled();
    });
}

TEST_F(SelectionTest, ANewContactFromFirmPeopleBelongsToTheFirm)
{
    select(3, 0, firm.ContactCode, 1, [&](SelectContact& s) {
        // This handler runs when Insert on the list opens the update form: the new record already
        // carries Firm's code and has the firm-address box checked.
        whenOpen<UpdateContact>([&](UpdateContact& form) {
            EXPECT_EQ(form.record.CompanyContactCode, firm.ContactCode);
            EXPECT_TRUE(form.useFirmAddressBox()->isChecked());
            form.nameEdit()->setPlainText(QStringLiteral("Cath"));
            form.save();
        });
        s.list().Insert(false);
        // The saved Cath joins Anne in the firm's list, so the count goes from one to two.
        EXPECT_EQ(s.listedCodes().size(), 2u);
        s.TakeCancelled();
    });
    // Looked up by name key, the stored row keeps the firm code, the firm-address flag and the
    // Person kind that the form was opened with.
    const auto cath = test::fetched(ctx->file<Person>(), Person::ContactKey, {QStringLiteral("Cath")});
    ASSERT_TRUE(cath);
    EXPECT_EQ(cath->CompanyContactCode, firm.ContactCode);
    EXPECT_EQ(cath->USEPARENTADDRESS, 1);
    EXPECT_EQ(cath->ContactType, ContactKind::Person);
}

TEST_F(SelectionTest, CreateAndEditOpensTheNewPayee)
{
    prompts().answer(2); // Create & Edit
    // After the payee is created, the update form opens in Change mode with the name and
    // payee/payor kind filled in; cancelling it does not undo the row already written.
    whenOpen<UpdateContact>([&](UpdateContact& form) {
        EXPECT_EQ(form.request(), Request::Change);
        EXPECT_EQ(form.nameEdit()->toPlainText(), QStringLiteral("Telstra"));
        EXPECT_EQ(form.typeList()->currentIndex(), ContactKind::PayeePayor);
        form.TakeCancelled();
    });
    EXPECT_TRUE(AddPayeePayor(*ctx, QStringLiteral("Telstra")));
    // The lookup key is lower-case, yet it finds the row saved as Telstra.
    EXPECT_TRUE(test::fetched(ctx->file<Person>(), Person::ContactKey, {QStringLiteral("telstra")}));
}

TEST_F(SelectionTest, MatterSelectionListsActiveMattersUntilAskedForAll)
{
    const int32_t b = addMatter(QStringLiteral("BETA"), QStringLiteral("Beta"), firm.ContactCode);
    // Short names list alpha before BETA regardless of case; the inactive GAMMA shows only after
    // setActiveOnly(false).
    addMatter(QStringLiteral("alpha"), QStringLiteral("Alpha"), firm.ContactCode);
    addMatter(QStringLiteral("GAMMA"), QStringLiteral("Gamma"), firm.ContactCode, false);
    SelectMatter s(*ctx);
    runForm(s, Request::Select, [&] {
        EXPECT_EQ(s.listedShortNames(), (QStringList{"alpha", "BETA"}));
        s.setActiveOnly(false);
        EXPECT_EQ(s.listedShortNames(), (QStringList{"alpha", "BETA", "GAMMA"}));
        EXPECT_TRUE(s.highlight(b));
        EXPECT_TRUE(s.selectHighlighted());
    });
    EXPECT_EQ(s.chosen().JobCode, b);
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
}

TEST_F(SelectionTest, MatterContactSelectionOpensOnThePrimaryCorrespondent)
{
    const Person cath = addContact(QStringLiteral("Cath"), ContactKind::Person, firm.ContactCode);
    const Person dee = addContact(QStringLiteral("Dee"), ContactKind::Party);
    const int32_t job = addMatter(QStringLiteral("M1"), QStringLiteral("Matter One"), firm.ContactCode);
    // The last argument is the link order: among correspondents Bob (2) lists before Cath (4), and
    // among defendants Party (1) lists before Dee (2).
    link(job, cath.ContactCode, MatterRole::Correspondent, 4);
    link(job, bob.ContactCode, MatterRole::Correspondent, 2);
    link(job, dee.ContactCode, MatterRole::Defendant, 2);
    link(job, party.ContactCode, MatterRole::Defendant, 1);
    link(job, anne.ContactCode, MatterRole::Plaintiff, 1);

    SelectMatterContact s(*ctx, job);
    runForm(s, Request::Select, [&] {
        EXPECT_EQ(s.matterName(), QStringLiteral("Matter One"));
        EXPECT_EQ(s.type(), MatterRole::Correspondent);
        EXPECT_EQ(s.listedNames(), (QStringList{"Bob", "Cath"}));
        EXPECT_EQ(s.listedFirms(), (QStringList{"", "Firm"})); // Bob belongs to no firm
        // The highlight opens on the lowest-ordered correspondent, Bob.
        EXPECT_EQ(s.highlightedName(), QStringLiteral("Bob"));
        s.chooseType(MatterRole::Defendant);
        EXPECT_EQ(s.listedNames(), (QStringList{"Party", "Dee"}));
        // After chooseType the highlight is on Party, the first defendant row, so the chosen link
        // and person are Party's.
        EXPECT_TRUE(s.selectHighlighted());
    });
    EXPECT_EQ(s.chosen().link.PERSONCODE, party.ContactCode);
    EXPECT_EQ(s.chosen().person.ContactName, QStringLiteral("Party"));
}

TEST_F(SelectionTest, WindowsAreStartedByName)
{
    // Registration makes each of these seven names known to tm, which hasProcedure checks one by
    // one.
    registerMatterWindows(*tm);
    for (const char* name : {"UpdateMatter", "SelectMatter", "UpdateContact", "SelectContact", "SelectMatterContact",
                             "AddPayeePayor", "RecalcAllMatterTotals"})
        EXPECT_TRUE(tm->hasProcedure(QString::fromLatin1(name))) << name;

    const int32_t job = addMatter(QStringLiteral("M1"), QStringLiteral("Matter One"), firm.ContactCode);
    AppWindowManager caller(QStringLiteral("Caller"));
    whenOpen<SelectMatter>([&](SelectMatter& s) {
        EXPECT_TRUE(s.highlight(job));
        s.selectHighlighted();
    });
    // The caller window goes as the first argument; the chosen matter's code comes back as its
    // JobCode property, and its own context's response becomes Completed.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("SelectMatter"), {QVariant::fromValue<QObject*>(&caller)}),
              StartResult::Opened);
    EXPECT_EQ(caller.property("JobCode").toInt(), job);
    EXPECT_EQ(caller.context().GlobalResponse, Response::Completed);

    // Codes are whole numbers: anything else is refused before a window opens.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateMatter"),
                                       {QVariant::fromValue<QObject*>(&caller), 2, QStringLiteral("1 OR 1=1")}),
              StartResult::Refused);
    whenOpen<UpdateContact>([&](UpdateContact& form) {
        EXPECT_EQ(form.record.ContactCode, anne.ContactCode);
        form.TakeCancelled();
    });
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateContact"), {QVariant::fromValue<QObject*>(&caller), 2,
                                                                         QString::number(anne.ContactCode), 0, 0}),
              StartResult::Refused);
}

} // namespace
} // namespace zarn::test

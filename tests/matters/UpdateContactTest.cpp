/*
 * Exercises UpdateContact, the form that adds, changes, duplicates and views one Person row. Each
 * test checks the form's widgets while runForm holds it open, then reads the stored row back
 * through test::fetched. SetUp adds a firm with phone and fax numbers and a second firm. Tests
 * that pick a firm queue a SelectContact handler with whenOpen before calling chooseFirm, and
 * queue prompt answers before the question they answer. The constructor takes the record, a firm
 * code and a kind; a non-zero firm code makes a new contact start under that firm.
 */
#include "matters/UpdateContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dictionary/WriteTransaction.h"
#include "matters/ContactRules.h"
#include "matters/ContactSelection.h"
#include "matters/SelectContact.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

class UpdateContactTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        // A context of its own writes the firm inside its own transaction, so the row is committed
        // before any test opens a form on the shared context.
        ThreadContext own;
        Person f = own.file<Person>().prime();
        f.ContactName = QStringLiteral("Firm & Co");
        f.ContactType = ContactKind::Firm;
        // Phone and Fax are set because the firm-address tests expect these numbers to be shown on
        // a person's form once this firm is linked.
        f.Phone = QStringLiteral("07 3000 1000");
        f.Fax = QStringLiteral("07 3000 1001");
        WriteTransaction tx(own);
        EXPECT_TRUE(own.file<Person>().insert(f).isOk());
        EXPECT_TRUE(tx.commit().isOk());
        firm = f;
        // Other Firm lets a test switch a person from one firm to another.
        otherFirm = addContact(QStringLiteral("Other Firm"), ContactKind::Firm);
    }

    // Sets the type list, then calls typeChosen itself, so the form's reaction to the kind runs
    // whether or not setting the index triggers it.
    static void chooseType(UpdateContact& form, uint8_t type)
    {
        form.typeList()->setCurrentIndex(type);
        form.typeChosen();
    }

    Person firm, otherFirm;
};

TEST_F(UpdateContactTest, ADuplicateStartsAsACopyUnderANewNumber)
{
    Person source = addContact(QStringLiteral("Jane Doe"), ContactKind::Party);
    source.Phone = QStringLiteral("02 9999 0000");
    UpdateContact form(*ctx, Person{}, 0, ContactKind::Person);
    // duplicateOf copies the source before the form runs. The name, the Party kind and the phone
    // carry over, even though the form was built for a Person, while the record gets a different
    // code.
    form.duplicateOf(source);
    runForm(form, Request::Insert, [&] {
        EXPECT_EQ(form.nameEdit()->toPlainText(), QStringLiteral("Jane Doe"));
        EXPECT_EQ(form.typeList()->currentIndex(), ContactKind::Party);
        EXPECT_EQ(form.field(QStringLiteral("Phone"))->text(), QStringLiteral("02 9999 0000"));
        EXPECT_NE(form.record.ContactCode, source.ContactCode);
        form.cancelButton()->click();
    });
}

TEST_F(UpdateContactTest, ANewContactOfAFirmUsesItsAddress)
{
    // Party is asked for, yet the form opens as Person: for a new contact, the firm code passed in
    // decides its kind.
    UpdateContact form(*ctx, Person{}, firm.ContactCode, ContactKind::Party);
    runForm(form, Request::Insert, [&] {
        EXPECT_EQ(form.typeList()->currentIndex(), ContactKind::Person);
        EXPECT_TRUE(form.activeBox()->isChecked());
        EXPECT_EQ(form.firmNameEdit()->text(), QStringLiteral("Firm & Co"));
        EXPECT_TRUE(form.useFirmAddressBox()->isChecked());
        EXPECT_TRUE(form.useFirmAddressBox()->isEnabled());
        // With the firm's address in use, the address tab is hidden and the firm's own numbers are
        // shown beside the fields instead.
        EXPECT_FALSE(form.addressTabShown());
        EXPECT_FALSE(form.firmNumber(QStringLiteral("Phone"))->isHidden());
        EXPECT_EQ(form.firmNumber(QStringLiteral("Phone"))->text(), QStringLiteral("07 3000 1000"));
        form.nameEdit()->setPlainText(QStringLiteral("Anne Person"));
        // Fields are reached by name, so the practising certificate number goes through the same
        // path as the phone.
        form.field(QStringLiteral("PRACTICINGCERTIFICATENO"))->setText(QStringLiteral("PC-1234"));
        EXPECT_TRUE(form.save());
    });
    // Read back by code key, using the code the form gave the new record during save.
    const auto stored = test::fetched(ctx->file<Person>(), Person::CodeKey, {form.record.ContactCode});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ContactName, QStringLiteral("Anne Person"));
    EXPECT_EQ(stored->CompanyContactCode, firm.ContactCode);
    EXPECT_EQ(stored->USEPARENTADDRESS, 1);
    EXPECT_EQ(stored->PRACTICINGCERTIFICATENO, QStringLiteral("PC-1234"));

    // Shown again when the form reopens.
    UpdateContact again(*ctx, *stored, 0, 0);
    runForm(again, Request::Change, [&] {
        EXPECT_EQ(again.field(QStringLiteral("PRACTICINGCERTIFICATENO"))->text(), QStringLiteral("PC-1234"));
        again.cancelButton()->click();
    });
}

// Notes pasted from mail hold non-breaking spaces, which the editor shows as
// plain ones: a save that changed another field keeps them as they were.
TEST_F(UpdateContactTest, NotesLeftAloneAreSavedAsTheyWereGiven)
{
    // The text mixes a U+00A0 space and a CRLF break; both must come back character for character
    // although only Phone is edited.
    const QString notes = QStringLiteral("Meets at 10\u00a0am.\r\nRing first.");
    Person p = addContact(QStringLiteral("Noted Person"), ContactKind::Person);
    p.Notes = notes;
    // Written straight through the file before the form opens, so the form reads the notes as
    // stored.
    ASSERT_TRUE(ctx->file<Person>().update(p).isOk());
    UpdateContact form(*ctx, *test::fetched(ctx->file<Person>(), Person::CodeKey, {p.ContactCode}), 0, 0);
    runForm(form, Request::Change, [&] {
        form.field(QStringLiteral("Phone"))->setText(QStringLiteral("07 3000 2000"));
        EXPECT_TRUE(form.save());
    });
    const auto stored = test::fetched(ctx->file<Person>(), Person::CodeKey, {p.ContactCode});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Phone, QStringLiteral("07 3000 2000"));
    EXPECT_EQ(stored->Notes, notes);
}

TEST_F(UpdateContactTest, TheTypeRuleFollowsTheKindChosen)
{
    const Person anne = addContact(QStringLiteral("Anne"), ContactKind::Person, firm.ContactCode);
    // Opened with USEPARENTADDRESS set, so the address tab starts hidden and the contact group
    // enabled.
    Person withAddress = anne;
    withAddress.USEPARENTADDRESS = 1;
    UpdateContact form(*ctx, withAddress, 0, 0);
    runForm(form, Request::Change, [&] {
        EXPECT_TRUE(form.contactGroup()->isEnabled());
        EXPECT_FALSE(form.addressTabShown());

        // Choosing Firm drops the firm link, its name and the firm-address flag, disables the
        // contact group and shows the address tab.
        chooseType(form, ContactKind::Firm);
        EXPECT_FALSE(form.contactGroup()->isEnabled());
        EXPECT_EQ(form.record.CompanyContactCode, 0);
        EXPECT_TRUE(form.firmNameEdit()->text().isEmpty());
        EXPECT_FALSE(form.useFirmAddressBox()->isChecked());
        EXPECT_TRUE(form.addressTabShown());

        // PayeePayor also disables the contact group, and Party enables it again.
        chooseType(form, ContactKind::PayeePayor);
        EXPECT_FALSE(form.contactGroup()->isEnabled());
        chooseType(form, ContactKind::Party);
        EXPECT_TRUE(form.contactGroup()->isEnabled());

        // Back to Firm before saving, so the stored row has firm code 0 and flag 0 even though the
        // record opened with flag 1.
        chooseType(form, ContactKind::Firm);
        EXPECT_TRUE(form.save());
    });
    const Person stored = *test::fetched(ctx->file<Person>(), Person::CodeKey, {anne.ContactCode});
    EXPECT_EQ(stored.ContactType, ContactKind::Firm);
    EXPECT_EQ(stored.CompanyContactCode, 0);
    EXPECT_EQ(stored.USEPARENTADDRESS, 0);
}

TEST_F(UpdateContactTest, AFirmThatIsGoneIsLetGoAtOpening)
{
    Person lost = addContact(QStringLiteral("Lost"), ContactKind::Person);
    // The code names no stored contact, so the form clears it when it opens, disables the
    // firm-address box and hides the firm's numbers.
    lost.CompanyContactCode = 99999;
    UpdateContact form(*ctx, lost, 0, 0);
    runForm(form, Request::Change, [&] {
        EXPECT_EQ(form.record.CompanyContactCode, 0);
        EXPECT_FALSE(form.useFirmAddressBox()->isEnabled());
        EXPECT_TRUE(form.firmNumber(QStringLiteral("Phone"))->isHidden());
        EXPECT_TRUE(form.firmNameEdit()->text().isEmpty());
        form.cancelButton()->click();
    });
}

TEST_F(UpdateContactTest, ChoosingAFirmAsksAboutItsAddress)
{
    const Person anne = addContact(QStringLiteral("Anne"), ContactKind::Person);
    UpdateContact form(*ctx, anne, 0, 0);
    runForm(form, Request::Change, [&] {
        // An unsaved edit made first, to show that choosing or cancelling a firm leaves typed
        // fields alone.
        form.field(QStringLiteral("Title"))->setText(QStringLiteral("Typed, not saved"));

        // Cancelling the selection leaves what was typed.
        whenOpen<SelectContact>([&](SelectContact& s) {
            EXPECT_EQ(s.offeredViews(), std::vector<uint8_t>{ContactView::Firms});
            s.TakeCancelled();
        });
        // The cancelled selection changes nothing: no firm is linked and the title is kept.
        form.chooseFirm();
        EXPECT_EQ(form.field(QStringLiteral("Title"))->text(), QStringLiteral("Typed, not saved"));
        EXPECT_EQ(form.record.CompanyContactCode, 0);

        whenOpen<SelectContact>([&](SelectContact& s) {
            EXPECT_TRUE(s.highlight(firm.ContactCode));
            s.selectHighlighted();
        });
        // No is queued for the address question that follows a chosen firm. The firm is still
        // linked, the box stays unchecked but enabled, and the firm's fax is shown.
        prompts().answer(Button::No);
        form.chooseFirm();
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Address"));
        EXPECT_EQ(prompts().messages().front().text,
                  QStringLiteral("Do you want to use the firm's address for this contact?"));
        EXPECT_EQ(prompts().messages().front().defaultButton, Button::Yes);
        EXPECT_EQ(form.record.CompanyContactCode, firm.ContactCode);
        EXPECT_FALSE(form.useFirmAddressBox()->isChecked());
        EXPECT_TRUE(form.useFirmAddressBox()->isEnabled());
        EXPECT_EQ(form.firmNumber(QStringLiteral("Fax"))->text(), QStringLiteral("07 3000 1001"));

        // The selection starts on the current firm.
        whenOpen<SelectContact>([&](SelectContact& s) {
            // The second selection starts highlighted on the firm already linked.
            EXPECT_EQ(s.highlightedCode(), firm.ContactCode);
            EXPECT_TRUE(s.highlight(otherFirm.ContactCode));
            s.selectHighlighted();
        });
        // Yes this time checks the box, hides the address tab and replaces the firm name with
        // Other Firm's.
        prompts().answer(Button::Yes);
        form.chooseFirm();
        EXPECT_TRUE(form.useFirmAddressBox()->isChecked());
        EXPECT_FALSE(form.addressTabShown());
        EXPECT_EQ(form.firmNameEdit()->text(), QStringLiteral("Other Firm"));
        EXPECT_TRUE(form.save());
    });
    // The stored row keeps the typed title alongside the new firm and the flag.
    const Person stored = *test::fetched(ctx->file<Person>(), Person::CodeKey, {anne.ContactCode});
    EXPECT_EQ(stored.CompanyContactCode, otherFirm.ContactCode);
    EXPECT_EQ(stored.USEPARENTADDRESS, 1);
    EXPECT_EQ(stored.Title, QStringLiteral("Typed, not saved"));
}

TEST_F(UpdateContactTest, SaveChecksKeepTheFormOpen)
{
    UpdateContact form(*ctx, Person{}, 0, ContactKind::Party);
    const Response r = runForm(form, Request::Insert, [&] {
        // An empty name refuses the save, and the message explaining why is recorded.
        EXPECT_FALSE(form.save());
        EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Contact Name"));
        EXPECT_EQ(prompts().messages().back().text, QStringLiteral("You must enter a name for the contact."));

        // A name over two lines is warned about but kept.
        form.nameEdit()->setPlainText(QStringLiteral("Pat\nParty"));
        // A two-line name only sets the warning label; it does not block the save.
        EXPECT_EQ(form.warningLabel()->text(), QStringLiteral("Contact name is more than one line!"));
        // Using the firm's address with no firm linked is refused under the Contact Address title.
        form.useFirmAddressBox()->setChecked(true);
        EXPECT_FALSE(form.save());
        EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Contact Address"));

        form.useFirmAddressBox()->setChecked(false);
        // Same as street disables the postal group, and the save then passes.
        form.sameAsStreetBox()->setChecked(true);
        EXPECT_FALSE(form.postalGroup()->isEnabled());
        EXPECT_TRUE(form.save());
    });
    // A successful save makes runForm answer Completed.
    EXPECT_EQ(r, Response::Completed);
    const Person stored = *test::fetched(ctx->file<Person>(), Person::CodeKey, {form.record.ContactCode});
    EXPECT_EQ(stored.ContactName, QStringLiteral("Pat\nParty"));
    EXPECT_EQ(stored.ContactType, ContactKind::Party);
    // The name is stored with its line break intact, and the kind given to the constructor is
    // kept.
    EXPECT_EQ(stored.SAMEASSTREET, 1);
}

TEST_F(UpdateContactTest, AViewAnswersCancelledEvenOnSave)
{
    UpdateContact form(*ctx, firm, 0, 0);
    const Response r = runForm(form, Request::View, [&] {
        EXPECT_TRUE(form.nameEdit()->isReadOnly());
        // In View mode the fields are read-only, and pressing Save still makes the form answer
        // Cancelled.
        form.saveButton()->click();
    });
    EXPECT_EQ(r, Response::Cancelled);
}

} // namespace
} // namespace zarn::test

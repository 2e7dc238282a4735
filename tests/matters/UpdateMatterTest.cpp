/*
 * Exercises UpdateMatter, the form for one Matter row and its MatterContact links, through
 * MattersFixture. A countOf helper reads the data file over its own read-only SQLite connection.
 * Each test builds the form on a stored or empty matter and runs it with runForm. It then works
 * the form as a user would: fields, buttons, contact selections queued with choose, and answers
 * queued on prompts() before the question. The correspondent and party lists live in the form
 * until save, so tests check the stored links both while the form is open and after save or
 * cancel. Separate ThreadContexts change rows while a form is open, as another station or window
 * would.
 */
#include "matters/UpdateMatter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "costing/pricing/MatterTotals.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "matters/ContactSelection.h"
#include "matters/MatterContactsList.h"
#include "matters/SelectContact.h"
#include "platform/DateTime.h"
#include "tests/common/Decimals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

// One number SQL counts in the data file at `path`, through a connection of its own.
int64_t countOf(const QString& path, const QString& query)
{
    sqlite3* db = nullptr;
    // Stays -1 when the query returns no row or fails to prepare, so a failure can never read as a
    // count of zero.
    int64_t value = -1;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Only the first column of the first row is read, so the query must put its whole answer
    // there.
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // sqlite3_finalize accepts a null statement, so this runs on the failed-prepare path too.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

class UpdateMatterTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        // The firm is stored with the city Brisbane, which the solicitor field later shows after
        // the firm name.
        firm = addContact(QStringLiteral("Firm & Co"), 1, 0, true, QStringLiteral("Brisbane"));
        for (const char* n : {"Anne", "Bob", "Cath"})
            people.push_back(addContact(QString::fromLatin1(n), 0, firm.ContactCode));
        // Also of the firm, but never linked by storedMatter, so adding him is always a new link.
        other = addContact(QStringLiteral("Dan Elsewhere"), 0, firm.ContactCode);
        defendant = addContact(QStringLiteral("Dee Defendant"), 2);
        // A second firm that tests choose as a party's solicitor.
        acting = addContact(QStringLiteral("Acting Firm"), 1);
    }

    // A stored matter that passes every check, with two correspondents.
    int32_t storedMatter(const QString& shortName = QStringLiteral("M1"))
    {
        ThreadContext own;
        Matter m = own.file<Matter>().prime();
        m.ShortName = shortName;
        // For example "M1" gives "Matter One" and "PARTY" gives "PARTY Matter", which is the name
        // messages use.
        m.Matter =
            shortName == QLatin1String("M1") ? QStringLiteral("Matter One") : shortName + QStringLiteral(" Matter");
        m.FirmCode = firm.ContactCode;
        m.Active = 1;
        m.RatePerHour = dec("300");
        m.RatePerDay = dec("2000");
        m.FIXEDRATE = dec("100");
        // A fee agreement date is set so saving asks no costs-agreement question; the new-matter
        // test leaves it empty and has to answer one.
        m.FEEAGREEMENTDATE = DateTime::fromYmd(2024, 2, 1);
        WriteTransaction tx(own);
        EXPECT_TRUE(own.file<Matter>().insert(m).isOk());
        EXPECT_TRUE(tx.commit().isOk());
        // Anne at order 1 and Bob at order 2, both with role 0, are the links that linked(job, 0)
        // reads back.
        link(m.JobCode, people[0].ContactCode, 0, 1);
        link(m.JobCode, people[1].ContactCode, 0, 2);
        return m.JobCode;
    }

    // Chooses a contact in the selection about to open.
    static void choose(int32_t code, uint8_t expectedView = 255)
    {
        whenOpen<SelectContact>([code, expectedView](SelectContact& s) {
            // 255 means no view is expected, so the check on the opening view is skipped.
            if (expectedView != 255) {
                EXPECT_EQ(s.viewType(), expectedView);
            }
            EXPECT_TRUE(s.highlight(code));
            EXPECT_TRUE(s.selectHighlighted());
        });
    }

    Person firm, other, defendant, acting;
    std::vector<Person> people;
};

TEST_F(UpdateMatterTest, ANewMatterStartsFromThePracticeSettings)
{
    {
        // The settings row is changed in its own scope so its transaction commits before the form
        // reads the defaults.
        System s = *test::allRows(ctx->file<System>()).begin();
        s.GSTType = GST::Inclusive;
        s.HOURLYBASERATE = dec("350.00");
        s.DAILYBASERATE = dec("2800.00");
        WriteTransaction tx(*ctx);
        ASSERT_TRUE(ctx->file<System>().update(s).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    UpdateMatter form(*ctx, Matter{});
    runForm(form, Request::Insert, [&] {
        EXPECT_EQ(form.actionText(), QStringLiteral("Record will be Added"));
        // The rates come from the settings just written: 350.00 shown as 350 and 2800.00 as 2800.
        EXPECT_EQ(form.perHourField()->value(), dec("350"));
        EXPECT_EQ(form.perDayField()->value(), dec("2800"));
        EXPECT_TRUE(form.gstButton(GST::Inclusive)->isChecked());
        // Inclusive GST leaves the disbursement GST box disabled, and time billing leaves the
        // fixed price disabled.
        EXPECT_FALSE(form.chargeDisbursementGstBox()->isEnabled());
        EXPECT_TRUE(form.billingButton(QStringLiteral("T"))->isChecked());
        EXPECT_FALSE(form.fixedPriceField()->isEnabled());
        EXPECT_TRUE(form.activeBox()->isChecked());
        EXPECT_EQ(form.dateField()->date(), DateTime::today());
        EXPECT_EQ(form.solicitorEdit()->text(),
                  QStringLiteral("Click button to select Instructing Solicitor/Direct Brief --->>"));
        EXPECT_GE(form.lookupList(QStringLiteral("Matter Type"))->findText(QStringLiteral("Civil")), 0);
        EXPECT_GE(form.lookupList(QStringLiteral("Client Status"))->findText(QStringLiteral("Plaintiff")), 0);

        form.matterEdit()->setText(QStringLiteral("Brown v Green"));
        form.shortNameEdit()->setText(QStringLiteral("BROWN"));
        form.lookupList(QStringLiteral("Court"))->setCurrentText(QStringLiteral("High Court"));
        // The solicitor selection must open on the Firms view; the field then shows the firm name
        // and city.
        choose(firm.ContactCode, ContactView::Firms);
        form.selectSolicitor();
        EXPECT_EQ(form.solicitorEdit()->text(), QStringLiteral("Firm & Co - Brisbane"));
        prompts().answer(Button::Yes); // no costs agreement date: correct
        EXPECT_TRUE(form.save());
    });
    // Exactly one matter is written, and the form's record now carries the stored row's code.
    ASSERT_EQ(matters().size(), 1u);
    const Matter saved = matters().front();
    EXPECT_EQ(form.record.JobCode, saved.JobCode);
    EXPECT_EQ(saved.ShortName, QStringLiteral("BROWN"));
    EXPECT_EQ(saved.FirmCode, firm.ContactCode);
    EXPECT_EQ(saved.GSTType, GST::Inclusive);
    EXPECT_EQ(saved.RatePerHour, dec("350"));
    EXPECT_EQ(saved.Court, QStringLiteral("High Court"));
    EXPECT_EQ(saved.Date, DateTime::today());
    EXPECT_EQ(saved.BillingMethod, QStringLiteral("T"));
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
}

TEST_F(UpdateMatterTest, AnEmptyLookupTableGetsItsDefaults)
{
    {
        WriteTransaction tx(*ctx);
        // Every lookup row is removed in one transaction, leaving the table empty before the form
        // opens.
        for (const Lookups& l : test::rowsOf(ctx->file<Lookups>(), Lookups::LookupKey))
            ASSERT_TRUE(ctx->file<Lookups>().remove(l).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    UpdateMatter form(*ctx, Matter{});
    runForm(form, Request::Insert, [&] {
        EXPECT_GE(form.lookupList(QStringLiteral("Court"))->findText(QStringLiteral("Supreme Court")), 0);
        form.cancelButton()->click();
    });
    // The defaults are written when the form opens, so they remain even though the form was
    // cancelled and no matter was stored.
    EXPECT_GT(test::counted(ctx->file<Lookups>()), 0);
    EXPECT_TRUE(matters().empty());
}

TEST_F(UpdateMatterTest, AFailedCheckKeepsTheFormOpen)
{
    UpdateMatter form(*ctx, Matter{});
    const Response r = runForm(form, Request::Insert, [&] {
        // An empty form fails on the matter name first, with a single message, and stays open.
        EXPECT_FALSE(form.save());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Matter Name"));
        form.cancelButton()->click();
    });
    EXPECT_EQ(r, Response::Cancelled);
    EXPECT_TRUE(matters().empty());
}

TEST_F(UpdateMatterTest, ChangedRatesOrGstTypeAreReported)
{
    const int32_t job = storedMatter();
    const struct {
        const char* what;
        std::function<void(UpdateMatter&)> edit;
        bool reported;
    } cases[] = {
        {"GST type only", [](UpdateMatter& f) { f.gstButton(GST::Inclusive)->click(); }, true},
        {"daily rate", [](UpdateMatter& f) { f.perDayField()->setValue(dec("2100")); }, true},
        {"fixed price only", [](UpdateMatter& f) { f.fixedPriceField()->setValue(dec("999")); }, false},
        {"billing method only", [](UpdateMatter& f) { f.billingButton(QStringLiteral("S"))->click(); }, false},
    };
    // The cases share one stored matter, so each starts from the rates and GST type the previous
    // case saved.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            EXPECT_EQ(form.actionText(), QStringLiteral("Record will be Changed"));
            c.edit(form);
            EXPECT_TRUE(form.save());
        });
        QStringList titles;
        for (const PromptMessage& p : prompts().messages())
            titles << p.title;
        // Only a change of GST type or of the hourly or daily rate brings Rates Changed; a changed
        // fixed price or billing method saves silently.
        EXPECT_EQ(titles, c.reported ? QStringList{"Rates Changed"} : QStringList{});
    }
    // One more edit, the hourly rate, returns its first message so the full text can be compared
    // after the form has closed.
    const PromptMessage shown = [&] {
        prompts().clear();
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            form.perHourField()->setValue(dec("1"));
            form.save();
        });
        return prompts().messages().front();
    }();
    EXPECT_EQ(shown.text, QStringLiteral("You have changed the billing rates for this matter.||This will NOT change "
                                         "existing time entries!||If you want to change existing time entries, go to "
                                         "the Time & Billing window for this matter,|then on the Tools menu select "
                                         "Re-calc Time Entries."));
    // The message only informs: the new hourly rate is still stored.
    EXPECT_EQ(matter(job)->RatePerHour, dec("1"));
}

TEST_F(UpdateMatterTest, GstTypeAndBillingMethodEnableTheirFields)
{
    UpdateMatter form(*ctx, Matter{});
    runForm(form, Request::Insert, [&] {
        // GST Free shows its own message and enables the disbursement GST box, unchecked.
        form.gstButton(GST::Free)->click();
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("GST Free"));
        EXPECT_TRUE(form.chargeDisbursementGstBox()->isEnabled());
        EXPECT_FALSE(form.chargeDisbursementGstBox()->isChecked());
        form.chargeDisbursementGstBox()->setChecked(true);
        // Leaving GST Free both disables and clears the box, even though it had been checked.
        form.gstButton(GST::Exclusive)->click();
        EXPECT_FALSE(form.chargeDisbursementGstBox()->isEnabled());
        EXPECT_FALSE(form.chargeDisbursementGstBox()->isChecked());

        // Fixed billing enables the price field; the other method disables it but keeps 500 in it.
        form.billingButton(QStringLiteral("F"))->click();
        EXPECT_TRUE(form.fixedPriceField()->isEnabled());
        form.fixedPriceField()->setValue(dec("500"));
        form.billingButton(QStringLiteral("P"))->click();
        EXPECT_FALSE(form.fixedPriceField()->isEnabled());
        EXPECT_EQ(form.fixedPriceField()->value(), dec("500")); // kept while disabled
        prompts().answer(Button::Yes);                          // the changes are given up
        form.cancelButton()->click();
    });
}

TEST_F(UpdateMatterTest, CorrespondentsAreAddedReorderedAndRemovedAtSave)
{
    const int32_t job = storedMatter();
    UpdateMatter form(*ctx, *matter(job));
    runForm(form, Request::Change, [&] {
        MatterContactsList& list = *form.correspondents();
        EXPECT_EQ(list.shownNames(), (QStringList{"Anne", "Bob"}));

        // The people of the matter's firm are offered.
        whenOpen<SelectContact>([&](SelectContact& s) {
            EXPECT_EQ(s.viewType(), ContactView::FirmPeople);
            EXPECT_EQ(s.description(), QStringLiteral(" for Firm & Co"));
            EXPECT_TRUE(s.highlight(people[2].ContactCode));
            s.selectHighlighted();
        });
        list.addContact();
        // Cath is appended at place 3 and selected; as the last row she can move up but not down.
        EXPECT_EQ(list.shownNames(), (QStringList{"Anne", "Bob", "Cath"}));
        EXPECT_EQ(list.selectedPlace(), 3);
        EXPECT_FALSE(list.downButton()->isEnabled());
        EXPECT_TRUE(list.upButton()->isEnabled());

        // Adding someone already in the list leaves it as it was and shows no message.
        choose(people[0].ContactCode); // already a correspondent: nothing happens
        list.addContact();
        EXPECT_EQ(list.shownNames(), (QStringList{"Anne", "Bob", "Cath"}));

        list.selectPlace(3);
        // Moving place 3 up swaps Cath and Bob, and the selection follows her to place 2.
        list.moveContact(true);
        EXPECT_EQ(list.shownNames(), (QStringList{"Anne", "Cath", "Bob"}));
        EXPECT_EQ(list.selectedPlace(), 2);

        // At place 1 the up button is disabled, and calling moveContact anyway shows a Move Up
        // message instead of moving.
        list.selectPlace(1);
        EXPECT_FALSE(list.upButton()->isEnabled());
        list.moveContact(true);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Move Up"));
        EXPECT_EQ(prompts().messages().back().text, QStringLiteral("This is the first item so it cannot be moved up."));
        list.selectPlace(3);
        list.moveContact(false);
        EXPECT_EQ(prompts().messages().back().text,
                  QStringLiteral("This is the last item so it cannot be moved down."));

        // Yes is queued for the removal's own question before removeContact asks it.
        prompts().answer(Button::Yes);
        list.selectPlace(1);
        list.removeContact();
        EXPECT_EQ(list.shownNames(), (QStringList{"Cath", "Bob"}));
        // Nothing is written while the form is open.
        EXPECT_EQ(linked(job, 0), (std::vector<int32_t>{people[0].ContactCode, people[1].ContactCode}));
        EXPECT_TRUE(form.save());
    });
    // After save the stored links follow the list, Cath then Bob; Anne's link is gone but her
    // contact row stays.
    EXPECT_EQ(linked(job, 0), (std::vector<int32_t>{people[2].ContactCode, people[1].ContactCode}));
    EXPECT_TRUE(test::fetched(ctx->file<Person>(), Person::CodeKey, {people[0].ContactCode})); // the contact stays
}

// The links live in the form until Save: adding, moving or removing one is
// typed work that Cancel asks about ("Changes will be lost!"), and Yes writes
// none of it. Links put back as they were leave nothing to ask about.
TEST_F(UpdateMatterTest, CancelAsksAboutEveryChangeOfTheLinksAndWritesNone)
{
    const int32_t job = storedMatter();
    // The exact question Cancel asks when links have changed; each case checks whether it
    // appeared.
    const QString changesLost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
    const struct {
        const char* what;
        std::function<void(UpdateMatter&)> edit;
        bool asked;
    } cases[] = {
        {"a correspondent added",
         [&](UpdateMatter& f) {
             choose(other.ContactCode);
             f.correspondents()->addContact();
         },
         true},
        {"a correspondent moved",
         [](UpdateMatter& f) {
             f.correspondents()->selectPlace(2);
             f.correspondents()->moveContact(true);
         },
         true},
        {"a correspondent removed",
         [](UpdateMatter& f) {
             prompts().answer(Button::Yes); // the removal's own question
             f.correspondents()->selectPlace(1);
             f.correspondents()->removeContact();
         },
         true},
        {"a party added",
         [&](UpdateMatter& f) {
             choose(defendant.ContactCode);
             f.parties()->addContact();
         },
         true},
        {"a correspondent moved and moved back",
         [](UpdateMatter& f) {
             f.correspondents()->selectPlace(2);
             f.correspondents()->moveContact(true);
             f.correspondents()->moveContact(false);
         },
         false},
    };
    // Each case opens a fresh form on the unchanged matter, since none of them writes; Yes is
    // queued only when the question is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        UpdateMatter form(*ctx, *matter(job));
        bool closed = false;
        runForm(form, Request::Change, [&] {
            c.edit(form);
            if (c.asked)
                prompts().answer(Button::Yes);
            form.cancelButton()->click();
            // Read inside the run, while the form still exists, to tell whether Cancel actually
            // closed it.
            closed = !form.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(prompts().shown().contains(changesLost), c.asked) << prompts().shown().join('\n').toStdString();
        // No queued answer may be left over, which fails if an expected question never came.
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_EQ(linked(job, 0), (std::vector<int32_t>{people[0].ContactCode, people[1].ContactCode}));
        // Role 1 links stay empty, so the party added in one case was not written either.
        EXPECT_TRUE(linked(job, 1).empty());
    }
}

TEST_F(UpdateMatterTest, APartyKeepsToItsTabAndTakesASolicitor)
{
    const int32_t job = storedMatter();
    UpdateMatter form(*ctx, *matter(job));
    runForm(form, Request::Change, [&] {
        MatterContactsList& parties = *form.parties();
        // Before a party type is chosen the list is empty, and its details and solicitor buttons
        // are disabled.
        EXPECT_TRUE(parties.shownNames().isEmpty());
        EXPECT_FALSE(parties.detailsButton()->isEnabled());
        EXPECT_FALSE(parties.solicitorButton()->isEnabled());

        parties.setPartyType(MatterRole::Defendant);
        // With Defendant chosen, the party selection opens on the Parties view.
        choose(defendant.ContactCode, ContactView::Parties);
        parties.addContact();
        EXPECT_EQ(parties.shownNames(), QStringList{"Dee Defendant"});
        // A one-row list does not move.
        parties.moveContact(true);
        EXPECT_TRUE(prompts().messages().empty());

        // The solicitor selection opens on Firms; afterwards the row shows the party name, a dash
        // and the solicitor's name.
        choose(acting.ContactCode, ContactView::Firms);
        parties.setSolicitor();
        EXPECT_EQ(parties.shownNames(), QStringList{"Dee Defendant - Acting Firm"});

        // Switching type shows only that type's rows; the Defendant row is kept and the
        // correspondents are untouched.
        parties.setPartyType(MatterRole::Plaintiff);
        EXPECT_TRUE(parties.shownNames().isEmpty());
        EXPECT_EQ(form.correspondents()->shownNames(), (QStringList{"Anne", "Bob"}));
        EXPECT_TRUE(form.save());
    });
    // The stored link is found by person, matter and role; it holds the solicitor's code and order
    // 1 as the first row of its type.
    const auto stored = test::fetched(ctx->file<MatterContact>(), MatterContact::PersonMatterKey,
                                      {defendant.ContactCode, job, MatterRole::Defendant});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SOLICITORCODE, acting.ContactCode);
    EXPECT_EQ(stored->Order, 1);

    UpdateMatter again(*ctx, *matter(job));
    runForm(again, Request::Change, [&] {
        MatterContactsList& parties = *again.parties();
        parties.setPartyType(MatterRole::Defendant);
        parties.selectPlace(1);
        // Removes the solicitor from the selected row only; the saved link then has solicitor code
        // 0.
        parties.removeSolicitor();
        EXPECT_EQ(parties.shownNames(), QStringList{"Dee Defendant"});
        EXPECT_TRUE(again.save());
    });
    EXPECT_EQ(test::fetched(ctx->file<MatterContact>(), MatterContact::PersonMatterKey,
                            {defendant.ContactCode, job, MatterRole::Defendant})
                  ->SOLICITORCODE,
              0);
}

TEST_F(UpdateMatterTest, ANewMattersContactsAreWrittenWithIt)
{
    UpdateMatter form(*ctx, Matter{});
    runForm(form, Request::Insert, [&] {
        form.matterEdit()->setText(QStringLiteral("New Matter"));
        form.shortNameEdit()->setText(QStringLiteral("NEW"));
        form.feeAgreementField()->setDate(DateTime::fromYmd(2025, 1, 2));
        form.perHourField()->setValue(dec("300"));
        form.perDayField()->setValue(dec("2000"));
        choose(firm.ContactCode);
        form.selectSolicitor();
        choose(people[1].ContactCode);
        form.correspondents()->addContact();
        choose(people[0].ContactCode);
        form.correspondents()->addContact();
        EXPECT_TRUE(form.save());
    });
    ASSERT_NE(form.record.JobCode, 0);
    EXPECT_EQ(linked(form.record.JobCode, 0), (std::vector<int32_t>{people[1].ContactCode, people[0].ContactCode}));
}

// Another station deletes what the form chose while it is open: the firm of
// a new matter, a person put on a matter, a party's solicitor, or the matter
// itself. Save names it as the form shows it, writes nothing (no row names a
// contact or matter that is gone), and the form stays open with what was typed.
TEST_F(UpdateMatterTest, ASaveNamesTheFirmPersonOrMatterDeletedMeanwhile)
{
    // Builds the text save is expected to show, filling in the kind of thing and the name the form
    // displays.
    const auto gone = [](const char* what, const QString& name) {
        return QStringLiteral("The %1 %2 has been deleted by another station. Nothing was saved.")
            .arg(QString::fromLatin1(what), name);
    };
    // Deletes a contact through a separate context after the form has chosen it, as another
    // station would.
    const auto removeContact = [](int32_t code) {
        ThreadContext other;
        const Status s = other.relate<Person>().remove(*test::fetched(other.file<Person>(), Person::CodeKey, {code}));
        ASSERT_TRUE(s) << s.message.toStdString();
    };
    const auto dangling = [this] {
        // Sums two counts over the raw file: matters whose non-zero FirmCode has no Firm row, and
        // links whose person, non-zero solicitor or matter is missing. The total must be 0 after
        // every case.
        return countOf(
            file->path(),
            QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM Matter m WHERE m.FirmCode <> 0 AND NOT EXISTS (SELECT 1 FROM Firm f "
                "WHERE f.ContactCode = m.FirmCode)) + (SELECT COUNT(*) FROM MatterContact c WHERE NOT EXISTS "
                "(SELECT 1 FROM Firm f WHERE f.ContactCode = c.PERSONCODE) OR (c.SOLICITORCODE <> 0 AND NOT "
                "EXISTS (SELECT 1 FROM Firm f WHERE f.ContactCode = c.SOLICITORCODE)) OR NOT EXISTS (SELECT 1 "
                "FROM Matter m WHERE m.JobCode = c.JobCode))"));
    };

    {
        SCOPED_TRACE("the firm of a new matter");
        const Person goneFirm = addContact(QStringLiteral("Aardvark Gone Chambers"), 1);
        UpdateMatter form(*ctx, Matter{});
        runForm(form, Request::Insert, [&] {
            form.matterEdit()->setText(QStringLiteral("Gone Firm Matter"));
            form.shortNameEdit()->setText(QStringLiteral("GONEFIRM1"));
            form.feeAgreementField()->setDate(DateTime::fromYmd(2025, 1, 2));
            form.perHourField()->setValue(dec("300"));
            form.perDayField()->setValue(dec("2000"));
            choose(goneFirm.ContactCode);
            form.selectSolicitor();
            // The firm is deleted after it was chosen, so only save can find it gone.
            removeContact(goneFirm.ContactCode);
            prompts().clear();
            // Save is refused with one message naming the firm as shown, and the typed short name
            // stays in the form.
            EXPECT_FALSE(form.save());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Contact Not Found"));
            EXPECT_EQ(prompts().messages().front().text, gone("contact", QStringLiteral("Aardvark Gone Chambers")));
            EXPECT_EQ(form.shortNameEdit()->text(), QStringLiteral("GONEFIRM1")); // typed work stays
            // Another firm chosen, the same form saves.
            choose(firm.ContactCode);
            form.selectSolicitor();
            EXPECT_TRUE(form.save());
        });
        // After a firm that still exists is chosen, the same form saves with the short name typed
        // earlier.
        EXPECT_EQ(form.record.FirmCode, firm.ContactCode);
        EXPECT_EQ(form.record.ShortName, QStringLiteral("GONEFIRM1"));
    }
    {
        SCOPED_TRACE("a person added to a matter");
        const int32_t job = storedMatter();
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            choose(people[2].ContactCode);
            form.correspondents()->addContact();
            // Cath is deleted after being added; save refuses and the list still shows her, so
            // Cancel needs a Yes.
            removeContact(people[2].ContactCode);
            prompts().clear();
            EXPECT_FALSE(form.save());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().text, gone("contact", QStringLiteral("Cath")));
            EXPECT_EQ(form.correspondents()->shownNames(), (QStringList{"Anne", "Bob", "Cath"}));
            prompts().answer(Button::Yes);
            form.cancelButton()->click();
        });
        // The stored links are unchanged, with Anne and Bob in their first order.
        EXPECT_EQ(linked(job, 0), (std::vector<int32_t>{people[0].ContactCode, people[1].ContactCode}));
    }
    {
        SCOPED_TRACE("a party's solicitor");
        const int32_t job = storedMatter(QStringLiteral("PARTY"));
        // A defendant link is stored first, so the party list has a row at place 1 to give a
        // solicitor.
        link(job, defendant.ContactCode, MatterRole::Defendant, 1);
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            MatterContactsList& parties = *form.parties();
            parties.setPartyType(MatterRole::Defendant);
            parties.selectPlace(1);
            choose(acting.ContactCode, ContactView::Firms);
            parties.setSolicitor();
            removeContact(acting.ContactCode);
            prompts().clear();
            EXPECT_FALSE(form.save());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().text, gone("contact", QStringLiteral("Acting Firm")));
            prompts().answer(Button::Yes);
            form.cancelButton()->click();
        });
        // The refused save left the stored link with no solicitor.
        EXPECT_EQ(test::fetched(ctx->file<MatterContact>(), MatterContact::PersonMatterKey,
                                {defendant.ContactCode, job, MatterRole::Defendant})
                      ->SOLICITORCODE,
                  0);
    }
    {
        SCOPED_TRACE("the matter itself");
        const int32_t job = storedMatter(QStringLiteral("GONEJOB"));
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            // An added correspondent gives the save a link to write for a matter that is then
            // removed.
            choose(other.ContactCode);
            form.correspondents()->addContact();
            {
                ThreadContext other;
                const Status s = other.relate<Matter>().remove(*matter(job));
                ASSERT_TRUE(s) << s.message.toStdString();
            }
            prompts().clear();
            EXPECT_FALSE(form.save());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Matter Not Found"));
            // The missing matter is named by its short name under its own title.
            EXPECT_EQ(prompts().messages().front().text, gone("matter", QStringLiteral("GONEJOB")));
            prompts().answer(Button::Yes);
            form.cancelButton()->click();
        });
    }
    EXPECT_EQ(dangling(), 0);
}

TEST_F(UpdateMatterTest, ASaveRefusedByTheFileWritesNothing)
{
    const int32_t job = storedMatter();
    UpdateMatter form(*ctx, *matter(job));
    const Response r = runForm(form, Request::Change, [&] {
        // A reference edit and a correspondent move, neither of which may be written once the save
        // is refused.
        form.referenceEdit()->setText(QStringLiteral("Mine"));
        form.correspondents()->selectPlace(2);
        form.correspondents()->moveContact(true);
        // Another window changes the matter after the form read it.
        {
            // A separate context changes the same matter's reference after the form read it, which
            // is what makes the form's save refused.
            ThreadContext other;
            Matter theirs = *test::fetched(other.file<Matter>(), Matter::CodeKey, {job});
            theirs.Reference = QStringLiteral("Theirs");
            WriteTransaction tx(other);
            ASSERT_TRUE(other.file<Matter>().update(theirs).isOk());
            ASSERT_TRUE(tx.commit().isOk());
        }
        // The save is refused with one exclamation prompt and the form stays open.
        EXPECT_FALSE(form.save());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().icon, Icon::Exclamation);
        prompts().answer(Button::Yes); // the refused changes are given up
        form.cancelButton()->click();
    });
    EXPECT_EQ(r, Response::Cancelled);
    // The other context's reference stays, and the moved link keeps its stored order.
    EXPECT_EQ(matter(job)->Reference, QStringLiteral("Theirs"));
    EXPECT_EQ(linked(job, 0), (std::vector<int32_t>{people[0].ContactCode, people[1].ContactCode}));
}

// Time recorded on the matter from another window while the form is open
// changes its totals, not the form's fields: the form still saves, and the
// totals stay as recomputed.
TEST_F(UpdateMatterTest, WorkRecordedMeanwhileDoesNotRefuseTheSave)
{
    // The current services are kept and put back after the form closes, because
    // installPricingServices changes the services() the fixture shares.
    const Services saved = services();
    installPricingServices(services());
    const int32_t job = storedMatter();
    UpdateMatter form(*ctx, *matter(job));
    const Response r = runForm(form, Request::Change, [&] {
        form.referenceEdit()->setText(QStringLiteral("Mine"));
        {
            ThreadContext other;
            // One fixed-quantity item of 100.00 plus 10.00 GST, 110.00 in all, is committed while
            // the form is open.
            WorkItems w = other.file<WorkItems>().prime();
            w.JobCode = job;
            w.QuantityType = QStringLiteral("F");
            w.Price = dec("100.00");
            w.GST = dec("10.00");
            w.PriceIncGST = dec("110.00");
            WriteTransaction tx(other);
            ASSERT_TRUE(other.file<WorkItems>().insert(w).isOk());
            ASSERT_TRUE(tx.commit().isOk());
        }
        // Work items change totals, not the fields the form holds, so this save is not refused.
        EXPECT_TRUE(form.save());
    });
    services() = saved;
    EXPECT_EQ(r, Response::Completed);
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_EQ(matter(job)->Reference, QStringLiteral("Mine"));
    // After the save TotalValue is 110.00, the new item's price with GST.
    EXPECT_EQ(matter(job)->TotalValue, dec("110.00"));
}

// The matter's work totals follow its GST type and whether it charges on the
// GST of disbursements: the save that changes either stores them recomputed.
TEST_F(UpdateMatterTest, AGstChangeStoresTheTotalsRecomputed)
{
    const Services saved = services();
    installPricingServices(services());
    const int32_t job = storedMatter();
    {
        ThreadContext other;
        WriteTransaction tx(other);
        // Two items in one transaction: ItemType 1 at 100.00 plus 10.00, ItemType 2 at 50.00 plus
        // 5.00, giving the 165.00 checked next.
        for (const auto& [type, price, gst] :
             {std::tuple{uint8_t(1), "100.00", "10.00"}, {uint8_t(2), "50.00", "5.00"}}) {
            WorkItems w = other.file<WorkItems>().prime();
            w.JobCode = job;
            w.ItemType = type;
            w.QuantityType = QStringLiteral("F");
            w.Price = dec(price);
            w.GST = dec(gst);
            w.PriceIncGST = w.Price + w.GST;
            ASSERT_TRUE(other.file<WorkItems>().insert(w).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    ASSERT_EQ(matter(job)->TotalValue, dec("165.00"));
    const struct {
        const char* what;
        std::function<void(UpdateMatter&)> edit;
        const char* total;
        const char* unbilled;
    } cases[] = {
        {"GST Free", [](UpdateMatter& f) { f.gstButton(GST::Free)->click(); }, "150.00", "150.00"},
        {"disbursement GST charged on", [](UpdateMatter& f) { f.chargeDisbursementGstBox()->setChecked(true); },
         "155.00", "150.00"},
        {"GST Inclusive", [](UpdateMatter& f) { f.gstButton(GST::Inclusive)->click(); }, "165.00", "165.00"},
    };
    // Cases run in order on the same matter. Free drops all GST: 150.00. The box then adds back
    // the 5.00 GST of the ItemType 2 row to the total only: 155.00 against 150.00 unbilled.
    // Inclusive restores 165.00 for both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        UpdateMatter form(*ctx, *matter(job));
        runForm(form, Request::Change, [&] {
            c.edit(form);
            EXPECT_TRUE(form.save());
        });
        const Matter stored = *matter(job);
        EXPECT_EQ(stored.TotalValue, dec(c.total));
        EXPECT_EQ(stored.UNBILLEDVALUE, dec(c.unbilled));
        // A recomputation finds nothing to change.
        ThreadContext own;
        WriteTransaction tx(own);
        // A recalculation in its own transaction must leave both totals exactly as the save stored
        // them.
        ASSERT_TRUE(RecalcMatterWorkTotals(own, job).isOk());
        ASSERT_TRUE(tx.commit().isOk());
        EXPECT_EQ(matter(job)->TotalValue, stored.TotalValue);
        EXPECT_EQ(matter(job)->UNBILLEDVALUE, stored.UNBILLEDVALUE);
    }
    services() = saved;
}

// A duplicate starts from the matter it copies, under a new number, without
// the short name it may not share and without that matter's totals.
TEST_F(UpdateMatterTest, ADuplicateStartsAsACopyWithoutItsShortNameOrTotals)
{
    // A local firm for this test only; it hides the fixture's member of the same name.
    const int32_t firm = addContact(QStringLiteral("Smith & Co"), 1).ContactCode;
    const int32_t job = addMatter(QStringLiteral("SMITH"), QStringLiteral("Smith v Jones"), firm);
    Matter source = *matter(job);
    source.Reference = QStringLiteral("REF-1");
    source.TotalValue = Decimal(12345, 2);
    source.OutlookEntryId = QStringLiteral("outlook-1");
    UpdateMatter form(*ctx, Matter{});
    // duplicateOf runs before the form. Name and reference are copied, the short name is left
    // empty, the firm is kept, the code differs, and the total and OutlookEntryId are cleared.
    form.duplicateOf(source);
    runForm(form, Request::Insert, [&] {
        EXPECT_EQ(form.matterEdit()->text(), QStringLiteral("Smith v Jones"));
        EXPECT_EQ(form.referenceEdit()->text(), QStringLiteral("REF-1"));
        EXPECT_EQ(form.shortNameEdit()->text(), QString());
        EXPECT_EQ(form.record.FirmCode, firm);
        EXPECT_NE(form.record.JobCode, job);
        EXPECT_TRUE(form.record.TotalValue.isZero());
        EXPECT_EQ(form.record.OutlookEntryId, QString());
        form.cancelButton()->click();
    });
}

// The settings page and the lookups are reached by name, built or not.
TEST_F(UpdateMatterTest, SettingsAndLookupsAreStartedByName)
{
    QStringList started;
    // Any procedure tm does not know is recorded as its name and first argument and reported as
    // opened, so the form's requests can be checked without those windows.
    tm->setUnknownProcedure([&started](const QString& name, const QVariantList& args) {
        started << name + QLatin1Char('(') + (args.isEmpty() ? QString() : args.front().toString()) + QLatin1Char(')');
        return StartResult::Opened;
    });
    UpdateMatter form(*ctx, Matter{});
    runForm(form, Request::Insert, [&] {
        form.configureRates();
        form.configureLookups();
        form.cancelButton()->click();
    });
    // The rates settings are asked for with argument 5 and the lookups with no argument, and
    // neither request shows a message.
    EXPECT_EQ(started, (QStringList{QStringLiteral("UpdateSystem(5)"), QStringLiteral("EditLookups()")}));
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(UpdateMatterTest, AViewChangesNothingAndAnswersCancelled)
{
    const int32_t job = storedMatter();
    UpdateMatter form(*ctx, *matter(job));
    const Response r = runForm(form, Request::View, [&] {
        // In View mode the short name is read-only and no correspondent can be added.
        EXPECT_EQ(form.actionText(), QStringLiteral("View Record"));
        EXPECT_TRUE(form.shortNameEdit()->isReadOnly());
        EXPECT_FALSE(form.correspondents()->addButton()->isEnabled());
        form.saveButton()->click();
    });
    EXPECT_EQ(r, Response::Cancelled);
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);
}

TEST_F(UpdateMatterTest, TheRequestNeedsItsRight)
{
    // Only Access and Edit are granted on Matters, so Run refuses the Insert request with one
    // Access Restricted message before anything is written.
    setRights(int(Area::Matters), Right::Access | Right::Edit);
    UpdateMatter form(*ctx, Matter{});
    ctx->GlobalRequest = Request::Insert;
    EXPECT_EQ(form.Run(), Response::Cancelled);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));
    EXPECT_TRUE(matters().empty());
}

} // namespace
} // namespace zarn::test

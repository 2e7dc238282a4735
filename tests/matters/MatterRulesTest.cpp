/*
 * Tests the matter rules against a temporary data file: how the instructing solicitor is shown,
 * the ordered save checks with their prompts and the field each returns, priming from the practice
 * settings, and rate-change detection. It then tests the contact set a matter form edits, and the
 * look-ups other windows call. Answers to questions are queued on the prompt recorder before each
 * run. Each rule case starts from a matter that passes every check, so one change decides which
 * prompt appears. Fixture helpers write records from their own committed contexts, so the test's
 * ctx reads them as stored.
 */
#include "matters/MatterRules.h"

#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "matters/MatterContactSet.h"
#include "matters/MatterLookups.h"
#include "platform/DateTime.h"
#include "tests/common/Decimals.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

// Every rule case is judged against one stored matter, short name SMITH and name "Smith v Jones",
// whose solicitor is the firm contact kept in the firm field.
class MatterRulesTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        // Kept so complete() and the stored matter share one solicitor code.
        firm = addContact(QStringLiteral("Firm & Co"), 1);
        addMatter(QStringLiteral("SMITH"), QStringLiteral("Smith v Jones"), firm.ContactCode);
    }

    // A matter that passes every check.
    Matter complete() const
    {
        Matter m;
        m.Matter = QStringLiteral("Brown v Green");
        m.ShortName = QStringLiteral("BROWN");
        m.FirmCode = firm.ContactCode;
        // Method T with both rates and a fee agreement date set means neither the rates question
        // nor the costs-agreement question is asked. FIXEDRATE stays 0.00, which the F cases rely
        // on to reach the missing-price refusal.
        m.BillingMethod = QStringLiteral("T");
        m.RatePerHour = dec("300.00");
        m.RatePerDay = dec("2000.00");
        m.FIXEDRATE = dec("0.00");
        m.FEEAGREEMENTDATE = DateTime::fromYmd(2024, 3, 1);
        m.Active = 1;
        return m;
    }

    Person firm;
};

// The instructing solicitor as the matter form shows it: a firm without a
// suburb by its name alone.
TEST_F(MatterRulesTest, TheSolicitorIsShownWithItsSuburbOnlyWhenItHasOne)
{
    const Person inTown = addContact(QStringLiteral("Brisbane Legal Partners"), 1, 0, true, QStringLiteral("Brisbane"));
    // Same name, but the suburb is only spaces: the display treats it as no suburb and shows the
    // bare name.
    const Person noSuburb = addContact(QStringLiteral("Brisbane Legal Partners"), 1, 0, true, QStringLiteral("  "));
    const std::pair<int32_t, QString> cases[] = {
        {inTown.ContactCode, QStringLiteral("Brisbane Legal Partners - Brisbane")},
        {noSuburb.ContactCode, QStringLiteral("Brisbane Legal Partners")},
        {0, QStringLiteral("Click button to select Instructing Solicitor/Direct Brief --->>")},
    };
    for (const auto& [code, shown] : cases) {
        QString out;
        ASSERT_TRUE(solicitorDisplay(*ctx, code, out).isOk());
        // The code is streamed so a failure names the case.
        EXPECT_EQ(out, shown) << code;
    }
}

TEST_F(MatterRulesTest, SaveChecksRunInOrderWithTheirMessages)
{
    // answers are queued in order for the questions asked; focus is the field checkMatterSave
    // returns, MatterField::None when it accepts the save.
    struct Case {
        const char* what;
        std::function<void(Matter&)> change;
        std::vector<int> answers;
        QStringList titles; // every message or question shown, in order
        MatterField focus;
    };
    const QString name = QStringLiteral("Matter Name");
    const QString shortName = QStringLiteral("Short Name");
    const QString rates = QStringLiteral("Time Costing Rates");
    const QString costs = QStringLiteral("Costs Agreement Date");
    const Case cases[] = {
        {"both names blank: the name first",
         [](Matter& m) {
             m.Matter.clear();
             m.ShortName.clear();
             // All three fields fail, yet only the name message appears: the first failing check
             // ends the run.
             m.FirmCode = 0;
         },
         {},
         {name},
         MatterField::Matter},
        {"short name blank",
         [](Matter& m) { m.ShortName = QStringLiteral("  "); },
         {},
         {shortName},
         MatterField::ShortName},
        {"no solicitor, before the duplicate name",
         [](Matter& m) {
             // Solicitor missing and name duplicated, yet only the solicitor message appears, so
             // the solicitor check comes before the duplicate-name check.
             m.FirmCode = 0;
             m.Matter = QStringLiteral("Smith v Jones");
         },
         {},
         {QStringLiteral("Instructing Solicitor/Direct Brief")},
         MatterField::Solicitor},
        {"same name exactly",
         [](Matter& m) { m.Matter = QStringLiteral("Smith v Jones"); },
         {},
         {name},
         MatterField::Matter},
        {"short name in another case",
         [](Matter& m) { m.ShortName = QStringLiteral("smith"); },
         {},
         {shortName},
         MatterField::ShortName},
        {"time costed without a daily rate, No",
         [](Matter& m) { m.RatePerDay = dec("0"); },
         {Button::No},
         {rates},
         MatterField::RatePerHour},
        {"time costed without rates, Yes, then the costs agreement",
         [](Matter& m) {
             // Both rates zero and no fee date: Yes to the rates question lets the check go on,
             // Yes to the costs agreement accepts the save.
             m.RatePerHour = m.RatePerDay = dec("0");
             m.FEEAGREEMENTDATE = 0;
         },
         {Button::Yes, Button::Yes},
         {rates, costs},
         MatterField::None},
        {"fixed without a price is refused outright",
         [](Matter& m) {
             // With F and FIXEDRATE still 0.00 from complete(), the missing price is a plain
             // message with no answer, and the zeroed hourly rate is never asked about.
             m.BillingMethod = QStringLiteral("F");
             m.RatePerHour = dec("0");
         },
         {},
         {QStringLiteral("Fixed Amount")},
         MatterField::FixedRate},
        {"fixed with a price but no hourly rate, No",
         [](Matter& m) {
             m.BillingMethod = QStringLiteral("F");
             m.FIXEDRATE = dec("5000");
             // A negative hourly rate is asked about like a missing one; No returns the hourly
             // rate field.
             m.RatePerHour = dec("-1");
         },
         {Button::No},
         {QStringLiteral("Fixed Total")},
         MatterField::RatePerHour},
        {"fixed with price and rates reaches the costs agreement, No",
         [](Matter& m) {
             m.BillingMethod = QStringLiteral("F");
             m.FIXEDRATE = dec("5000");
             // Price and both rates present, so the costs agreement is the only question left; No
             // returns its field.
             m.FEEAGREEMENTDATE = 0;
         },
         {Button::No},
         {costs},
         MatterField::FeeAgreementDate},
        {"pro bono skips the rates but not the costs agreement",
         [](Matter& m) {
             // Method P asks nothing about rates even with both at zero, but still asks about the
             // costs agreement.
             m.BillingMethod = QStringLiteral("P");
             m.RatePerHour = m.RatePerDay = dec("0");
             m.FEEAGREEMENTDATE = 0;
         },
         {Button::Yes},
         {costs},
         MatterField::None},
        {"the matter being edited is no duplicate of itself",
         [this](Matter& m) {
             // Taking the stored row's JobCode with its names shows the duplicate checks pass over
             // the matter with the same code: no prompt, and the save is accepted.
             const Matter stored = *test::fetched(ctx->file<Matter>(), Matter::ShortnameKey, {QStringLiteral("SMITH")});
             m.JobCode = stored.JobCode;
             m.Matter = stored.Matter;
             m.ShortName = stored.ShortName;
         },
         {},
         {},
         MatterField::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty recorder and its own answers queued.
        prompts().clear();
        for (int a : c.answers)
            prompts().answer(a);
        // A fresh complete() per case keeps one case's change out of the next.
        Matter m = complete();
        c.change(m);
        EXPECT_EQ(checkMatterSave(*ctx, m), c.focus);
        QStringList titles;
        for (const PromptMessage& p : prompts().messages())
            titles << p.title;
        EXPECT_EQ(titles, c.titles);
        // Every queued answer was used, so the case asked exactly as many questions as it
        // answered.
        EXPECT_FALSE(prompts().unansweredLeft());
    }
}

TEST_F(MatterRulesTest, MessagesAndQuestionsAreWordedExactly)
{
    // buttons holds Button::Ok for a plain message, or the Yes|No mask for a question.
    struct Case {
        std::function<void(Matter&)> change;
        QString text;
        Icon icon;
        int buttons;
    };
    const Case cases[] = {
        {[](Matter& m) { m.Matter.clear(); }, QStringLiteral("You have not entered anything for the matter name"),
         Icon::Information, Button::Ok},
        {[](Matter& m) { m.ShortName.clear(); }, QStringLiteral("You have not entered anything for the short name"),
         Icon::Information, Button::Ok},
        {[](Matter& m) { m.FirmCode = 0; },
         QStringLiteral("You have not selected an Instructing Solicitor/Direct Brief for this matter"),
         Icon::Information, Button::Ok},
        {[](Matter& m) { m.Matter = QStringLiteral("Smith v Jones"); },
         QStringLiteral("This matter name is already in use. You cannot have two matters with the same name"),
         Icon::Information, Button::Ok},
        {[](Matter& m) { m.ShortName = QStringLiteral("Smith"); },
         QStringLiteral(
             "The short matter name is already in use. You cannot have two matters with the same short name"),
         Icon::Information, Button::Ok},
        {[](Matter& m) { m.RatePerHour = dec("0"); },
         QStringLiteral("You have not entered the hourly/day rate for the Time Costing, is this correct?"),
         Icon::Information, Button::Yes | Button::No},
        {[](Matter& m) { m.BillingMethod = QStringLiteral("F"); },
         QStringLiteral("You have not entered a rate for the Fixed Amount."), Icon::Information, Button::Ok},
        {[](Matter& m) {
             m.BillingMethod = QStringLiteral("F");
             m.FIXEDRATE = dec("1");
             // FIXEDRATE 1 with hourly 300 but daily zero: one missing rate is enough for the
             // fixed-billing question, worded unlike the time-costing one.
             m.RatePerDay = dec("0");
         },
         QStringLiteral("You have not entered the hourly/day rate, is this correct?"), Icon::Information,
         Button::Yes | Button::No},
        {[](Matter& m) { m.FEEAGREEMENTDATE = 0; },
         QStringLiteral("You have not entered a date for the costs agreement.|Is this correct?"), Icon::Exclamation,
         Button::Yes | Button::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        prompts().clear();
        // Questions get a queued No so the check stops after that one prompt; plain messages need
        // no answer.
        if (c.buttons != Button::Ok)
            prompts().answer(Button::No);
        Matter m = complete();
        c.change(m);
        checkMatterSave(*ctx, m);
        // Exactly one prompt per change: each change trips only its own check.
        ASSERT_EQ(prompts().messages().size(), 1u);
        const PromptMessage& p = prompts().messages().front();
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.icon, c.icon);
        if (c.buttons != Button::Ok) {
            EXPECT_EQ(p.buttons, c.buttons);
            // Every question defaults to No.
            EXPECT_EQ(p.defaultButton, Button::No);
        }
    }
}

TEST_F(MatterRulesTest, PrimingTakesThePracticeSettings)
{
    System settings;
    settings.GSTType = GST::Inclusive;
    settings.HOURLYBASERATE = dec("350.00");
    settings.DAILYBASERATE = dec("2800.00");
    Matter m;
    // Prefilled so the test shows priming clears what it does not set.
    m.Notes = QStringLiteral("left over");
    primeMatter(m, settings, DateTime::fromYmd(2025, 1, 6));
    EXPECT_EQ(m.GSTType, GST::Inclusive);
    // The settings hold 350.00; the expected 350 differs only in scale.
    EXPECT_EQ(m.RatePerHour, dec("350"));
    EXPECT_EQ(m.RatePerDay, dec("2800"));
    EXPECT_EQ(m.Date, DateTime::fromYmd(2025, 1, 6));
    EXPECT_EQ(m.Active, 1);
    EXPECT_EQ(m.BillingMethod, QStringLiteral("T"));
    EXPECT_TRUE(m.Notes.isEmpty());
}

TEST_F(MatterRulesTest, RatesChangedFollowsTheRatesAndGstTypeOnly)
{
    // Each case edits a copy of this matter and compares it against the untouched original.
    const Matter opening = complete();
    const struct {
        const char* what;
        std::function<void(Matter&)> change;
        bool changed;
    } cases[] = {
        {"hourly rate", [](Matter& m) { m.RatePerHour = dec("310"); }, true},
        {"daily rate", [](Matter& m) { m.RatePerDay = dec("1"); }, true},
        {"GST type", [](Matter& m) { m.GSTType = GST::Free; }, true},
        {"fixed price", [](Matter& m) { m.FIXEDRATE = dec("999"); }, false},
        {"billing method", [](Matter& m) { m.BillingMethod = QStringLiteral("S"); }, false},
        {"same value at another scale", [](Matter& m) { m.RatePerHour = Decimal(3000, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Matter now = opening;
        c.change(now);
        EXPECT_EQ(billingRatesChanged(opening, now), c.changed);
    }
}

// --- a matter's contact links while its form is open ---------------------------

class MatterContactSetTest : public MattersFixture {
protected:
    // M1 has Anne, Bob and Cath as correspondents at orders 1 to 3 and Pat Plaintiff as its only
    // plaintiff. Dan belongs to the firm but is linked to nothing, ready to be added; the
    // solicitor contact is stored but unlinked.
    void SetUp() override
    {
        MattersFixture::SetUp();
        firm = addContact(QStringLiteral("Firm & Co"), 1);
        for (const char* n : {"Anne", "Bob", "Cath", "Dan"})
            people.push_back(addContact(QString::fromLatin1(n), 0, firm.ContactCode));
        plaintiff = addContact(QStringLiteral("Pat Plaintiff"), 2);
        solicitor = addContact(QStringLiteral("Other Firm"), 1);
        job = addMatter(QStringLiteral("M1"), QStringLiteral("Matter One"), firm.ContactCode);
        for (int i = 0; i < 3; ++i)
            link(job, people[std::size_t(i)].ContactCode, MatterRole::Correspondent, int16_t(i + 1));
        link(job, plaintiff.ContactCode, MatterRole::Plaintiff, 1);
    }

    // Collects the set's edits into one ChangeSet for job, or for the pending new matter's ref,
    // and applies them in one write transaction. A failed apply is returned before commit is
    // reached.
    Status save(const MatterContactSet& set, ChangeSet::Ref pending = {})
    {
        ChangeSet changes;
        set.collectChanges(changes, pending, job);
        WriteTransaction tx(*ctx);
        if (Status s = changes.apply(tx); !s)
            return s;
        return tx.commit();
    }

    // Index 0 to 3 is Anne, Bob, Cath, Dan.
    int32_t code(int i) const { return people[std::size_t(i)].ContactCode; }

    Person firm, plaintiff, solicitor;
    std::vector<Person> people;
    int32_t job = 0;
};

TEST_F(MatterContactSetTest, AddingRemovingAndReorderingAreWrittenTogether)
{
    MatterContactSet set;
    ASSERT_TRUE(set.load(*ctx, job));
    // Positions in a role are its order numbers, from 1: 3 is Cath.
    EXPECT_EQ(set.move(MatterRole::Correspondent, 3, true), MatterContactSet::Move::Moved); // Cath above Bob
    EXPECT_TRUE(set.remove(MatterRole::Correspondent, 1));                                  // Anne goes
    EXPECT_TRUE(set.add(MatterRole::Correspondent, people[3]));                             // Dan at the end
    EXPECT_FALSE(set.add(MatterRole::Correspondent, people[1]));                            // Bob is there already
    EXPECT_TRUE(set.add(MatterRole::Defendant, people[1]));                                 // another role is fine
    EXPECT_TRUE(set.setSolicitor(MatterRole::Plaintiff, 1, solicitor.ContactCode, solicitor.ContactName));
    EXPECT_TRUE(set.isChanged());

    ASSERT_TRUE(save(set).isOk());
    // Trace: Anne,Bob,Cath, then Cath up gives Anne,Cath,Bob; removing order 1 gives Cath,Bob;
    // adding Dan gives Cath,Bob,Dan, which is codes 2, 1, 3.
    EXPECT_EQ(linked(job, MatterRole::Correspondent), (std::vector<int32_t>{code(2), code(1), code(3)}));
    EXPECT_EQ(linked(job, MatterRole::Defendant), (std::vector<int32_t>{code(1)}));
    // The plaintiff's link is found by person, matter and role.
    const auto p = test::fetched(ctx->file<MatterContact>(), MatterContact::PersonMatterKey,
                                 {plaintiff.ContactCode, job, MatterRole::Plaintiff});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SOLICITORCODE, solicitor.ContactCode);

    // Read back, the copy shows what is stored, and nothing is left to write.
    MatterContactSet again;
    ASSERT_TRUE(again.load(*ctx, job));
    EXPECT_FALSE(again.isChanged());
    QStringList names;
    for (const MatterContactRow& r : again.rows(MatterRole::Correspondent))
        names << r.name;
    EXPECT_EQ(names, (QStringList{"Cath", "Bob", "Dan"}));
    // The solicitor's name comes back from the stored link's code.
    EXPECT_EQ(again.rows(MatterRole::Plaintiff).front().solicitorName, QStringLiteral("Other Firm"));
}

TEST_F(MatterContactSetTest, MovesStopAtTheEndsOfTheirRole)
{
    MatterContactSet set;
    ASSERT_TRUE(set.load(*ctx, job));
    // Moving the top row up or the bottom row down is refused with a result naming that end.
    EXPECT_EQ(set.move(MatterRole::Correspondent, 1, true), MatterContactSet::Move::First);
    EXPECT_EQ(set.move(MatterRole::Correspondent, 3, false), MatterContactSet::Move::Last);
    // The only plaintiff cannot move, and never into the correspondents.
    EXPECT_EQ(set.move(MatterRole::Plaintiff, 1, true), MatterContactSet::Move::Nothing);
    EXPECT_EQ(set.move(MatterRole::Plaintiff, 1, false), MatterContactSet::Move::Nothing);
    // Refused moves leave nothing to write.
    EXPECT_FALSE(set.isChanged());
}

// A correspondent row an older program left naming a contact that is not
// there is moved like any other: the rows are reordered and saved.
TEST_F(MatterContactSetTest, ARowNamingAMissingContactIsReorderedAndSaved)
{
    // Dan's link at order 4 then has its person code rewritten in SQL, outside the dictionary, so
    // it names no stored contact.
    link(job, code(3), MatterRole::Correspondent, 4);
    ASSERT_EQ(ctx->connection(nullptr)->exec(
                  QStringLiteral("UPDATE \"MatterContact\" SET \"PERSONCODE\"=99999 WHERE \"PERSONCODE\"=%1")
                      .arg(code(3))
                      .toUtf8()),
              SQLITE_OK);
    MatterContactSet set;
    ASSERT_TRUE(set.load(*ctx, job));
    // Trace: Anne,Bob,Cath,99999, then Cath down gives Anne,Bob,99999,Cath.
    ASSERT_EQ(set.move(MatterRole::Correspondent, 3, false), MatterContactSet::Move::Moved); // Cath below it
    const Status s = save(set);
    ASSERT_TRUE(s.isOk()) << s.message.toStdString();
    EXPECT_EQ(linked(job, MatterRole::Correspondent), (std::vector<int32_t>{code(0), code(1), 99999, code(2)}));
}

TEST_F(MatterContactSetTest, AFailedSaveWritesNothing)
{
    MatterContactSet set;
    ASSERT_TRUE(set.load(*ctx, job));
    // Trace: Bob down gives Anne,Cath,Bob; Anne removed; Dan added. None of it may reach the file.
    ASSERT_EQ(set.move(MatterRole::Correspondent, 2, false), MatterContactSet::Move::Moved); // Bob below Cath
    ASSERT_TRUE(set.remove(MatterRole::Correspondent, 1));
    ASSERT_TRUE(set.add(MatterRole::Correspondent, people[3]));

    // Another window changes Cath's link after the form read it.
    {
        // A second context writes Cath's link and commits after the set was loaded.
        ThreadContext other;
        MatterContact theirs = *test::fetched(other.file<MatterContact>(), MatterContact::PersonMatterKey,
                                              {code(2), job, MatterRole::Correspondent});
        theirs.SOLICITORCODE = solicitor.ContactCode;
        WriteTransaction tx(other);
        ASSERT_TRUE(other.file<MatterContact>().update(theirs).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    const Status s = save(set);
    EXPECT_FALSE(s.isOk());
    // The stored correspondents keep their original order with no trace of the removal or the
    // addition.
    EXPECT_EQ(linked(job, MatterRole::Correspondent), (std::vector<int32_t>{code(0), code(1), code(2)}));
    // Every stored link of the matter still has an order from 1 to 3, the range before the edits.
    for (const MatterContact& c : test::rowsOf(ctx->file<MatterContact>(), MatterContact::MatterOrderKey, {job}))
        EXPECT_TRUE(c.Order >= 1 && c.Order <= 3) << c.Order;
}

TEST_F(MatterContactSetTest, ANewMattersLinksTakeItsNumber)
{
    MatterContactSet set;
    // Matter 0 is one not yet stored: the set loads empty.
    ASSERT_TRUE(set.load(*ctx, 0));
    ASSERT_TRUE(set.add(MatterRole::Correspondent, people[0]));
    ASSERT_TRUE(set.add(MatterRole::Plaintiff, plaintiff));
    ASSERT_TRUE(set.add(MatterRole::Correspondent, people[1]));

    Matter m = ctx->file<Matter>().prime();
    m.ShortName = QStringLiteral("NEW");
    ChangeSet changes;
    // The links refer to this ref, so they take the JobCode the matter gets when the changes are
    // applied.
    const ChangeSet::Ref ref = changes.insert(m);
    set.collectChanges(changes, ref, 0);
    WriteTransaction tx(*ctx);
    ASSERT_TRUE(changes.apply(tx).isOk());
    ASSERT_TRUE(tx.commit().isOk());
    // Named code, so the member code() is reached through this below.
    const int32_t code = changes.record<Matter>(ref).JobCode;
    ASSERT_NE(code, 0);
    EXPECT_EQ(linked(code, MatterRole::Correspondent), (std::vector<int32_t>{this->code(0), this->code(1)}));
    EXPECT_EQ(linked(code, MatterRole::Plaintiff), (std::vector<int32_t>{plaintiff.ContactCode}));
}

// --- look-ups other windows call -------------------------------------------------

TEST_F(MatterContactSetTest, PrimaryContactIsTheTopCorrespondent)
{
    Person found;
    MatterContact top;
    const auto correspondents = [this](int32_t matter) {
        // -1 shows a count the call never wrote.
        int32_t n = -1;
        EXPECT_TRUE(CountMatterContacts(*ctx, matter, n));
        return n;
    };
    // Three although the plaintiff is linked too: only correspondents are counted.
    EXPECT_EQ(correspondents(job), 3);
    // Anne holds order 1; her link row is returned through top.
    EXPECT_EQ(GetPrimaryMatterContact(*ctx, job, found, &top), Level::Done);
    EXPECT_EQ(found.ContactName, QStringLiteral("Anne"));
    EXPECT_EQ(top.PERSONCODE, code(0));

    // Parties only: no correspondent, a cleared person.
    const int32_t partiesOnly = addMatter(QStringLiteral("M2"), QStringLiteral("Matter Two"), firm.ContactCode);
    link(partiesOnly, plaintiff.ContactCode, MatterRole::Plaintiff, 1);
    EXPECT_EQ(correspondents(partiesOnly), 0);
    EXPECT_EQ(GetPrimaryMatterContact(*ctx, partiesOnly, found), Level::Failed);
    // found still held Anne from the call above, so an empty name and zero code show it is cleared
    // when the look-up fails.
    EXPECT_TRUE(found.ContactName.isEmpty());
    EXPECT_EQ(found.ContactCode, 0);

    // A missing top person ends the search although a second correspondent
    // exists (deleted without the relation rules, as an older program could).
    const int32_t missingTop = addMatter(QStringLiteral("M3"), QStringLiteral("Matter Three"), firm.ContactCode);
    const Person lost = addContact(QStringLiteral("Lost"), 0);
    link(missingTop, lost.ContactCode, MatterRole::Correspondent, 1);
    link(missingTop, code(1), MatterRole::Correspondent, 2);
    {
        ThreadContext own;
        // The person is removed from a context of its own; both links stay.
        ASSERT_TRUE(own.file<Person>().remove(*test::fetched(own.file<Person>(), Person::CodeKey, {lost.ContactCode})));
    }
    // The count still includes the link to the missing person.
    EXPECT_EQ(correspondents(missingTop), 2);
    EXPECT_EQ(GetPrimaryMatterContact(*ctx, missingTop, found), Level::Failed);
    EXPECT_TRUE(found.ContactName.isEmpty());
}

// Another station holds the file: "could not read" is not "no such name" or
// "no contacts". The save check refuses with the file error, the look-up and
// the load say they could not read, once each.
TEST_F(MatterContactSetTest, AFileThatCannotBeReadIsReportedNotTakenForNoRows)
{
    // A name nobody has, so the save check can refuse only because its read failed.
    Matter m = *matter(job);
    m.Matter = QStringLiteral("A name nobody has");
    ASSERT_TRUE(ctx->close());
    // ctx holds nothing while closed; the short busy timeout makes blocked reads give up quickly.
    setBusyTimeout(50);
    // Another connection holds the file until released.
    HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());

    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    Person found;
    MatterContactSet set;
    const Case cases[] = {
        {"save check", [&] { return checkMatterSave(*ctx, m) == MatterField::Matter; }},
        {"look-up", [&] { return GetPrimaryMatterContact(*ctx, job, found) == Level::Failed; }},
        {"load",
         [&] {
             // load shows no message itself; the test shows its error so this case makes the
             // single prompt the others do.
             const Status s = set.load(*ctx, job);
             if (!s)
                 showFileError(s);
             // A failed load leaves no rows.
             return !s && set.rows(MatterRole::Correspondent).empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        EXPECT_TRUE(c.refused());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);
        EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("station")))
            << prompts().messages()[0].text.toStdString();
    }

    other.release();
    setBusyTimeout(1000);
    bool inUse = true;
    // inUse starts true, so false was written by the call once the file was free.
    EXPECT_TRUE(matterNameInUse(*ctx, m, inUse));
    EXPECT_FALSE(inUse);
}

} // namespace
} // namespace zarn::test

/*
 * Tests how matters become notes on the calendar server. MatterRecords inserts contacts, matters,
 * parties, work items and invoices into a temporary data file through one ThreadContext. The
 * MatterNote tests check MatterSyncClass's note text byte for byte and its table of actions. In
 * MatterRun, one automation station, `program`, runs the sync, and a second station, `other`,
 * reads what reached the server. SetUp clears every note before each test, and run() records each
 * status-line-2 text, so a test can compare the exact list of items written or removed. Some tests
 * put a CuttingProxy or a server they can stop between `program` and the server, to make reads or
 * writes fail.
 */
#include <gtest/gtest.h>

#include "diary/sync/MatterSync.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/automation/Automation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/diary/sync/CuttingProxy.h"
#include "tests/diary/sync/SyncServer.h"

// Matters published as notes on the calendar server, read there by another
// program (a second station with a store of its own).

using namespace zarn;
using namespace zarn::automation;
using zarn::test::prompts;
using zarn::test::RestartableRadicale;
using zarn::test::TempDataFile;

namespace {

// Dereferences the parse result without checking it, so it is only for literals that are known to
// parse.
Decimal money(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

// A data file with the records a matter's note sums up.
class MatterRecords {
public:
    // Keeps a reference, so the context must outlive this object.
    explicit MatterRecords(ThreadContext& ctx) : m_ctx(ctx) {}

    // Returns the code that insert() left in the record, which later calls use as a firm or party.
    int32_t contact(const QString& name, const QString& phone, const QString& mobile, uint8_t type = 0)
    {
        Contact c = m_ctx.file<Contact>().prime();
        c.ContactName = name;
        c.Phone = phone;
        c.Mobile = mobile;
        c.ContactType = type;
        EXPECT_TRUE(m_ctx.file<Contact>().insert(c).isOk());
        return c.ContactCode;
    }
    // `set` runs after the defaults and before the insert, so whatever it changes is what gets
    // stored.
    Matter matter(const QString& shortName, std::function<void(Matter&)> set = {})
    {
        Matter m = m_ctx.file<Matter>().prime();
        m.ShortName = shortName;
        m.Matter = shortName;
        m.Active = 1;
        if (set)
            set(m);
        const Status s = m_ctx.file<Matter>().insert(m);
        EXPECT_TRUE(s.isOk()) << s.message.toStdString();
        return m;
    }
    // The tests pass type 1 for a plaintiff and type 0 for a correspondent.
    void party(int32_t job, int32_t person, uint8_t type)
    {
        MatterContact c = m_ctx.file<MatterContact>().prime();
        c.JobCode = job;
        c.PERSONCODE = person;
        c.Type = type;
        const Status s = m_ctx.file<MatterContact>().insert(c);
        EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    }
    // An invoice code of 0 leaves the item unbilled. In the first note, fees of 1100.00 (invoiced)
    // and 2200.50 give a Total of 3,300.50 and an Unbilled amount of 2,200.50.
    void work(int32_t job, uint8_t type, const char* priceIncGst, int32_t invoice = 0)
    {
        WorkItems w = m_ctx.file<WorkItems>().prime();
        w.JobCode = job;
        w.ItemType = type;
        w.QuantityType = QStringLiteral("F");
        w.PriceIncGST = money(priceIncGst);
        w.InvoiceCode = invoice;
        const Status s = m_ctx.file<WorkItems>().insert(w);
        EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    }
    void invoice(int32_t job, const char* total, const char* gst, const char* paid)
    {
        Invoice i = m_ctx.file<Invoice>().prime();
        i.JobCode = job;
        i.InvoiceTotal = money(total);
        i.GST = money(gst);
        i.AmountPaid = money(paid);
        const Status s = m_ctx.file<Invoice>().insert(i);
        EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    }
    // A missing record fails the expectation and gives back a default Matter.
    Matter reread(int32_t job)
    {
        std::optional<Matter> m;
        EXPECT_TRUE(m_ctx.file<Matter>().fetch(m, Matter::CodeKey, {job}).isOk());
        return m.value_or(Matter{});
    }

private:
    ThreadContext& m_ctx;
};

QString noteOf(ThreadContext& ctx, const Matter& m)
{
    QString text;
    const Status s = MatterSyncClass::GetMatterNoteText(ctx, m, text);
    EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    return text;
}

// The note, exact to the byte: its lines, which are left out, and the sums.
TEST(MatterNote, SumsUpTheMatterLineByLine)
{
    TempDataFile file = TempDataFile::withDefaults();
    ThreadContext ctx(file.path());
    MatterRecords add(ctx);
    // The trailing blanks in the name and the leading blank in the phone are trimmed in the note:
    // "Blake & Co - Ph:02 9999 1111".
    const int32_t firm = add.contact(QStringLiteral("Blake & Co  "), QStringLiteral(" 02 9999 1111"), QString(), 1);
    const int32_t ann = add.contact(QStringLiteral("Ann Lee"), QString(), QStringLiteral("0400 111 222"));
    const int32_t bob = add.contact(QStringLiteral("Bob Ray"), QStringLiteral("02 8888 0000"), QString());
    const int32_t gone = add.contact(QStringLiteral("Gone Away"), QString(), QString());

    // The short name's trailing blanks are trimmed in the note's first line, "ZARN:SMITH v JONES".
    const Matter full = add.matter(QStringLiteral("SMITH v JONES  "), [&](Matter& m) {
        m.FirmCode = firm;
        m.RatePerHour = money("450.00");
        m.RatePerDay = money("3600.00");
        m.Notes = QStringLiteral("  Listed for mention.\nBrief to follow.  ");
    });
    add.party(full.JobCode, bob, 1); // a plaintiff is not the primary contact
    add.party(full.JobCode, ann, 0);
    add.party(full.JobCode, bob, 0); // the second correspondent is not either
    add.work(full.JobCode, 1, "1100.00", 1);
    add.work(full.JobCode, 1, "2200.50");
    add.work(full.JobCode, 2, "330.00");
    add.work(full.JobCode, 2, "44.00", 1);
    add.work(full.JobCode, 3, "99.99"); // interest counts as neither
    // Invoice totals include GST: 1000.00 + 100.00 + 1234567.00 gives 1,235,667.00. Taking off the
    // 500.00 paid leaves 1,235,167.00 unpaid.
    add.invoice(full.JobCode, "1000.00", "100.00", "500.00");
    add.invoice(full.JobCode, "1234567.00", "0.00", "0.00");

    // No instructing contact on file, and the only correspondent deleted
    // (without the relation rules, as an older program could leave them).
    const int32_t goneFirm = add.contact(QStringLiteral("Gone Chambers"), QString(), QString(), 1);
    // The firm code points at a contact that is removed below, so the note has no instructing
    // line.
    const Matter bare = add.matter(QStringLiteral("BARE"), [&](Matter& m) { m.FirmCode = goneFirm; });
    add.party(bare.JobCode, gone, 0);
    // Removed straight from the contact file, so the matter's party row and firm code still name
    // the missing contacts.
    for (const int32_t code : {gone, goneFirm}) {
        std::optional<Contact> goneContact;
        ASSERT_TRUE(ctx.file<Contact>().fetch(goneContact, Contact::CodeKey, {code}).isOk());
        ASSERT_TRUE(ctx.file<Contact>().remove(*goneContact).isOk());
    }
    // A negative fee is summed as it stands: both the fee lines read -50.00.
    add.work(bare.JobCode, 1, "-50.00");
    // Disbursements written off to nothing: no disbursement lines either.
    const Matter zero = add.matter(QStringLiteral("ZERO"), [&](Matter& m) { m.FirmCode = ann; });
    // A single disbursement of 0.00 leaves out both disbursement lines, while fee and invoice
    // lines of 0.00 are still shown.
    add.work(zero.JobCode, 2, "0.00");

    const struct {
        const char* what;
        int32_t job;
        QString note;
    } cases[] = {
        {"everything", full.JobCode,
         QStringLiteral("ZARN:SMITH v JONES\r"
                        "Instructing Solicitor/Direct Access = Blake & Co - Ph:02 9999 1111\r"
                        "Primary Contact = Ann Lee - Mob:0400 111 222\r"
                        "$/hr = 450.00, $/day = 3,600.00\r"
                        "Total Fees = 3,300.50\r"
                        "Unbilled Fees = 2,200.50\r"
                        "Total Disbursements = 374.00\r"
                        "Unbilled Disbursements = 330.00\r"
                        "Total Invoices = 1,235,667.00\r"
                        "Unpaid Invoices = 1,235,167.00\r"
                        "Notes: Listed for mention.\nBrief to follow.")},
        {"no contacts, no disbursements", bare.JobCode,
         QStringLiteral("ZARN:BARE\r"
                        "$/hr = 0.00, $/day = 0.00\r"
                        "Total Fees = -50.00\r"
                        "Unbilled Fees = -50.00\r"
                        "Total Invoices = 0.00\r"
                        "Unpaid Invoices = 0.00\r"
                        "Notes: ")},
        {"disbursements of nothing", zero.JobCode,
         QStringLiteral("ZARN:ZERO\r"
                        "Instructing Solicitor/Direct Access = Ann Lee - Mob:0400 111 222\r"
                        "$/hr = 0.00, $/day = 0.00\r"
                        "Total Fees = 0.00\r"
                        "Unbilled Fees = 0.00\r"
                        "Total Invoices = 0.00\r"
                        "Unpaid Invoices = 0.00\r"
                        "Notes: ")},
    };
    // Each matter is read back from the file so the note is built from the stored record. Lines
    // are separated by \r, while the memo keeps its own \n.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(noteOf(ctx, add.reread(c.job)).toStdString(), c.note.toStdString());
    }

    // A long memo is cut at the note's size.
    Matter wordy = add.reread(bare.JobCode);
    // A memo of 12000 characters gives a note of exactly 10000 characters.
    wordy.Notes = QString(12000, QLatin1Char('x'));
    EXPECT_EQ(noteOf(ctx, wordy).size(), 10000);
}

TEST(MatterNote, ActiveMattersHaveNotesAndInactiveOnesLoseThem)
{
    // A default-built Matter serves as the inactive case.
    Matter active;
    active.Active = 1;
    Matter inactive;
    const struct {
        const Matter& matter;
        int proposed;
        int action;
    } cases[] = {
        {active, 1, 1}, {active, 2, 2}, {active, 3, 3}, {inactive, 1, 0}, {inactive, 2, 3}, {inactive, 3, 3},
    };
    // For an active matter, the proposed action comes back unchanged. For an inactive one, 1
    // becomes 0 and 2 becomes 3, while 3 stays 3.
    for (const auto& c : cases)
        EXPECT_EQ(MatterSyncClass::GetSyncAction(c.matter, c.proposed), c.action)
            << "active " << int(c.matter.Active) << ", proposed " << c.proposed;
}

class MatterRun : public zarn::test::SyncServerSuite {
protected:
    // The stations `program` and `other` come from the suite's station() in their member
    // initialisers, each under its own name.
    MatterRun() : file(TempDataFile::withDefaults()), ctx(file.path()), add(ctx) {}

    void SetUp() override
    {
        // Stops SetUp when either station could not be made.
        ASSERT_TRUE(program && other);
        // These calls answer "-1" for success. On failure, the station's last error is shown.
        ASSERT_EQ(call(*other, "StartOutlook"), "-1") << call(*other, "GetLastErrorDescription").toStdString();
        // Every note still on the server is deleted through `other`, so each test starts with
        // none. notes() is read once, before the loop deletes anything.
        for (const QString& id : notes().keys()) {
            call(*other, "GetItem", {"Note", id});
            call(*other, "DeleteItem", {"Note"});
        }
    }

    // The other program's view: each note's body by its entry id.
    QMap<QString, QString> notes()
    {
        QMap<QString, QString> all;
        // A failed listing gives an empty map, which the tests then read as "no notes".
        if (call(*other, "InitItems", {"Note", ""}) != "-1")
            return all;
        for (bool more = call(*other, "GetFirstItem", {"Note"}) == "-1"; more;
             more = call(*other, "GetNextItem", {"Note"}) == "-1")
            all.insert(call(*other, "GetNoteProperty", {"EntryID"}), call(*other, "GetNoteProperty", {"Body"}));
        return all;
    }

    // One run; the first-run question answered Yes. The items the run wrote
    // or removed, by their status lines.
    QStringList run(Object& control, bool forced = false)
    {
        // Only a file's first unforced run asks the question. A forced run takes the question
        // away, so an answer queued for it would be left unused and fail the check below.
        QStringList written;
        MatterSyncClass sync(ctx, control);
        EXPECT_TRUE(sync.Init());
        if (sync.PreviousSyncDate == 0 && !forced)
            prompts().answer(Button::Yes);
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 2)
                written << text;
        });
        EXPECT_EQ(forced ? sync.Resynchronise() : sync.Synchronise(true), 0);
        // Fails if an answer queued for this run was never used.
        EXPECT_FALSE(prompts().unansweredLeft());
        return written;
    }
    QStringList run(bool forced = false) { return run(*program, forced); }

    std::vector<DeletedOutlookItem> deletionRows()
    {
        std::vector<DeletedOutlookItem> all;
        EXPECT_TRUE(ctx.file<DeletedOutlookItem>().readAll(all).isOk());
        return all;
    }
    // Reads the matter again first, so the update carries the fields the sync stored, such as the
    // note's link. The ASSERT only leaves this helper.
    void update(Matter& m, std::function<void(Matter&)> change)
    {
        m = add.reread(m.JobCode);
        change(m);
        const Status s = ctx.file<Matter>().update(m);
        ASSERT_TRUE(s.isOk()) << s.message.toStdString();
    }

    TempDataFile file;
    ThreadContext ctx;
    MatterRecords add;
    std::unique_ptr<Object> program = station(QStringLiteral("mirror-program"));
    std::unique_ptr<Object> other = station(QStringLiteral("mirror-other"));
};

TEST_F(MatterRun, EachActiveMatterGetsOneNoteThatFollowsItUntilItIsInactiveOrDeleted)
{
    Matter smith = add.matter(QStringLiteral("SMITH"), [](Matter& m) { m.Notes = QStringLiteral("Urgent"); });
    Matter jones = add.matter(QStringLiteral("JONES"));
    Matter old = add.matter(QStringLiteral("OLD"), [](Matter& m) { m.Active = 0; });

    // The first run asks; No sends nothing and stores no stamp.
    {
        // Run by hand, rather than through run(), so the first question can be answered No.
        MatterSyncClass sync(ctx, *program);
        ASSERT_TRUE(sync.Init());
        prompts().answer(Button::No);
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Synchronise Notes"));
    EXPECT_TRUE(notes().isEmpty());
    // After No, the stamp reads {-1, -1}, not a real time.
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Matter Sync")), (ChangeStamp{-1, -1}));

    EXPECT_EQ(run(), (QStringList{"Creating SMITH", "Creating JONES"}));
    smith = add.reread(smith.JobCode);
    jones = add.reread(jones.JobCode);
    // An inactive matter gets no note and no link.
    EXPECT_TRUE(add.reread(old.JobCode).OutlookEntryId.isEmpty());
    QMap<QString, QString> onServer = notes();
    ASSERT_EQ(onServer.size(), 2);
    // The body on the server is exactly the text noteOf builds, and the subject is its first line.
    EXPECT_EQ(onServer.value(smith.OutlookEntryId).toStdString(), noteOf(ctx, smith).toStdString());
    EXPECT_TRUE(onServer.value(jones.OutlookEntryId).startsWith(QStringLiteral("ZARN:JONES\r")));
    ASSERT_EQ(call(*other, "GetItem", {"Note", smith.OutlookEntryId}), "-1");
    EXPECT_EQ(call(*other, "GetNoteProperty", {"Subject"}), QStringLiteral("ZARN:SMITH"));

    // Nothing changed: nothing is written.
    EXPECT_EQ(run(), QStringList());

    // A change reaches the note; an inactive matter loses it and its link;
    // a deleted one leaves a row that removes it; a matter made active again
    // gets a new note.
    update(smith, [](Matter& m) { m.Notes = QStringLiteral("Settled at mediation"); });
    // One run: SMITH's note is updated, JONES's is deleted, OLD becomes active and gets a note,
    // and GONE is new.
    update(jones, [](Matter& m) { m.Active = 0; });
    update(old, [](Matter& m) { m.Active = 1; });
    Matter gone = add.matter(QStringLiteral("GONE"));
    EXPECT_EQ(run(), (QStringList{"Updating SMITH", "Deleting JONES", "Creating OLD", "Creating GONE"}));
    gone = add.reread(gone.JobCode);
    // Removing through relate<Matter>() leaves one deletion row, with user code 0.
    ASSERT_TRUE(ctx.relate<Matter>().remove(gone).isOk());
    ASSERT_EQ(deletionRows().size(), 1u);
    EXPECT_EQ(deletionRows()[0].USERCODE, 0);
    // Once the matter is gone, the status line names the note's entry id.
    EXPECT_EQ(run(), QStringList{"Deleting " + gone.OutlookEntryId});

    EXPECT_TRUE(deletionRows().empty());
    EXPECT_TRUE(add.reread(jones.JobCode).OutlookEntryId.isEmpty());
    onServer = notes();
    const QString smithNote = add.reread(smith.JobCode).OutlookEntryId;
    const QString oldNote = add.reread(old.JobCode).OutlookEntryId;
    EXPECT_EQ(onServer.size(), 2);
    EXPECT_TRUE(onServer.value(smithNote).endsWith(QStringLiteral("\rNotes: Settled at mediation")))
        << onServer.value(smithNote).toStdString();
    // Sent without trailing blanks, as every value is: an empty memo ends the note with "Notes:".
    EXPECT_EQ(onServer.value(oldNote).toStdString(), noteOf(ctx, add.reread(old.JobCode)).trimmed().toStdString());
    EXPECT_TRUE(onServer.value(oldNote).endsWith(QStringLiteral("\rNotes:")));
    EXPECT_EQ(prompts().messages().size(), 2u)
        << prompts().shown().join('\n').toStdString(); // the two first-run questions
}

TEST_F(MatterRun, AServerGoneHalfWayLosesNothingAndTheNextRunCompletes)
{
    // A server of the test's own, so it can be stopped halfway through a run and started again.
    RestartableRadicale own;
    ASSERT_TRUE(own.running()) << own.failure().toStdString();
    repoint(*program, own.url(), QStringLiteral("own-program"));
    repoint(*other, own.url(), QStringLiteral("own-other"));
    Matter kept = add.matter(QStringLiteral("KEPT"));
    Matter gone = add.matter(QStringLiteral("GONE"));
    run();
    const std::optional<ChangeStamp> firstStamp = GetTableLastChanged(ctx, QStringLiteral("Matter Sync"));
    gone = add.reread(gone.JobCode);
    ASSERT_TRUE(ctx.relate<Matter>().remove(gone).isOk());
    update(kept, [](Matter& m) { m.Notes = QStringLiteral("Adjourned"); });
    Matter added = add.matter(QStringLiteral("ADDED"));

    {
        MatterSyncClass sync(ctx, *program);
        ASSERT_TRUE(sync.Init());
        // Stops the server when the deleted-notes phase begins, so the deletion, the update and
        // the creation that follow all fail.
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 1 && text == QStringLiteral("Synchronising Deleted Notes"))
                own.stop();
        });
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    // Nothing is taken as done: the row and the links stay, and each change
    // not sent waits, named, on its own matter, so the stamp moves on.
    EXPECT_EQ(deletionRows().size(), 1u);
    EXPECT_EQ(add.reread(kept.JobCode).OutlookEntryId, kept.OutlookEntryId);
    // The new matter keeps the address chosen for its note.
    EXPECT_FALSE(add.reread(added.JobCode).OutlookEntryId.isEmpty());
    // The stamp still moves on, although nothing was sent.
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Matter Sync")), firstStamp);
    const QStringList notSent = prompts().shown().filter(QStringLiteral("These changes made in Zarn were not sent"));
    ASSERT_EQ(notSent.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(notSent.front().contains(QStringLiteral("KEPT: "))) << notSent.front().toStdString();
    EXPECT_TRUE(notSent.front().contains(gone.OutlookEntryId.trimmed() + QStringLiteral(" (deleted in Zarn)")))
        << notSent.front().toStdString();
    // The failed creation is named in a message of its own.
    EXPECT_EQ(
        prompts().shown().filter(QStringLiteral("Create Note|ZARN was unable to create the Note for ADDED")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    prompts().clear();

    // The restarted server is served to both stations under new store names.
    ASSERT_TRUE(own.restart()) << own.failure().toStdString();
    repoint(*program, own.url(), QStringLiteral("own-program-2"));
    repoint(*other, own.url(), QStringLiteral("own-other-2"));
    // The waiting deletion and update go through. ADDED, which kept the link chosen for its note,
    // shows an update line and then a create line.
    EXPECT_EQ(run(),
              (QStringList{"Deleting " + gone.OutlookEntryId, "Updating KEPT", "Updating ADDED", "Creating ADDED"}));
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(deletionRows().empty());
    const QMap<QString, QString> onServer = notes();
    EXPECT_EQ(onServer.size(), 2);
    EXPECT_TRUE(onServer.value(add.reread(kept.JobCode).OutlookEntryId).endsWith(QStringLiteral("Notes: Adjourned")));
    EXPECT_TRUE(onServer.contains(add.reread(added.JobCode).OutlookEntryId));
}

// A note removed by another program: an update asks, Skip leaves the matter
// without a note, Create makes a new one.
TEST_F(MatterRun, ANoteRemovedElsewhereIsMadeAgainOnlyWhenTheUserSaysSo)
{
    Matter lost = add.matter(QStringLiteral("LOST"));
    run();
    lost = add.reread(lost.JobCode);
    ASSERT_EQ(call(*other, "GetItem", {"Note", lost.OutlookEntryId}), "-1");
    // Removed through `other`, so `program` still holds the note's old link.
    ASSERT_EQ(call(*other, "DeleteItem", {"Note"}), "-1");
    prompts().clear();

    prompts().answer(2); // Skip
    // A forced run tries to update LOST, finds no note, and asks; answer 2 leaves the matter
    // without one.
    EXPECT_EQ(run(true), QStringList{"Updating LOST"});
    ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Update Note"));
    EXPECT_TRUE(prompts().messages()[0].text.startsWith(
        QStringLiteral("ZARN was unable to locate the Note (LOST) so it has not been updated in Outlook")));
    EXPECT_TRUE(notes().isEmpty());

    prompts().answer(1); // Create
    // With answer 1, a note is made under a new link, and it is the only note on the server.
    run(true);
    const QString made = add.reread(lost.JobCode).OutlookEntryId;
    EXPECT_NE(made, lost.OutlookEntryId);
    EXPECT_EQ(notes().keys(), QStringList{made});
}

// A user who saves a matter while its note is being made: the note keeps its
// link (no second note next time) and carries the user's change.
TEST_F(MatterRun, AMatterSavedWhileItsNoteIsMadeKeepsOneNoteWithTheChange)
{
    Matter busy = add.matter(QStringLiteral("BUSY"));
    // A second context on the same file, standing for another user who saves the matter.
    ThreadContext user(file.path());
    prompts().answer(Button::Yes);
    {
        MatterSyncClass sync(ctx, *program);
        ASSERT_TRUE(sync.Init());
        sync.setStatusLine([&](int line, const QString& text) {
            // Fires while the note is being created, so the matter changes in the file during the
            // run.
            if (line == 2 && text == QStringLiteral("Creating BUSY")) {
                std::optional<Matter> m;
                ASSERT_TRUE(user.file<Matter>().fetch(m, Matter::CodeKey, {busy.JobCode}).isOk());
                m->Notes = QStringLiteral("Saved meanwhile");
                ASSERT_TRUE(user.file<Matter>().update(*m).isOk());
            }
        });
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    busy = add.reread(busy.JobCode);
    EXPECT_FALSE(busy.OutlookEntryId.isEmpty());
    // Storing the link did not overwrite the user's memo.
    EXPECT_EQ(busy.Notes, QStringLiteral("Saved meanwhile"));
    // Read again as its note's address is stored: the change goes with it.
    EXPECT_EQ(notes().size(), 1);
    EXPECT_TRUE(notes().value(busy.OutlookEntryId).endsWith(QStringLiteral("Notes: Saved meanwhile")));

    // The next run writes nothing: the change already went with the new note.
    EXPECT_EQ(run(), QStringList{});
    const QMap<QString, QString> onServer = notes();
    EXPECT_EQ(onServer.keys(), QStringList{busy.OutlookEntryId});
    EXPECT_TRUE(onServer.value(busy.OutlookEntryId).endsWith(QStringLiteral("Notes: Saved meanwhile")));
}

// A matter made inactive whose note the server will not delete (503): the
// run names the refusal, the matter keeps its link, and the next run
// deletes the note.
TEST_F(MatterRun, AnInactiveMattersRefusedNoteDeletionIsToldAndSentAgain)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    // Only `program` goes through the proxy; `other` still reads the server directly.
    zarn::test::CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    Matter closing = add.matter(QStringLiteral("CLOSING"));
    run();
    closing = add.reread(closing.JobCode);
    const QString note = closing.OutlookEntryId;
    ASSERT_FALSE(note.isEmpty());
    update(closing, [](Matter& m) { m.Active = 0; });

    // Every DELETE gets a 503, which the run reports as refused.
    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) {
        return r.method == "DELETE" ? Spoil::Unavailable : Spoil::None;
    });
    prompts().clear();
    EXPECT_EQ(run(), QStringList{"Deleting CLOSING"});
    const QStringList refused = prompts().shown().filter(QStringLiteral("The server refused these changes"));
    ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("CLOSING (no longer published): The server answered 503")))
        << refused.front().toStdString();
    // The refused deletion keeps the link, so the next run tries the deletion again.
    EXPECT_EQ(add.reread(closing.JobCode).OutlookEntryId, note);
    EXPECT_EQ(notes().keys(), QStringList{note});

    // With the rule cleared, the deletion goes through and the link is cleared.
    proxy.setRule({});
    prompts().clear();
    EXPECT_EQ(run(), QStringList{"Deleting CLOSING"});
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(add.reread(closing.JobCode).OutlookEntryId.isEmpty());
    EXPECT_TRUE(notes().isEmpty());
}

// A note the server will not serve (500 or 403 to its GET) holds back
// nothing but its own matter's change: named as not sent, the run's stamp
// moves on, so another matter changed meanwhile is sent once, not again at
// every run; the change waiting is sent once the note can be read.
TEST_F(MatterRun, ANoteTheServerWillNotServeHoldsBackNothingButItsOwnChange)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    const struct {
        Spoil spoil;
        const char* said;
    } answers[] = {{Spoil::ServerError, "STUCK%1: The server answered 500"},
                   {Spoil::Forbidden, "STUCK%1: The server answered 403"}};
    zarn::test::CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    int n = 0;
    for (const auto& answer : answers) {
        // The suffix keeps the matter names apart across the two passes, which share one file and
        // one server.
        const QString suffix = QString::number(++n);
        SCOPED_TRACE(suffix.toStdString());
        proxy.setRule({});
        Matter stuck = add.matter(QStringLiteral("STUCK") + suffix);
        Matter fine = add.matter(QStringLiteral("FINE") + suffix);
        prompts().clear();
        EXPECT_EQ(run(), (QStringList{"Creating STUCK" + suffix, "Creating FINE" + suffix}));
        stuck = add.reread(stuck.JobCode);
        // The note's entry id is what the rule looks for inside a request path.
        const QByteArray stuckPath = stuck.OutlookEntryId.toUtf8();
        ASSERT_FALSE(stuckPath.isEmpty());

        // Only GETs of STUCK's note are spoilt; every other request passes through.
        proxy.setRule([stuckPath, spoil = answer.spoil](const zarn::test::CuttingProxy::Request& r) {
            return r.method == "GET" && r.path.contains(stuckPath) ? spoil : Spoil::None;
        });
        update(stuck, [](Matter& m) { m.Notes = QStringLiteral("Waits"); });
        update(fine, [](Matter& m) { m.Notes = QStringLiteral("Goes at once"); });
        const std::optional<ChangeStamp> before = GetTableLastChanged(ctx, QStringLiteral("Matter Sync"));
        prompts().clear();
        // Both matters are tried. STUCK is listed as not sent rather than refused, and FINE's
        // change reaches its note.
        EXPECT_EQ(run(), (QStringList{"Updating STUCK" + suffix, "Updating FINE" + suffix}));
        const QStringList unsent = prompts().shown().filter(QStringLiteral("were not sent"));
        ASSERT_EQ(unsent.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(unsent.front().contains(QString::fromLatin1(answer.said).arg(suffix)))
            << unsent.front().toStdString();
        EXPECT_TRUE(prompts().shown().filter(QStringLiteral("refused")).isEmpty())
            << prompts().shown().join('\n').toStdString();
        EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Matter Sync")), before);
        EXPECT_TRUE(
            notes().value(add.reread(fine.JobCode).OutlookEntryId).endsWith(QStringLiteral("Notes: Goes at once")));

        // Still unreadable: only the change waiting is tried; the other is not sent again.
        prompts().clear();
        // While the note still cannot be read, only STUCK's change is tried again.
        EXPECT_EQ(run(), QStringList{"Updating STUCK" + suffix});

        proxy.setRule({});
        prompts().clear();
        // Once the note can be read, the waiting change is sent and nothing is left for the
        // following run.
        EXPECT_EQ(run(), QStringList{"Updating STUCK" + suffix});
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(notes().value(stuck.OutlookEntryId).endsWith(QStringLiteral("Notes: Waits")));
        EXPECT_EQ(run(), QStringList{});
    }
}

} // namespace

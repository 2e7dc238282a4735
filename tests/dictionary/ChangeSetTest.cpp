/*
 * Tests ChangeSet, which gathers inserts, updates and removes and writes them all in one apply
 * call inside a WriteTransaction the caller owns. Children inserted against a parent Ref with a
 * Link receive the parent's generated key during apply. A refused apply leaves the database and
 * the pending records unchanged, so the same set can be applied again. The fixture stores three
 * contacts first so the matter contacts have people to name, then clears the notices so each test
 * sees only its own.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/Tasks.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

// With the people the matter contacts name.
class ChangeSetTest : public DictionaryTest {
protected:
    ChangeSetTest()
    {
        // Codes 10, 11 and 12 are the only people that exist, so the duplicate and retry cases
        // below must pick among them.
        for (const int32_t code : {10, 11, 12}) {
            Contact c = ctx.file<Contact>().prime();
            c.ContactCode = code;
            EXPECT_TRUE(ctx.file<Contact>().insert(c));
        }
        // The contact inserts above raise notices of their own, and clearing them lets later
        // checks compare the list exactly.
        notices.clear();
    }
};

// JobCode is left unset here on purpose: ChangeSet fills it from the parent at apply time.
MatterContact contactRow(int32_t person, uint8_t type)
{
    MatterContact mc;
    mc.PERSONCODE = person;
    mc.Type = type;
    return mc;
}

// A new matter and its contacts are saved together; the contacts take the
// number the matter gets, which nobody knew while the form was open.
TEST_F(ChangeSetTest, ChildrenOfANewParentGetItsNumber)
{
    // A matter already on file means the new one is numbered 2, not 1, so the check below proves
    // the number came from the insert.
    Matter earlier = ctx.file<Matter>().prime();
    ASSERT_TRUE(ctx.file<Matter>().insert(earlier));
    notices.clear();

    ChangeSet changes;
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("New brief");
    const ChangeSet::Ref parent = changes.insert(m);
    // Each pair names the JobCode field on both sides, telling apply which parent value to copy
    // into each child.
    const ChangeSet::Link link = {{QStringLiteral("JobCode"), QStringLiteral("JobCode")}};
    const ChangeSet::Ref first = changes.insert(contactRow(10, 0), parent, link);
    const ChangeSet::Ref second = changes.insert(contactRow(11, 0), parent, link);

    WriteTransaction tx(ctx);
    ASSERT_TRUE(changes.apply(tx));
    // Nothing is announced during apply; the single "Matter" notice only appears after commit.
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_TRUE(tx.commit());

    const int32_t job = changes.record<Matter>(parent).JobCode;
    EXPECT_EQ(job, 2);
    EXPECT_EQ(changes.record<MatterContact>(first).JobCode, job);
    // Order is numbered per matter in the order the children were added: first gets 1, second gets
    // 2.
    EXPECT_EQ(changes.record<MatterContact>(first).Order, 1);
    EXPECT_EQ(changes.record<MatterContact>(second).Order, 2);
    EXPECT_EQ(test::counted(ctx.file<MatterContact>(), MatterContact::MatterOrderKey, {job}), 2);
    EXPECT_EQ(notices, QStringList{"Matter"});
}

// A refused save writes nothing and leaves the pending records as the user
// left them, so that after a correction the same set saves.
TEST_F(ChangeSetTest, AFailedApplyWritesNothingAndCanBeRetried)
{
    ChangeSet changes;
    const ChangeSet::Ref parent = changes.insert(ctx.file<Matter>().prime());
    const ChangeSet::Link link = {{QStringLiteral("JobCode"), QStringLiteral("JobCode")}};
    changes.insert(contactRow(10, 1), parent, link);
    // Same person and same type under the same matter, so this second row is the one refused as
    // Duplicate.
    const ChangeSet::Ref clash = changes.insert(contactRow(10, 1), parent, link);
    {
        WriteTransaction tx(ctx);
        EXPECT_EQ(changes.apply(tx).code, Status::Code::Duplicate);
        // The failure undoes only the set's own writes, and the outer transaction can still be
        // committed.
        EXPECT_TRUE(tx.commit()) << "the caller's transaction stays usable";
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MatterContact")), 0);
    // The parent's JobCode goes back to 0 and its row metadata is emptied, so a retry inserts it
    // afresh instead of treating it as saved.
    EXPECT_EQ(changes.record<Matter>(parent).JobCode, 0);
    EXPECT_EQ(changes.record<Matter>(parent).zRow, RecordMeta{});

    // Person 12 removes the clash. The retried matter is numbered 1 because the refused one was
    // never kept.
    changes.record<MatterContact>(clash).PERSONCODE = 12;
    WriteTransaction tx(ctx);
    ASSERT_TRUE(changes.apply(tx));
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MatterContact WHERE JobCode=1")), 2);
}

// Updates and deletes apply in the order made, through the relation rules.
TEST_F(ChangeSetTest, UpdatesAndDeletesKeepTheRules)
{
    Matter kept = ctx.file<Matter>().prime();
    ASSERT_TRUE(ctx.file<Matter>().insert(kept));
    Matter busy = ctx.file<Matter>().prime();
    ASSERT_TRUE(ctx.file<Matter>().insert(busy));
    // A task pointing at busy is what makes removing busy Restricted.
    Tasks t = ctx.file<Tasks>().prime();
    t.JobCode = busy.JobCode;
    ASSERT_TRUE(ctx.file<Tasks>().insert(t));

    ChangeSet changes;
    kept.Reference = QStringLiteral("edited");
    changes.update(kept);
    changes.remove(busy);
    WriteTransaction tx(ctx);
    // The update to kept came first yet is undone too: its Reference is still empty and both
    // matters remain.
    EXPECT_EQ(changes.apply(tx).code, Status::Code::Restricted);
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {kept.JobCode})->Reference, QString());
    EXPECT_EQ(test::counted(ctx.file<Matter>()), 2);
}

} // namespace
} // namespace zarn::test

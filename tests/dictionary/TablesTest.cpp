/*
 * Tests hooks and key rules of the general tables. Inserts and updates of `Matter` stamp their
 * created and modified fields unless `SuppressStamps` is set. Deletes of matters and contacts that
 * carry an Outlook id add a `DeletedOutlookItem` row, and none is added when the delete is rolled
 * back. Alias tables share their base table's priming, numbering and checks but run none of these
 * hooks. Further tests cover the OPT keys of contacts, change stamps in `TableLastChanged`, keys
 * that ignore case for look-up values and user names, and reading the keyless version record.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/Version.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

using TablesTest = DictionaryTest;

std::vector<DeletedOutlookItem> deletedItems(ThreadContext& ctx)
{
    // Reads every recorded deletion in `DeletedKey` order.
    return test::rowsOf(ctx.file<DeletedOutlookItem>(), DeletedOutlookItem::DeletedKey);
}

TEST_F(TablesTest, MatterStampsUnlessSuppressed)
{
    auto& fm = ctx.file<Matter>();
    Matter m = fm.prime();
    EXPECT_EQ(m.BillingMethod, QStringLiteral("T"));
    const int32_t before = DateTime::clockNow();
    // An insert writes its stamps back into `m`. Only the created date and time are set, and the
    // modified date stays 0 until the first update.
    ASSERT_TRUE(fm.insert(m));
    EXPECT_EQ(m.CreatedDate, DateTime::today());
    EXPECT_GE(m.CreatedTime, before);
    EXPECT_EQ(m.ModifiedDate, 0);

    m.Reference = QStringLiteral("changed");
    ASSERT_TRUE(fm.update(m));
    EXPECT_EQ(m.ModifiedDate, DateTime::today());
    // The stored modified time equals the one in memory, so the update wrote back exactly what it
    // saved.
    EXPECT_EQ(test::fetched(fm, Matter::CodeKey, {m.JobCode})->ModifiedTime, m.ModifiedTime);

    // A synchronised copy keeps the stamps it brought; the notice still goes out.
    notices.clear();
    // With stamps suppressed, the update stores the given modified date and time unchanged, yet
    // `notices` still gets "Matter".
    ctx.SuppressStamps = true;
    m.ModifiedDate = 1234;
    m.ModifiedTime = 5678;
    ASSERT_TRUE(fm.update(m));
    ctx.SuppressStamps = false;
    const Matter stored = *test::fetched(fm, Matter::CodeKey, {m.JobCode});
    EXPECT_EQ(stored.ModifiedDate, 1234);
    EXPECT_EQ(stored.ModifiedTime, 5678);
    EXPECT_EQ(notices, QStringList{"Matter"});
}

TEST_F(TablesTest, DeletedMattersAndContactsWithAnOutlookIdAreRecorded)
{
    Matter linked = ctx.file<Matter>().prime();
    // Only `linked` and `person` carry an Outlook id, so the four deletes record two items.
    linked.OutlookEntryId = QStringLiteral("00000000ABCDEF");
    Matter plain = ctx.file<Matter>().prime();
    Contact person = ctx.file<Contact>().prime();
    person.UserCode = 3;
    person.OutlookEntryId = QStringLiteral("C-1");
    Contact other = ctx.file<Contact>().prime();
    for (Matter* m : {&linked, &plain})
        ASSERT_TRUE(ctx.file<Matter>().insert(*m));
    for (Contact* c : {&person, &other})
        ASSERT_TRUE(ctx.file<Contact>().insert(*c));
    notices.clear();

    ASSERT_TRUE(ctx.relate<Matter>().remove(linked));
    ASSERT_TRUE(ctx.relate<Matter>().remove(plain));
    ASSERT_TRUE(ctx.relate<Contact>().remove(person));
    ASSERT_TRUE(ctx.relate<Contact>().remove(other));
    EXPECT_EQ(notices, (QStringList{"Matter", "Matter", "Contact", "Contact"}));

    const std::vector<DeletedOutlookItem> items = deletedItems(ctx);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ItemType, QStringLiteral("Matter"));
    // A matter deletion records user 0, while the contact's record carries its `UserCode` of 3.
    EXPECT_EQ(items[0].USERCODE, 0);
    EXPECT_EQ(items[0].OUTLOOKENTRYID, QStringLiteral("00000000ABCDEF"));
    EXPECT_EQ(items[0].DATEDELETED, DateTime::today());
    EXPECT_EQ(items[1].ItemType, QStringLiteral("Contact"));
    EXPECT_EQ(items[1].USERCODE, 3);

    // A delete that is rolled back records nothing.
    Matter again = ctx.file<Matter>().prime();
    again.OutlookEntryId = QStringLiteral("X");
    ASSERT_TRUE(ctx.file<Matter>().insert(again));
    {
        // The transaction ends without `commit`, so the delete and its recorded item are both
        // undone, and the count stays 2.
        WriteTransaction tx(ctx);
        ASSERT_TRUE(ctx.relate<Matter>().remove(again));
    }
    EXPECT_EQ(deletedItems(ctx).size(), 2u);
}

// An alias is primed, numbered and checked by its table's declaration, but
// its writes are neither stamped nor announced.
TEST_F(TablesTest, AliasWritesRunNoHooks)
{
    Contact first = ctx.file<Contact>().prime();
    ASSERT_TRUE(ctx.file<Contact>().insert(first));
    notices.clear();

    Solicitor sol = ctx.file<Solicitor>().prime();
    EXPECT_EQ(sol.Active, 1);
    sol.OutlookEntryId = QStringLiteral("S-1");
    ASSERT_TRUE(ctx.file<Solicitor>().insert(sol));
    // The alias shares the contact numbering, so it follows contact 1 as code 2, but it gets no
    // created date.
    EXPECT_EQ(sol.ContactCode, 2);
    EXPECT_EQ(sol.CreatedDate, 0);
    // Although `sol` has an Outlook id, its relational remove records no deleted item.
    ASSERT_TRUE(ctx.relate<Solicitor>().remove(sol));

    Matter1 m1 = ctx.file<Matter1>().prime();
    EXPECT_EQ(m1.BillingMethod, QStringLiteral("T"));
    ASSERT_TRUE(ctx.file<Matter1>().insert(m1));
    EXPECT_EQ(m1.JobCode, 1);
    EXPECT_EQ(m1.CreatedDate, 0);
    m1.GSTType = 9;
    // The alias update is still refused by the matter table's `GSTType` check.
    EXPECT_TRUE(ctx.file<Matter1>().update(m1).message.startsWith(QStringLiteral("The value of Mat:GSTType ")));

    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(deletedItems(ctx).empty());
}

// A contact without a name, or without a user and an Outlook id, is left out
// of those OPT keys.
TEST_F(TablesTest, ContactOptionalKeysLeaveBlanksOut)
{
    auto& fm = ctx.file<Contact>();
    Contact blank = fm.prime();
    Contact named = fm.prime();
    named.ContactName = QStringLiteral("Smith");
    named.UserCode = 2;
    for (Contact* c : {&blank, &named})
        ASSERT_TRUE(fm.insert(*c));
    // `blank` has no name, user or Outlook id, so it is left out of both OPT keys. `named` has a
    // user but no Outlook id and is still in `OutlookEntryIdKey`, so only an entry with every
    // component blank is left out. `ActiveKey` holds both.
    EXPECT_EQ(test::rowsOf(fm, Contact::ContactKey).size(), 1u);
    EXPECT_EQ(test::rowsOf(fm, Contact::OutlookEntryIdKey).size(), 1u);
    EXPECT_EQ(test::rowsOf(fm, Contact::ActiveKey).size(), 2u);
    Contact twin = fm.prime();
    twin.ContactName = QStringLiteral("smith");
    EXPECT_TRUE(fm.insert(twin)) << "two contacts may share a name";
}

TEST_F(TablesTest, TableLastChangedStampsInsertThenUpdate)
{
    ChangeStamp previous, written;
    // The arguments are the name, a date, whether to use today instead, a time, and whether to use
    // now instead. The first call for a name finds an empty previous stamp and writes 80000/4000.
    ASSERT_TRUE(
        SetTableLastChanged(ctx, QStringLiteral("Contact Sync"), 80000, false, 4000, false, &previous, &written));
    EXPECT_EQ(previous, ChangeStamp{});
    EXPECT_EQ(written, (ChangeStamp{80000, 4000}));
    // The name matches regardless of case, so this call updates the same row: the count stays 1
    // and the date becomes today.
    ASSERT_TRUE(SetTableLastChanged(ctx, QStringLiteral("contact sync"), 0, true, 0, false, &previous, &written));
    EXPECT_EQ(previous, (ChangeStamp{80000, 4000}));
    EXPECT_EQ(written.date, DateTime::today());
    EXPECT_EQ(test::counted(ctx.file<TableLastChanged>()), 1);
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Contact Sync")), written);
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Task Sync")), ChangeStamp{});

    // Every stamp of "now" moves on, within one hundredth of a second or
    // after the clock went back, so other stations always see the change.
    const int32_t tomorrow = DateTime::today() + 1;
    // Stores a stamp at the end of tomorrow, which is later than any reading of the clock now.
    ASSERT_TRUE(SetTableLastChanged(ctx, QStringLiteral("Task Sync"), tomorrow, false, DateTime::kEndOfDay, false));
    // Each "now" stamp must pass the last one. After tomorrow at `kEndOfDay`, the next is the day
    // after at 1, then 2, then 3.
    const ChangeStamp cases[] = {{tomorrow + 1, 1}, {tomorrow + 1, 2}, {tomorrow + 1, 3}};
    for (const ChangeStamp& expected : cases) {
        ASSERT_TRUE(SetTableLastChanged(ctx, QStringLiteral("Task Sync"), 0, true, 0, true, &previous, &written));
        EXPECT_EQ(written, expected);
    }
}

TEST_F(TablesTest, LookupValuesAreUniquePerListWhateverTheirCase)
{
    auto& fm = ctx.file<Lookups>();
    auto add = [&](const char* type, const char* value) {
        Lookups l = fm.prime();
        l.LOOKUPTYPE = QString::fromUtf8(type);
        l.LOOKUPVALUE = QString::fromUtf8(value);
        return fm.insert(l);
    };
    // The same value may appear in two lists, but a repeat in the same list differing only in case
    // is a duplicate.
    EXPECT_TRUE(add("Court", "Supreme Court"));
    EXPECT_TRUE(add("Matter Type", "Supreme Court"));
    EXPECT_EQ(add("court", "SUPREME court").code, Status::Code::Duplicate);
}

// The password column holds a salted hash string, not a 20-character password.
TEST_F(TablesTest, UserPasswordHoldsAHash)
{
    auto& fm = ctx.file<Users>();
    Users u = fm.prime();
    u.UserName = QStringLiteral("counsel");
    // Builds a hash-shaped string from filler characters, much longer than 20 characters, which
    // must be stored and read back whole.
    u.USERPASSWORD = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") + QString(22, QLatin1Char('s'))
                     + QLatin1Char('$') + QString(43, QLatin1Char('h'));
    ASSERT_TRUE(fm.insert(u));
    // The user name key ignores case, so "COUNSEL" finds "counsel" and "Counsel" is refused as a
    // duplicate.
    EXPECT_EQ(test::fetched(fm, Users::UsernameKey, {QStringLiteral("COUNSEL")})->USERPASSWORD, u.USERPASSWORD);
    Users second = fm.prime();
    second.UserName = QStringLiteral("Counsel");
    EXPECT_EQ(fm.insert(second).code, Status::Code::Duplicate);
}

// The version record has no key; it is read as the table's only record.
TEST_F(TablesTest, TheVersionRecordIsReadWithoutAKey)
{
    Version v = ctx.file<Version>().prime();
    // 1400 at two decimal places is 14.00, which reads back equal to `Decimal(14)`.
    v.VERSION = Decimal(1400, 2);
    ASSERT_TRUE(ctx.file<Version>().insert(v));
    // The table has no key to fetch by, so the row is read as the single result of a full scan.
    const std::vector<Version> all = test::allRows(ctx.file<Version>());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].VERSION, Decimal(14));
}

} // namespace
} // namespace zarn::test

#include "tests/dictionary/DictionaryFixture.h"

#include <functional>
#include <limits>

#include <QSet>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/Users.h"
#include "platform/DateTime.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

using FileManagerTest = DictionaryTest;

Matter matterNamed(ThreadContext& ctx, const QString& shortName)
{
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = shortName;
    m.Active = 1;
    return m;
}

// A topic's number is the highest plus one, as ever: a deleted one's is given again.
Topic topicNamed(ThreadContext& ctx, const QString& name)
{
    Topic t = ctx.file<Topic>().prime();
    t.TopicName = name;
    return t;
}

TEST_F(FileManagerTest, EveryFieldTypeComesBackAsWritten)
{
    auto& users = ctx.file<Users>();
    Users u = users.prime();
    u.UserName = QStringLiteral("Zoë Ångström");
    u.ACCESSRIGHTS[0] = 2147483647;
    u.ACCESSRIGHTS[39] = 13;
    u.RATEPERHOUR = Decimal(-123456, 2);
    u.Comment = QStringLiteral("line one\nline two 🙂");
    u.FullName = QStringLiteral("Trailing blanks   ");
    ASSERT_TRUE(users.insert(u));
    EXPECT_EQ(u.FullName, QStringLiteral("Trailing blanks")) << "the record matches what is stored";

    std::optional<Users> got = test::fetched(users, Users::UserKey, {u.USERCODE});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->UserName, u.UserName);
    EXPECT_EQ(got->ACCESSRIGHTS, u.ACCESSRIGHTS);
    EXPECT_EQ(got->RATEPERHOUR, Decimal(-123456, 2));
    EXPECT_EQ(got->RATEPERHOUR.scale(), 2);
    EXPECT_EQ(got->Comment, u.Comment);
    EXPECT_EQ(got->FullName, QStringLiteral("Trailing blanks"));
    EXPECT_EQ(got->zRow, u.zRow);
    // Money is an integer of cents in the file, so SQL can sum it.
    EXPECT_EQ(query(QStringLiteral("SELECT RATEPERHOUR, typeof(RATEPERHOUR), ACCESSRIGHTS_40 FROM Users")),
              QStringList{QStringLiteral("-123456|integer|13")});
}

// A row deleted by another station leaves its id used: the row that station
// adds next takes a new one, so this station, still holding the deleted row
// as it read it, can neither take the new row for it nor write over it. The
// same holds inside one transaction and on a connection opened later.
TEST_F(FileManagerTest, ANewRowNeverTakesTheIdOfADeletedOne)
{
    auto& topics = ctx.file<Topic>();
    Topic first = topicNamed(ctx, QStringLiteral("FIRST"));
    ASSERT_TRUE(isOk(topics.insert(first)));
    Topic held = topicNamed(ctx, QStringLiteral("HELD"));
    ASSERT_TRUE(isOk(topics.insert(held)));

    Topic added;
    {
        ThreadContext other(file.path());
        ASSERT_TRUE(isOk(other.file<Topic>().remove(*fetched(other.file<Topic>(), Topic::TopicKey, {held.TopicCode}))));
        added = topicNamed(other, QStringLiteral("ADDED"));
        ASSERT_TRUE(isOk(other.file<Topic>().insert(added)));
    }
    EXPECT_EQ(added.TopicCode, held.TopicCode); // a number is the highest plus one, as ever
    EXPECT_GT(added.zRow.id, held.zRow.id);
    EXPECT_NE(added.zRow, held.zRow);
    Topic changed = held;
    changed.TopicName = QStringLiteral("Written over");
    EXPECT_FALSE(topics.update(changed).isOk());
    EXPECT_FALSE(topics.remove(held).isOk());
    const std::optional<Topic> stored = fetched(topics, Topic::TopicKey, {added.TopicCode});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->TopicName, QStringLiteral("ADDED"));
    EXPECT_EQ(stored->zRow, added.zRow);

    // Deleted and added again in one transaction.
    int64_t inside = 0;
    {
        WriteTransaction tx(ctx);
        ASSERT_TRUE(isOk(topics.remove(*stored)));
        Topic again = topicNamed(ctx, QStringLiteral("AGAIN"));
        ASSERT_TRUE(isOk(topics.insert(again)));
        inside = again.zRow.id;
        ASSERT_TRUE(isOk(tx.commit()));
    }
    EXPECT_GT(inside, added.zRow.id);
    // And by a connection opened after it all.
    ThreadContext later(file.path());
    ASSERT_TRUE(isOk(later.file<Topic>().remove(*fetched(later.file<Topic>(), Topic::TopicKey, {added.TopicCode}))));
    Topic last = topicNamed(later, QStringLiteral("LAST"));
    ASSERT_TRUE(isOk(later.file<Topic>().insert(last)));
    EXPECT_GT(last.zRow.id, inside);
    EXPECT_EQ(query(QStringLiteral("SELECT Name, Highest FROM zRowIdsUsed")),
              QStringList{QStringLiteral("%1|%2").arg(Topic::table().stored()).arg(inside)});
}

// Lists, reminders and links name a task by its number: once its task is
// deleted, by another station too, inside a transaction or not, the number
// is never given again; nor is a matter's.
TEST_F(FileManagerTest, ANeverReusedNumberIsNotGivenAgain)
{
    auto& tasks = ctx.file<Tasks>();
    Tasks first = tasks.prime();
    ASSERT_TRUE(isOk(tasks.insert(first)));
    Tasks held = tasks.prime();
    ASSERT_TRUE(isOk(tasks.insert(held)));
    Tasks added;
    {
        ThreadContext other(file.path());
        auto& theirs = other.file<Tasks>();
        ASSERT_TRUE(isOk(theirs.remove(*fetched(theirs, Tasks::TaskKey, {held.TaskCode}))));
        added = theirs.prime();
        ASSERT_TRUE(isOk(theirs.insert(added)));
        ASSERT_TRUE(isOk(theirs.remove(added)));
    }
    EXPECT_EQ(added.TaskCode, held.TaskCode + 1);
    EXPECT_EQ(tasks.nextNumber(Tasks::TaskKey), added.TaskCode + 1);
    {
        WriteTransaction tx(ctx);
        ASSERT_TRUE(isOk(tasks.remove(*fetched(tasks, Tasks::TaskKey, {first.TaskCode}))));
        Tasks again = tasks.prime();
        ASSERT_TRUE(isOk(tasks.insert(again)));
        EXPECT_EQ(again.TaskCode, added.TaskCode + 1);
        ASSERT_TRUE(isOk(tx.commit()));
    }

    // The newest matter deleted: its credits and diary entries named it, so another takes a new number.
    auto& matters = ctx.file<Matter>();
    Matter m = matterNamed(ctx, QStringLiteral("ONE"));
    ASSERT_TRUE(isOk(matters.insert(m)));
    ASSERT_TRUE(isOk(ctx.relate<Matter>().remove(m)));
    Matter next = matterNamed(ctx, QStringLiteral("TWO"));
    ASSERT_TRUE(isOk(matters.insert(next)));
    EXPECT_EQ(next.JobCode, m.JobCode + 1);
}

// A date field holds only days a date picture can show.
TEST_F(FileManagerTest, ADateOutsideThePicturesRangeIsRefused)
{
    auto& stamps = ctx.file<TableLastChanged>();
    const struct {
        int32_t day;
        bool stored;
    } cases[] = {{0, true},   {DateTime::kFirstDate, true},     {DateTime::kLastDate, true},
                 {-1, false}, {DateTime::kLastDate + 1, false}, {std::numeric_limits<int32_t>::max(), false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        TableLastChanged r = stamps.prime();
        r.TABLEID = QStringLiteral("T%1").arg(++n);
        r.DATECHANGED = c.day;
        const Status s = stamps.insert(r);
        EXPECT_EQ(s.isOk(), c.stored);
        if (!c.stored) {
            EXPECT_EQ(s.title, QStringLiteral("Range Error"));
            EXPECT_EQ(s.message,
                      QStringLiteral("The value of TLC:DATECHANGED must be in range 29/12/1800 to 31/12/9999."));
        }
    }
    EXPECT_EQ(test::counted(stamps), 3);
}

TEST_F(FileManagerTest, AutoNumbersAreHighestPlusOnePerLeadingComponents)
{
    auto& matters = ctx.file<Matter>();
    Matter first = matters.prime();
    ASSERT_TRUE(matters.insert(first));
    EXPECT_EQ(first.JobCode, 1) << "an empty table gives 1";

    Matter given = matters.prime();
    given.JobCode = 41;
    ASSERT_TRUE(matters.insert(given));
    EXPECT_EQ(given.JobCode, 41) << "a number set by the caller is kept";
    EXPECT_EQ(matters.nextNumber(Matter::CodeKey), 42);
    Matter next = matters.prime();
    ASSERT_TRUE(matters.insert(next));
    EXPECT_EQ(next.JobCode, 42);

    // Contact and Person number the one stored table together, also inside
    // one transaction.
    {
        WriteTransaction tx(ctx);
        Contact c1 = ctx.file<Contact>().prime();
        Person p = ctx.file<Person>().prime();
        Contact c2 = ctx.file<Contact>().prime();
        ASSERT_TRUE(ctx.file<Contact>().insert(c1));
        ASSERT_TRUE(ctx.file<Person>().insert(p));
        ASSERT_TRUE(ctx.file<Contact>().insert(c2));
        EXPECT_EQ((std::vector<int32_t>{c1.ContactCode, p.ContactCode, c2.ContactCode}),
                  (std::vector<int32_t>{1, 2, 3}));
        ASSERT_TRUE(tx.commit());
    }

    // MatterContact numbers its order within each matter and role.
    struct Case {
        int32_t job;
        uint8_t type;
        int32_t person;
        int16_t expected;
    };
    const Case cases[] = {
        {1, 0, 10, 1}, {1, 1, 11, 1}, {1, 0, 12, 2}, {41, 0, 10, 1}, {1, 1, 13, 2}, {41, 2, 14, 1},
    };
    for (const int32_t code : {10, 11, 12, 13, 14}) {
        Contact person = ctx.file<Contact>().prime();
        person.ContactCode = code;
        ASSERT_TRUE(ctx.file<Contact>().insert(person));
    }
    auto& contacts = ctx.file<MatterContact>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "job " << c.job << " type " << int(c.type));
        MatterContact mc = contacts.prime();
        mc.JobCode = c.job;
        mc.Type = c.type;
        mc.PERSONCODE = c.person;
        ASSERT_TRUE(contacts.insert(mc));
        EXPECT_EQ(mc.Order, c.expected);
    }
}

// A number set by the caller inside a transaction says nothing of the numbers
// below it: the next automatic one still follows the table's highest.
TEST_F(FileManagerTest, AutoNumbersInATransactionFollowTheTableAfterAGivenNumber)
{
    auto& matters = ctx.file<Matter>();
    for (int32_t code : {1, 2, 3, 10}) {
        Matter m = matters.prime();
        m.JobCode = code;
        ASSERT_TRUE(matters.insert(m));
    }
    auto& items = ctx.file<EstimateItem>();
    for (int32_t order : {1, 2, 7}) {
        EstimateItem e = items.prime();
        e.EstimateCode = 10;
        e.Order = order;
        ASSERT_TRUE(items.insert(e));
    }

    WriteTransaction tx(ctx);
    Matter given = matters.prime();
    given.JobCode = 5;
    ASSERT_TRUE(matters.insert(given));
    Matter automatic = matters.prime();
    ASSERT_TRUE(matters.insert(automatic));
    EXPECT_EQ(automatic.JobCode, 11);
    Matter higher = matters.prime();
    higher.JobCode = 20;
    ASSERT_TRUE(matters.insert(higher));
    Matter afterHigher = matters.prime();
    ASSERT_TRUE(matters.insert(afterHigher));
    EXPECT_EQ(afterHigher.JobCode, 21) << "a given number above the known highest raises it";

    // The same for a number within a matter: no order twice, no false
    // duplicate on the unique item code.
    EstimateItem placed = items.prime();
    placed.EstimateCode = 10;
    placed.Order = 3;
    ASSERT_TRUE(items.insert(placed));
    EstimateItem next = items.prime();
    next.EstimateCode = 10;
    Status s = items.insert(next);
    ASSERT_TRUE(s) << s.message.toStdString();
    EXPECT_EQ(next.Order, 8);
    EXPECT_EQ(next.ESTIMATEITEMCODE, 5);
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(query(
                  QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"Order\") FROM EstimateItem WHERE EstimateCode=10")),
              QStringList{QStringLiteral("5|5")});
}

// A blank short name is not in the key, so any number of matters may have
// one; a non-blank one is unique whatever its letter case, also beyond ASCII.
TEST_F(FileManagerTest, OptionalUniqueKeyIgnoresBlanksAndCase)
{
    auto& fm = ctx.file<Matter>();
    for (int i = 0; i < 2; ++i) {
        Matter blank = matterNamed(ctx, QString());
        EXPECT_TRUE(fm.insert(blank));
    }
    Matter a = matterNamed(ctx, QStringLiteral("Émile v Crown"));
    ASSERT_TRUE(fm.insert(a));
    for (const QString& clash :
         {QStringLiteral("émile v crown"), QStringLiteral("ÉMILE V CROWN "), QStringLiteral("Émile v Crown")}) {
        Matter b = matterNamed(ctx, clash);
        const Status s = fm.insert(b);
        EXPECT_EQ(s.code, Status::Code::Duplicate) << clash.toStdString();
        EXPECT_EQ(s.title, QStringLiteral("Duplicate Key Error"));
        EXPECT_TRUE(s.message.startsWith(
            QStringLiteral("Adding this record creates a duplicate entry for the key: Mat:ShortnameKey|")))
            << s.message.toStdString();
        EXPECT_EQ(b.zRow, RecordMeta{}) << "a refused insert leaves the record unsaved";
    }
    EXPECT_EQ(test::counted(fm), 3);
    // The OPT key leaves the blanks out of a walk.
    EXPECT_EQ(test::rowsOf(fm, Matter::ShortnameKey).size(), 1u);
    EXPECT_EQ(test::fetched(fm, Matter::ShortnameKey, {QStringLiteral("ÉMILE V CROWN")})->JobCode, a.JobCode);
}

TEST_F(FileManagerTest, TextsAndAmountsThatDoNotFitAreRefusedNeverCut)
{
    auto& fm = ctx.file<Matter>();
    Matter fits = matterNamed(ctx, QString(29, QLatin1Char('x')) + QStringLiteral("🙂")); // 30 characters
    EXPECT_TRUE(fm.insert(fits));

    struct Case {
        const char* name;
        std::function<void(Matter&)> set;
        const char* message;
    };
    const Case cases[] = {
        {"short name of 31", [](Matter& m) { m.ShortName = QString(31, QLatin1Char('y')); },
         "The value of Mat:ShortName is longer than 30 characters."},
        {"rate below -9,999,999.99", [](Matter& m) { m.RatePerHour = Decimal(-100000000000LL, 4); },
         "The value of Mat:RatePerHour is too large for the field."},
        {"rate of 10,000,000.00", [](Matter& m) { m.RatePerHour = Decimal(1000000000, 2); },
         "The value of Mat:RatePerHour is too large for the field."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matter m = matterNamed(ctx, QString());
        c.set(m);
        const Status s = fm.insert(m);
        EXPECT_EQ(s.code, Status::Code::Invalid);
        EXPECT_EQ(s.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(test::counted(fm), 1) << "nothing of a refused record is written";

    // Places beyond the column's scale round half away from zero when stored.
    Matter rounded = matterNamed(ctx, QString());
    rounded.RatePerHour = Decimal(9999999994, 3); // 9,999,999.994
    rounded.RatePerDay = Decimal(-1005, 3);       // -1.005
    ASSERT_TRUE(fm.insert(rounded));
    const std::optional<Matter> back = test::fetched(fm, Matter::CodeKey, {rounded.JobCode});
    EXPECT_EQ(back->RatePerHour, Decimal(999999999, 2));
    EXPECT_EQ(back->RatePerDay, Decimal(-101, 2));
}

// Two windows read the same matter; the second to save has a stale copy and
// is refused rather than overwriting the first one's change.
TEST_F(FileManagerTest, AStaleUpdateOrDeleteIsRefused)
{
    ThreadContext other(file.path());
    Matter m = matterNamed(ctx, QStringLiteral("Shared"));
    ASSERT_TRUE(ctx.file<Matter>().insert(m));

    Matter mine = *test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode});
    Matter theirs = *test::fetched(other.file<Matter>(), Matter::CodeKey, {m.JobCode});
    mine.Reference = QStringLiteral("mine");
    ASSERT_TRUE(ctx.file<Matter>().update(mine));
    EXPECT_EQ(mine.zRow.version, theirs.zRow.version + 1);

    theirs.Reference = QStringLiteral("theirs");
    const RecordMeta read = theirs.zRow;
    Status s = other.file<Matter>().update(theirs);
    EXPECT_EQ(s.code, Status::Code::Changed);
    EXPECT_EQ(s.title, QStringLiteral("Record Was Not Updated"));
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("This record was changed by another station.|")));
    EXPECT_EQ(theirs.zRow, read);
    EXPECT_EQ(other.relate<Matter>().remove(theirs).code, Status::Code::Changed);
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})->Reference, QStringLiteral("mine"));

    // The same through the before-and-after form, which does not read the
    // row again: a stale copy is refused, a row deleted meanwhile is gone.
    Matter after = theirs;
    after.ShortName = QStringLiteral("Renamed");
    s = other.file<Matter>().update(theirs, after);
    EXPECT_EQ(s.title, QStringLiteral("Record Was Not Updated"));
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})->ShortName, QStringLiteral("Shared"));

    Matter fresh = *test::fetched(other.file<Matter>(), Matter::CodeKey, {m.JobCode});
    Matter changed = fresh;
    changed.Reference = QStringLiteral("theirs");
    EXPECT_TRUE(other.file<Matter>().update(fresh, changed));
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})->Reference, QStringLiteral("theirs"));

    ASSERT_TRUE(ctx.relate<Matter>().remove(*test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})));
    after = changed;
    after.Reference = QStringLiteral("late");
    s = other.file<Matter>().update(changed, after);
    EXPECT_EQ(s.code, Status::Code::NotFound);
    EXPECT_EQ(s.title, QStringLiteral("Record Retrieval Error"));

    Matter neverRead = matterNamed(ctx, QString());
    EXPECT_EQ(ctx.file<Matter>().update(neverRead).code, Status::Code::Invalid);
}

// A walk reads a page at a time; across page ends it must neither skip nor
// repeat rows, also with descending keys and equal key values.
TEST_F(FileManagerTest, KeyWalksCrossPagesInKeyOrder)
{
    SetTableLocation(FileHistory::table(), file.folder() + QStringLiteral("History.dat"));
    auto& history = ctx.file<FileHistory>();
    {
        WriteTransaction tx(ctx, FileHistory::table());
        for (int i = 0; i < 1234; ++i) {
            FileHistory h = history.prime();
            h.FILENAME = QStringLiteral("/data/f%1.ZRN").arg(i);
            h.LASTOPENEDDATE = 80000 + i % 17;
            h.LASTOPENEDTIME = 100 * (i % 5);
            ASSERT_TRUE(history.insert(h));
        }
        ASSERT_TRUE(tx.commit());
    }
    const std::vector<FileHistory> rows = test::rowsOf(history, FileHistory::LastOpenedKey);
    ASSERT_EQ(rows.size(), 1234u);
    QSet<int32_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        seen.insert(rows[i].FILEID);
        if (i == 0)
            continue;
        const auto& a = rows[i - 1];
        const auto& b = rows[i];
        ASSERT_TRUE(a.LASTOPENEDDATE > b.LASTOPENEDDATE
                    || (a.LASTOPENEDDATE == b.LASTOPENEDDATE
                        && (a.LASTOPENEDTIME > b.LASTOPENEDTIME
                            || (a.LASTOPENEDTIME == b.LASTOPENEDTIME && a.zRow.id < b.zRow.id))))
            << "at row " << i;
    }
    EXPECT_EQ(seen.size(), 1234);

    // A filter bounding the key's own leading column, as a date range does
    // (descending and ascending keys): the pages after the first start where
    // the last one ended, and none is lost or repeated.
    const Filter days = Filter::ge(QStringLiteral("LASTOPENEDDATE"), 80002)
                        && Filter::le(QStringLiteral("LASTOPENEDDATE"), 80014)
                        && Filter::ne(QStringLiteral("LASTOPENEDTIME"), 200);
    std::vector<int32_t> expected, walked;
    for (const FileHistory& h : rows)
        if (h.LASTOPENEDDATE >= 80002 && h.LASTOPENEDDATE <= 80014 && h.LASTOPENEDTIME != 200)
            expected.push_back(h.FILEID);
    for (const FileHistory& h : test::rowsOf(history, FileHistory::LastOpenedKey, {}, days))
        walked.push_back(h.FILEID);
    ASSERT_GT(expected.size(), 600u); // more than a page
    EXPECT_EQ(walked, expected);
    const int32_t low = 11; // numbered from 1
    const Filter ids = Filter::ge(QStringLiteral("FILEID"), low) && Filter::ne(QStringLiteral("LASTOPENEDTIME"), 200);
    expected.clear();
    walked.clear();
    for (const FileHistory& h : test::rowsOf(history, FileHistory::FileHistoryKey))
        if (h.FILEID >= low && h.LASTOPENEDTIME != 200)
            expected.push_back(h.FILEID);
    for (const FileHistory& h : test::rowsOf(history, FileHistory::FileHistoryKey, {}, ids))
        walked.push_back(h.FILEID);
    ASSERT_GT(expected.size(), 600u);
    EXPECT_EQ(walked, expected);

    // Ascending, limited to the leading component, with a text second component.
    auto& matters = ctx.file<Matter>();
    {
        WriteTransaction tx(ctx);
        for (int i = 0; i < 1100; ++i) {
            Matter m =
                matterNamed(ctx, QStringLiteral("%1 m%2").arg(i % 2 ? "b" : "B").arg(i, 4, 10, QLatin1Char('0')));
            m.Active = i % 3 ? 1 : 0;
            ASSERT_TRUE(matters.insert(m));
        }
        ASSERT_TRUE(tx.commit());
    }
    const std::vector<Matter> active = test::rowsOf(matters, Matter::ActiveKey, {1});
    EXPECT_EQ(int64_t(active.size()), test::counted(matters, Matter::ActiveKey, {1}));
    for (std::size_t i = 1; i < active.size(); ++i)
        ASSERT_LT(active[i - 1].ShortName.toCaseFolded(), active[i].ShortName.toCaseFolded());
    SetTableLocation(FileHistory::table(), QString());
}

// A walk whose filter holds the key's leading columns to one value (the
// active contacts through Active, ContactName) reads each page from the
// key's index: a keyset that compared the held column again left SQLite a
// range whose order it no longer saw, and every page sorted all the rows
// after it. The rows are those of one ordered statement, ties on the name
// in row-id order, across pages.
TEST_F(FileManagerTest, AWalkWhoseFilterHoldsTheKeysLeadingColumnsReadsEachPageFromTheIndex)
{
    auto& contacts = ctx.file<Contact>();
    {
        WriteTransaction tx(ctx);
        for (int i = 0; i < 1300; ++i) {
            Contact c = contacts.prime();
            // Names repeat, in both cases, so pages end inside a run of equal names.
            c.ContactName = QStringLiteral("%1 name %2").arg(i % 2 ? "a" : "A").arg(i % 97, 2, 10, QLatin1Char('0'));
            c.ContactType = uint8_t(i % 4);
            c.Active = i % 5 ? 1 : 0;
            ASSERT_TRUE(contacts.insert(c));
        }
        ASSERT_TRUE(tx.commit());
    }
    Status s;
    Connection* c = ctx.connection(&Contact::table(), &s);
    ASSERT_TRUE(c) << s.message.toStdString();
    sqlite3* db = c->db();
    ASSERT_EQ(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::string> pages;
    const auto note = [](unsigned, void* seen, void* p, void*) {
        if (char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
            static_cast<std::vector<std::string>*>(seen)->emplace_back(expanded);
            sqlite3_free(expanded);
        }
        return 0;
    };
    struct Case {
        const char* name;
        KeyValues prefix;
        Filter filter;
        const char* where; // the same rows in SQL
    };
    const Case cases[] = {
        {"active", {}, Filter::eq(QStringLiteral("Active"), 1), "Active = 1"},
        {"inactive", {}, Filter::eq(QStringLiteral("Active"), 0), "Active = 0"},
        {"active payees",
         {},
         Filter::eq(QStringLiteral("ContactType"), 3) && Filter::eq(QStringLiteral("Active"), 1),
         "Active = 1 AND ContactType = 3"},
        {"held by the prefix and the filter", {1}, Filter::eq(QStringLiteral("Active"), 1), "Active = 1"},
        {"a name held too",
         {},
         Filter::eq(QStringLiteral("Active"), 1)
             && Filter::eq(QStringLiteral("ContactName"), QStringLiteral("a name 05")),
         "Active = 1 AND ContactName = 'A NAME 05'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        pages.clear();
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, note, &pages);
        const std::vector<Contact> walked = test::rowsOf(contacts, Contact::ActiveKey, k.prefix, k.filter);
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        QStringList got;
        for (const Contact& r : walked)
            got << QString::number(r.zRow.id);
        EXPECT_EQ(got, query(QStringLiteral("SELECT zRowId FROM Firm WHERE %1 ORDER BY Active, ContactName, zRowId")
                                 .arg(QString::fromLatin1(k.where))));
        for (const std::string& page : pages) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + page).c_str(), -1, &st, nullptr), SQLITE_OK);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const std::string line = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line << " in\n  " << page;
            }
            sqlite3_finalize(st);
        }
    }
    EXPECT_GT(pages.size(), 0u);
}

// The same path in another letter case is another file on Linux.
TEST_F(FileManagerTest, FileNamesCompareWithCase)
{
    SetTableLocation(FileHistory::table(), file.folder() + QStringLiteral("History.dat"));
    auto& history = ctx.file<FileHistory>();
    for (const QString& name : {QStringLiteral("/home/a/Practice.ZRN"), QStringLiteral("/home/a/PRACTICE.ZRN")}) {
        FileHistory h = history.prime();
        h.FILENAME = name;
        EXPECT_TRUE(history.insert(h));
    }
    FileHistory again = history.prime();
    again.FILENAME = QStringLiteral("/home/a/Practice.ZRN");
    EXPECT_EQ(history.insert(again).code, Status::Code::Duplicate);
    EXPECT_EQ(test::fetched(history, FileHistory::FileNameKey, {QStringLiteral("/home/a/PRACTICE.ZRN")})->FILEID, 2);
    SetTableLocation(FileHistory::table(), QString());
}

// Another user holds the file's write lock: the write waits the bounded busy
// time and is reported locked, never hangs.
TEST_F(FileManagerTest, ALockThatDoesNotClearIsReported)
{
    setBusyTimeout(50);
    ThreadContext waiting(file.path());
    ASSERT_NE(waiting.connection(nullptr), nullptr); // opened with the short wait
    setBusyTimeout(1000);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    Matter m = matterNamed(waiting, QStringLiteral("Waits"));
    const Status s = waiting.file<Matter>().insert(m);
    EXPECT_EQ(s.code, Status::Code::Locked);
    EXPECT_EQ(s.title, QStringLiteral("Record was not updated"));
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("Another station was busy saving to the data file")))
        << s.message.toStdString();
    EXPECT_TRUE(s.message.contains(QStringLiteral("change to the Matter file was not saved")))
        << s.message.toStdString();
    EXPECT_FALSE(s.message.contains(QStringLiteral("support"))) << s.message.toStdString();
    // Reading goes on beside the writer.
    EXPECT_EQ(test::counted(waiting.file<Matter>()), 0);

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(waiting.file<Matter>().insert(m));
}

// A read that cannot be done answers why and leaves no rows behind, in each
// of its forms: another station holding the file, or a key of another table.
TEST_F(FileManagerTest, AFailedReadAnswersItsFailureAndNoRows)
{
    Matter kept = matterNamed(ctx, QStringLiteral("Kept"));
    ASSERT_TRUE(ctx.file<Matter>().insert(kept));
    auto& fm = ctx.file<Matter>();
    std::vector<Matter> rows{kept};
    EXPECT_EQ(fm.read(rows, Contact::ContactKey).code, Status::Code::Invalid);
    EXPECT_TRUE(rows.empty());

    ASSERT_TRUE(ctx.close());
    setBusyTimeout(50);
    test::HeldDataFile other(file.path());
    ASSERT_TRUE(other.held());
    std::optional<Matter> first = kept;
    const std::function<Status()> reads[] = {
        [&] { return fm.read(rows, Matter::ShortnameKey); },
        [&] { return fm.readAll(rows); },
        [&] { return fm.readSome(rows, 10, Matter::ShortnameKey); },
        [&] {
            rows.clear();
            return fm.readFirst(first, Matter::ShortnameKey);
        },
    };
    for (const auto& read : reads) {
        rows.assign(1, kept);
        const Status s = read();
        EXPECT_FALSE(s);
        EXPECT_FALSE(s.message.isEmpty());
        EXPECT_TRUE(rows.empty());
    }
    EXPECT_FALSE(first.has_value());

    other.release();
    setBusyTimeout(1000);
    EXPECT_TRUE(fm.read(rows, Matter::ShortnameKey));
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(FileManagerTest, FetchOnADuplicateKeyGivesTheFirstInKeyOrder)
{
    auto& people = ctx.file<Contact>();
    Contact firm = people.prime();
    firm.ContactCode = 7;
    firm.ContactType = 1;
    ASSERT_TRUE(people.insert(firm));
    for (const char* name : {"Young", "Abbot", "Mills"}) {
        Contact c = people.prime();
        c.ContactName = QString::fromUtf8(name);
        c.CompanyContactCode = 7;
        ASSERT_TRUE(people.insert(c));
    }
    EXPECT_EQ(test::fetched(people, Contact::CompanyContactKey, {7})->ContactName, QStringLiteral("Abbot"));
    EXPECT_FALSE(test::fetched(people, Contact::CompanyContactKey, {7, QStringLiteral("m")}))
        << "all components given: an exact match or nothing";
    EXPECT_EQ(test::fetched(people, Contact::CompanyContactKey, {7, QStringLiteral("MILLS")})->ContactName,
              QStringLiteral("Mills"));
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST_F(FileManagerTest, SumsAddExactlyOverAKeyPrefixAndRefuseWhatCannotBeSummed)
{
    auto& matters = ctx.file<Matter>();
    Matter m = matterNamed(ctx, QStringLiteral("SUMS"));
    ASSERT_TRUE(matters.insert(m));
    // Totals kept on other matters must not leak into this one's sums.
    Matter other = matterNamed(ctx, QStringLiteral("OTHER"));
    ASSERT_TRUE(matters.insert(other));

    auto& users = ctx.file<Users>();
    for (const auto& [name, rate] :
         std::initializer_list<std::pair<const char*, int64_t>>{{"a", 1005}, {"b", -5}, {"c", 333333}}) {
        Users u = users.prime();
        u.UserName = QString::fromLatin1(name);
        u.RATEPERHOUR = Decimal(rate, 2);
        ASSERT_TRUE(users.insert(u));
    }
    auto got = users.sumRows({QStringLiteral("RATEPERHOUR"), QStringLiteral("USERCODE")}, nullptr, {}, {});
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)[0], Decimal(334333, 2));
    EXPECT_EQ((*got)[0].scale(), 2);
    EXPECT_EQ((*got)[1], Decimal(6));

    std::vector<Decimal> none;
    ASSERT_TRUE(matters.sums(none, {QStringLiteral("TotalValue")}, Matter::CodeKey, {int32_t(999)}));
    EXPECT_EQ(none[0], Decimal(0, 2)) << "no rows sum to zero";
    std::vector<Decimal> refused{Decimal(1)};
    EXPECT_FALSE(matters.sums(refused, {QStringLiteral("NoSuchField")}, Matter::CodeKey, {int32_t(999)}));
    EXPECT_TRUE(refused.empty()) << "a failed sum leaves nothing that could pass for one";

    EXPECT_FALSE(users.sumRows({QStringLiteral("UserName")}, nullptr, {}, {}));
    EXPECT_FALSE(users.lastError());
    EXPECT_FALSE(users.sumRows({QStringLiteral("NoSuchField")}, nullptr, {}, {}));

    // A sum past 64 bits fails rather than wrapping. The engine refuses such
    // amounts, so they are put in behind its back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Users SET RATEPERHOUR = 9223372036854775807", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(users.sumRows({QStringLiteral("RATEPERHOUR")}, nullptr, {}, {}));
    EXPECT_FALSE(users.lastError());
}

} // namespace
} // namespace zarn::test

/*
 * Tests the research tables: chronology, estimates and their lines, topics, authorities and the
 * citations linking matters to authorities. The fixture helpers insert rows through
 * `ctx.file<T>()`, which applies each table's declared checks, defaults and numbering. Removals go
 * through `ctx.relate<T>()` inside a `WriteTransaction`, which applies the declared relations, and
 * only `commit` makes them last. The tests check that the tables and their key indexes exist in
 * the schema, that each refused write returns its exact title and message, that new rows get their
 * defaults and counters, and that a topic or authority still in use cannot be removed.
 */
#include <functional>
#include <vector>

#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Estimate.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/Topic.h"
#include "tests/common/ReadRows.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace zarn::test {
namespace {

class ResearchTablesTest : public DictionaryTest {
protected:
    // Primes a matter and inserts it, returning the `JobCode` the insert assigned. A failed insert
    // is reported by `EXPECT_TRUE`, but the test keeps running.
    int32_t addMatter()
    {
        Matter m = ctx.file<Matter>().prime();
        EXPECT_TRUE(isOk(ctx.file<Matter>().insert(m)));
        return m.JobCode;
    }
    // A `parent` of 0 makes a root topic; `TopicCode` is read from the returned copy after the
    // insert has numbered it.
    Topic addTopic(const QString& name, int32_t parent = 0)
    {
        Topic t;
        t.TopicName = name;
        t.PARENTCODE = parent;
        EXPECT_TRUE(isOk(ctx.file<Topic>().insert(t)));
        return t;
    }
    Authority addAuthority(int32_t topic, const QString& name)
    {
        Authority a;
        a.TopicCode = topic;
        a.Authority = name;
        EXPECT_TRUE(isOk(ctx.file<Authority>().insert(a)));
        return a;
    }
    // The line is primed first, so it carries the table's defaults and its per-matter `Order`;
    // only the matter code is set here.
    EstimateItem addLine(int32_t job)
    {
        EstimateItem e = ctx.file<EstimateItem>().prime();
        e.EstimateCode = job;
        EXPECT_TRUE(isOk(ctx.file<EstimateItem>().insert(e)));
        return e;
    }
    // The topic is fetched again by its key and dereferenced, so it must still be stored. If the
    // relational remove is refused, the function returns before `commit`, and the transaction ends
    // without keeping any change.
    Status removeTopic(const Topic& t)
    {
        WriteTransaction tx(ctx);
        if (Status s = ctx.relate<Topic>().remove(*test::fetched(ctx.file<Topic>(), Topic::TopicKey, {t.TopicCode}));
            !s)
            return s;
        return tx.commit();
    }
};

TEST_F(ResearchTablesTest, TablesAreMadeWithTheirKeys)
{
    for (const TableDef* t : {&Chronology::table(), &Estimate::table(), &EstimateItem::table(), &Authority::table(),
                              &MatterAuthority::table(), &Topic::table()}) {
        SCOPED_TRACE(t->label().toStdString());
        // Each table must exist once under its stored name, and each declared key must exist as an
        // index named `<stored>_<key>`.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);
        for (const TableDef::Key& k : t->keys())
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND name='%1_%2'")
                                 .arg(t->stored(), k.name)),
                      1)
                << k.name.toStdString();
    }
}

// Every write is made in the same context and each one is expected to fail. The row count after
// the loop proves that no refused write left a row behind.
TEST_F(ResearchTablesTest, ChecksRefuseWithTheirMessages)
{
    const int32_t job = addMatter();
    // Pairs a description used in the trace with a write to try, and the exact `Status` title and
    // message that write must return.
    struct Case {
        const char* what;
        std::function<Status(ThreadContext&)> write;
        QString title;
        QString text;
    };
    const std::vector<Case> cases = {
        {"chronology of a missing matter",
         [](ThreadContext& c) {
             Chronology e = c.file<Chronology>().prime();
             // Matter 999 is never created in this test, so the matter look-up check refuses it.
             e.JobCode = 999;
             return c.file<Chronology>().insert(e);
         },
         "Field contents error", "The value of CHR:JobCode must be found in the Matter file."},
        {"estimate line of a missing matter",
         [](ThreadContext& c) {
             EstimateItem e = c.file<EstimateItem>().prime();
             e.EstimateCode = 999;
             return c.file<EstimateItem>().insert(e);
         },
         "Field contents error", "The value of ESI:EstimateCode must be found in the Matter file."},
        {"quantity type in small letters",
         [job](ThreadContext& c) {
             EstimateItem e = c.file<EstimateItem>().prime();
             e.EstimateCode = job;
             // The check compares case, because a lower-case "h" is refused while the primed "H"
             // inserts without error in `addLine`.
             e.QuantityTypeTo = QStringLiteral("h");
             return c.file<EstimateItem>().insert(e);
         },
         "Value Error",
         "The value of ESI:QuantityTypeTo must be in the list : 'hh:mm','Hours','Minutes','Days','Fixed'."},
        {"blank quantity type",
         [job](ThreadContext& c) {
             EstimateItem e = c.file<EstimateItem>().prime();
             e.EstimateCode = job;
             // An empty string is not in the list either, so blanking a primed default is refused
             // as well.
             e.QuantityTypeFrom.clear();
             return c.file<EstimateItem>().insert(e);
         },
         "Value Error",
         "The value of ESI:QuantityTypeFrom must be in the list : 'hh:mm','Hours','Minutes','Days','Fixed'."},
        {"authority without a topic",
         [](ThreadContext& c) {
             Authority a;
             a.Authority = QStringLiteral("X v Y");
             return c.file<Authority>().insert(a);
         },
         "Field contents error", "The value of AUT:TopicCode must be found in the Topic file."},
        {"authority written through its alias",
         [](ThreadContext& c) {
             // The alias table is held to the same `TopicCode` look-up as `Authority`, with the
             // same message.
             Authority1 a;
             a.TopicCode = 999;
             return c.file<Authority1>().insert(a);
         },
         "Field contents error", "The value of AUT:TopicCode must be found in the Topic file."},
        {"citation in a missing matter",
         [](ThreadContext& c) {
             MatterAuthority m;
             m.JobCode = 999;
             m.AuthorityCode = 1;
             return c.file<MatterAuthority>().insert(m);
         },
         "Field contents error", "The value of MAU:JobCode must be found in the Matter file."},
        {"citation of a missing authority",
         [job](ThreadContext& c) {
             MatterAuthority m;
             m.JobCode = job;
             m.AuthorityCode = 999;
             return c.file<MatterAuthority>().insert(m);
         },
         "Field contents error", "The value of MAU:AuthorityCode must be found in the Authority file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status s = c.write(ctx);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.message, c.text);
    }
    // Sums the row counts of all four checked tables, so a single refused write that was stored
    // anyway would make this non-zero.
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Chronology) + (SELECT COUNT(*) FROM EstimateItem)"
                                    " + (SELECT COUNT(*) FROM Authority) + (SELECT COUNT(*) FROM MatterAuthority)")),
              0);

    // An estimate header names a matter that exists, or none.
    Estimate e;
    // An estimate header reports a missing matter as `NotFound`, while `JobCode` 0 passes with no
    // look-up at all.
    e.JobCode = 999;
    EXPECT_EQ(ctx.file<Estimate>().insert(e).code, Status::Code::NotFound);
    e.JobCode = 0;
    EXPECT_TRUE(isOk(ctx.file<Estimate>().insert(e)));
}

TEST_F(ResearchTablesTest, NewRecordsCarryTheirDefaultsAndNumbers)
{
    const int32_t first = addMatter();
    const int32_t second = addMatter();
    Chronology c = ctx.file<Chronology>().prime();
    EXPECT_EQ(c.Format, QStringLiteral("1"));
    c.JobCode = first;
    ASSERT_TRUE(isOk(ctx.file<Chronology>().insert(c)));
    // The first chronology row gets code 1 from the insert, which writes the code back into `c`.
    EXPECT_EQ(c.CHRONOLOGYCODE, 1);

    const EstimateItem a = addLine(first);
    EXPECT_EQ(a.QuantityTypeFrom, QStringLiteral("H"));
    EXPECT_EQ(a.QuantityTypeTo, QStringLiteral("H"));
    const EstimateItem b = addLine(first);
    const EstimateItem other = addLine(second);
    // `Order` counts per matter, but `ESTIMATEITEMCODE` counts across the table. For example,
    // lines a and b of the first matter get orders 1 and 2, and the second matter's line gets
    // order 1 with item code 3.
    EXPECT_EQ(a.Order, 1);
    EXPECT_EQ(b.Order, 2);
    EXPECT_EQ(other.Order, 1); // each matter's lines count from 1
    EXPECT_EQ(other.ESTIMATEITEMCODE, 3);
}

TEST_F(ResearchTablesTest, TopicsWithChildrenOrAuthoritiesStay)
{
    const Topic law = addTopic(QStringLiteral("Contract"));
    const Topic sub = addTopic(QStringLiteral("Formation"), law.TopicCode);
    const Authority a = addAuthority(sub.TopicCode, QStringLiteral("Smith v Jones"));

    // "Contract" still has the child "Formation", and "Formation" still has an authority, so both
    // removals are refused and neither transaction commits.
    EXPECT_EQ(removeTopic(law).title, QStringLiteral("Cannot delete record!"));
    EXPECT_EQ(removeTopic(sub).title, QStringLiteral("Cannot delete record!"));

    // A topic name is unique in the whole tree, whatever its letter case.
    Topic elsewhere;
    elsewhere.PARENTCODE = sub.TopicCode;
    elsewhere.TopicName = QStringLiteral("CONTRACT");
    // The new name differs from the root's "Contract" only in case and sits under a different
    // parent, yet it is still a duplicate.
    EXPECT_EQ(ctx.file<Topic>().insert(elsewhere).code, Status::Code::Duplicate);

    // A cited authority stays; deleting the matter takes only the citation.
    const int32_t job = addMatter();
    MatterAuthority cite;
    cite.JobCode = job;
    cite.AuthorityCode = a.AuthorityCode;
    ASSERT_TRUE(isOk(ctx.file<MatterAuthority>().insert(cite)));
    {
        WriteTransaction tx(ctx);
        EXPECT_EQ(ctx.relate<Authority>().remove(a).title, QStringLiteral("Cannot delete record!"));
    }
    WriteTransaction tx(ctx);
    // Removing the matter through its relations deletes its citation but not the authority it
    // cites, as the two counts below show.
    ASSERT_TRUE(isOk(ctx.relate<Matter>().remove(*test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job}))));
    ASSERT_TRUE(isOk(tx.commit()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MatterAuthority")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Authority")), 1);

    // This plain file remove bypasses the relations. The topics are then removed child first,
    // because "Contract" stays blocked while "Formation" exists.
    ASSERT_TRUE(isOk(ctx.file<Authority>().remove(
        *test::fetched(ctx.file<Authority>(), Authority::AuthorityKey, {a.AuthorityCode}))));
    EXPECT_TRUE(isOk(removeTopic(sub)));
    EXPECT_TRUE(isOk(removeTopic(law)));
}

} // namespace
} // namespace zarn::test

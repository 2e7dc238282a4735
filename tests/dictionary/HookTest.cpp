#include "tests/dictionary/DictionaryFixture.h"

#include <functional>

#include "dictionary/Connection.h"
#include "dictionary/Schema.h"
#include "dictionary/tables/Matter.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

// A table of the test's own, whose hooks the test decides, to show what the
// engine promises every hook.
struct Probe {
    int32_t Code{};
    QString Name;
    int32_t Group{};
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};
    static const TableDef& table();
};

std::function<Status(WriteTransaction&, const Probe&)> g_afterInsert;
std::function<Status(WriteTransaction&, const Probe&, const Probe&)> g_afterUpdate;

const TableDef& Probe::table()
{
    static const TableDef def{TableDecl<Probe>{
        .label = "Probe",
        .stored = "Probe",
        .prefix = "PRB",
        .fields = {field(&Probe::Code, "Code", Long{}), field(&Probe::Name, "Name", Text{20}),
                   field(&Probe::Group, "Group", Long{})},
        .keys = {{.name = "CodeKey", .fields = {"Code"}, .primary = true, .autoNumber = true}},
        .notice = "Probe",
        .afterInsert = [](WriteTransaction& tx,
                          const Probe& r) { return g_afterInsert ? g_afterInsert(tx, r) : Status::ok(); },
        .afterUpdate = [](WriteTransaction& tx, const Probe& s,
                          const Probe& r) { return g_afterUpdate ? g_afterUpdate(tx, s, r) : Status::ok(); },
    }};
    return def;
}

class HookTest : public DictionaryTest {
protected:
    HookTest() { EXPECT_TRUE(schema::ensureTables(*ctx.connection(nullptr), {&Probe::table()})); }
    ~HookTest() override
    {
        g_afterInsert = nullptr;
        g_afterUpdate = nullptr;
    }
    Status insertProbe(const char* name, int32_t group = 0)
    {
        Probe p;
        p.Name = QString::fromUtf8(name);
        p.Group = group;
        return ctx.file<Probe>().insert(p);
    }
    Status refusal() { return Status::fail(Status::Code::Invalid, QStringLiteral("Probe"), QStringLiteral("refused")); }
};

// A write whose after-hook refuses is undone alone; the caller's other writes
// in the same transaction stay, and nothing of it is announced.
TEST_F(HookTest, ARefusedAfterHookUndoesItsWriteOnly)
{
    g_afterInsert = [this](WriteTransaction& tx, const Probe& r) {
        tx.notice(QStringLiteral("Refused"));
        return r.Name == QLatin1String("bad") ? refusal() : Status::ok();
    };
    {
        WriteTransaction tx(ctx);
        EXPECT_TRUE(insertProbe("one"));
        EXPECT_EQ(insertProbe("bad").title, QStringLiteral("Probe"));
        EXPECT_TRUE(insertProbe("two"));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(query(QStringLiteral("SELECT Code, Name FROM Probe ORDER BY Code")), (QStringList{"1|one", "2|two"}));
    EXPECT_EQ(notices, (QStringList{"Refused", "Probe"})) << "once each, after the commit";

    // On its own the refused write leaves nothing either.
    EXPECT_FALSE(insertProbe("bad"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")), 2);
}

// A hook that wrote elsewhere and then refused cannot be undone alone: the
// transaction it ran in fails as a whole instead of keeping half a write.
TEST_F(HookTest, AHalfDoneHookFailsTheWholeTransaction)
{
    g_afterInsert = [this](WriteTransaction& tx, const Probe&) {
        Matter m = tx.context().file<Matter>().prime();
        if (Status s = tx.context().file<Matter>().insert(m); !s)
            return s;
        return refusal();
    };
    WriteTransaction tx(ctx);
    EXPECT_FALSE(insertProbe("one"));
    EXPECT_FALSE(insertProbe("two")) << "nothing more is written once the transaction is lost";
    const Status s = tx.commit();
    EXPECT_EQ(s.code, Status::Code::IoError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Matter")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")), 0);

    g_afterInsert = nullptr;
    EXPECT_TRUE(insertProbe("after")) << "the next transaction starts afresh";
}

// Hooks see the stored record beside the new one, and may write the same
// table (the engine's statements are free again before a hook runs).
TEST_F(HookTest, HooksSeeTheStoredRecordAndMayWriteTheirOwnTable)
{
    ASSERT_TRUE(insertProbe("moved", 1));
    QList<int32_t> groups;
    g_afterUpdate = [&](WriteTransaction& tx, const Probe& stored, const Probe& now) {
        groups << stored.Group << now.Group;
        tx.markMatter(stored.Group, WriteTransaction::Totals::Work);
        tx.markMatter(now.Group, WriteTransaction::Totals::Work);
        return Status::ok();
    };
    g_afterInsert = [this](WriteTransaction&, const Probe& r) {
        return r.Name == QLatin1String("parent") ? insertProbe("child", r.Code) : Status::ok();
    };
    QList<int32_t> recomputed;
    services().RecalcMatterWorkTotals = [&](ThreadContext&, int32_t job) {
        recomputed << job;
        return Status::ok();
    };

    Probe p = *test::fetched(ctx.file<Probe>(), Probe::CodeKey, {1});
    p.Group = 2;
    ASSERT_TRUE(ctx.file<Probe>().update(p));
    EXPECT_EQ(groups, (QList<int32_t>{1, 2}));
    EXPECT_EQ(recomputed, (QList<int32_t>{1, 2})) << "both matters of a moved item";

    ASSERT_TRUE(insertProbe("parent"));
    EXPECT_EQ(query(QStringLiteral("SELECT Name, \"Group\" FROM Probe WHERE Code>1 ORDER BY Code")),
              (QStringList{"parent|0", "child|2"}));
}

} // namespace
} // namespace zarn::test

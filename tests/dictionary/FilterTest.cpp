/*
 * Runs Filter against Matter and Tasks tables and checks four things. Typed text must match
 * literally and ignore case. Comparisons combine with and, or and not. Undeclared fields and
 * values that don't fit their column are refused. render produces a known SQL fragment. The
 * fixture seeds eight Matter rows before each test, and names() both reads and counts each filter,
 * so every text case checks the two paths together. The Tasks cases check that a filter and its
 * unkeyed() copy pass the same records, and that heldValue reports a value only for an equality
 * reached through ands alone.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "dictionary/Filter.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Tasks.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

class FilterTest : public DictionaryTest {
protected:
    FilterTest()
    {
        // Dates rise by 10 from 80000 and GSTType cycles 0, 1, 2, giving three rows each of 0 and
        // 1 and two of 2. Only the first row has a non-blank Reference. The name pairs a_b/aXb and
        // Émile/EMILE are near misses that a wildcard or accent-blind match would let through.
        struct Row {
            const char* name;
            int32_t date;
            uint8_t gst;
            const char* reference;
        };
        const Row rows[] = {
            {"O'Brien v Shaw", 80000, 0, "ref"}, {"100% Holdings", 80010, 1, ""}, {"a_b Pty", 80020, 2, ""},
            {"aXb Pty", 80030, 0, ""},           {"back\\slash", 80040, 1, ""},   {"Émile Zola", 80050, 2, ""},
            {"EMILE ZOLA LTD", 80060, 0, ""},    {"Straße", 80070, 1, ""},
        };
        for (const Row& r : rows) {
            Matter m = ctx.file<Matter>().prime();
            m.ShortName = QString::fromUtf8(r.name);
            m.Date = r.date;
            m.GSTType = r.gst;
            m.Reference = QString::fromUtf8(r.reference);
            // TotalValue is the date's offset from 80000, so 0 to 70 in steps of 10; the decimal
            // case expects Decimal(3000, 2) to pass the five rows from 30 up.
            m.TotalValue = Decimal(r.date - 80000, 0);
            EXPECT_TRUE(ctx.file<Matter>().insert(m));
        }
    }

    // Returns the short names a filter passes, in CodeKey order. It fails the test if the read
    // left an error, or if count() reports a different number than were read.
    QStringList names(const Filter& f)
    {
        QStringList out;
        auto& fm = ctx.file<Matter>();
        for (const Matter& m : test::rowsOf(fm, Matter::CodeKey, {}, f))
            out << m.ShortName;
        EXPECT_TRUE(fm.lastError()) << fm.lastError().message.toStdString();
        EXPECT_EQ(test::counted(fm, f), int64_t(out.size()));
        return out;
    }
};

// What users type is matched as text: quotes, %, _ and \ match themselves,
// letter case is ignored beyond ASCII, and nothing typed becomes SQL.
TEST_F(FilterTest, TypedTextMatchesItselfOnly)
{
    const QString name = QStringLiteral("ShortName");
    struct Case {
        const char* what;
        Filter filter;
        QStringList expected;
    };
    // "_" passes a_b but not aXb, so it is no single-character wildcard. The accented searches
    // pass Émile Zola but not EMILE ZOLA LTD, so case is folded while accents still count.
    const Case cases[] = {
        {"quote", Filter::contains(name, QStringLiteral("'")), {"O'Brien v Shaw"}},
        {"percent", Filter::contains(name, QStringLiteral("%")), {"100% Holdings"}},
        {"underscore", Filter::contains(name, QStringLiteral("_")), {"a_b Pty"}},
        {"backslash", Filter::contains(name, QStringLiteral("\\")), {"back\\slash"}},
        {"begins, other case, accent", Filter::begins(name, QStringLiteral("éMILE")), {"Émile Zola"}},
        {"contains beyond ASCII", Filter::contains(name, QStringLiteral("ÉMILE z")), {"Émile Zola"}},
        {"equal ignores case", Filter::eq(name, QStringLiteral("o'brien V SHAW")), {"O'Brien v Shaw"}},
        {"injection attempt", Filter::eq(name, QStringLiteral("x' OR '1'='1")), {}},
        {"sharp s in capitals", Filter::contains(name, QStringLiteral("STRAẞE")), {"Straße"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(c.filter), c.expected);
    }
}

TEST_F(FilterTest, ComparisonsAndTheirCombinations)
{
    const QString date = QStringLiteral("Date");
    const QString gst = QStringLiteral("GSTType");
    struct Case {
        const char* what;
        Filter filter;
        int count;
    };
    // Counts follow from the seed. "in" is 3 + 2 = 5 rows, and "and" keeps the GST-0 rows from
    // 80030 on (80030 and 80060). An empty Filter passes all eight and its negation none. Joined
    // by &&, an empty Filter leaves the other condition alone: 6 rows whose GSTType is not 2.
    const Case cases[] = {
        {"empty filter", Filter(), 8},
        {"between dates", Filter::between(date, 80010, 80030), 3},
        {"in", Filter::in(gst, {0, 2}), 5},
        {"empty in", Filter::in(gst, {}), 0},
        {"blank", Filter::isBlank(QStringLiteral("Reference")), 7},
        {"and", Filter::ge(date, 80030) && Filter::eq(gst, 0), 2},
        {"or", Filter::lt(date, 80010) || Filter::gt(date, 80060), 2},
        {"not", !Filter::eq(gst, 1), 5},
        {"not nothing", !Filter(), 0},
        {"decimal field", Filter::ge(QStringLiteral("TotalValue"), Decimal(3000, 2)), 5},
        {"empty and other", Filter() && Filter::ne(gst, 2), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::counted(ctx.file<Matter>(), c.filter), c.count);
    }
}

TEST_F(FilterTest, OnlyDeclaredFieldsAndFittingValues)
{
    auto& fm = ctx.file<Matter>();
    // The first field name carries a quote and is no declared column. "x" does not fit the integer
    // Date, and a text match is refused on an integer column.
    for (const Filter& bad : {Filter::eq(QStringLiteral("ShortName\" OR 1=1 --"), 1),
                              Filter::eq(QStringLiteral("Date"), QStringLiteral("x")),
                              Filter::contains(QStringLiteral("Date"), QStringLiteral("8"))}) {
        // n and rows start non-empty, so the checks prove that a refused count or read clears its
        // output rather than leaving it as it was.
        int64_t n = -1;
        EXPECT_EQ(fm.count(n, bad).code, Status::Code::Invalid);
        EXPECT_EQ(n, 0);
        std::vector<Matter> rows{Matter{}};
        EXPECT_EQ(fm.read(rows, Matter::CodeKey, {}, bad).code, Status::Code::Invalid);
        EXPECT_TRUE(rows.empty());
    }
    Filter::Sql sql;
    // The field name is matched regardless of case and written back as declared ("shortname"
    // becomes "ShortName"); "Matter" is accepted as a column of the Matter table.
    ASSERT_TRUE((Filter::eq(QStringLiteral("shortname"), QStringLiteral("a"))
                 && Filter::contains(QStringLiteral("Matter"), QStringLiteral("b%")))
                    .render(Matter::table(), sql));
    // Equality compares under the ZARN_NOCASE collation. Contains folds the column with zarn_fold
    // and uses LIKE with backslash as the escape. Values appear only as ? parameters.
    EXPECT_EQ(sql.where,
              QStringLiteral("(\"ShortName\" COLLATE ZARN_NOCASE=? AND zarn_fold(\"Matter\") LIKE ? ESCAPE '\\')"));
    EXPECT_EQ(sql.params.size(), 2u);
    // The typed "b%" is escaped and wrapped as "%" + "b\%" + "%", so its percent sign matches only
    // itself.
    EXPECT_EQ(sql.params[1].text(), QStringLiteral("%b\\%%"));
}

// An optional key holds only records with a non-blank column. A filter that
// lets SQLite search one must still pass the records the key leaves out, and
// a condition kept out of the keys passes what it passed before.
TEST_F(FilterTest, OptionalKeysAndUnkeyedConditionsPassTheSameRecords)
{
    // Tasks by due date (an optional key), with the user they are for.
    const std::pair<int32_t, int32_t> tasks[] = {{0, 0}, {0, 1}, {5, 0}, {5, 1}, {-3, 0}, {7, 2}};
    // Entry ids pair with tasks by position: (0,1) has "Receipt", (5,0) has "Income", and the
    // other four are blank.
    const char* const entryIds[] = {"", "Receipt", "Income", "", "", ""};
    for (std::size_t i = 0; i < std::size(tasks); ++i) {
        Tasks t = ctx.file<Tasks>().prime();
        t.DueDate = tasks[i].first;
        t.USERCODE = tasks[i].second;
        t.OutlookEntryId = QString::fromUtf8(entryIds[i]);
        ASSERT_TRUE(isOk(ctx.file<Tasks>().insert(t)));
    }
    const QString due = QStringLiteral("DueDate");
    struct Case {
        const char* what;
        Filter filter;
        std::function<bool(int32_t due, int32_t user)> passes;
    };
    // Each case carries a predicate over (due, user), and the expected rows come from applying it
    // to the seeded list. For example, "= 5 or date" passes (0,1), (5,0), (5,1) and (7,2).
    const Case cases[] = {
        {"= 5", Filter::eq(due, 5), [](int32_t j, int32_t) { return j == 5; }},
        {"= 0", Filter::eq(due, 0), [](int32_t j, int32_t) { return j == 0; }},
        {"<> 0", Filter::ne(due, 0), [](int32_t j, int32_t) { return j != 0; }},
        {"> 0", Filter::gt(due, 0), [](int32_t j, int32_t) { return j > 0; }},
        {"> -5", Filter::gt(due, -5), [](int32_t j, int32_t) { return j > -5; }},
        {">= 0", Filter::ge(due, 0), [](int32_t j, int32_t) { return j >= 0; }},
        {"< 0", Filter::lt(due, 0), [](int32_t j, int32_t) { return j < 0; }},
        {"<= 0", Filter::le(due, 0), [](int32_t j, int32_t) { return j <= 0; }},
        {"between 1 and 9", Filter::between(due, 1, 9), [](int32_t j, int32_t) { return j >= 1 && j <= 9; }},
        {"between -5 and 0", Filter::between(due, -5, 0), [](int32_t j, int32_t) { return j >= -5 && j <= 0; }},
        {"in 5, 7", Filter::in(due, {5, 7}), [](int32_t j, int32_t) { return j == 5 || j == 7; }},
        {"in 0, 5", Filter::in(due, {0, 5}), [](int32_t j, int32_t) { return j == 0 || j == 5; }},
        {"not = 5", !Filter::eq(due, 5), [](int32_t j, int32_t) { return j != 5; }},
        {"= 5 or date", Filter::eq(due, 5) || Filter::gt(QStringLiteral("USERCODE"), 0),
         [](int32_t j, int32_t d) { return j == 5 || d > 0; }},
        {"> 0 and date blank", Filter::gt(due, 0) && Filter::isBlank(QStringLiteral("USERCODE")),
         [](int32_t j, int32_t d) { return j > 0 && d == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (const auto& [due, user] : tasks)
            if (c.passes(due, user))
                expected.emplace_back(due, user);
        // The filter and its unkeyed() copy must give the same rows and count. Rows are compared
        // in order, so the test relies on TaskKey returning tasks in the order they were inserted.
        for (const Filter& f : {c.filter, c.filter.unkeyed()}) {
            std::vector<std::pair<int32_t, int32_t>> got;
            for (const Tasks& t : test::rowsOf(ctx.file<Tasks>(), Tasks::TaskKey, {}, f))
                got.emplace_back(t.DueDate, t.USERCODE);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(test::counted(ctx.file<Tasks>(), f), int64_t(expected.size()));
        }
    }

    // Text: the entry id's key is optional with the user's; an id named or
    // begun passes no task without one, and the rest pass those too.
    const QString id = QStringLiteral("OutlookEntryId");
    // "receipt" finds "Receipt" despite case, and "greater than empty" passes only the two
    // non-blank ids.
    EXPECT_EQ(test::counted(ctx.file<Tasks>(), Filter::eq(id, QStringLiteral("receipt"))), 1);
    EXPECT_EQ(test::counted(ctx.file<Tasks>(), Filter::gt(id, QString())), 2);
    // Blank ids still pass these: "< J" gives the four blanks plus "Income", and "<> Income"
    // passes every task but one.
    EXPECT_EQ(test::counted(ctx.file<Tasks>(), Filter::lt(id, QStringLiteral("J"))), 5);
    EXPECT_EQ(test::counted(ctx.file<Tasks>(), Filter::ne(id, QStringLiteral("Income"))), 5);
    EXPECT_EQ(test::counted(ctx.file<Tasks>(), Filter::begins(id, QStringLiteral("rec")).unkeyed()), 1);

    Filter::Sql sql;
    ASSERT_TRUE(Filter::eq(due, 5).unkeyed().render(Tasks::table(), sql));
    // unkeyed() prefixes the column with unary +, which in SQLite stops that term from using an
    // index.
    EXPECT_EQ(sql.where, QStringLiteral("+\"DueDate\"=?"));
}

// A value the filter holds a column to serves a walk as part of its key's
// prefix; anything that leaves the column open to a second value holds none.
TEST_F(FilterTest, AValueIsHeldOnlyWhereEveryPassingRecordHasIt)
{
    const TableDef& t = Tasks::table();
    const int due = t.columnIndex(QStringLiteral("DueDate"));
    const QString dueName = QStringLiteral("DueDate");
    const Filter user = Filter::gt(QStringLiteral("USERCODE"), 0);
    struct Case {
        const char* what;
        Filter filter;
        std::optional<int64_t> held;
    };
    // "in 5" admits one value yet holds none. Or, not, ranges and unkeyed() also leave the column
    // open.
    const Case cases[] = {
        {"empty", Filter(), std::nullopt},
        {"= 5", Filter::eq(dueName, 5), 5},
        {"= 5 and another", user && Filter::eq(dueName, 5), 5},
        {"within two ands", (user && (Filter::isBlank(QStringLiteral("OutlookEntryId")) && Filter::eq(dueName, 7))), 7},
        {"another column only", user, std::nullopt},
        {">= 5", Filter::ge(dueName, 5), std::nullopt},
        {"in 5", Filter::in(dueName, {5}), std::nullopt},
        {"= 5 or another", Filter::eq(dueName, 5) || user, std::nullopt},
        {"not = 5", !Filter::eq(dueName, 5), std::nullopt},
        {"kept out of the keys", Filter::eq(dueName, 5).unkeyed(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<FieldValue> v = c.filter.heldValue(t, due);
        // ASSERT stops the case before v is read when presence differs.
        ASSERT_EQ(v.has_value(), c.held.has_value());
        if (v) {
            EXPECT_EQ(v->integer(), *c.held);
        }
    }
}

} // namespace
} // namespace zarn::test

#include "framework/macros/ExpandMacros.h"

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn {
namespace {

const QString kMissing = QStringLiteral(" : 35 : *** Macro Not Found ***}");

// A small practice whose first matter calls its client "Sir" where the
// practice's own macro says "Madam".
class ExpandMacrosTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<Matter> matters = test::rowsOf(ctx.file<Matter>(), Matter::CodeKey);
        ASSERT_GE(matters.size(), 2u);
        job = matters[0].JobCode;
        other = matters[1].JobCode;
        addMatterMacro(job, QStringLiteral("SAL"), QStringLiteral("Sir"));
        for (const auto& [code, text] : {std::pair{"SAL", "Madam"}, {"ABC", "{SAL} stays"}, {"ABCDEF", "six"}})
            addGlobalMacro(QString::fromLatin1(code), QString::fromLatin1(text));
    }

    void addMatterMacro(int32_t jobCode, const QString& code, const QString& text)
    {
        ThreadContext own(file.path());
        WriteTransaction tx(own);
        Macro m{.JobCode = jobCode, .MACROCODE = code, .TEXT = text};
        ASSERT_TRUE(own.file<Macro>().insert(m));
        ASSERT_TRUE(tx.commit());
    }

    void addGlobalMacro(const QString& code, const QString& text)
    {
        ThreadContext own(file.path());
        WriteTransaction tx(own);
        GlobalMacro m{.MACROCODE = code, .TEXT = text};
        ASSERT_TRUE(own.file<GlobalMacro>().insert(m));
        ASSERT_TRUE(tx.commit());
    }

    test::TempDataFile file = test::TempDataFile::practice(test::TempDataFile::Size::Tiny);
    ThreadContext ctx{file.path()};
    int32_t job = 0;
    int32_t other = 0;
};

TEST_F(ExpandMacrosTest, ExpandsEachCodeFromTheMatterThenThePractice)
{
    struct Case {
        bool ofMatter; // the first matter's macros apply (else none, matter 0)
        const char* text;
        QString expanded;
        QStringList missing;
    };
    const Case cases[] = {
        {true, "Dear {SAL},", "Dear Sir,", {}},
        {false, "Dear {SAL},", "Dear Madam,", {}},
        {true, "{sal}", "Sir", {}},                                   // codes ignore case
        {true, "{ S A L }", "Sir", {}},                               // blanks inside do not count
        {true, "{ABCDEFGH}", "six", {}},                              // only six characters do
        {true, "{abc} and {ABC}", "{SAL} stays and {SAL} stays", {}}, // never scanned again
        {true, "a {} b {  } c} d", "a  b  c} d", {}},                 // empty braces vanish, a stray } stays
        {true, "ends with {SAL", "ends with Sir", {}},                // an unclosed brace takes the rest
        {true, "{SAL}   ", "Sir", {}},                                // trailing blanks go first
        {true, "x {NOPE} y {nope}", "x {NOPE" + kMissing + " y {nope" + kMissing, {"NOPE", "NOPE"}},
        {true, "{NO PE}", "{NOPE" + kMissing, {"NOPE"}},
        {true, "no macros at all", "no macros at all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool missing = true;
        QStringList codes{QStringLiteral("earlier")}; // the caller's list is added to, never cleared
        EXPECT_EQ(ExpandMacros(ctx, c.ofMatter ? job : 0, QString::fromUtf8(c.text), &missing, &codes), c.expanded);
        EXPECT_EQ(missing, !c.missing.isEmpty());
        EXPECT_EQ(codes, QStringList{QStringLiteral("earlier")} + c.missing);
    }
    // Another matter without a macro of its own gets the practice's.
    EXPECT_EQ(ExpandMacros(ctx, other, QStringLiteral("{SAL}")), QStringLiteral("Madam"));
}

TEST_F(ExpandMacrosTest, KeepsTheWholeExpansionOfALongText)
{
    // 12,000 characters in, each "{SAL}" growing to "Madam": nothing is cut at 9,999.
    QString text;
    while (text.size() < 12000)
        text += QStringLiteral("Word {SAL} ");
    QString expected = text;
    expected.replace(QStringLiteral("{SAL}"), QStringLiteral("Madam"));
    expected.chop(1); // the trailing blank
    const QString expanded = ExpandMacros(ctx, 0, text);
    EXPECT_GT(expanded.size(), 11000);
    EXPECT_EQ(expanded, expected);
}

TEST_F(ExpandMacrosTest, AnExpanderReadsEachMatterOnceUntilToldToForget)
{
    MacroExpander macros(ctx);
    EXPECT_EQ(macros.expand(other, QStringLiteral("{SAL} {NEW}")), QStringLiteral("Madam {NEW") + kMissing);
    addMatterMacro(other, QStringLiteral("SAL"), QStringLiteral("Counsel"));
    addGlobalMacro(QStringLiteral("NEW"), QStringLiteral("new"));
    // What was read for this load stands; the first matter is read for the first time.
    EXPECT_EQ(macros.expand(other, QStringLiteral("{SAL} {NEW}")), QStringLiteral("Madam {NEW") + kMissing);
    EXPECT_EQ(macros.expand(job, QStringLiteral("{SAL}")), QStringLiteral("Sir"));
    macros.forget();
    EXPECT_EQ(macros.expand(other, QStringLiteral("{SAL} {NEW}")), QStringLiteral("Counsel new"));

    // A load over many matters reads the rest of them in one walk, with the same answers.
    MacroExpander many(ctx);
    for (int32_t absent = 100000; absent < 100000 + MacroExpander::kMattersReadOneByOne + 5; ++absent)
        EXPECT_EQ(many.expand(absent, QStringLiteral("{SAL}")), QStringLiteral("Madam"));
    EXPECT_EQ(many.expand(job, QStringLiteral("{SAL}")), QStringLiteral("Sir"));
    EXPECT_EQ(many.expand(other, QStringLiteral("{sal}")), QStringLiteral("Counsel"));
    EXPECT_EQ(many.expand(0, QStringLiteral("{SAL}")), QStringLiteral("Madam"));
}

} // namespace
} // namespace zarn

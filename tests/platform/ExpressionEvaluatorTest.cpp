/*
 * Checks ExpressionEvaluator. It takes a formula as text, refuses unknown names, wrong argument
 * counts and syntax errors with a message, and otherwise returns the value as text. Names are
 * bound to variables by address, read at each evaluation and matched without regard to case.
 * Numbers stay Decimal, so money is never a double. Bound functions get their arguments as text,
 * and CHOOSE evaluates only the value it picks.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/Decimal.h"
#include "platform/ExpressionEvaluator.h"

using namespace zarn;

namespace {

// The names a generation binds: record fields of several types, a memo, a
// count variable and two functions (one of them counts its calls).
struct Bound {
    QString shortName = QStringLiteral("Alpha v Beta");
    QString firstName = QStringLiteral("Ann");
    QString notes = QStringLiteral("line one\r\nline two");
    QString title = QStringLiteral("MRS");
    Decimal fee{123450, 2}; // 1234.50
    Decimal nothing{0, 2};
    int32_t invoiceDate = DateTime::fromYmd(2007, 3, 5);
    uint8_t gstType = 1;
    int32_t count = 3;
    // Incremented by the PromptForEntry function, so a test can tell whether that call was ever
    // evaluated.
    int prompts = 0;
    ExpressionEvaluator ev;

    Bound()
    {
        ev.bind(QStringLiteral("MAT:ShortName"), &shortName);
        ev.bind(QStringLiteral("PER:FirstName"), &firstName);
        ev.bind(QStringLiteral("CON:Notes"), &notes);
        ev.bind(QStringLiteral("PER:Title"), &title);
        ev.bind(QStringLiteral("MAT:FeeEstimate"), &fee);
        ev.bind(QStringLiteral("INV:GST"), &nothing);
        ev.bind(QStringLiteral("INV:InvoiceDate"), &invoiceDate);
        ev.bind(QStringLiteral("MAT:GSTType"), &gstType);
        ev.bind(QStringLiteral("Count:WIP"), &count);
        ev.bindFunction(QStringLiteral("FormatField"), 3, [](const QStringList& a) {
            // Returns "Yes" or "No" only when the second argument reads YESNO in any case. The
            // answer is "No" when the first argument's text is exactly "0". Any other picture
            // gives empty text.
            return a.at(1).toUpper() == u"YESNO" ? (a.at(0) == u"0" ? QStringLiteral("No") : QStringLiteral("Yes"))
                                                 : QString();
        });
        // Captures this to count calls in prompts, and returns the third argument after "asked:"
        // so the result shows which call ran.
        ev.bindFunction(QStringLiteral("PromptForEntry"), 3, [this](const QStringList& a) -> QString {
            ++prompts;
            return QStringLiteral("asked:") + a.at(2);
        });
    }
};

struct Case {
    const char* formula;
    const char* expected;
};

} // namespace

TEST(ExpressionEvaluator, EvaluatesOperatorsFunctionsAndBoundNames)
{
    Bound b;
    // Worked cases: FeeEstimate × 10 / 110 is 12345 / 110 = 112.2272727..., shown to six places as
    // 112.227273. 7.999999 / 2 is 3.9999995, whose remainder modulo 1 exceeds .9 only because
    // nothing was rounded first; rounding to six places would have made it 4. "1 + 2 & 3" gives
    // "33" because + binds before &. "1 OR 0 AND 0" gives 1 because AND binds before OR. Text that
    // is not a number, as 'abc', counts as 0.
    const std::vector<Case> cases = {
        // Literals and text.
        {"'it''s'", "it's"},
        {"12.50", "12.5"},
        {".5 + 1", "1.5"},
        {"'a' & 1 & 'b'", "a1b"},
        {"CLIP(PER:FirstName) & ' ' & MAT:ShortName", "Ann Alpha v Beta"},
        {"mat:shortname", "Alpha v Beta"},
        {"CON:Notes", "line one\r\nline two"},
        // Arithmetic: exact through the formula, money never a double.
        {"MAT:FeeEstimate", "1234.5"},
        {"INV:GST", "0"},
        {"MAT:FeeEstimate * 10 / 110", "112.227273"},
        {"ROUND(MAT:FeeEstimate * 10 / 110, .01)", "112.23"},
        {"ROUND(1234.5, 1)", "1235"},
        {"ROUND(-2.5, 1)", "-3"},
        {"INT(7 / 2)", "3"},
        {"INT(-7 / 2)", "-3"},
        {"7 % 3", "1"},
        {"INT(1.999999 / 2)", "0"}, // cut, never rounded first
        {"7.999999 / 2 % 1 > .9", "1"},
        {"1 / 0", "0"},
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4", "20"},
        {"-2 * -3", "6"},
        {"'10' + 5", "15"},
        {"'abc' + 1", "1"},
        {"1 + 2 & 3", "33"},
        // Comparisons: texts as texts, anything else as numbers.
        {"MAT:GSTType = 1", "1"},
        {"MAT:GSTType <> 1", "0"},
        {"MAT:GSTType ~= 0", "1"},
        {"'abc' < 'abd'", "1"},
        {"'abc' = 'abc  '", "1"},
        {"'abc' = 'ABC'", "0"},
        {"'10' = 10.0", "1"},
        {"3 >= 3 AND 2 =< 1", "0"},
        {"3 => 3 OR 2 <= 1", "1"},
        {"NOT 0", "1"},
        {"~ MAT:ShortName", "0"},
        {"NOT MAT:GSTType = 0", "1"}, // NOT binds before the comparison
        {"1 OR 0 AND 0", "1"},
        // Runtime functions.
        {"CLIP('ab  ')", "ab"},
        {"UPPER(PER:FirstName) & LOWER('XY')", "ANNxy"},
        {"SUB(MAT:ShortName, 1, 5)", "Alpha"},
        {"SUB(MAT:ShortName, -4, 4)", "Beta"},
        {"SUB(MAT:ShortName, 20, 4)", ""},
        {"SUB('abc', 0, 2)", "a"},
        {"FORMAT(INV:InvoiceDate, @d6)", " 5/03/2007"},
        {"FORMAT(INV:InvoiceDate, '@d06')", "05/03/2007"},
        {"FORMAT(INV:InvoiceDate, 'd8')", " 5 Mar 2007"},
        {"FORMAT(MAT:FeeEstimate, @n$12.2)", "   $1,234.50"},
        {"FORMAT(-5, @n(10.2))", "    (5.00)"},
        {"FORMAT(5, @n~AUD~10.2)", "   AUD5.00"},
        {"FORMAT(1234.567, @n12.2)", "    1,234.57"},
        {"CHOOSE(MAT:GSTType = 1, 'Inclusive', 'Exclusive')", "Inclusive"},
        {"CHOOSE(MAT:GSTType = 0, 'Inclusive', 'Exclusive')", "Exclusive"},
        {"CHOOSE(2, 'a', 'b', 'c')", "b"},
        {"CHOOSE(9, 'a', 'b', 'c')", "c"},
        {"CHOOSE(MAT:GSTType, 'Inclusive', 'Exclusive')", "Inclusive"},
        // Bound functions get their arguments as text.
        {"FormatField(INV:GST, 'yesno', 0)", "No"},
        {"FormatField(Count:WIP, 'YESNO', 0)", "Yes"},
        {"FORMATFIELD(MAT:GSTType, 'YesNo', 0) & '!'", "Yes!"},
    };
    // Results drop trailing zeros, so 12.50 gives 12.5. Trailing spaces are ignored when texts
    // compare. A negative SUB start counts from the end of the text. CHOOSE with a number past its
    // values picks the last one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto r = b.ev.evaluate(QString::fromUtf8(c.formula));
        EXPECT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.value, QString::fromUtf8(c.expected));
    }
    // TODAY() minus and plus the same day number leaves today's day number, printed as an integer.
    EXPECT_EQ(b.ev.evaluate(QStringLiteral("TODAY() - INV:InvoiceDate + INV:InvoiceDate")).value,
              QString::number(DateTime::today()));
}

TEST(ExpressionEvaluator, RefusesWhatIsNotBoundOrNotAFormula)
{
    Bound b;
    // Positions count characters from 1: in "(1 + 2", six characters long, the missing bracket is
    // reported at 7.
    const std::vector<Case> cases = {
        {"MAT:ShortNam", "Unknown name \"MAT:ShortNam\""},
        {"DeleteFile('/etc/passwd')", "Unknown function \"DeleteFile\""},
        {"PER:FirstName('x')", "Unknown function \"PER:FirstName\""},
        {"FormatField", "\"FormatField\" is a function and needs its arguments"},
        {"FormatField(1, 2)", "FormatField takes 3 argument(s)"},
        {"SUB('abc', 1)", "SUB takes 3 argument(s)"},
        {"CHOOSE(1)", "CHOOSE takes at least 2 arguments"},
        {"'abc", "The text starting at position 1 has no closing quote"},
        {"(1 + 2", "Missing \")\" at position 7"},
        {"1 + ", "The formula ends where a value is expected"},
        {"", "The formula ends where a value is expected"},
        {"1 2", "Unexpected \"2\" at position 3"},
        {"1.2.3", "\"1.2.3\" is not a number"},
        {"MAT:ShortName; DROP", "Unexpected \";\" at position 14"},
        {"FORMAT(1, @)", "A picture is missing at position 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto r = b.ev.evaluate(QString::fromUtf8(c.formula));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, QString::fromUtf8(c.expected));
        EXPECT_TRUE(r.value.isEmpty());
    }
    // Three hundred nested brackets exceed the nesting limit.
    EXPECT_EQ(b.ev.evaluate(QString(300, u'(') + u'1' + QString(300, u')')).error,
              QStringLiteral("The formula is nested too deeply"));
    // A long chain of operators is as deep to work out as brackets are.
    EXPECT_EQ(b.ev.evaluate(QStringLiteral("9<").repeated(5000) + u'9').error,
              QStringLiteral("The formula is nested too deeply"));
    // By contrast, 300 additions are not refused and give 301.
    EXPECT_EQ(b.ev.evaluate(QStringLiteral("1+").repeated(300) + u'1').value, QStringLiteral("301"));
}

TEST(ExpressionEvaluator, AsksTheUserOnlyForTheValueItUses)
{
    Bound b;
    // A formula with a mistake is refused before anything is evaluated.
    EXPECT_FALSE(b.ev.evaluate(QStringLiteral("PromptForEntry('1', '', 'Amount') & MAT:Nope")).ok());
    EXPECT_EQ(b.prompts, 0);
    // Only the value CHOOSE picks is evaluated.
    const auto r = b.ev.evaluate(QStringLiteral("CHOOSE(MAT:GSTType = 0, PromptForEntry('1', '', 'A'), 'none')"));
    EXPECT_EQ(r.value, QStringLiteral("none"));
    // MAT:GSTType is 1, so the condition is false and CHOOSE picks 'none' without running the
    // prompt.
    EXPECT_EQ(b.prompts, 0);
    EXPECT_EQ(b.ev.evaluate(QStringLiteral("PromptForEntry(1, '@s20', 'Amount')")).value,
              QStringLiteral("asked:Amount"));
    EXPECT_EQ(b.prompts, 1);
}

TEST(ExpressionEvaluator, ReadsBoundValuesWhenEvaluatedAndForgetsUnboundOnes)
{
    Bound b;
    // The field changes after binding and the evaluator sees the new value, so bind holds the
    // address, not a copy.
    b.shortName = QStringLiteral("Gamma");
    EXPECT_EQ(b.ev.evaluate(QStringLiteral("MAT:ShortName")).value, QStringLiteral("Gamma"));
    // Unbinding with a lower-case name removes the upper-case binding.
    b.ev.unbind(QStringLiteral("mat:shortname"));
    EXPECT_FALSE(b.ev.isBound(QStringLiteral("MAT:ShortName")));
    EXPECT_FALSE(b.ev.evaluate(QStringLiteral("MAT:ShortName")).ok());
}

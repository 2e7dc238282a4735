/*
 * Checks Picture, which turns numbers, dates, times and text into fixed-width display text and
 * reads typed text back into values; ChoiceList is checked at the end. kFormatCases holds picture,
 * input and expected output for each row. formatTableFailures runs the table and returns one line
 * per mismatch, so one test reports each failure and another reruns the table under several C and
 * Qt locales and requires none. Further tests read numbers, dates and times back, including round
 * trips through format, and check kinds, widths and invalid input. Dates and times are whole
 * numbers built and split by DateTime.
 */
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/DateTime.h"
#include "platform/Decimal.h"
#include "platform/Picture.h"
#include "tests/common/Decimals.h"

using namespace zarn;
namespace dt = zarn::DateTime;

namespace {

using zarn::test::dec;

// The table writes this day as the serial 75307; the locale test and the date round trips use it.
const int32_t kMon5Mar2007 = dt::fromYmd(2007, 3, 5);

// What a picture shows, as text. Number pictures are right-aligned in their
// size: `right` says the expected text is to be padded to the picture's width.
struct FormatCase {
    const char* picture;
    // kind picks the format overload and how value is parsed: Number as a Decimal; Whole, Date and
    // Time through std::stoll; Text as it is.
    enum { Number, Whole, Date, Time, Text } kind;
    const char* value; // a Decimal, a whole number, or a text
    const char* expected;
    // Set when expected leaves out its left padding; the runner right-justifies it to the
    // picture's width before comparing.
    bool right = false;
    // The context's currency symbol. A '$' in a picture shows this, so one picture gives $, £ or
    // S$.
    const char* symbol = "$";
};

// Money and dates as the reports, invoices, lists and exports use them.
const std::vector<FormatCase> kFormatCases = {
    // Report and list money pictures.
    {"@n$-17.2b", FormatCase::Number, "1234.5", "$1,234.50", true},
    {"@n$-17.2b", FormatCase::Number, "-1234.5", "$-1,234.50", true},
    {"@n$-17.2b", FormatCase::Number, "0.00", ""},
    {"@n$-17.2b", FormatCase::Number, "-0.004", ""},
    {"@n$-17.2b", FormatCase::Number, "1234.5", "£1,234.50", true, "£"},
    {"@n$-17.2b", FormatCase::Number, "-1234.5", "S$-1,234.50", true, "S$"},
    {"n$-17.2b", FormatCase::Number, "1000000", "$1,000,000.00", true},
    {"N$-17.2b", FormatCase::Number, "-220", "$-220.00", true},
    {"@n$-17.2", FormatCase::Number, "0", "$0.00", true},
    {"@n$-14.2b", FormatCase::Number, "99999999.99", "$99,999,999.99", true},
    {"@n$-14.2b", FormatCase::Number, "-99999999.99", "##############"},
    {"N$(17.2)", FormatCase::Number, "-1234.5", "$(1,234.50)", true},
    {"N$(17.2)", FormatCase::Number, "1234.5", "$1,234.50 ", true},
    {"n$(14.2)", FormatCase::Number, "-20", "$(20.00)", true},
    {"n$12.2", FormatCase::Number, "123456.78", "$123,456.78", true},
    {"n$13.2b", FormatCase::Number, "0", ""},
    {"n$13", FormatCase::Number, "1234.5", "$1,235", true},
    {"N$20.2", FormatCase::Number, "20", "$20.00", true},
    {"@n$17.2", FormatCase::Number, "-5", "$-5.00", true}, // a picture without a sign still shows the minus
    {"@n$13.2", FormatCase::Number, "15.5", "$15.50", true},
    {"@n-17.2", FormatCase::Number, "-1234.5", "-1,234.50", true},
    {"@n-17.2b", FormatCase::Number, "0", ""},
    {"@n17.2", FormatCase::Number, "1.5", "1.50", true},
    {"@n12.2", FormatCase::Number, "1234567.5", "1,234,567.50"},
    {"@N12.2", FormatCase::Number, "12345678.5", "############"},
    {"@n-10.2", FormatCase::Number, "-12.345", "-12.35", true},
    {"@n5.2", FormatCase::Number, "1.5", " 1.50"},
    // Numbers, invoice and receipt numbers, account numbers, sort keys.
    {"@n08", FormatCase::Whole, "12", "00000012"},
    {"@n08", FormatCase::Whole, "123456789", "########"},
    {"@n08b", FormatCase::Whole, "0", ""},
    {"@N08", FormatCase::Whole, "0", "00000000"},
    {"@n06", FormatCase::Whole, "42", "000042"},
    {"@N04", FormatCase::Whole, "7", "0007"},
    {"@N09", FormatCase::Whole, "75307", "000075307"},
    {"@n-14", FormatCase::Whole, "1234567", "1,234,567", true},
    {"@N-14B", FormatCase::Whole, "0", ""},
    {"@N-17", FormatCase::Whole, "0", "0", true},
    {"@n-13", FormatCase::Whole, "-5", "-5", true},
    {"@n3", FormatCase::Whole, "5", "  5"},
    {"@n8", FormatCase::Whole, "123", "     123"},
    {"@n5b", FormatCase::Whole, "0", ""},
    {"@n0", FormatCase::Whole, "1", "1"},
    // The runtime's own examples of the notation.
    {"@N9", FormatCase::Whole, "4550000", "4,550,000"},
    {"@N_9B", FormatCase::Whole, "4550000", "  4550000"},
    {"@N09", FormatCase::Whole, "4550000", "004550000"},
    {"@N*9", FormatCase::Whole, "45000", "***45,000"},
    {"@N9_", FormatCase::Whole, "4550000", "4 550 000"},
    {"@N9.", FormatCase::Whole, "4550000", "4.550.000"},
    {"@N9.2", FormatCase::Number, "4550.75", " 4,550.75"},
    {"@N_9.2B", FormatCase::Number, "4550.75", "  4550.75"},
    {"@N_9`2", FormatCase::Number, "4550.75", "  4550,75"},
    {"@N9.`2", FormatCase::Number, "4550.75", " 4.550,75"},
    {"@N9_`2", FormatCase::Number, "4550.75", " 4 550,75"},
    {"@N-9.2B", FormatCase::Number, "-2347.25", "-2,347.25"},
    {"@N9.2-", FormatCase::Number, "-2347.25", "2,347.25-"},
    {"@N9.2-", FormatCase::Number, "2347.25", "2,347.25 "},
    {"@N(10.2)", FormatCase::Number, "-2347.25", "(2,347.25)"},
    {"@N$9.2B", FormatCase::Number, "2347.25", "$2,347.25"},
    {"@N$10.2-", FormatCase::Number, "-2347.25", "$2,347.25-"},
    {"@N$(11.2)", FormatCase::Number, "-2347.25", "$(2,347.25)"},
    {"@N-$11.2", FormatCase::Number, "-2347.25", "-$2,347.25", true},
    {"@N~£~12.2", FormatCase::Number, "1240.5", "£1,240.50", true},
    {"@N~kr~12`2", FormatCase::Number, "1430.5", "kr1.430,50", true},
    {"@N12_`2~ F~", FormatCase::Number, "5430.5", "5 430,50 F", true},
    {"n-20", FormatCase::Number, "-123456.789", "-123,457", true},
    {"n$(12.2)", FormatCase::Number, "-123456.789", "############"},
    // Numbers held as text (template fields).
    {"@n$-17.2", FormatCase::Text, "1234.5", "$1,234.50", true},
    {"@n$-17.2", FormatCase::Text, "", "$0.00", true},
    // Dates: Monday 5 March 2007.
    {"@d17", FormatCase::Date, "75307", "05/03/2007"},
    {"@D17", FormatCase::Date, "75307", "05/03/2007"},
    {"d17", FormatCase::Date, "75307", "05/03/2007"},
    {"@d17b", FormatCase::Date, "0", ""},
    {"@d17", FormatCase::Date, "0", ""},
    {"@d17", FormatCase::Date, "-3", "##########"},
    {"@d1", FormatCase::Date, "75307", " 3/05/07"},
    {"@d2", FormatCase::Date, "75307", " 3/05/2007"},
    {"@d3", FormatCase::Date, "75307", "Mar 5, 2007"},
    {"@D4", FormatCase::Date, "75307", "March 5, 2007"},
    {"@D4B", FormatCase::Date, "0", ""},
    {"@D04", FormatCase::Date, "75307", "March 05, 2007"},
    {"@D5", FormatCase::Date, "75307", " 5/03/07"},
    {"@d05", FormatCase::Date, "75307", "05/03/07"},
    {"@D6", FormatCase::Date, "75307", " 5/03/2007"},
    {"@D06", FormatCase::Date, "75307", "05/03/2007"},
    {"@d7", FormatCase::Date, "75307", " 5 Mar 07"},
    {"@D07", FormatCase::Date, "75307", "05 Mar 07"},
    {"@d8", FormatCase::Date, "75307", " 5 Mar 2007"},
    {"@d9", FormatCase::Date, "75307", "07/03/05"},
    {"@d10", FormatCase::Date, "75307", "2007/03/05"},
    {"@d11", FormatCase::Date, "75307", "070305"},
    {"@d12", FormatCase::Date, "75307", "20070305"},
    {"@d13", FormatCase::Date, "75307", " 3/07"},
    {"@d14", FormatCase::Date, "75307", " 3/2007"},
    {"@d15", FormatCase::Date, "75307", "07/03"},
    {"@d16", FormatCase::Date, "75307", "2007/03"},
    {"@d18", FormatCase::Date, "75307", "Monday, 5 March 2007"},
    {"d06.B", FormatCase::Date, "75307", "05.03.2007"},
    {"@d6-", FormatCase::Date, "75307", " 5-03-2007"},
    {"@d8-", FormatCase::Date, "75307", " 5-Mar-2007"},
    {"@d*6", FormatCase::Date, "75307", "*5/03/2007"},
    {"@d17", FormatCase::Date, "75608", "31/12/2007"},
    {"@d8", FormatCase::Date, "75608", "31 Dec 2007"},
    // Times: 17:05:09 is 6150901, 9:05 is 3270001, 1:30 is 540001.
    {"@T1", FormatCase::Time, "6150901", "17:05"},
    {"@T1", FormatCase::Time, "3270001", " 9:05"},
    {"@T01", FormatCase::Time, "3270001", "09:05"},
    {"@T1", FormatCase::Time, "540001", " 1:30"},
    {"@T1", FormatCase::Time, "1", " 0:00"},
    {"@T1", FormatCase::Time, "8640001", "24:00"},
    {"@T2", FormatCase::Time, "6150901", "1705"},
    {"@T3", FormatCase::Time, "6150901", " 5:05PM"},
    {"@T03", FormatCase::Time, "6150901", "05:05PM"},
    {"@T03B", FormatCase::Time, "0", ""},
    {"@T3", FormatCase::Time, "1", "12:00AM"},
    {"@T3", FormatCase::Time, "4320001", "12:00PM"},
    {"@T4", FormatCase::Time, "6150901", "17:05:09"},
    {"@T04", FormatCase::Time, "3270001", "09:05:00"},
    {"@T5", FormatCase::Time, "6150901", "170509"},
    {"@T6", FormatCase::Time, "6150901", " 5:05:09PM"},
    {"@T7", FormatCase::Time, "6150901", "5:05 PM"},
    {"@t7", FormatCase::Time, "3270001", "9:05 AM"},
    {"@T7b", FormatCase::Time, "0", ""},
    {"@T7", FormatCase::Time, "0", ""},
    {"@T8", FormatCase::Time, "6150901", "5:05:09 PM"},
    {"t4_", FormatCase::Time, "6150901", "17 05 09"},
    {"@T4", FormatCase::Time, "8640002", "########"},
    // Strings and patterns.
    {"@s5", FormatCase::Text, "abcdefg", "abcde"},
    {"@s255", FormatCase::Text, "Smith v Jones", "Smith v Jones"},
    {"@S20", FormatCase::Whole, "42", "42"},
    {"pPage <<#p", FormatCase::Whole, "5", "Page   5"},
    {"pPage : <<<#p", FormatCase::Whole, "12", "Page :   12"},
    {"@P<<#P", FormatCase::Whole, "1000", "###"},
    {"@P###-###P", FormatCase::Whole, "12345", "012-345"},
    // No picture: the plain form.
    {"", FormatCase::Number, "1.50", "1.50"},
    {"", FormatCase::Whole, "-7", "-7"},
};

std::string describe(const FormatCase& c)
{
    // Failure label; the symbol is included because some rows differ only in it.
    return std::string(c.picture) + " | " + c.value + " | " + c.symbol;
}

// Runs the whole table; answers the cases that went wrong.
std::vector<std::string> formatTableFailures()
{
    std::vector<std::string> failures;
    for (const FormatCase& c : kFormatCases) {
        // Picture and context are built for each row, so no setting carries from one row to the
        // next.
        const Picture picture(QString::fromUtf8(c.picture));
        PictureContext ctx;
        ctx.currencySymbol = QString::fromUtf8(c.symbol);
        QString got;
        switch (c.kind) {
        // Number rows also cover rounding and overflow. Under @n$-17.2b, -0.004 rounds to zero at
        // two places and shows blank, like 0.00. Under @n$-14.2b, $99,999,999.99 fills all 14
        // characters, but its negative needs 15, so the width fills with '#'. n$13 has no places
        // and shows 1234.5 as $1,235.
        case FormatCase::Number: got = picture.format(dec(c.value), ctx); break;
        case FormatCase::Whole:
        case FormatCase::Date:
        // Dates and times share the integer overload; the picture's kind decides how the number is
        // shown. The time rows fit hundredths of a second since midnight plus one: 17:05:09 is
        // 61509 seconds, so 6150901. 8640001 is 24:00, and one more overflows @T4. A zero date or
        // time shows blank even without b.
        case FormatCase::Time: got = picture.format(static_cast<int64_t>(std::stoll(c.value)), ctx); break;
        // Text rows hold numbers as strings; an empty one formats as $0.00 because @n$-17.2 has no
        // b.
        case FormatCase::Text: got = picture.format(QString::fromUtf8(c.value), ctx); break;
        }
        QString expected = QString::fromUtf8(c.expected);
        // For @n$-17.2b, whose width is 17, "$1,234.50" becomes eight spaces followed by its nine
        // characters. rightJustified pads but never cuts.
        if (c.right)
            expected = expected.rightJustified(picture.width());
        // Failures are collected rather than asserted, so the locale test can run the table in a
        // loop and check only for an empty list.
        if (got != expected)
            failures.push_back(describe(c) + ": got \"" + got.toStdString() + "\", expected \"" + expected.toStdString()
                               + "\"");
    }
    return failures;
}

} // namespace

TEST(Picture, FormatsTheMoneyDateAndTimePicturesOfTheParts)
{
    // Each wrong row is reported separately, so one failure hides no other.
    for (const std::string& failure : formatTableFailures())
        ADD_FAILURE() << failure;
}

TEST(Picture, TheTableDoesNotDependOnTheLocale)
{
    // Neither the C library's locale nor Qt's default locale may change a picture.
    // (en_AU.UTF-8 may not be installed; QLocale carries its own data, so the
    // German and Australian Qt locales are tried in any case.)
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    const QLocale savedQt;
    const char* cLocales[] = {"C", "en_AU.UTF-8", "de_DE.UTF-8", "C.UTF-8"};
    const QLocale qtLocales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::Australia),
                                 QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt)};
    for (const char* cLocale : cLocales) {
        // A locale that is not installed makes setlocale fail and leaves the previous one in
        // force; the loop runs regardless.
        std::setlocale(LC_ALL, cLocale);
        for (const QLocale& qtLocale : qtLocales) {
            // German writes a decimal comma, but pictures must keep their own separators whatever
            // the default locale.
            QLocale::setDefault(qtLocale);
            SCOPED_TRACE(std::string(cLocale) + " / " + qtLocale.name().toStdString());
            EXPECT_TRUE(formatTableFailures().empty());
            // Reading is checked too: day-first @d17, and the $ and comma grouping of @n$-17.2b,
            // must parse alike in each locale.
            EXPECT_EQ(Picture(u"@d17").readDate(u"05/03/2007"), kMon5Mar2007);
            EXPECT_EQ(Picture(u"@n$-17.2b").readNumber(u"$1,234.50"), dec("1234.50"));
        }
    }
    // savedC was copied into a std::string because later setlocale calls may overwrite the buffer
    // its result pointed to. Both locales are put back so later tests see the process defaults.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedQt);
}

TEST(Picture, InvalidDecimalShowsVisiblyWrong)
{
    // An invalid Decimal fills the picture's width, 17 here, with '#', so it cannot pass for a
    // number.
    EXPECT_EQ(Picture(u"@n$-17.2b").format(Decimal::invalid()), QString(17, u'#'));
    // Without a width, as with @n0 or no picture at all, the fill is four '#'.
    EXPECT_EQ(Picture(u"@n0").format(Decimal::invalid()), u"####");
    EXPECT_EQ(Picture(u"").format(Decimal::invalid()), u"####");
}

TEST(Picture, KindsAndWidths)
{
    EXPECT_EQ(Picture(u"@n$-17.2b").kind(), Picture::Kind::Number);
    // The number after the flags is the width: 17, with the '$', '-' and 'b' flags not adding to
    // it; the .2 gives the places.
    EXPECT_EQ(Picture(u"@n$-17.2b").width(), 17);
    EXPECT_EQ(Picture(u"@n$-17.2b").places(), 2);
    EXPECT_TRUE(Picture(u"@n$-17.2b").blankWhenZero());
    // Date widths come from the form. Form 17, dd/mm/yyyy, needs 10, and form 4 needs 18 for its
    // longest text, 'September 30, 2007', which is 9+1+3+1+4 characters.
    EXPECT_EQ(Picture(u"@d17").width(), 10);
    EXPECT_EQ(Picture(u"@D4").width(), 18);
    EXPECT_EQ(Picture(u"@T7").kind(), Picture::Kind::Time);
    EXPECT_EQ(Picture(u"@s255").width(), 255);
    EXPECT_EQ(Picture(u"pPage <<#p").kind(), Picture::Kind::Pattern);
    // These fail to parse as pictures: one lacks a width, one has a date form past 18, one a time
    // form past 8, one an unclosed ~ literal, and others have letters after the picture. Each
    // becomes Plain rather than an error.
    for (const char16_t* notPicture :
         {u"", u"hello", u"@n", u"@d19", u"@t9", u"@n~x", u"@nabc", u"@d17z", u"@n10-v192026"})
        EXPECT_EQ(Picture(notPicture).kind(), Picture::Kind::Plain) << QString::fromUtf16(notPicture).toStdString();
}

TEST(Picture, ReadsNumbersBackByThePicture)
{
    // Only rows marked pounds use this context, in which £ counts as the currency symbol.
    PictureContext pound;
    pound.currencySymbol = QStringLiteral("£");
    const struct {
        const char* picture;
        const char* text;
        const char* expected; // nullptr: refused
        bool pounds = false;
    } cases[] = {
        {"@n$-17.2b", "$1,234.50", "1234.50"},
        {"@n$-17.2b", "-1,234.5", "-1234.50"},
        {"@n$-17.2b", "$-1,234.50", "-1234.50"},
        {"@n$-17.2b", "(1,234.50)", "-1234.50"},
        {"@n$-17.2b", "  1234.505 ", "1234.51"},
        {"@n$-17.2b", "-1234.505", "-1234.51"},
        {"@n$-17.2b", "12-", "-12.00"},
        {"@n$-17.2b", "£12", "12.00", true},
        {"@n$-17.2b", "", "0.00"},
        {"@n$-17.2b", "abc", nullptr},
        {"@n$-17.2b", "1,234.5.6", nullptr},
        {"@n$-17.2b", "1.2,3", nullptr},
        {"@n$-17.2b", "$", nullptr},
        {"@n$-17.2b", "99999999999999999999", nullptr},
        {"@n08", "00000012", "12"},
        {"@n08", "123456789", nullptr},
        {"@N9.`2", "4.550,75", "4550.75"},
        {"@n-14", "1,234,567", "1234567"},
        {"@n-14", "1.6", "2"},
        {"@n12.2", "0.5", "0.50"},
        {"@n12.2", ".5", "0.50"},
        {"@n-*12.2", "-*****12.50", "-12.50"}, // the asterisk fill as the picture shows it
        {"@n*8", "*****012", "12"},
        {"@n$-17.", "$-1.235", "-1235"}, // "." grouping without places
        {"@n-14.", "1.234.567", "1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " | " + c.text);
        // Reading accepts more than the picture writes: parentheses or a trailing '-' for
        // negatives under a '-' picture, a missing symbol, surrounding spaces, and empty text as
        // zero. Extra digits round half away from zero at the picture's places, so 1234.505 gives
        // 1234.51 and -1234.505 gives -1234.51; @n-14 reads 1.6 as 2. Text that is too wide, such
        // as nine digits under @n08, or malformed, such as two points, is refused.
        const std::optional<Decimal> got =
            Picture(QString::fromUtf8(c.picture))
                .readNumber(QString::fromUtf8(c.text), c.pounds ? pound : PictureContext{});
        if (!c.expected) {
            // When a row is wrongly accepted, the message shows the value that was read.
            EXPECT_FALSE(got.has_value()) << got.value_or(Decimal()).toText().toStdString();
            continue;
        }
        ASSERT_TRUE(got.has_value());
        // toText shows the picture's places, so 1234.5 read by a .2 picture comes back as 1234.50.
        EXPECT_EQ(got->toText(), QString::fromLatin1(c.expected));
    }
    // Whatever a money picture shows reads back as the value.
    for (const char* v : {"0.01", "-0.01", "1234567.89", "-98765.43", "0.00"}) {
        // "@n14..2": "." grouping with a "." point shows the comma point.
        for (const char* pic : {"@n$-17.2", "N$(17.2)", "@n-17.2", "@N17.2-", "n$-14.2", "@n$*14.2", "@n14..2"}) {
            const Picture p{QString::fromLatin1(pic)};
            // Each picture formats the value and must read its own output back, including
            // brackets, trailing signs, star fill and a comma point.
            const QString shown = p.format(dec(v));
            EXPECT_EQ(p.readNumber(shown), dec(v)) << pic << " " << v << " shown \"" << shown.toStdString() << "\"";
        }
    }
}

TEST(Picture, ReadsDatesBackByThePicture)
{
    PictureContext ctx;
    // Fixes the year that missing and two-digit years are taken from, so results don't drift with
    // the calendar.
    ctx.referenceYear = 2024;
    const struct {
        const char* picture;
        const char* text;
        int y, m, d; // y 0: refused; y -1: no date
    } cases[] = {
        {"@d17", "05/03/2007", 2007, 3, 5},
        {"@d17", "5/3/2007", 2007, 3, 5},
        {"@d17", "5-3-07", 2007, 3, 5},
        {"@d17", "5.3.07", 2007, 3, 5},
        {"@d17", "5 Mar 2007", 2007, 3, 5},
        {"@d17", "March 5, 2007", 2007, 3, 5},
        {"@d17", "Monday, 5 March 2007", 2007, 3, 5},
        {"@d17", "5th of March 2007", 2007, 3, 5},
        {"@d17", "050307", 2007, 3, 5},
        {"@d17", "05032007", 2007, 3, 5},
        {"@d17", "5/3", 2024, 3, 5},
        {"@d17", "Mar 2007", 2007, 3, 1},
        {"@d17", "5/3/50", 1950, 3, 5},
        {"@d17", "5/3/43", 2043, 3, 5},
        {"@d17", "5/3/44", 1944, 3, 5},
        {"@d17", "29/2/2000", 2000, 2, 29},
        {"@d17", "29/2/1900", 0, 0, 0},
        {"@d17", "31/4/2007", 0, 0, 0},
        {"@d17", "5/13/2007", 0, 0, 0},
        {"@d17", "xyz", 0, 0, 0},
        {"@d17", "5/3/2007/1", 0, 0, 0},
        {"@d17", "  ", -1, 0, 0},
        {"@d1", "3/5/07", 2007, 3, 5},
        {"@D4", "March 5, 2007", 2007, 3, 5},
        {"@D6", " 5/03/2007", 2007, 3, 5},
        {"@D7", "5 Mar 07", 2007, 3, 5},
        {"@d10", "2007/03/05", 2007, 3, 5},
        {"@d12", "20070305", 2007, 3, 5},
        {"@d14", "3/2007", 2007, 3, 1},
        {"@d5>10", "1/1/35", 1935, 1, 1},
        {"@d5<10", "1/1/13", 2113, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " | " + c.text);
        // With referenceYear 2024, the rows place two-digit years in 1944 to 2043: 43 reads as
        // 2043 and 44 as 1944. A date with no year takes 2024, and one with no day takes the 1st.
        // A >10 or <10 after the picture shifts the window, so 35 under @d5>10 gives 1935 and 13
        // under @d5<10 gives 2113. Blank text gives kNoDate rather than a refusal, while
        // impossible days such as 29/2/1900 or 31/4 are refused.
        const std::optional<int32_t> got =
            Picture(QString::fromUtf8(c.picture)).readDate(QString::fromUtf8(c.text), ctx);
        if (c.y == 0) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.y < 0 ? dt::kNoDate : dt::fromYmd(c.y, c.m, c.d));
        }
    }
    // Every form reads back what it shows (a two-digit year within the window).
    for (int form = 1; form <= 18; ++form) {
        for (const int32_t date : {kMon5Mar2007, dt::fromYmd(1999, 12, 31), dt::fromYmd(2024, 2, 29)}) {
            const Picture p(QStringLiteral("@d%1").arg(form));
            const QString shown = p.format(static_cast<int64_t>(date));
            const dt::Ymd ymd = dt::toYmd(date);
            // Forms 13 to 16 show only month and year, so they read back as the 1st. 1999 and 2024
            // both fall inside the two-digit window, so the short forms return them whole.
            const int32_t expected = form >= 13 && form <= 16 ? dt::fromYmd(ymd.year, ymd.month, 1) : date;
            EXPECT_EQ(p.readDate(shown, ctx), expected) << "@d" << form << " shown \"" << shown.toStdString() << "\"";
        }
    }
}

TEST(Picture, ReadsTimesBackByThePicture)
{
    const struct {
        const char* text;
        int h, m, s; // h -1: refused; h -2: no time
    } cases[] = {
        {"5:05 PM", 17, 5, 0},   {"17:05", 17, 5, 0},  {"5:05pm", 17, 5, 0},    {"5pm", 17, 0, 0},
        {"5:05 p.m.", 17, 5, 0}, {"12:00AM", 0, 0, 0}, {"12:30 pm", 12, 30, 0}, {"9.30", 9, 30, 0},
        {"930", 9, 30, 0},       {"0930", 9, 30, 0},   {"17:05:09", 17, 5, 9},  {"170509", 17, 5, 9},
        {"24:00", 24, 0, 0},     {"25:00", -1, 0, 0},  {"13pm", -1, 0, 0},      {"9:5", -1, 0, 0},
        {"abc", -1, 0, 0},       {"", -2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every row reads through @T7, so reading accepts 24-hour, compact and am/pm text whatever
        // form the picture shows. Single-digit minutes, 13pm and 25:00 are refused, 24:00 is
        // accepted, and empty text gives kNoTime.
        const std::optional<int32_t> got = Picture(u"@T7").readTime(QString::fromLatin1(c.text));
        if (c.h == -1) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.h == -2 ? dt::kNoTime : dt::fromHms(c.h, c.m, c.s));
        }
    }
    for (int form = 1; form <= 8; ++form) {
        const Picture p(QStringLiteral("@t%1").arg(form));
        // Forms 4, 5, 6 and 8 show seconds; the others drop them, so their expected value has zero
        // seconds.
        const bool seconds = form == 4 || form == 5 || form == 6 || form == 8;
        for (const int32_t t : {dt::fromHms(17, 5, 9), dt::fromHms(0, 1, 2), dt::fromHms(12, 0, 59)}) {
            const dt::Hms h = dt::toHms(t);
            const int32_t expected = dt::fromHms(h.hour, h.minute, seconds ? h.second : 0);
            EXPECT_EQ(p.readTime(p.format(static_cast<int64_t>(t))), expected) << "@t" << form;
        }
    }
    // A picture that leads with "*" reads what it shows ("*9:00:00", "*9-00").
    for (const char* pic : {"@t*4", "@t*1-", "@t*7"}) {
        const Picture p{QString::fromLatin1(pic)};
        // Star fill before the hour must not stop the shown text from reading back as 9:00.
        EXPECT_EQ(p.readTime(p.format(int64_t(dt::fromHms(9, 0, 0)))), dt::fromHms(9, 0, 0)) << pic;
    }
}

TEST(Picture, StringPicturesCutToTheirSize)
{
    // Reading cuts text to the five characters the picture shows; a shorter text is kept whole.
    EXPECT_EQ(Picture(u"@s5").readText(u"abcdefg"), u"abcde");
    EXPECT_EQ(Picture(u"@s255").readText(u"abc"), u"abc");
}

TEST(Picture, ChoiceLists)
{
    // Entries alternate shown text and '#value', so four texts give four choices.
    const ChoiceList show(u"Today|#1|Last 7 days|#2|Last 30 days|#3|Date Range|#5");
    ASSERT_EQ(show.choices().size(), 4);
    EXPECT_EQ(show.textFor(u"2"), u"Last 7 days");
    // valueFor ignores case: today finds Today.
    EXPECT_EQ(show.valueFor(u"today"), u"1");
    // An unknown value shows as itself, while unknown text gives no value.
    EXPECT_EQ(show.textFor(u"9"), u"9");
    EXPECT_FALSE(show.valueFor(u"Tomorrow").has_value());

    const ChoiceList types(u"Hours|#H|Minutes|#M|Days|#D|Fixed|#F");
    EXPECT_EQ(types.textFor(u"M"), u"Minutes");
    // Without '#' entries, each text is its own value.
    const ChoiceList plain(u"Red|Green");
    EXPECT_EQ(plain.valueFor(u"Green"), u"Green");
    EXPECT_EQ(plain.choices().size(), 2);
}

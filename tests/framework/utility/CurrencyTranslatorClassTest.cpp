/*
 * Tests CurrencyTranslatorClass, which rewrites texts for a practice's currency symbol and tax
 * word. TranslateString replaces a whole known text or %word% place-holders and puts the symbol
 * into every "$" of a picture text. TranslatePicture changes only the first "$" of a picture.
 * TranslateListFormat applies that to each picture in a list format. pictureContext lets Picture
 * show the symbol without the picture being rewritten.
 */
#include <gtest/gtest.h>

#include "framework/utility/CurrencyTranslatorClass.h"
#include "platform/Decimal.h"
#include "platform/Picture.h"

using namespace zarn;

namespace {

// Builds a translator with the given symbol; a translation is added only when the tax word differs
// from GST, so the default one changes no words.
CurrencyTranslatorClass translator(const QString& symbol, const QString& taxWord = QStringLiteral("GST"))
{
    CurrencyTranslatorClass t;
    t.CurrencySymbol = symbol;
    if (taxWord != u"GST")
        t.AddTranslation(QStringLiteral("GST"), taxWord);
    return t;
}

} // namespace

TEST(CurrencyTranslatorClass, TranslatesWholeTextsAndPercentWords)
{
    const CurrencyTranslatorClass t = translator(QStringLiteral("$"), QStringLiteral("VAT"));
    // Words are looked up only as the whole text (trailing blanks trimmed) or between a pair of
    // per-cent signs.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"GST", "VAT"},
        {"GST   ", "VAT"},                  // trailing blanks are not part of a text
        {"GST Inclusive", "GST Inclusive"}, // only the whole text is looked up
        {"Price Inc GST", "Price Inc GST"},
        {"Total %GST%", "Total VAT"},
        {"%GST% on %GST%", "VAT on VAT"},
        {"10% of %GST%", "10% of VAT"}, // an unknown word keeps its per-cent signs
        {"50% to 60%", "50% to 60%"},
        {"%", "%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(t.TranslateString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    // No fixed cap on the length of a text.
    const QString longText = QString(5000, u'x') + QStringLiteral(" %GST%");
    EXPECT_EQ(t.TranslateString(longText), QString(5000, u'x') + QStringLiteral(" VAT"));
}

TEST(CurrencyTranslatorClass, PutsTheSymbolIntoAmountPicturesOnly)
{
    // Three symbols: one with no "$", the plain "$" that needs no change, and one that itself
    // contains "$".
    const CurrencyTranslatorClass pound = translator(QStringLiteral("£"));
    const CurrencyTranslatorClass dollar = translator(QStringLiteral("$"));
    const CurrencyTranslatorClass singapore = translator(QStringLiteral("S$"));
    // A picture text begins with '@'; its "$" is replaced by the symbol inside tildes, and a "$"
    // symbol leaves it as it was.
    const struct {
        const CurrencyTranslatorClass* t;
        const char* in;
        const char* out;
    } cases[] = {
        {&pound, "@n$-17.2", "@n~£~-17.2"},
        {&pound, "@N$-17.2B", "@N~£~-17.2B"},
        {&dollar, "@n$-17.2", "@n$-17.2"},
        {&singapore, "@n$-17.2", "@n~S$~-17.2"},
        {&singapore, "@n$12.2$", "@n~S$~12.2~S$~"}, // every "$" of a picture text, once each
        // Plain texts are never changed.
        {&pound, "$5", "$5"},
        {&pound, "Amount ($)", "Amount ($)"},
        {&pound, "n$5 owing", "n$5 owing"},
        {&pound, "@s20", "@s20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.t->TranslateString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(CurrencyTranslatorClass, TranslatePictureChangesTheFirstDollarOnce)
{
    CurrencyTranslatorClass t = translator(QStringLiteral("S$"));
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("@n$-17.2")), u"@n~S$~-17.2");
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("n$-17.2b")), u"n~S$~-17.2b"); // as report layouts store it
    // Only the first "$" changes here, while TranslateString changes both "$" of the same text.
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("@n$12.2$")), u"@n~S$~12.2$");
    // Translating again changes nothing: the "$" of "S$" is inside the currency text.
    const QString once = t.TranslatePicture(QStringLiteral("@n$-17.2"));
    EXPECT_EQ(t.TranslatePicture(once), once);
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("@d17")), u"@d17");
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("$5")), u"$5");
    // Blanks around the symbol are trimmed before use, and setting it back to "$" means no change
    // again.
    t.CurrencySymbol = QStringLiteral(" € ");
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("@n$-17.2")), u"@n~€~-17.2"); // blanks removed at both ends
    t.CurrencySymbol = QStringLiteral("$");
    EXPECT_EQ(t.TranslatePicture(QStringLiteral("@n$-17.2")), u"@n$-17.2");
}

TEST(CurrencyTranslatorClass, AListGetsEveryCurrencyColumnChangedOnce)
{
    const CurrencyTranslatorClass t = translator(QStringLiteral("£"));
    // Only the C@n$17.2b pictures between '@' signs get the symbol; the "Total $" heading and the
    // other pictures stay as written.
    const QString format = QStringLiteral(
        "43C(1)M*~Invoice No~L@n08b@50C(1)M*~Date~@d17b@55R(1)M*~Total $~C@n$17.2b@55R(1)M*~Received~C@n$17.2b@"
        "55R(1)M*~Outstanding~C@n$17.2b@100L(1)M*~Comment~@s255@");
    const QString expected = QStringLiteral(
        "43C(1)M*~Invoice No~L@n08b@50C(1)M*~Date~@d17b@55R(1)M*~Total $~C@n~£~17.2b@55R(1)M*~Received~C@n~£~17.2b@"
        "55R(1)M*~Outstanding~C@n~£~17.2b@100L(1)M*~Comment~@s255@");
    EXPECT_EQ(t.TranslateListFormat(format), expected);
    // Translating the result again changes nothing, and the "$" translator returns the format
    // unchanged.
    EXPECT_EQ(t.TranslateListFormat(expected), expected);
    EXPECT_EQ(translator(QStringLiteral("$")).TranslateListFormat(format), format);
}

TEST(CurrencyTranslatorClass, TranslatedPicturesShowThePracticeSymbol)
{
    const CurrencyTranslatorClass t = translator(QStringLiteral("£"));
    // Decimal(-123450, 2) is -1234.50, which is shown with a thousands separator as "£-1,234.50"
    // once padding is trimmed.
    const Decimal amount(-123450, 2);
    const QString shown = Picture(t.TranslatePicture(QStringLiteral("@n$-17.2"))).format(amount).trimmed();
    EXPECT_EQ(shown, u"£-1,234.50");
    // The same through the context, without rewriting the picture.
    EXPECT_EQ(Picture(u"@n$-17.2").format(amount, t.pictureContext()).trimmed(), u"£-1,234.50");
    // The "$" context shows "$", the same as the untranslated picture.
    EXPECT_EQ(Picture(u"@n$-17.2").format(amount, translator(QStringLiteral("$")).pictureContext()).trimmed(),
              u"$-1,234.50");
}

/*
 * Supplies the regional settings with a fixed table of countries, each with a tax rate, a tax name
 * and a currency text, and builds two sample sentences for the settings. FillCountryQueue copies
 * the table into rows in table order. taxExplanationText formats a worked tax sum through the
 * translator's amount picture, and dateExampleText formats one fixed date of a given year through
 * a date picture.
 */
#include "frame/settings/CountryQueue.h"

#include "framework/utility/CurrencyTranslatorClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// One table entry: country and tax are read as Latin-1 and currency as UTF-8 when copied into a
// row.
struct CountryData {
    const char* country;
    // The rate scaled by 100 and read with two places, so 1000 becomes the Decimal 10.00 in the
    // row's TAXRATE.
    int64_t hundredths;
    const char* tax;
    const char* currency; // UTF-8
};

// The order here is the order of the queue, and an empty currency gives a blank CURRENCY.
constexpr CountryData kCountries[] = {
    {"Australia", 1000, "GST", "$"},
    {"Canada", 700, "GST", "$"},
    {"New Zealand", 1250, "GST", "$"},
    {"United Kingdom", 1750, "VAT", "\u00a3"},
    {"United States", 0, "Tax", "$"},
    {"Argentina", 2100, "IVA", "$"},
    {"Austria", 2000, "VAT", "\u20ac"},
    {"Belgium", 2100, "VAT", "\u20ac"},
    {"Bosnia and Herzegovina", 1700, "PDV", "KM"},
    {"Bulgaria", 2000, "DDS", "Lv"},
    {"Chile", 1900, "VAT", "$"},
    {"China", 1700, "VAT", "Y"},
    {"Croatia", 2200, "PDV", "HRK"},
    {"Cyprus", 1500, "VAT", "\u00a3"},
    {"Czech Republic", 1900, "VAT", "Kc"},
    {"Denmark", 2500, "VAT", "kr"},
    {"Dominican Republic", 600, "VAT", "$"},
    {"Ecuador", 1100, "VAT", "S/"},
    {"Estonia", 1800, "VAT", "KR"},
    {"Finland", 2200, "VAT", "\u20ac"},
    {"France", 1960, "VAT", "\u20ac"},
    {"Germany", 1600, "VAT", "\u20ac"},
    {"Greece", 1900, "VAT", "\u20ac"},
    {"Hungary", 2000, "VAT", "Ft"},
    {"Iceland", 2450, "VAT", "Kr"},
    {"India", 1250, "VAT", "Rs"},
    {"Ireland", 2100, "VAT", "\u20ac"},
    {"Israel", 1650, "VAT", "NIS"},
    {"Italy", 2000, "VAT", "\u20ac"},
    {"Japan", 500, "VAT", "\u00a5"},
    {"Kazakhstan", 1500, "VAT", ""},
    {"Latvia", 1800, "VAT", "Ls"},
    {"Lebanon", 1000, "VAT", "L.L."},
    {"Lithuania", 1800, "VAT", ""},
    {"Luxembourg", 1500, "VAT", "LuxF"},
    {"Macedonia", 1800, "VAT", "MKD"},
    {"Malaysia", 500, "VAT", "RM"},
    {"Malta", 1800, "VAT", "Lm"},
    {"Mexico", 1500, "VAT", "$"},
    {"Netherlands", 1900, "VAT", "\u20ac"},
    {"Norway", 2500, "MVA", "Kr"},
    {"Philippines", 1200, "VAT", ""},
    {"Portugal", 2100, "VAT", "\u20ac"},
    {"Poland", 2200, "VAT", ""},
    {"Romania", 1900, "TVA", "L"},
    {"Russia", 1800, "HAC", "R"},
    {"Serbia", 1800, "PDV", "Din"},
    {"Singapore", 500, "GST", "$"},
    {"Slovakia", 1900, "VAT", "Sk"},
    {"Slovenia", 2000, "VAT", ""},
    {"South Africa", 1400, "VAT", "R"},
    {"South Korea", 1000, "VAT", "W"},
    {"Spain", 1600, "VAT", "\u20ac"},
    {"Sri Lanka", 1500, "VAT", ""},
    {"Sweden", 2500, "VAT", "kr"},
    {"Switzerland", 760, "VAT", "F"},
    {"Thailand", 700, "VAT", "Bt"},
    {"Turkey", 1800, "VAT", "L"},
    {"Venezuela", 1600, "VAT", "B"},
};

} // namespace

void FillCountryQueue(std::vector<CountryQueueRow>& queue)
{
    // Cleared first, so a second call replaces the rows rather than appending; reserve sizes the
    // vector to the table once.
    queue.clear();
    queue.reserve(std::size(kCountries));
    for (const CountryData& c : kCountries)
        queue.push_back({QString::fromLatin1(c.country), Decimal(c.hundredths, 2), QString::fromLatin1(c.tax),
                         QStringLiteral("English"), QString::fromUtf8(c.currency)});
}

QString taxExplanationText(const Decimal& taxRate, const CurrencyTranslatorClass& translator)
{
    // The picture goes through the translator first, so the currency sign and layout follow its
    // settings; each number is then trimmed of surrounding spaces.
    const Picture amount(translator.TranslatePicture(QStringLiteral("n$7.2")));
    const PictureContext ctx = translator.pictureContext();
    const auto shown = [&](const Decimal& d) { return amount.format(d, ctx).trimmed(); };
    // Tax on 100.00 at a rate equals the rate as an amount: for a rate of 10.00 the sentence reads
    // 100.00 Ex-GST + 10.00 GST = 110.00, in the translator's format.
    const Decimal hundred(10000, 2);
    const QString text = QStringLiteral("Eg : ") + shown(hundred) + QStringLiteral(" Ex-GST + ") + shown(taxRate)
                         + QStringLiteral(" GST = ") + shown(hundred + taxRate);
    // The whole sentence, numbers included, passes through TranslateString once it is assembled.
    return translator.TranslateString(text);
}

QString dateExampleText(int year)
{
    // The date is turned into its integer form because the picture formats a number; the year in
    // the words is printed plainly with QString::number.
    const QString shown = Picture(QStringLiteral("@d17")).format(int64_t(DateTime::fromYmd(year, 3, 28))).trimmed();
    return QStringLiteral("In Zarn March 28th, ") + QString::number(year) + QStringLiteral(" will be displayed as ")
           + shown + QLatin1Char('.');
}

} // namespace zarn

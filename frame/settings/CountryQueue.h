#pragma once

#include <vector>

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

class CurrencyTranslatorClass;

// A country the regional settings offer, with the tax and currency that
// choosing it fills in.
struct CountryQueueRow {
    QString COUNTRY;
    Decimal TAXRATE{0, 2};
    QString TAXTYPE;
    QString LANGUAGE; // "English" in every row; not copied anywhere
    QString CURRENCY; // blank for some countries
};

// The 59 countries in their fixed order (not sorted: Portugal stands before Poland).
void FillCountryQueue(std::vector<CountryQueueRow>& queue);

// The worked example of the tax for a rate, with the translator's currency
// symbol and tax word: "Eg : $100.00 Ex-GST + $10.00 GST = $110.00".
QString taxExplanationText(const Decimal& taxRate, const CurrencyTranslatorClass& translator);

// "In Zarn March 28th, 2026 will be displayed as 28/03/2026."
QString dateExampleText(int year);

} // namespace zarn

#pragma once

#include <QString>
#include <QStringView>

#include "platform/Decimal.h"

namespace zarn {

// The readable text of a quantity: "1 hr 30 mins", "2.5 hrs", "3 days". The
// quantity is compared as a number but shown as the caller's own text. Fixed
// and unknown types give "75.50(Fixed)" and "Unknown" only when the call does
// not come from one of the program's windows and `condition` is not empty
// (the template functions "GetFormattedQuantity" and "FormatQuantity" pass
// the first three texts and ownWindow false). At most 50 characters.
QString GetFormattedQuantity(const QString& quantityText, const QString& quantityType, const QString& condition = {},
                             bool ownWindow = true);

// A quantity as the windows hand it to GetFormattedQuantity: its shortest
// decimal text ("2.5", "540001", "0").
QString quantityText(const Decimal& quantity);

} // namespace zarn

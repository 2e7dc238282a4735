/*
 * Reads the quantity-type settings: the default type for new entries, and the flag that keeps the
 * hh:mm notice from showing again.
 */
#include "costing/pricing/QuantitySettings.h"

#include "framework/utility/UtilityClass.h"
#include "platform/Prompt.h"

namespace zarn {

QString defaultQuantityType(const UtilityClass& settings)
{
    return settings.GetSetting(QStringLiteral("Defaults"), QStringLiteral("QuantityType"), QStringLiteral("X"));
}

void showNewTimeFormatNotice(const UtilityClass& settings)
{
    const QString section = QStringLiteral("Message");
    const QString key = QStringLiteral("NewTimeFormatShown");
    // A missing or non-numeric value converts to 0, so the notice is shown.
    if (settings.GetSetting(section, key, QStringLiteral("0")).trimmed().toInt() != 0)
        return;
    // Cancel is the default button; only an OK answer records the flag, so any other answer shows
    // the notice again next time.
    const int answer = ask(QStringLiteral("New Time Format"),
                           QStringLiteral("Zarn has added a new time format!||The new time format (which is the "
                                          "default) allows you to enter hours and minutes at the same time. This "
                                          "option can used by selecting the \"hh:mm\" quantity type.||You can set "
                                          "the default quantity type on the \"Business\" tab in the \"System "
                                          "Settings\".||Click OK if you dont want to see this message again."),
                           Icon::Information, Button::Ok | Button::Cancel, Button::Cancel);
    if (answer == Button::Ok)
        settings.PutSetting(section, key, QStringLiteral("1"));
}

} // namespace zarn

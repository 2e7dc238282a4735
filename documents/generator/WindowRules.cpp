/*
 * Small rules for the generator's window: which packs a window's context may offer, how many
 * documents would reach the screen, and which tab it opens on.
 */
#include "documents/generator/WindowRules.h"

#include <QStringList>

namespace zarn {

namespace {

QString normal(const QString& context)
{
    const QString c = context.trimmed().toUpper();
    // "FIRM" is treated as "CONTACT" on both sides.
    return c == QLatin1String("FIRM") ? QStringLiteral("CONTACT") : c;
}

} // namespace

bool PackSuitsContext(const QString& windowContext, const QString& packContext)
{
    const QString w = normal(windowContext);
    const QString p = normal(packContext);
    QStringList offered;
    if (w == QLatin1String("INVOICE"))
        offered = {QStringLiteral("INVOICE"), QStringLiteral("MATTER"), QStringLiteral("CONTACT")};
    else if (w == QLatin1String("RECEIPT"))
        offered = {QStringLiteral("RECEIPT"), QStringLiteral("MATTER"), QStringLiteral("CONTACT")};
    else if (w == QLatin1String("MATTER"))
        offered = {QStringLiteral("MATTER"), QStringLiteral("CONTACT")};
    else if (w == QLatin1String("CONTACT"))
        offered = {QStringLiteral("CONTACT")};
    else
        return true;
    return offered.contains(p);
}

int DocumentsToScreenQuestion(int taggedRecords, int itemsEach, bool autoPrint, bool preview)
{
    if (autoPrint || preview)
        return 0;
    // Example: 3 tagged records with 2 items each gives 6, above 5, so 6 is answered; 5 or fewer
    // gives 0, meaning no question.
    const int n = taggedRecords * itemsEach;
    return n > 5 ? n : 0;
}

int OpeningBranch(int tab)
{
    // Tabs 2 and 3 are kept; any other value, including 0, opens on 1.
    return tab == 2 || tab == 3 ? tab : 1;
}

} // namespace zarn

/*
 * Asks the user where a report goes, Printer, one button per writer added, then Cancel, and maps
 * the answer to a target number that generator() turns back into a writer.
 */
#include "framework/preview/ReportTargetSelector.h"

#include <QStringList>

#include "framework/report/ReportDocumentWriter.h"
#include "platform/Prompt.h"

namespace zarn {

void ReportTargetSelector::addGenerator(const ReportDocumentWriter* generator)
{
    // Null writers are skipped, so the buttons follow the non-null writers in the order they were
    // added.
    if (generator)
        m_generators.push_back(generator);
}

int ReportTargetSelector::choose() const
{
    QStringList buttons{QStringLiteral("Printer")};
    for (const ReportDocumentWriter* g : m_generators)
        buttons << g->name();
    buttons << QStringLiteral("Cancel");
    const int answer = askCustom(QStringLiteral("Print"), QStringLiteral("Where do you want to send the report?"),
                                 Icon::Question, buttons.join(QLatin1Char('|')), 1);
    // Buttons answer 1, 2 ...: the printer first, then the writers; Cancel,
    // or closing the question, sends the report nowhere.
    if (answer < 1 || answer > int(m_generators.size()) + 1)
        return kNone;
    return answer - 1;
}

const ReportDocumentWriter* ReportTargetSelector::generator(int target) const
{
    if (target < 1 || target > int(m_generators.size()))
        return nullptr;
    return m_generators[target - 1];
}

} // namespace zarn

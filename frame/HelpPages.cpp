#include "frame/HelpPages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

Level ShowHelpTopic(const QString& topic)
{
    const QString page = paths::helpFolder() + topic + QStringLiteral(".html");
    const bool plainName = !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && !topic.startsWith(QLatin1Char('.'));
    if (!plainName || !QFileInfo(page).isFile()) {
        showMessage(QStringLiteral("Help"), QStringLiteral("There is no help page for this topic (%1).").arg(topic),
                    Icon::Information);
        return Level::NotAvailable;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        showMessage(QStringLiteral("Help"), QStringLiteral("The help page could not be opened.|%1").arg(page),
                    Icon::Exclamation);
        return Level::Failed;
    }
    return Level::Done;
}

} // namespace zarn

/*
 * Opens a topic's HTML page from the help folder, or tells the user there is none and answers
 * NotAvailable.
 */
#include "frame/HelpPages.h"

#include <QFileInfo>

#include "framework/windows/AppWindowManager.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

Level ShowHelpTopic(const QString& topic)
{
    const QString page = paths::helpFolder() + topic + QStringLiteral(".html");
    // A blank topic, one containing a slash or one starting with a dot is treated like a topic
    // whose page file is missing.
    const bool plainName = !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && !topic.startsWith(QLatin1Char('.'));
    if (!plainName || !QFileInfo(page).isFile()) {
        showMessage(QStringLiteral("Help"), QStringLiteral("There is no help page for this topic (%1).").arg(topic),
                    Icon::Information);
        return Level::NotAvailable;
    }
    openHelpPage(page);
    return Level::Done;
}

} // namespace zarn

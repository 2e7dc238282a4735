#include "matters/research/OpenLinkedDocument.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "framework/utility/UtilityClass.h"
#include "matters/ContactRules.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

LinkedDocument refused(const QString& title, const QString& message)
{
    return {.kind = LinkedDocument::Kind::Refused, .title = title, .message = message};
}

LinkedDocument webSite(const QString& text)
{
    // An empty URL from webSiteUrl means the text was not accepted as a web address, so a refusal
    // is returned instead.
    const QUrl url = webSiteUrl(text);
    if (url.isEmpty())
        return refused(QStringLiteral("Open Web Site"),
                       QStringLiteral("Only web addresses beginning with http:// or https:// can be opened."));
    return {.kind = LinkedDocument::Kind::WebSite, .url = url};
}

} // namespace

LinkedDocument linkedDocument(UtilityClass& utility, const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return refused(QStringLiteral("No Document"), QStringLiteral("No document has been specified."));
    // A word of two letters or more before ":" names a scheme ("https:",
    // "mailto:", "file:"); a place-holder or a path names none.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    // The scheme test runs before any path lookup, so "mailto:" or "file:" text never reaches the
    // file branch. "C:\docs" has only one letter before its colon, so it goes on to the path
    // lookup.
    if (scheme.match(name).hasMatch())
        return webSite(name);
    // If ExpandPath returns an empty path, the file branch is skipped, and the final refusal
    // quotes the name as the user typed it.
    const QString path = utility.ExpandPath(name, QStringLiteral("Documents"), false);
    const QFileInfo file(path);
    if (!path.isEmpty() && file.exists()) {
        // Follows a link to what it names: the target must be a document too.
        const QFileInfo target(file.canonicalFilePath());
        // Any single execute bit on the target, whether owner, group, other or user, marks it as a
        // program.
        const bool program =
            target.permissions()
            & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser);
        if (!target.isFile() || program)
            return refused(QStringLiteral("Open File"),
                           QStringLiteral("The file (") + path
                               + QStringLiteral(") is not a document (it is a folder, a device or a program), so it "
                                                "will not be opened."));
        // The path returned is the expanded path, not the canonical target that was checked.
        return {.kind = LinkedDocument::Kind::File, .path = path};
    }
    if (name.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return webSite(name);
    return refused(QStringLiteral("Open File"),
                   QStringLiteral("The file (") + (path.isEmpty() ? name : path)
                       + QStringLiteral(") does not exist. Make sure the name of the file is correct."));
}

Level openLinkedDocument(UtilityClass& utility, const QString& text)
{
    const LinkedDocument d = linkedDocument(utility, text);
    switch (d.kind) {
    case LinkedDocument::Kind::File: return utility.OpenFile(d.path, {}, true);
    case LinkedDocument::Kind::WebSite: {
        QString error;
        // On failure, the error text filled in by openWithDesktop is shown under the "Open Web
        // Site" title.
        if (process::openWithDesktop(d.url.toString(QUrl::FullyEncoded), &error))
            return Level::Done;
        showMessage(QStringLiteral("Open Web Site"), error, Icon::Exclamation);
        return Level::Failed;
    }
    // A refusal leaves the switch to reach the shared message below, which reports its own title
    // and text.
    case LinkedDocument::Kind::Refused: break;
    }
    showMessage(d.title, d.message, Icon::Exclamation);
    return Level::Failed;
}

} // namespace zarn

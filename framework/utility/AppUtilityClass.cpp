/*
 * Expands stored paths that begin with a folder place-holder into real paths, and turns a chosen
 * file back into that stored form. A place-holder maps through kPlaceHolders to a root name, and
 * rootFolder maps the name to a folder. confined then joins the folder and the tail, collapses
 * doubled separators and refuses a result that leaves the folder. One mutex guards the three
 * practice folders; each getter and setter takes it for itself. GetMatterFolder builds a matter's
 * folder from sanitised names and confines it the same way.
 */
#include "framework/utility/AppUtilityClass.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A blank setting stays blank, so callers can tell that no folder is set; any other setting gains
// a final "/" so a file name can be appended directly.
QString asFolder(const QString& folder)
{
    QString f = paths::fromStored(folder.trimmed());
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Runs of "/" become one; the two that open a network path stay, and so do
// those after a scheme ("file://").
QString collapseSeparators(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/') && i > 0 && path.at(i - 1) == QLatin1Char('/')) {
            // Index 1 means the path began with "//", a network path, so that pair stays: "///x"
            // keeps the first two slashes and drops the third, giving "//x".
            const bool networkStart = i == 1;
            const bool afterScheme = i >= 2 && path.at(i - 2) == QLatin1Char(':');
            if (!networkStart && !afterScheme)
                continue;
        }
        out += c;
    }
    return out;
}

// The path when it stays inside root once "." and ".." are resolved; empty
// when it would leave it.
// Whether a path taken below a folder climbs out of it with "..".
bool climbsOut(const QString& tail)
{
    // Depth rises for each part other than "." and falls for "..", with empty parts skipped, and
    // the answer is true as soon as it drops below zero: "a/../../b" goes 1, 0, -1.
    int depth = 0;
    for (const QString& part : tail.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            --depth;
        else if (part != QLatin1String("."))
            ++depth;
        if (depth < 0)
            return true;
    }
    return false;
}

// `tail` below `root`, or nothing when it leaves the folder; a blank root
// (a folder not set yet) confines as much as any other.
QString confined(const QString& root, const QString& tail)
{
    // A set root ends in "/" and a tail after a place-holder starts with one, so collapsing turns
    // "/home/u/Docs/" + "/Matters/a.doc" into "/home/u/Docs/Matters/a.doc".
    const QString path = collapseSeparators(root + tail);
    bool inside = !climbsOut(tail);
    // The cleaned path must equal the cleaned root or start with it plus "/", so "/data/Docs2/x"
    // is not inside "/data/Docs"; "/" is compared as it is. A blank root gets only the ".." count.
    if (inside && !root.isEmpty()) {
        const QString r = QDir::cleanPath(root);
        const QString p = QDir::cleanPath(path);
        inside = p == r || p.startsWith(r == QLatin1String("/") ? r : r + QLatin1Char('/'));
    }
    if (inside)
        return path;
    qWarning().noquote() << QStringLiteral("Path %1 leaves its folder %2; ignored").arg(path, root);
    return {};
}

// One folder name from record data: no separators, control characters or
// leading dots, no trailing blanks or dots.
QString folderName(const QString& text)
{
    // Separators and control characters are dropped, not replaced ("Smith/Jones" gives
    // "SmithJones"), then dots and whitespace are trimmed at both ends, so ".." becomes blank.
    QString n;
    for (const QChar c : text)
        if (c != QLatin1Char('/') && c != QLatin1Char('\\') && c.category() != QChar::Other_Control)
            n += c;
    qsizetype b = 0;
    while (b < n.size() && (n.at(b) == QLatin1Char('.') || n.at(b).isSpace()))
        ++b;
    qsizetype e = n.size();
    while (e > b && (n.at(e - 1) == QLatin1Char('.') || n.at(e - 1).isSpace()))
        --e;
    return n.mid(b, e - b);
}

struct PlaceHolder {
    const char* text;
    const char* root;
};
constexpr PlaceHolder kPlaceHolders[] = {
    {"<DOCUMENTS>", "DOCUMENTS"}, {"<APPLICATION>", "APPLICATION"}, {"<TEMPLATES>", "TEMPLATES"},
    {"<HELP>", "HELP"},           {"<TUTORIAL>", "TUTORIAL"},       {"<DATABASE>", "DATABASE"},
};

} // namespace

// The application folder starts as the data folder exactly as given, not through asFolder;
// documents and templates stay blank until their setters run.
AppUtilityClass::AppUtilityClass() : m_application(paths::dataFolder()) {}

AppUtilityClass::~AppUtilityClass() = default;

QString AppUtilityClass::DocumentsFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_documents;
}

QString AppUtilityClass::TemplatesFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_templates;
}

QString AppUtilityClass::ApplicationFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_application;
}

void AppUtilityClass::setDocumentsFolder(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    m_documents = asFolder(folder);
}

void AppUtilityClass::setTemplatesFolder(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    m_templates = asFolder(folder);
}

void AppUtilityClass::setApplicationFolder(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    m_application = asFolder(folder);
}

// Root names match trimmed and in any letter case. No lock is taken here because each getter locks
// on its own and std::mutex is not recursive.
std::optional<QString> AppUtilityClass::rootFolder(const QString& root) const
{
    const QString r = root.trimmed().toUpper();
    if (r == QLatin1String("DOCUMENTS"))
        return DocumentsFolder();
    if (r == QLatin1String("APPLICATION"))
        return ApplicationFolder();
    if (r == QLatin1String("TEMPLATES"))
        return TemplatesFolder();
    if (r == QLatin1String("HELP"))
        return paths::helpFolder();
    if (r == QLatin1String("TUTORIAL"))
        return paths::programFolder() + QStringLiteral("Tutorial/");
    if (r == QLatin1String("DATABASE"))
        return paths::databaseFolder();
    return std::nullopt;
}

// false is passed whatever the caller asked, so the base class uses the file's extension only when
// fileType is blank.
Level AppUtilityClass::OpenFile(const QString& file, const QString& fileType, bool)
{
    return UtilityClass::OpenFile(file, fileType, false);
}

QString AppUtilityClass::ExpandPath(const QString& path, const QString& defaultRoot, bool noDefault)
{
    const QString p = paths::fromStored(path);
    for (const PlaceHolder& h : kPlaceHolders) {
        const QLatin1String holder(h.text);
        if (p.startsWith(holder, Qt::CaseInsensitive)) {
            const QString root = rootFolder(QLatin1String(h.root)).value_or(QString());
            // The tail keeps its leading separator: "<Documents>/Matters/a.doc" passes
            // "/Matters/a.doc".
            return confined(root, p.mid(holder.size()));
        }
    }
    // Absolute paths and addresses stand as they are.
    if (p.startsWith(QLatin1Char('/')) || p.contains(QLatin1Char(':')) || noDefault)
        return collapseSeparators(p);
    // A relative path is joined to a default root only for DOCUMENTS or TEMPLATES; with any other
    // root, or a blank one, it comes back relative.
    const QString r = defaultRoot.trimmed().toUpper();
    if (r != QLatin1String("DOCUMENTS") && r != QLatin1String("TEMPLATES"))
        return collapseSeparators(p);
    const QString root = rootFolder(r).value_or(QString());
    return confined(root, p);
}

QString AppUtilityClass::SelectFile(const QString& path, const QString& root)
{
    QString filter = QStringLiteral("Word Documents (*.doc *.DOC);;Excel Documents (*.xls *.XLS);;"
                                    "Adobe PDF (*.pdf *.PDF);;Powerpoint (*.ppt *.PPT);;All Files (*)");
    // The file's own extension heads the filter list: "b.pdf" puts "PDF files (*.pdf)" first,
    // while a ".doc" file or one with no extension leaves the Word entry first.
    const QString upperRoot = root.trimmed().toUpper();
    const QString ext = GetFileExtension(path);
    if (upperRoot == QLatin1String("TEMPLATES"))
        filter.prepend(QStringLiteral("Word Templates (*.dot *.DOT);;"));
    else if (!ext.isEmpty() && ext.toUpper() != QLatin1String("DOC"))
        filter.prepend(ext.toUpper() + QStringLiteral(" files (*.") + ext + QStringLiteral(");;"));

    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                                .title = QStringLiteral("Select File"),
                                                .path = ExpandPath(path, root, false),
                                                .filter = filter});
    if (chosen.isEmpty())
        return path;
    // An unknown root gets a message, and the choice comes back absolute. For a known root,
    // mid(size - 1) keeps the folder's final "/": folder "/home/u/Docs/" and choice
    // "/home/u/Docs/M/a.doc" give "<Documents>/M/a.doc".
    const std::optional<QString> folder = rootFolder(root);
    if (!folder) {
        showMessage({}, QStringLiteral("Invalid root : ") + root);
        return chosen;
    }
    // Linux folders differ by letter case, so the comparison keeps it.
    if (!folder->isEmpty() && chosen.startsWith(*folder))
        return QLatin1Char('<') + root.trimmed() + QLatin1Char('>') + chosen.mid(folder->size() - 1);
    // Answering No returns the old stored path, not the choice.
    const QString text =
        QStringLiteral("WARNING: You have selected a file name that is not under the ") + root
        + QStringLiteral(" root (") + *folder
        + QStringLiteral(").||This document may not be accessible to other users if you save it in this folder (")
        + GetPathPart(chosen) + QStringLiteral(").||Do you want to use this file?");
    if (ask(QStringLiteral("Select Document"), text, Icon::Question, Button::Yes | Button::No, Button::No)
        == Button::Yes)
        return chosen;
    return path;
}

QString AppUtilityClass::GetMatterFolder(int strategy, const QString& shortName,
                                         const std::optional<QString>& firmName) const
{
    const QString docs = DocumentsFolder();
    const QString name = folderName(shortName);
    if (docs.isEmpty() || name.isEmpty())
        return {};
    QString rest;
    switch (strategy) {
    case 0:
        // A first character that starts a surrogate pair takes two code units, so it is never
        // split; "Smith" gives "Matters/S/Smith/".
        rest = QStringLiteral("Matters/") + name.left(name.at(0).isHighSurrogate() ? 2 : 1) + QLatin1Char('/') + name
               + QLatin1Char('/');
        break;
    case 1: {
        QString firm = firmName ? folderName(*firmName) : QString();
        if (firm.isEmpty())
            firm = QStringLiteral("Unknown");
        rest = firm + QLatin1Char('/') + name + QLatin1Char('/');
        break;
    }
    case 2: rest = QStringLiteral("Matters/") + name + QLatin1Char('/'); break;
    default: return {};
    }
    return confined(docs, rest);
}

} // namespace zarn

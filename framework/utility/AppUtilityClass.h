#pragma once

#include <mutex>
#include <optional>

#include "framework/utility/UtilityClass.h"

namespace zarn {

// The program's utility object: stored paths that begin with a place-holder of
// one of the practice's folders ("<Documents>/Matters/letter.doc"), the file
// chooser that stores chosen files in that form, and the document folder of a
// matter.
//
// Place-holders and the folders they stand for:
//   <DOCUMENTS>   DocumentsFolder()      <HELP>      paths::helpFolder()
//   <TEMPLATES>   TemplatesFolder()      <DATABASE>  paths::databaseFolder()
//   <APPLICATION> ApplicationFolder()    <TUTORIAL>  paths::programFolder() + "Tutorial/"
// Help and database files are read-only files beside the executable, so those
// three follow the program; ApplicationFolder() is the writable program folder
// of the defaults (paths::dataFolder() until the lifecycle sets it).
// A path expanded under a root never leaves it: one that would ("../") answers
// an empty text.
class AppUtilityClass : public UtilityClass {
public:
    AppUtilityClass();
    ~AppUtilityClass() override;

    // The given file type wins over the file's extension.
    Level OpenFile(const QString& file, const QString& fileType, bool useExtension) override;
    // Place-holders (any letter case), then for a relative path the default
    // root "DOCUMENTS" or "TEMPLATES" unless noDefault; doubled separators are
    // reduced except the two that open a network path.
    QString ExpandPath(const QString& path, const QString& defaultRoot, bool noDefault) override;
    // Lets the user choose a file; one under the root folder is answered as
    // "<Root>/rest". Cancel answers path unchanged.
    QString SelectFile(const QString& path, const QString& root) override;

    // The document folder of a matter by the folder naming strategy: 0
    // "Matters/<first character>/<short name>/", 1 "<firm>/<short name>/" (firm
    // "Unknown" when the matter has none), 2 "Matters/<short name>/", all under
    // DocumentsFolder(). Each name is made safe as a folder name first. Blank
    // for another strategy, a blank short name or no documents folder.
    QString GetMatterFolder(int strategy, const QString& shortName, const std::optional<QString>& firmName) const;

    // The practice's folders, each ending in "/"; the first two are blank while
    // no data file is open.
    QString DocumentsFolder() const;
    QString TemplatesFolder() const;
    QString ApplicationFolder() const;
    void setDocumentsFolder(const QString& folder);
    void setTemplatesFolder(const QString& folder);
    void setApplicationFolder(const QString& folder);

    // The folder of a root name ("Documents", "TEMPLATES", "Help" ...);
    // nothing for an unknown root.
    std::optional<QString> rootFolder(const QString& root) const;

private:
    mutable std::mutex m_mutex; // workers expand paths too
    QString m_documents;
    QString m_templates;
    QString m_application;
};

} // namespace zarn

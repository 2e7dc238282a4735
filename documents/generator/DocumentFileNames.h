#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

class ThreadContext;

// Where generated documents are saved and how stored paths name the
// practice's folders.
//
// Every component built from record data or a template's name goes through
// SafeNameComponent, and a built name is answered only when its canonical
// form lies under the documents folder: a matter called "../../etc" or
// "Smith/Jones" never names a file elsewhere.
//
//   const QString file = GetDocumentFileName(ctx, templates + "Invoice.dot", "Invoice", 123);
//   // ".../Documents/Matters/A/Alpha v Beta/Alpha v Beta - Inv 00000123 - Invoice.doc"
//   StoredDocumentPath(file);   // "<Documents>/Matters/A/Alpha v Beta/..."

// One file or folder name from a text: separators, control characters,
// direction controls and ":" dropped, leading dots and blanks and trailing
// dots and blanks trimmed, cut at a character to 200 bytes of the file
// system's encoding; "." and ".." give an empty name.
QString SafeNameComponent(const QString& text);

// The absolute path with "." and ".." resolved and the longest existing
// ancestor's symbolic links followed; empty for a blank or relative path.
QString CanonicalPath(const QString& path);

// Whether path, canonically, lies inside folder (not the folder itself).
// Letter case counts, as the file system counts it.
bool IsUnderFolder(const QString& path, const QString& folder);

// placeholder + "/" + the rest when path lies under folder, else empty.
QString ToStoredPath(const QString& path, const QString& folder, const QString& placeholder);

// The stored forms of a path under the practice's documents or templates
// folder ("<Documents>/...", "<Templates>/..."): empty when it lies elsewhere.
QString StoredDocumentPath(const QString& path);
QString StoredTemplatePath(const QString& path);

// The extension of the document a template makes: "doc" for ".dot", "xfdf"
// for ".xfdt"; another keeps its own and `known` becomes false.
QString DocumentExtension(const QString& templatePath, bool* known = nullptr);

// A name typed in a save dialog as the document is written under it: kept
// when its extension is `extension` or another document type the office
// writes (a ".docx" is written as one); a ".pdf" gives way to `extension`,
// since the document itself is never written as a PDF; any other name
// gains "." + `extension` (a dot in "Mr. Smith" names no type).
QString SaveNameWithExtension(const QString& typed, const QString& extension);

// The PDF copy of the document saved at `document`: its name with ".pdf",
// or the first of "name (2).pdf", "name (3).pdf" ... that no file takes, as
// the office picks it, so that a PDF already there is never replaced.
QString PdfCopyName(const QString& document);

// The file name (no folder) by the document naming strategy (0 to 3) for a
// context ("Matter", "Invoice", "Receipt", "Contact"; any case): `name` is
// the matter's short name or the contact's name, `date` today as "@d8".
// Empty for an unknown context or strategy, or a name that is unsafe once
// made safe (blank).
QString DocumentFileNameFor(const QString& context, int strategy, const QString& name, int32_t id,
                            const QString& baseName, const QString& extension, const QString& date);

// The folder and file name a document generated from templatePath for the
// context's record is saved under; empty when it cannot be built (the record
// is not there, a receipt over several matters, no documents folder, a
// strategy out of range): the caller then asks where to save. The messages
// the practice expects ("Unknown extension : ", the receipt over several
// matters, a failed read) are shown here.
QString GetDocumentFileName(ThreadContext& ctx, const QString& templatePath, const QString& context, int32_t id);

} // namespace zarn

#pragma once

#include <QString>
#include <QUrl>

#include "platform/Status.h"

namespace zarn {

class UtilityClass;

// What the web site or document of an authority or a chronology event opens
// as. Data can arrive from outside (imports, shared files), so only http and
// https addresses go to the browser, and only a regular file without an
// execute bit goes to the program registered for it: never a folder, a
// device, a program or another kind of link.
//
//     const LinkedDocument d = linkedDocument(utility, "<Documents>/brief.pdf");
//     if (d.kind == LinkedDocument::Kind::File) ...
struct LinkedDocument {
    enum class Kind : uint8_t { File, WebSite, Refused };
    Kind kind = Kind::Refused;
    QString path;  // File: the expanded path
    QUrl url;      // WebSite
    QString title; // Refused: the message to show
    QString message;
};

// A stored path or address: place-holders are expanded under the documents
// folder; an existing file is tried first, then a web address (one that
// names no scheme is taken as https).
LinkedDocument linkedDocument(UtilityClass& utility, const QString& text);

// Opens what linkedDocument() allows, or says why not.
Level openLinkedDocument(UtilityClass& utility, const QString& text);

} // namespace zarn

#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/Filter.h"
#include "dictionary/tables/Documents.h"

namespace zarn {

// What the document registers show of an entry and how they choose their
// entries; no widgets.

// The row icon number of an entry: classes 1 and 4 by the file's extension
// (0 when it names none we know), 3 the phone, 2 and 5 the e-mail image
// (`emailIcon`: 8 in a matter's register, 20 in the all-matters one).
int documentIcon(const Documents& d, int emailIcon = 8);
// The icon number of a file name by its extension (text after the last ".").
int iconForFileName(const QString& name);
// The picture of an icon number ("~word_small.ico"); empty for 0 or an unknown number.
QString iconPicture(int number);

// "Generated Document", "Generated Email", "Phone Call", "External Document",
// "Received Email"; empty for any other class.
QString documentClassText(uint8_t documentClass);
// The Description column: chosen by class from the description, the file's
// name or the template.
QString rowDescription(const Documents& d);
// The file name part of a stored name (after the last "/" or "\").
QString fileNamePart(const QString& name);
// A row may be tagged when it names a file and is no e-mail.
bool isTaggable(const Documents& d);

// The all-matters register's filter: the draft status unless `status` is 2
// (all documents), the matter unless `allMatters`. A matter's register
// filters on its matter alone (`matterFilter`).
Filter registerFilter(int status, bool allMatters, int32_t jobCode);
Filter matterFilter(int32_t jobCode);

// Whether `path` lies under `folder`, both compared as canonical paths with
// letter case (as Linux compares them).
bool isUnderFolder(const QString& path, const QString& folder);
// A file's name as the register stores it: "<Documents>/rest" when it lies
// under the documents folder, else its full path.
QString storedDocumentName(const QString& path, const QString& documentsFolder);

} // namespace zarn
